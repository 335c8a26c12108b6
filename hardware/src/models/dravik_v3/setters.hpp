#pragma once

// Command lines of the Dravik V3 multiplexer. Every line is ASCII, fields separated by single
// blanks, ending in one LF. Axes are 0-based here and go out numbered from 1; a setting goes
// out as the index of its enumeration member, except the two-state settings, which go out as
// 1 for enabled and 0 for disabled. The factory-default, echo, record-marker and delimiter lines
// are the Kesto V4's, from the shared builders. A settings row's line is
// DravikV3Device::setter_line<row>; the factory-default line has no row.

#include <string>

#include "models/dravik_v3/types.hpp"
#include "protocol/common_setters.hpp"

namespace qorv_hardware::devices::dravik_v3 {

using shared::linear_multiplier_as_sent;

// "DEFAULT " + the factory-default confirmation code + LF.
[[nodiscard]] std::string device_default_command();

// The device-wide lines with a digit of its own settings, by their rows: "O d" and "T d" + LF.
[[nodiscard]] std::string serial_output_mode_command(DravikV3SerialOutputMode mode);
[[nodiscard]] std::string serial_terminator_command(DravikV3SerialTerminatorMode mode);

}  // namespace qorv_hardware::devices::dravik_v3
