#pragma once

// The command module of each model, one entry per model's device class. The command table takes
// them in model list order (models/model_list.hpp); a model of the list without an entry here
// fails to build.

#include <vector>

#include "commands/dravik_v3.hpp"
#include "commands/frame.hpp"
#include "commands/kesto_v3.hpp"
#include "commands/kesto_v4.hpp"
#include "models/model_list.hpp"

namespace app_lib::commands {

namespace devices = qorv_hardware::devices;

using ModelCommandsFn = std::vector<CommandEntry> (*)();

// What a model without an entry below gets: a failed build.
template <class Device>
struct MissingCommandModule {
    static_assert(sizeof(Device) == 0, "every model of the list needs its command module");
    static constexpr ModelCommandsFn commands = nullptr;
};

// The entries of the model whose device class is Device, in table order.
template <class Device>
inline constexpr ModelCommandsFn model_commands = MissingCommandModule<Device>::commands;

template <>
inline constexpr ModelCommandsFn model_commands<devices::dravik_v3::DravikV3Device> = &dravik_v3::commands;
template <>
inline constexpr ModelCommandsFn model_commands<devices::kesto_v3::KestoV3Device> = &kesto_v3::commands;
template <>
inline constexpr ModelCommandsFn model_commands<devices::kesto_v4::KestoV4Device> = &kesto_v4::commands;

}  // namespace app_lib::commands
