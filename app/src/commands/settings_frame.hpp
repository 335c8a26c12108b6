#pragma once

// What the settings commands of the three models share around the invocation frame: the model
// check, the index check, the factory-default doc text, and the one body every command made from
// a settings row runs (setting_command, add_setting_commands). A body runs on the device strand
// (frame.hpp), so the slot it looks at cannot change between its checks and its setter call.
//
//   constexpr auto AXIS_COMMANDS = std::tuple{
//       setting_command(rows::UNITS_REPORTED, "kesto_v4_set_units_reported", "units",
//                       &KestoV4Device::set_units_reported),
//       ...};
//   add_setting_commands(entries, RULES, MODULE, rows::AXIS_SETTINGS, AXIS_COMMANDS);

#include <array>
#include <cstddef>
#include <source_location>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "commands/frame.hpp"
#include "core/device_connection.hpp"
#include "core/state.hpp"
#include "json/record.hpp"
#include "models/model/setting_rows.hpp"

namespace app_lib::commands {

inline constexpr std::string_view INVALID_AXIS_INDEX = "Invalid axis index";

// The doc text of both factory-default commands in the command descriptions.
inline constexpr std::string_view FACTORY_DEFAULT_DOC =
    " Reset the device to factory defaults\n"
    " The device will default, but this will take a second and won't report the new settings. To resolve "
    "this, the device should be reconnected to immediately.";

// The connected device of model `Device`, or null when there is none or it is of another model.
template <class Device>
Device* connected_device(state::AppState& state) {
    auto& slot = state.device();
    return slot ? slot->template get_if<Device>() : nullptr;
}

// A value below `bound` passes; any other is refused with `refusal`. The whole value is
// compared: nothing is truncated, so a huge index never wraps onto an axis.
inline CommandResult<void> check_below(std::size_t value, std::size_t bound, std::string_view refusal) {
    if (value >= bound) {
        return std::unexpected(std::string(refusal));
    }
    return {};
}

inline CommandResult<void> check_index(std::size_t index, std::size_t bound) {
    return check_below(index, bound, INVALID_AXIS_INDEX);
}

// What a model's settings commands check before they reach the device, as one row per model:
// the refusal when no device of the model is connected, and how many axes (slots) an index names.
struct ModelRules {
    std::string_view not_connected;
    std::size_t index_count;
};

// A device-wide command without a value check: the model check, then `setter`.
template <class Device, class... Params, class... Args>
CommandResult<void> call_setter(state::AppState& state, const ModelRules& rules, void (Device::*setter)(Params...),
                                Args&&... args) {
    auto* device = connected_device<Device>(state);
    if (device == nullptr) {
        return std::unexpected(std::string(rules.not_connected));
    }
    (device->*setter)(std::forward<Args>(args)...);
    return {};
}

// A per-axis (per-slot) command without a value check: the model and index checks, then `setter`
// with the index first.
template <class Device, class... Params, class... Args>
CommandResult<void> call_index_setter(state::AppState& state, const ModelRules& rules,
                                      void (Device::*setter)(std::size_t, Params...), std::size_t index,
                                      Args&&... args) {
    auto* device = connected_device<Device>(state);
    if (device == nullptr) {
        return std::unexpected(std::string(rules.not_connected));
    }
    if (auto ok = check_index(index, rules.index_count); !ok) {
        return ok;
    }
    (device->*setter)(index, std::forward<Args>(args)...);
    return {};
}

// The value a setter takes: the one argument of a device-wide setter, the one after the index of
// a per-axis one.
template <class Setter>
struct setter_traits;
template <class Device, class V>
struct setter_traits<void (Device::*)(V)> {
    using device = Device;
    using value = V;
    static constexpr bool per_axis = false;
};
template <class Device, class V>
struct setter_traits<void (Device::*)(std::size_t, V)> {
    using device = Device;
    using value = V;
    static constexpr bool per_axis = true;
};

using qorv_hardware::devices::model::is_axis_row;

// The command of one settings row: its name, the key of its value (a per-axis command takes
// "axis" before it), the device setter it queues the row's line with, and the value check it
// makes before that (none when null). `where` is the line of this row in its model's command
// table, which the command's span names.
template <class Row, class Setter>
struct SettingCommand {
    using SettingRow = Row;
    using Device = typename setter_traits<Setter>::device;
    using Value = typename setter_traits<Setter>::value;
    std::string_view name;
    std::string_view key;
    Setter setter;
    CommandResult<void> (*check)(Value);
    std::source_location where;
    std::string_view setting;  // the JSON key of the settings member the row's value goes to
};

template <class Row, class Setter>
constexpr SettingCommand<Row, Setter> setting_command(
    const Row& row, std::string_view name, std::string_view key, Setter setter,
    CommandResult<void> (*check)(typename setter_traits<Setter>::value) = nullptr,
    std::source_location where = std::source_location::current()) {
    static_assert(is_axis_row<Row> == setter_traits<Setter>::per_axis,
                  "a per-axis row takes a setter with the index first, a device-wide row one without");
    return {name, key, setter, check, where, qorv_hardware::json::member_key(row.field)};
}

// The value check of `command`: its own, or none.
template <class Command>
CommandResult<void> check_value(const Command& command, const typename Command::Value& value) {
    return command.check == nullptr ? CommandResult<void>{} : command.check(value);
}

// What the command of a device-wide row does: the model check, the value check, the setter.
template <class Command>
CommandResult<void> run_device_setting(state::AppState& state, const ModelRules& rules, const Command& command,
                                       typename Command::Value value) {
    auto* device = connected_device<typename Command::Device>(state);
    if (device == nullptr) {
        return std::unexpected(std::string(rules.not_connected));
    }
    if (auto ok = check_value(command, value); !ok) {
        return ok;
    }
    (device->*command.setter)(value);
    return {};
}

// What the command of a per-axis row does: the model check, the index check, the value check, the
// setter.
template <class Command>
CommandResult<void> run_axis_setting(state::AppState& state, const ModelRules& rules, const Command& command,
                                     std::size_t axis, typename Command::Value value) {
    auto* device = connected_device<typename Command::Device>(state);
    if (device == nullptr) {
        return std::unexpected(std::string(rules.not_connected));
    }
    if (auto ok = check_index(axis, rules.index_count); !ok) {
        return ok;
    }
    if (auto ok = check_value(command, value); !ok) {
        return ok;
    }
    (device->*command.setter)(axis, value);
    return {};
}

// One entry of the command table for `command`: its arguments ("axis" first for a per-axis row)
// and what it runs.
template <class Command>
CommandEntry setting_command_entry(const ModelRules& rules, std::string_view module, const Command& command) {
    using Value = typename Command::Value;
    const CommandInfo info{command.name, module, {}, command.where, command.setting};
    if constexpr (is_axis_row<typename Command::SettingRow>) {
        return make_command(info, std::array<Param, 2>{Param("axis"), Param(command.key, command.key)},
                            [rules, command](state::AppState& state, std::size_t axis, Value value) {
                                return run_axis_setting(state, rules, command, axis, value);
                            });
    } else {
        return make_command(info, std::array<Param, 1>{Param(command.key, command.key)},
                            [rules, command](state::AppState& state, Value value) {
                                return run_device_setting(state, rules, command, value);
                            });
    }
}

// Appends the entries of `commands`, in their order. `rows` is the model's settings table the
// commands are made for: each of its rows has its command, in table order (every row confirms
// with its own message, so the row types tell the rows apart).
template <class... Rows, class... Commands>
void add_setting_commands(std::vector<CommandEntry>& entries, const ModelRules& rules, std::string_view module,
                          const std::tuple<Rows...>& /*rows*/, const std::tuple<Commands...>& commands) {
    static_assert(std::is_same_v<std::tuple<typename Commands::SettingRow...>, std::tuple<Rows...>>,
                  "one command for each row of the table, in table order");
    std::apply([&](const auto&... command) { (entries.push_back(setting_command_entry(rules, module, command)), ...); },
               commands);
}

}  // namespace app_lib::commands
