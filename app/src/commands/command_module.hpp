#pragma once

// How a model's command module makes itself known: its header specializes model_commands for its
// device class, beside the declaration of its commands(). The command table takes the modules in
// COMMAND_MODULE_ORDER (commands/registry.cpp); a model of the list whose module states no
// specialization fails to build.

#include <vector>

#include "commands/frame.hpp"

namespace app_lib::commands {

using ModelCommandsFn = std::vector<CommandEntry> (*)();

// What a model without a command module gets: a failed build.
template <class Device>
struct MissingCommandModule {
    static_assert(sizeof(Device) == 0, "every model of the list needs its command module");
    static constexpr ModelCommandsFn commands = nullptr;
};

// The entries of the model whose device class is Device, in table order.
template <class Device>
inline constexpr ModelCommandsFn model_commands = MissingCommandModule<Device>::commands;

}  // namespace app_lib::commands
