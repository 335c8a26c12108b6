#include "schema.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "commands/model_commands.hpp"
#include "json/record.hpp"
#include "models/messages.hpp"
#include "models/model_list.hpp"
#include "typescript.hpp"

namespace gen_bindings {

namespace {

namespace json = qorv_hardware::json;
namespace devices = qorv_hardware::devices;
using qorv_hardware::messages::DeviceModel;

template <class T>
using Found = std::expected<T, std::string>;

// The position of Alternative among the alternatives of the tagged record Tagged.
template <class Tagged, class Alternative>
constexpr std::size_t alternative_index() {
    using Variant = decltype(Tagged::value);
    return []<std::size_t... I>(std::index_sequence<I...>) {
        std::size_t index = sizeof...(I);
        ((std::is_same_v<std::variant_alternative_t<I, Variant>, Alternative> ? (index = I, true) : false) || ...);
        return index;
    }
    (std::make_index_sequence<std::variant_size_v<Variant>>{});
}

// The JSON key of the settings member `pointer` points to.
template <class Settings, class Pointer>
Found<std::string> settings_key(Pointer pointer) {
    const std::string_view key = json::member_key<Settings>(pointer);
    if (key.empty()) return std::unexpected(std::string("a row names a settings member that has no JSON key"));
    return std::string(key);
}

// The length of a settings list whose elements are Entry (or an optional Entry); 0 for any other
// member type.
template <class Member, class Entry>
constexpr std::size_t entries_of() {
    if constexpr (requires {
                      std::tuple_size<Member>::value;
                      typename Member::value_type;
                  }) {
        using Element = typename Member::value_type;
        if constexpr (std::is_same_v<Element, Entry> || std::is_same_v<Element, std::optional<Entry>>) {
            return std::tuple_size_v<Member>;
        }
    }
    return 0;
}

// The messages of the tagged record Messages, with the setting each confirmation of `claims`
// (rows or other confirmations, all of Messages' alternatives) reports, and the pending flags in
// the page's order, `pending`, which must name every key of Settings but `skip` once.
template <class Messages, class Settings, class... Claims>
Found<SchemaLevel> level(const std::tuple<Claims...>& claims, std::span<const std::string_view> pending,
                         std::string_view skip = {}) {
    SchemaLevel out;
    for (const std::string_view tag : Messages::json_tags) {
        out.messages.push_back({std::string(tag), std::nullopt, std::nullopt});
    }
    std::optional<std::string> error;
    const auto claim = [&](const auto& row) {
        using Row = std::remove_cvref_t<decltype(row)>;
        using Message = typename Row::Message;
        constexpr std::size_t index = alternative_index<Messages, Message>();
        static_assert(index < Messages::json_tags.size(), "a row confirms a message of another variant");
        static_assert(std::tuple_size_v<decltype(Message::json_fields())> == 1,
                      "a confirming message carries the one value it confirms");
        SchemaMessage& message = out.messages[index];
        auto key = settings_key<Settings>(row.field);
        if (!key) {
            error = fmt::format("{}: {}", message.tag, key.error());
        } else if (message.setting) {
            error = fmt::format("{} confirms two settings", message.tag);
        } else {
            message.field = std::string(std::get<0>(Message::json_fields()).key);
            message.setting = *key;
        }
    };
    std::apply([&](const auto&... row) { (claim(row), ...); }, claims);
    if (error) return std::unexpected(*error);
    std::vector<std::string> keys;
    json::for_each_member<Settings>([&](const auto& m) {
        if (m.key != skip) keys.emplace_back(m.key);
    });
    out.pending.assign(pending.begin(), pending.end());
    if (!std::ranges::is_permutation(keys, out.pending)) {
        return std::unexpected(fmt::format("the pending flags {} are not the settings keys {}",
                                           fmt::join(out.pending, ", "), fmt::join(keys, ", ")));
    }
    return out;
}

// The pending flags of one model: device-wide, and of one entry of its list.
struct PendingFlags {
    std::span<const std::string_view> device;
    std::span<const std::string_view> entry;
};

template <DeviceModel Model, class Messages, class Settings, class EntryMessages, class Entry>
Found<ModelSchema> model(const auto& device_claims, const auto& entry_claims, PendingFlags pending) {
    ModelSchema out{std::string(qorv_hardware::messages::device_model_tag(Model)), {}, 0, {}, {}};
    json::for_each_member<Settings>([&](const auto& m) {
        constexpr std::size_t count = entries_of<typename std::remove_cvref_t<decltype(m)>::value_type, Entry>();
        if constexpr (count > 0) {
            out.list = std::string(m.key);
            out.entries = count;
        }
    });
    if (out.list.empty()) return std::unexpected(fmt::format("{}: the settings hold no list of axes", out.model));
    auto device = level<Messages, Settings>(device_claims, pending.device, out.list);
    auto entry = level<EntryMessages, Entry>(entry_claims, pending.entry);
    if (!device) return std::unexpected(fmt::format("{}: {}", out.model, device.error()));
    if (!entry) return std::unexpected(fmt::format("{}: {}", out.model, entry.error()));
    out.device = std::move(*device);
    out.entry = std::move(*entry);
    return out;
}

// The binding of the command that sets each key, for the page's rows to call by key.
void render_commands(std::string& out, const SchemaLevel& level) {
    out += "      commands: {\n";
    for (const SchemaCommand& command : level.commands) {
        out += fmt::format("        {}: \"{}\",\n", command.setting, command.method);
    }
    out += "      },\n";
}

void render_level(std::string& out, std::string_view name, const SchemaLevel& level) {
    out += fmt::format("    {}: {{\n      messages: {{\n", name);
    for (const SchemaMessage& m : level.messages) {
        if (m.setting) {
            out += fmt::format("        {}: {{ field: \"{}\", setting: \"{}\" }},\n", m.tag, *m.field, *m.setting);
        } else {
            out += fmt::format("        {}: null,\n", m.tag);
        }
    }
    out += "      },\n      pending: [\n";
    for (const std::string& key : level.pending) {
        out += fmt::format("        \"{}\",\n", key);
    }
    out += "      ],\n";
    render_commands(out, level);
    out += "    },\n";
}

bool has_key(const SchemaLevel& level, std::string_view key) {
    return std::ranges::find(level.pending, key) != level.pending.end();
}

// Each model's settings commands, from its command module, in model list order.
std::expected<void, std::string> add_model_commands(std::vector<ModelSchema>& models) {
    const auto added = devices::Models::each([&]<class Device>(std::type_identity<Device>) {
        const std::vector<app_lib::commands::CommandEntry> entries = app_lib::commands::model_commands<Device>();
        return add_setting_commands(models, qorv_hardware::messages::device_model_tag(Device::Protocol::MODEL),
                                    entries);
    });
    for (const auto& one : added) {
        if (!one) return one;
    }
    return {};
}

}  // namespace

namespace {

// The schema of one entry of the model list, from its rows and what its page_model.hpp lists.
template <class Device>
Found<ModelSchema> schema_of() {
    using Page = decltype(page_model(std::type_identity<Device>{}));
    return model<Device::Protocol::MODEL, typename Device::Message, typename Device::Settings,
                 typename Page::EntryMessage, typename Page::EntrySettings>(Page::DEVICE_ROWS, Page::ENTRY_ROWS,
                                                                            {Page::PENDING, Page::ENTRY_PENDING});
}

}  // namespace

std::expected<std::vector<ModelSchema>, std::string> device_schema() {
    const auto made =
        devices::Models::each([]<class Device>(std::type_identity<Device>) { return schema_of<Device>(); });
    std::vector<ModelSchema> out;
    for (const auto& one : made) {
        if (!one) return std::unexpected(one.error());
        out.push_back(*one);
    }
    if (auto added = add_model_commands(out); !added) return std::unexpected(added.error());
    return out;
}

std::expected<void, std::string> add_setting_commands(std::vector<ModelSchema>& models, std::string_view model,
                                                      std::span<const app_lib::commands::CommandEntry> entries) {
    const auto schema = std::ranges::find(models, model, &ModelSchema::model);
    if (schema == models.end()) return std::unexpected(fmt::format("{}: the schema has no such model", model));
    for (const app_lib::commands::CommandEntry& entry : entries) {
        const std::string_view key = entry.info.setting;
        if (key.empty()) continue;
        if (has_key(schema->device, key) == has_key(schema->entry, key)) {
            return std::unexpected(
                fmt::format("{}: {} sets \"{}\", not a key of one level", model, entry.info.name, key));
        }
        SchemaLevel& level = has_key(schema->device, key) ? schema->device : schema->entry;
        if (std::ranges::find(level.commands, key, &SchemaCommand::setting) != level.commands.end()) {
            return std::unexpected(fmt::format("{}: two commands set \"{}\"", model, key));
        }
        level.commands.push_back({std::string(key), camel_case(entry.info.name)});
    }
    return {};
}

std::string render_schema(const std::vector<ModelSchema>& models) {
    std::string out =
        "// Generated by tools/gen_bindings from the program's settings rows and type descriptions.\n"
        "// Do not edit by hand; refresh it with: cmake --build --preset default --target update_bindings\n"
        "\n"
        "// For each model: the settings key of its per-axis (per-slot) list and the list's length; for\n"
        "// the device and for one entry of the list, every message tag with the message field and the\n"
        "// setting a confirmation carries (null: the message confirms no setting), the settings keys\n"
        "// that have a pending flag, and for each key that a settings row sets the binding of its command.\n"
        "export const deviceSchema = {\n";
    for (const ModelSchema& m : models) {
        out += fmt::format("  {}: {{\n    list: \"{}\",\n    entries: {},\n", m.model, m.list, m.entries);
        render_level(out, "device", m.device);
        render_level(out, "entry", m.entry);
        out += "  },\n";
    }
    out += "} as const;\n";
    return out;
}

}  // namespace gen_bindings
