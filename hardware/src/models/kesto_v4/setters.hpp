#pragma once

// Command lines of the Kesto V4 receiver. Every line is ASCII, fields separated by single
// blanks, ending in one LF. Axes are 0-based here and go out numbered from 1; a setting goes
// out as the index of its enumeration member, except the two-state settings, which go out as
// 1 for enabled and 0 for disabled. The KestoV4Device setters queue these lines.

#include <cstddef>
#include <cstdint>
#include <string>

#include "models/kesto_v4/types.hpp"
#include "protocol/common_setters.hpp"

namespace qorv_hardware::devices::kesto_v4 {

using shared::linear_multiplier_as_sent;

// "DEFAULT " + the factory-default confirmation code + LF.
[[nodiscard]] std::string device_default_command();
[[nodiscard]] std::string serial_echo_command(KestoV4SerialEchoMode mode);                   // "E 1"
[[nodiscard]] std::string serial_output_mode_command(KestoV4SerialOutputMode mode);          // "O d"
[[nodiscard]] std::string keyboard_output_mode_command(KestoV4KeyboardOutputMode mode);      // "KO d"
[[nodiscard]] std::string serial_delimiter_command(KestoV4SerialDelimiterMode mode);         // "D d"
[[nodiscard]] std::string serial_record_marker_command(KestoV4SerialRecordMarkerMode mode);  // "M 1"
[[nodiscard]] std::string serial_terminator_command(KestoV4SerialTerminatorMode mode);       // "T d"

[[nodiscard]] std::string units_reported_command(std::size_t axis, KestoV4UnitsReported units);            // "U n d"
[[nodiscard]] std::string scale_direction_command(std::size_t axis, KestoV4ScaleDirectionMode direction);  // "S n d"
[[nodiscard]] std::string long_scale_mode_command(std::size_t axis, KestoV4LongScaleUsage mode);           // "G n 1"
[[nodiscard]] std::string output_ports_command(std::size_t axis, KestoV4OutputPorts ports);                // "OP n d"
// "LM n m", m with exactly five decimals, rounded: 4.999999 goes out as 5.00000.
[[nodiscard]] std::string linear_multiplier_command(std::size_t axis, double multiplier);
[[nodiscard]] std::string display_resolution_command(std::size_t axis,
                                                     KestoV4DisplayResolution resolution);  // "DR n d"
// "KD n i d": i is 2 for delimiter index 1, 3 for index 2, and 1 for index 0 and any other index.
[[nodiscard]] std::string keyboard_delimiter_command(std::size_t axis, std::uint64_t delimiter_index,
                                                     KestoV4KeyboardDelimiter delimiter);

// The receiver's number of a keyboard delimiter index: '1', '2' or '3' (any other index gives '1').
[[nodiscard]] char keyboard_delimiter_number(std::uint64_t delimiter_index);

}  // namespace qorv_hardware::devices::kesto_v4
