#pragma once

// The twelve Dravik V3 settings commands: the factory default, five device-wide settings and
// six per axis. Each checks the model, then the axis, then its value, and has the connected
// DravikV3Device queue one command line; the answer null means queued, not applied (the
// multiplexer's confirmation comes later as a device message).

#include <string_view>
#include <vector>

#include "commands/command_module.hpp"
#include "commands/frame.hpp"
#include "core/state.hpp"
#include "models/dravik_v3/device.hpp"

namespace app_lib::commands::dravik_v3 {

inline constexpr std::string_view MODULE = "app_lib::commands::dravik_v3";
inline constexpr std::string_view NOT_CONNECTED = "Not connected to DravikV3 device";

// The factory default, as the frame runs it on the device strand; the settings commands are
// made from the model's settings rows (see commands()).
CommandResult<void> dravik_v3_device_default(state::AppState& state);

// The twelve entries in table order.
std::vector<CommandEntry> commands();

}  // namespace app_lib::commands::dravik_v3

namespace app_lib::commands {

template <>
inline constexpr ModelCommandsFn model_commands<qorv_hardware::devices::dravik_v3::DravikV3Device> =
    &dravik_v3::commands;

}  // namespace app_lib::commands
