#pragma once

// Command lines of the Kesto V4 receiver. Every line is ASCII, fields separated by single
// blanks, ending in one LF. Axes are 0-based here and go out numbered from 1; a setting goes
// out as the index of its enumeration member, except the two-state settings, which go out as
// 1 for enabled and 0 for disabled. A settings row's line is KestoV4Device::setter_line<row>;
// here are the lines no row makes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "models/kesto_v4/types.hpp"
#include "protocol/common_setters.hpp"

namespace qorv_hardware::devices::kesto_v4 {

using shared::linear_multiplier_as_sent;

// "DEFAULT " + the factory-default confirmation code + LF.
[[nodiscard]] std::string device_default_command();

// The device-wide lines with a digit, by their rows: "O d", "KO d", "D d" and "T d" + LF.
[[nodiscard]] std::string serial_output_mode_command(KestoV4SerialOutputMode mode);
[[nodiscard]] std::string keyboard_output_mode_command(KestoV4KeyboardOutputMode mode);
[[nodiscard]] std::string serial_delimiter_command(KestoV4SerialDelimiterMode mode);
[[nodiscard]] std::string serial_terminator_command(KestoV4SerialTerminatorMode mode);

// "KD n i d": i is 2 for delimiter index 1, 3 for index 2, and 1 for index 0 and any other index.
[[nodiscard]] std::string keyboard_delimiter_command(std::size_t axis, std::uint64_t delimiter_index,
                                                     KestoV4KeyboardDelimiter delimiter);

// The receiver's number of a keyboard delimiter index: '1', '2' or '3' (any other index gives '1').
[[nodiscard]] char keyboard_delimiter_number(std::uint64_t delimiter_index);

}  // namespace qorv_hardware::devices::kesto_v4
