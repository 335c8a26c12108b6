#pragma once

// Command lines of the Kesto V3 receiver's setters. Every line is ASCII, fields separated by
// single blanks, ending in one CR. Slots are 0-based here and go out numbered from 1; a setting
// goes out as the index of its enumeration member, except the two-state settings, which go out
// as 1 for enabled and 0 for disabled. The KestoV3Device setters queue these lines.

#include <cstddef>
#include <cstdint>
#include <string>

#include "models/kesto_v3/types.hpp"

namespace qorv_hardware::devices::kesto_v3 {

[[nodiscard]] std::string output_mode_command(KestoV3OutputMode mode);  // "O d"
// "D " + the delimiter byte itself: 44 gives "D ,", 32 gives "D  ".
[[nodiscard]] std::string delimiter_command(std::uint8_t delimiter);
[[nodiscard]] std::string echo_mode_command(KestoV3EchoMode mode);               // "E 1" / "E 0"
[[nodiscard]] std::string record_marker_command(KestoV3RecordMarkerMode mode);   // "M 1" / "M 0"
[[nodiscard]] std::string terminator_command(KestoV3TerminatorChar terminator);  // "T d"
// "F 1" .. "F 15"; channel 0 goes out as "F  0" (two blanks), as the receiver expects.
[[nodiscard]] std::string rf_channel_command(std::uint8_t channel);
[[nodiscard]] std::string units_reported_command(std::size_t slot, KestoV3UnitsReported units);            // "U n d"
[[nodiscard]] std::string scale_direction_command(std::size_t slot, KestoV3ScaleDirectionMode direction);  // "S n d"
[[nodiscard]] std::string long_scale_usage_command(std::size_t slot, KestoV3LongScaleUsageMode mode);      // "G n 1"

}  // namespace qorv_hardware::devices::kesto_v3
