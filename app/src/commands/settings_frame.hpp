#pragma once

// What the settings commands of the three models share around the invocation frame: the model
// check, the index check and the factory-default doc text. A body runs on the device strand
// (frame.hpp), so the slot it looks at cannot change between its checks and its setter call.
//
//   return with_device<KestoV4Device>(state, NOT_CONNECTED, [&](KestoV4Device& device) -> CommandResult<void> {
//       if (auto ok = check_index(axis, KESTO_V4_AXIS_COUNT); !ok) return ok;
//       device.set_units_reported(axis, units);
//       return {};
//   });

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "commands/frame.hpp"
#include "core/device_connection.hpp"
#include "core/state.hpp"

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

}  // namespace app_lib::commands
