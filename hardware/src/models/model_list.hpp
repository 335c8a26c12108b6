#pragma once

// The model list: one entry per model, its device class. Everything else a model is known by is
// reached from the entry: its enumerator and protocol record (Device::Protocol), its settings and
// message types (Device::Settings, Device::Message), the writer of its settings
// (Device::write_settings_value), its probe (the record's banner and reply terminator), its
// connect (Device::connect) and what the page keeps of it (page_model(std::type_identity<Device>),
// in its page_model.hpp). The variants, the connect dispatch, the probe table, the command table
// and the page's model module are derived from this list, and a model is found in it by its
// enumerator, never by the enumerator's value.
//
// The order here is the JSON variant order of every type tagged by model and the order of the
// page's model module. It is not the probe order nor the command table's: those are stated apart,
// as PROBE_ORDER (detection.hpp; the first answered probe wins, so the Kesto V3, asked with CR,
// stays before the Kesto V4, which answers with the same banner) and COMMAND_MODULE_ORDER
// (app/src/commands/registry.cpp), and a static assertion holds each to naming every model of
// this list once.

#include <array>
#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/type_description.hpp"
// Each model's page_model.hpp brings its device class and what the page keeps of it.
#include "models/dravik_v3/page_model.hpp"
#include "models/kesto_v3/page_model.hpp"
#include "models/kesto_v4/page_model.hpp"
#include "models/model/messages.hpp"
#include "models/model/protocol_record.hpp"

namespace qorv_hardware::devices {

template <class... Devices>
requires(model::ModelRecord<typename Devices::Protocol>&&...) struct ModelList {
    static constexpr std::size_t size = sizeof...(Devices);

    template <std::size_t I>
    using At = std::tuple_element_t<I, std::tuple<Devices...>>;

    // The entries' models, in list order.
    static constexpr std::array<messages::DeviceModel, size> MODELS{Devices::Protocol::MODEL...};

    // std::variant<Of<Device>...>: alternative i is that of entry i.
    template <template <class> class Of>
    using Variant = std::variant<Of<Devices>...>;

    // {f(std::type_identity<Device>{})...}, in list order.
    template <class F>
    static constexpr auto each(F f) {
        return std::array{f(std::type_identity<Devices>{})...};
    }

    // f(std::type_identity<Device>{}) with the device class of `model`. The list holds every
    // DeviceModel (checked below), so every model is found.
    template <class F, class Result = std::invoke_result_t<F&, std::type_identity<At<0>>>>
    static Result with_model(messages::DeviceModel model, F&& f) {
        static constexpr std::array<Result (*)(F&), size> CALLS{&call_with<Devices, F, Result>...};
        for (std::size_t i = 0; i < size; ++i) {
            if (MODELS[i] == model) return CALLS[i](f);
        }
        std::unreachable();
    }

    // The model of a value of Variant<Of>: that of the entry its alternative belongs to.
    template <template <class> class Of>
    static constexpr messages::DeviceModel model_of(const Variant<Of>& value) {
        return MODELS[value.index()];
    }

    // The alternatives of a JSON type tagged by model, in list order: make(tag, type_tag<Of<Device>>)
    // for each entry, the tag being its model's ("kestoV4").
    template <template <class> class Of, class Make>
    static std::vector<json::Alternative> alternatives(Make make) {
        return {
            make(std::string(messages::device_model_tag(Devices::Protocol::MODEL)), json::type_tag<Of<Devices>>{})...};
    }

    // True when the list names each DeviceModel once: as many entries as the enum has names, none
    // twice, each a named model.
    static constexpr bool holds_every_model() {
        if (size != std::size(messages::DEVICE_MODEL_NAMES)) return false;
        for (std::size_t i = 0; i < size; ++i) {
            if (messages::device_model_tag(MODELS[i]).empty()) return false;
            for (std::size_t j = 0; j < i; ++j) {
                if (MODELS[j] == MODELS[i]) return false;
            }
        }
        return true;
    }

private:
    template <class Device, class F, class Result>
    static Result call_with(F& f) {
        return f(std::type_identity<Device>{});
    }
};

using Models = ModelList<dravik_v3::DravikV3Device, kesto_v3::KestoV3Device, kesto_v4::KestoV4Device>;

static_assert(Models::holds_every_model(), "the model list must name every DeviceModel once");

// True when `order` names the model of every entry of the list exactly once, and nothing else: an
// order that the models keep apart from the list (the probe order, the command table's) states
// every model, so a model added to the list and left out of such an order does not build.
template <std::size_t N>
constexpr bool names_each_model_once(const std::array<messages::DeviceModel, N>& order) {
    if (N != Models::size) return false;
    for (const messages::DeviceModel model : Models::MODELS) {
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
