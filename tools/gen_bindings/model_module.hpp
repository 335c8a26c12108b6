#pragma once

// The page's model module (app/ui/src/deviceModels.ts): one record per entry of a model list, in
// its order, read from the model's types and its page_model.hpp, and the reducers, flag types and
// views the page names after each model, written over the page's generic reducers.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "json/record.hpp"
#include "json/type_description.hpp"
#include "models/messages.hpp"

namespace gen_bindings {

struct ModelAxisFlag {
    std::string flag;
    std::optional<std::string> mask;  // the key of its mask in the status value; none: the value itself

    friend bool operator==(const ModelAxisFlag&, const ModelAxisFlag&) = default;
};

struct ModelEntry {
    std::string tag;   // "kestoV4"
    std::string name;  // "KestoV4"
    std::string label;
    std::string settings_type;
    std::string message_type;
    std::string entry_settings_type;
    std::string entry_message_type;
    std::string list;           // the settings key of the per-axis (per-slot) list
    bool entries_may_be_empty;  // an entry of the list may be null (an empty slot)
    std::string entry_message;  // the tag of the message that carries one entry's message
    std::string unknown_message_text;
    std::string unknown_entry_message_text;
    std::string status_message;  // empty: the page keeps no axis flags
    std::string status_field;
    std::vector<ModelAxisFlag> axis_flags;
};

namespace model_module_detail {

// Whether Alternative carries a message of Entry under `message`.
template <class Alternative, class Entry>
constexpr bool carries_entry() {
    if constexpr (requires { &Alternative::message; }) {
        return std::is_same_v<decltype(Alternative::message), Entry>;
    } else {
        return false;
    }
}

// The key of Alternative's one JSON field; empty when it has none or more than one.
template <class Alternative>
std::string only_field() {
    if constexpr (qorv_hardware::json::Record<Alternative>) {
        if constexpr (std::tuple_size_v<decltype(Alternative::json_fields())> == 1) {
            return std::string(std::get<0>(Alternative::json_fields()).key);
        }
    }
    return {};
}

// Fills the tags found among the alternatives of Messages: the one that carries an Entry, and
// the status message's field.
template <class Messages, class Entry>
void read_alternatives(ModelEntry& out, bool& status_found) {
    using Variant = decltype(Messages::value);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        const auto one = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
            using Alternative = std::variant_alternative_t<J, Variant>;
            const std::string_view tag = Messages::json_tags[J];
            if (carries_entry<Alternative, Entry>()) out.entry_message = std::string(tag);
            if (tag == out.status_message) {
                status_found = true;
                out.status_field = only_field<Alternative>();
            }
        };
        (one(std::integral_constant<std::size_t, I>{}), ...);
    }
    (std::make_index_sequence<std::variant_size_v<Variant>>{});
}

// The settings key of the member of Settings that holds the list of EntrySettings, and whether
// its entries are optional.
template <class Settings, class EntrySettings>
void read_list(ModelEntry& out) {
    qorv_hardware::json::for_each_member<Settings>([&](const auto& m) {
        using Member = typename std::remove_cvref_t<decltype(m)>::value_type;
        if constexpr (requires { typename Member::value_type; }) {
            using Element = typename Member::value_type;
            if constexpr (std::is_same_v<Element, EntrySettings>) {
                out.list = std::string(m.key);
                out.entries_may_be_empty = false;
            } else if constexpr (std::is_same_v<Element, std::optional<EntrySettings>>) {
                out.list = std::string(m.key);
                out.entries_may_be_empty = true;
            }
        }
    });
}

template <class T>
std::string type_name() {
    return std::string(qorv_hardware::json::type_descriptor<T>::meta().name);
}

}  // namespace model_module_detail

// The record of one model, or what in its page_model.hpp does not fit its types.
template <class Device>
std::expected<ModelEntry, std::string> model_entry() {
    namespace detail = model_module_detail;
    using Page = decltype(page_model(std::type_identity<Device>{}));
    using Settings = typename Device::Settings;
    using Message = typename Device::Message;
    using EntrySettings = typename Page::EntrySettings;
    using EntryMessage = typename Page::EntryMessage;
    constexpr auto MODEL = Device::Protocol::MODEL;

    ModelEntry out{};
    out.tag = std::string(qorv_hardware::messages::device_model_tag(MODEL));
    out.name = std::string(qorv_hardware::messages::device_model_name(MODEL));
    out.label = std::string(Page::TEXTS.label);
    out.settings_type = detail::type_name<Settings>();
    out.message_type = detail::type_name<Message>();
    out.entry_settings_type = detail::type_name<EntrySettings>();
    out.entry_message_type = detail::type_name<EntryMessage>();
    out.unknown_message_text = std::string(Page::TEXTS.unknown_message);
    out.unknown_entry_message_text = std::string(Page::TEXTS.unknown_entry_message);
    out.status_message = std::string(Page::STATUS_MESSAGE);
    for (const auto& flag : Page::AXIS_FLAGS) {
        out.axis_flags.push_back(
            {std::string(flag.flag), flag.mask.empty() ? std::nullopt : std::optional(std::string(flag.mask))});
    }
    bool status_found = false;
    detail::read_alternatives<Message, EntryMessage>(out, status_found);
    detail::read_list<Settings, EntrySettings>(out);

    if (!out.entry_settings_type.ends_with("Settings")) {
        return std::unexpected(
            fmt::format("{}: the entry's settings type {} does not end in Settings", out.tag, out.entry_settings_type));
    }
    if (out.list.empty()) return std::unexpected(fmt::format("{}: the settings hold no list of its entries", out.tag));
    if (out.entry_message.empty()) {
        return std::unexpected(fmt::format("{}: no message carries an entry's message", out.tag));
    }
    if (out.status_message.empty() != out.axis_flags.empty()) {
        return std::unexpected(
            fmt::format("{}: axis flags need a status message, and a status message flags", out.tag));
    }
    if (!out.status_message.empty() && (!status_found || out.status_field.empty())) {
        return std::unexpected(
            fmt::format("{}: the status message {} is not a message with one field", out.tag, out.status_message));
    }
    return out;
}

// One record per entry of List, in its order.
template <class List>
std::expected<std::vector<ModelEntry>, std::string> model_entries() {
    const auto made = List::each([]<class Device>(std::type_identity<Device>) { return model_entry<Device>(); });
    std::vector<ModelEntry> out;
    for (const auto& one : made) {
        if (!one) return std::unexpected(one.error());
        out.push_back(*one);
    }
    return out;
}

std::string render_model_module(const std::vector<ModelEntry>& models);

}  // namespace gen_bindings
