#pragma once

// The twelve Dravik V3 settings commands: the factory default, five device-wide settings and
// six per axis. Each checks the model, then the axis, then its value, and has the connected
// DravikV3Device queue one command line; the answer null means queued, not applied (the
// multiplexer's confirmation comes later as a device message).

#include <cstddef>
#include <string_view>
#include <vector>

#include "commands/frame.hpp"
#include "core/state.hpp"
#include "models/dravik_v3/types.hpp"

namespace app_lib::commands::dravik_v3 {

using qorv_hardware::devices::dravik_v3::DravikV3DisplayResolution;
using qorv_hardware::devices::dravik_v3::DravikV3EncoderSensitivityMode;
using qorv_hardware::devices::dravik_v3::DravikV3LongScaleUsage;
using qorv_hardware::devices::dravik_v3::DravikV3ScaleDirectionMode;
using qorv_hardware::devices::dravik_v3::DravikV3SerialDelimiterMode;
using qorv_hardware::devices::dravik_v3::DravikV3SerialEchoMode;
using qorv_hardware::devices::dravik_v3::DravikV3SerialOutputMode;
using qorv_hardware::devices::dravik_v3::DravikV3SerialRecordMarkerMode;
using qorv_hardware::devices::dravik_v3::DravikV3SerialTerminatorMode;
using qorv_hardware::devices::dravik_v3::DravikV3UnitsReported;

inline constexpr std::string_view MODULE = "app_lib::commands::dravik_v3";
inline constexpr std::string_view NOT_CONNECTED = "Not connected to DravikV3 device";

// Bodies, in table order, as the frame runs them on the device strand.
CommandResult<void> dravik_v3_device_default(state::AppState& state);
CommandResult<void> dravik_v3_set_serial_echo(state::AppState& state, DravikV3SerialEchoMode mode);
CommandResult<void> dravik_v3_set_serial_output_mode(state::AppState& state, DravikV3SerialOutputMode mode);
CommandResult<void> dravik_v3_set_serial_delimiter_char(state::AppState& state, DravikV3SerialDelimiterMode mode);
CommandResult<void> dravik_v3_set_serial_record_marker(state::AppState& state, DravikV3SerialRecordMarkerMode mode);
CommandResult<void> dravik_v3_set_serial_terminator_char(state::AppState& state, DravikV3SerialTerminatorMode mode);
CommandResult<void> dravik_v3_set_units_reported(state::AppState& state, std::size_t axis, DravikV3UnitsReported units);
CommandResult<void> dravik_v3_set_scale_direction(state::AppState& state, std::size_t axis,
                                                  DravikV3ScaleDirectionMode direction);
CommandResult<void> dravik_v3_set_long_scale_mode(state::AppState& state, std::size_t axis,
                                                  DravikV3LongScaleUsage mode);
// Refuses a multiplier whose five-decimal line would not lie strictly between 0.1 and 5.0.
CommandResult<void> dravik_v3_set_linear_multiplier(state::AppState& state, std::size_t axis, double multiplier);
CommandResult<void> dravik_v3_set_display_resolution(state::AppState& state, std::size_t axis,
                                                     DravikV3DisplayResolution resolution);
CommandResult<void> dravik_v3_set_encoder_sensitivity_mode(state::AppState& state, std::size_t axis,
                                                           DravikV3EncoderSensitivityMode mode);

// The twelve entries in table order.
std::vector<CommandEntry> commands();

}  // namespace app_lib::commands::dravik_v3
