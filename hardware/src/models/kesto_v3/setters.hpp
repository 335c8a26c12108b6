#pragma once

// Command lines of the Kesto V3 receiver's setters. Every line is ASCII, fields separated by
// single blanks, ending in one CR. Slots are 0-based here and go out numbered from 1; a setting
// goes out as the index of its enumeration member, except the two-state settings, which go out
// as 1 for enabled and 0 for disabled. A settings row's line is KestoV3Device::setter_line<row>;
// here are the two device-wide lines with a digit, and the two rows whose value goes out in a
// form of its own.

#include <cstdint>
#include <string>

#include "models/kesto_v3/types.hpp"

namespace qorv_hardware::devices::kesto_v3 {

// "O d" and "T d" + CR, by their rows.
[[nodiscard]] std::string output_mode_command(KestoV3OutputMode mode);
[[nodiscard]] std::string terminator_command(KestoV3TerminatorChar terminator);
// "D " + the delimiter byte itself: 44 gives "D ,", 32 gives "D  ".
[[nodiscard]] std::string delimiter_command(std::uint8_t delimiter);
// "F 1" .. "F 15"; channel 0 goes out as "F  0" (two blanks), as the receiver expects.
[[nodiscard]] std::string rf_channel_command(std::uint8_t channel);

}  // namespace qorv_hardware::devices::kesto_v3
