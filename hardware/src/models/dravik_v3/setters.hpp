#pragma once

// Command lines of the Dravik V3 multiplexer. Every line is ASCII, fields separated by single
// blanks, ending in one LF. Axes are 0-based here and go out numbered from 1; a setting goes
// out as the index of its enumeration member, except the two-state settings, which go out as
// 1 for enabled and 0 for disabled. The factory-default, echo, record-marker and delimiter lines
// are the Kesto V4's, from the shared builders. The DravikV3Device setters queue these lines.

#include <cstddef>
#include <string>

#include "models/dravik_v3/types.hpp"
#include "protocol/common_setters.hpp"

namespace qorv_hardware::devices::dravik_v3 {

using shared::linear_multiplier_as_sent;

// "DEFAULT " + the factory-default confirmation code + LF.
[[nodiscard]] std::string device_default_command();
[[nodiscard]] std::string serial_echo_command(DravikV3SerialEchoMode mode);                   // "E 1"
[[nodiscard]] std::string serial_output_mode_command(DravikV3SerialOutputMode mode);          // "O d"
[[nodiscard]] std::string serial_delimiter_command(DravikV3SerialDelimiterMode mode);         // "D d"
[[nodiscard]] std::string serial_record_marker_command(DravikV3SerialRecordMarkerMode mode);  // "M 1"
[[nodiscard]] std::string serial_terminator_command(DravikV3SerialTerminatorMode mode);       // "T d"

[[nodiscard]] std::string units_reported_command(std::size_t axis, DravikV3UnitsReported units);            // "U n d"
[[nodiscard]] std::string scale_direction_command(std::size_t axis, DravikV3ScaleDirectionMode direction);  // "S n d"
[[nodiscard]] std::string long_scale_mode_command(std::size_t axis, DravikV3LongScaleUsage mode);           // "G n 1"
// "LM n m", m with exactly five decimals, rounded: 4.999999 goes out as 5.00000.
[[nodiscard]] std::string linear_multiplier_command(std::size_t axis, double multiplier);
[[nodiscard]] std::string display_resolution_command(std::size_t axis,
                                                     DravikV3DisplayResolution resolution);  // "DR n d"
[[nodiscard]] std::string encoder_sensitivity_command(std::size_t axis,
                                                      DravikV3EncoderSensitivityMode mode);  // "ES n d"

}  // namespace qorv_hardware::devices::dravik_v3
