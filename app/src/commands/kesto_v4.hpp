#pragma once

// The fourteen Kesto V4 settings commands: seven device-wide, seven per axis. Each checks the
// model, then the axis, then its value, and has the connected KestoV4Device queue one command
// line; the answer null means queued, not applied (the receiver's confirmation comes later as
// a device message).

#include <cstddef>
#include <string_view>
#include <vector>

#include "commands/frame.hpp"
#include "core/state.hpp"
#include "models/kesto_v4/types.hpp"

namespace app_lib::commands::kesto_v4 {

using qorv_hardware::devices::kesto_v4::KestoV4DisplayResolution;
using qorv_hardware::devices::kesto_v4::KestoV4KeyboardDelimiter;
using qorv_hardware::devices::kesto_v4::KestoV4KeyboardOutputMode;
using qorv_hardware::devices::kesto_v4::KestoV4LongScaleUsage;
using qorv_hardware::devices::kesto_v4::KestoV4OutputPorts;
using qorv_hardware::devices::kesto_v4::KestoV4ScaleDirectionMode;
using qorv_hardware::devices::kesto_v4::KestoV4SerialDelimiterMode;
using qorv_hardware::devices::kesto_v4::KestoV4SerialEchoMode;
using qorv_hardware::devices::kesto_v4::KestoV4SerialOutputMode;
using qorv_hardware::devices::kesto_v4::KestoV4SerialRecordMarkerMode;
using qorv_hardware::devices::kesto_v4::KestoV4SerialTerminatorMode;
using qorv_hardware::devices::kesto_v4::KestoV4UnitsReported;

inline constexpr std::string_view MODULE = "app_lib::commands::kesto_v4";
inline constexpr std::string_view NOT_CONNECTED = "Not connected to KestoV4 device";

// Bodies, in table order, as the frame runs them on the device strand.
CommandResult<void> kesto_v4_device_default(state::AppState& state);
CommandResult<void> kesto_v4_set_serial_echo(state::AppState& state, KestoV4SerialEchoMode mode);
CommandResult<void> kesto_v4_set_serial_output_mode(state::AppState& state, KestoV4SerialOutputMode mode);
CommandResult<void> kesto_v4_set_keyboard_output_mode(state::AppState& state, KestoV4KeyboardOutputMode mode);
CommandResult<void> kesto_v4_set_serial_delimiter_char(state::AppState& state, KestoV4SerialDelimiterMode mode);
CommandResult<void> kesto_v4_set_serial_record_marker(state::AppState& state, KestoV4SerialRecordMarkerMode mode);
CommandResult<void> kesto_v4_set_serial_terminator_char(state::AppState& state, KestoV4SerialTerminatorMode mode);
CommandResult<void> kesto_v4_set_units_reported(state::AppState& state, std::size_t axis, KestoV4UnitsReported units);
CommandResult<void> kesto_v4_set_scale_direction(state::AppState& state, std::size_t axis,
                                                 KestoV4ScaleDirectionMode direction);
CommandResult<void> kesto_v4_set_long_scale_mode(state::AppState& state, std::size_t axis, KestoV4LongScaleUsage mode);
CommandResult<void> kesto_v4_set_output_ports(state::AppState& state, std::size_t axis, KestoV4OutputPorts ports);
// Refuses a multiplier whose five-decimal line would not lie strictly between 0.1 and 5.0.
CommandResult<void> kesto_v4_set_linear_multiplier(state::AppState& state, std::size_t axis, double multiplier);
CommandResult<void> kesto_v4_set_display_resolution(state::AppState& state, std::size_t axis,
                                                    KestoV4DisplayResolution resolution);
// The delimiter index is not checked: the setter maps 1 and 2 to the second and third
// delimiter and every other index to the first.
CommandResult<void> kesto_v4_set_keyboard_delimiter(state::AppState& state, std::size_t axis,
                                                    std::size_t delimiter_index, KestoV4KeyboardDelimiter delimiter);

// The fourteen entries in table order.
std::vector<CommandEntry> commands();

}  // namespace app_lib::commands::kesto_v4
