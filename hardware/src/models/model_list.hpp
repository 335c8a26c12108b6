#pragma once

// The model list: one entry per model, its device class. Everything else a model is known by is
// reached from the entry: its enumerator and protocol record (Device::Protocol), its settings and
// message types (Device::Settings, Device::Message), its probe (the record's banner and reply
// terminator), its connect (Device::connect) and what the page keeps of it
// (page_model(std::type_identity<Device>), in its page_model.hpp). The variants, the connect
// dispatch, the probe table, the command table and the page's model module are derived from this
// list.
//
// The order is that of DeviceModel, so the JSON variant order, and the order detection probes in,
// where the first answered probe wins: the Kesto V3 (queried with CR) stays before the Kesto V4
// (LF), as both answer with the same banner.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

// Each model's page_model.hpp brings its device class and what the page keeps of it.
#include "models/dravik_v3/page_model.hpp"
#include "models/kesto_v3/page_model.hpp"
#include "models/kesto_v4/page_model.hpp"
#include "models/model/messages.hpp"

namespace qorv_hardware::devices {

template <class... Devices>
struct ModelList {
    static constexpr std::size_t size = sizeof...(Devices);

    template <std::size_t I>
    using At = std::tuple_element_t<I, std::tuple<Devices...>>;

    // std::variant<Of<Device>...>: alternative i is that of DeviceModel i.
    template <template <class> class Of>
    using Variant = std::variant<Of<Devices>...>;

    // {f(std::type_identity<Device>{})...}, in list order.
    template <class F>
    static constexpr auto each(F f) {
        return std::array{f(std::type_identity<Devices>{})...};
    }

    // f(std::type_identity<Device>{}) with the device class of `model`. An out-of-range value
    // (never read from JSON) goes to the last entry.
    template <class F, class Result = std::invoke_result_t<F&, std::type_identity<At<0>>>>
    static Result with_model(messages::DeviceModel model, F&& f) {
        const auto index = static_cast<std::size_t>(std::to_underlying(model));
        std::optional<Result> result;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)((index == I || I + 1 == size ? (result.emplace(f(std::type_identity<At<I>>{})), true) : false) ||
                   ...);
        }
        (std::index_sequence_for<Devices...>{});
        return std::move(*result);
    }

    // True when entry i is the model of DeviceModel i, for every entry, and the enum's names
    // have one member per entry.
    static constexpr bool matches_enum() {
        const bool in_order = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return ((std::to_underlying(At<I>::Protocol::MODEL) == I) && ...);
        }
        (std::index_sequence_for<Devices...>{});
        return in_order && std::size(messages::DEVICE_MODEL_NAMES) == size;
    }
};

using Models = ModelList<dravik_v3::DravikV3Device, kesto_v3::KestoV3Device, kesto_v4::KestoV4Device>;

static_assert(Models::matches_enum(), "the model list and DeviceModel must name the same models in the same order");

// True when `order` names the model of every entry of the list exactly once, and nothing else: an
// order that the models keep apart from the list (the probe order, the command table's) states
// every model, so a model added to the list and left out of such an order does not build.
template <std::size_t N>
constexpr bool names_each_model_once(const std::array<messages::DeviceModel, N>& order) {
    const auto models = Models::each([]<class Device>(std::type_identity<Device>) { return Device::Protocol::MODEL; });
    if (N != models.size()) return false;
    for (const messages::DeviceModel model : models) {
        std::size_t seen = 0;
        for (const messages::DeviceModel named : order) {
            if (named == model) ++seen;
        }
        if (seen != 1) return false;
    }
    return true;
}

template <class Device>
using SettingsOf = typename Device::Settings;
template <class Device>
using MessageOf = typename Device::Message;
template <class Device>
using DeviceOf = Device;

}  // namespace qorv_hardware::devices
