#pragma once

// What the settings commands of the three models share around the invocation frame: the model
// check, the index check, the factory-default doc text, and the one body every command made from
// a settings row runs (setting_command, add_setting_commands). A body runs on the device strand
// (frame.hpp), so the slot it looks at cannot change between its checks and its setter call.
//
//   return with_device<KestoV4Device>(state, NOT_CONNECTED, [&](KestoV4Device& device) -> CommandResult<void> {
//       if (auto ok = check_index(axis, KESTO_V4_AXIS_COUNT); !ok) return ok;
//       device.set<rows::UNITS_REPORTED>(axis, units);
//       return {};
//   });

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

// Runs `f` on the connected device of model `Device`; no device, or one of another model, is
// answered with `not_connected`.
template <class Device, class F>
CommandResult<void> with_device(state::AppState& state, std::string_view not_connected, F&& f) {
    auto& slot = state.device();
    Device* device = slot ? slot->template get_if<Device>() : nullptr;
    if (device == nullptr) {
        return std::unexpected(std::string(not_connected));
    }
    return std::forward<F>(f)(*device);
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

// The value check of a setting command that has none.
inline CommandResult<void> no_check() { return {}; }

// What a model's settings commands check before they reach the device, as one row per model:
// the refusal when no device of the model is connected, and how many axes (slots) an index names.
struct ModelRules {
    std::string_view not_connected;
    std::size_t index_count;
};

// The model check, then the index check, then `f`.
template <class Device, class F>
CommandResult<void> with_index(state::AppState& state, const ModelRules& rules, std::size_t index, F&& f) {
    return with_device<Device>(state, rules.not_connected, [&](Device& device) -> CommandResult<void> {
        if (auto ok = check_index(index, rules.index_count); !ok) {
            return ok;
        }
        return f(device);
    });
}

// A device-wide setting command: the model check, then `check` (the command's own value check),
// then `setter`.
template <class Device, class Check, class... Params, class... Args>
CommandResult<void> call_checked_setter(state::AppState& state, const ModelRules& rules, Check&& check,
                                        void (Device::*setter)(Params...), Args&&... args) {
    return with_device<Device>(state, rules.not_connected, [&](Device& device) -> CommandResult<void> {
        if (auto ok = check(); !ok) {
            return ok;
        }
        (device.*setter)(std::forward<Args>(args)...);
        return {};
    });
}

template <class Device, class... Params, class... Args>
CommandResult<void> call_setter(state::AppState& state, const ModelRules& rules, void (Device::*setter)(Params...),
                                Args&&... args) {
    return call_checked_setter(state, rules, no_check, setter, std::forward<Args>(args)...);
}

// A per-axis (per-slot) setting command: the model and index checks, then `check`, then
// `setter` with the index first.
template <class Device, class Check, class... Params, class... Args>
CommandResult<void> call_checked_index_setter(state::AppState& state, const ModelRules& rules, Check&& check,
                                              void (Device::*setter)(std::size_t, Params...), std::size_t index,
                                              Args&&... args) {
    return with_index<Device>(state, rules, index, [&](Device& device) -> CommandResult<void> {
        if (auto ok = check(); !ok) {
            return ok;
        }
        (device.*setter)(index, std::forward<Args>(args)...);
        return {};
    });
}

template <class Device, class... Params, class... Args>
CommandResult<void> call_index_setter(state::AppState& state, const ModelRules& rules,
                                      void (Device::*setter)(std::size_t, Params...), std::size_t index,
                                      Args&&... args) {
    return call_checked_index_setter(state, rules, no_check, setter, index, std::forward<Args>(args)...);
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

// The same with the device's own setter of the row (model::Device::set<Row>); `Value` is what the
// command takes, the settings member's type unless the row names another.
template <class Device, const auto& Row, class Value = qorv_hardware::devices::model::RowValue<Row>>
constexpr auto setting_command(std::string_view name, std::string_view key,
                               CommandResult<void> (*check)(Value) = nullptr,
                               std::source_location where = std::source_location::current()) {
    // As a member of `Device` itself, so that the command looks for a device of that class.
    using Setter = std::conditional_t<is_axis_row<std::remove_cvref_t<decltype(Row)>>,
                                      void (Device::*)(std::size_t, Value), void (Device::*)(Value)>;
    return setting_command(Row, name, key, static_cast<Setter>(&Device::template set<Row, Value>), check, where);
}

// One entry of the command table for `command`: the model check, for a per-axis row the index
// check, then the value check, then the setter.
template <class Command>
CommandEntry setting_command_entry(const ModelRules& rules, std::string_view module, const Command& command) {
    using Value = typename Command::Value;
    const CommandInfo info{command.name, module, {}, command.where, command.setting};
    const auto checked = [check = command.check](const Value& value) {
        return [check, &value]() -> CommandResult<void> {
            return check == nullptr ? CommandResult<void>{} : check(value);
        };
    };
    if constexpr (is_axis_row<typename Command::SettingRow>) {
        return make_command(info, std::array<Param, 2>{Param("axis"), Param(command.key, command.key)},
                            [rules, checked, setter = command.setter](state::AppState& state, std::size_t axis,
                                                                      Value value) -> CommandResult<void> {
                                return call_checked_index_setter(state, rules, checked(value), setter, axis, value);
                            });
    } else {
        return make_command(
            info, std::array<Param, 1>{Param(command.key, command.key)},
            [rules, checked, setter = command.setter](state::AppState& state, Value value) -> CommandResult<void> {
                return call_checked_setter(state, rules, checked(value), setter, value);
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
