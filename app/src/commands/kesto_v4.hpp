#pragma once

// The fourteen Kesto V4 settings commands: seven device-wide, seven per axis. Each checks the
// model, then the axis, then its value, and has the connected KestoV4Device queue one command
// line; the answer null means queued, not applied (the receiver's confirmation comes later as
// a device message).

#include <cstddef>
#include <string_view>
#include <vector>

#include "commands/command_module.hpp"
#include "commands/frame.hpp"
#include "core/state.hpp"
#include "models/kesto_v4/device.hpp"
#include "models/kesto_v4/types.hpp"

namespace app_lib::commands::kesto_v4 {

using qorv_hardware::devices::kesto_v4::KestoV4KeyboardDelimiter;

inline constexpr std::string_view MODULE = "app_lib::commands::kesto_v4";
inline constexpr std::string_view NOT_CONNECTED = "Not connected to KestoV4 device";

// The commands without a settings row, as the frame runs them on the device strand; the others
// are made from the model's settings rows (see commands()).
CommandResult<void> kesto_v4_device_default(state::AppState& state);
// The delimiter index is not checked: the setter maps 1 and 2 to the second and third
// delimiter and every other index to the first.
CommandResult<void> kesto_v4_set_keyboard_delimiter(state::AppState& state, std::size_t axis,
                                                    std::size_t delimiter_index, KestoV4KeyboardDelimiter delimiter);

// The fourteen entries in table order.
std::vector<CommandEntry> commands();

}  // namespace app_lib::commands::kesto_v4

namespace app_lib::commands {

template <>
inline constexpr ModelCommandsFn model_commands<qorv_hardware::devices::kesto_v4::KestoV4Device> = &kesto_v4::commands;

}  // namespace app_lib::commands
