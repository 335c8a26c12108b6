#pragma once

// Shared checks for the model value-type suites: JSON written by the model writers, compared
// with what the type descriptions say about the same types.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "json/enum_family.hpp"
#include "json/record.hpp"
#include "json/type_description.hpp"
#include "json/writer.hpp"

namespace model_checks {

namespace json = qorv_hardware::json;
// Keeps keys in the order they were written.
using OrderedJson = nlohmann::ordered_json;

// A model message as DeviceMessage writes it: "deviceType" first, then the message in the same object.
template <class Message>
std::string message_json(std::string_view device_type, const Message& message) {
    std::string out;
    json::Writer w(out);
    w.begin_object();
    w.key("deviceType");
    w.string(device_type);
    json::write_tagged_members(w, message);
    w.end_object();
    return out;
}

// Any value type, as one complete value.
template <class T>
std::string value_json(const T& value) {
    std::string out;
    json::Writer w(out);
    json::write_value(w, value);
    return out;
}

inline std::vector<std::string> keys_of(const OrderedJson& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

inline std::vector<std::string> field_names(const json::Fields& fields) {
    std::vector<std::string> names;
    if (const auto* named = std::get_if<json::NamedFields>(&fields)) {
        for (const json::Field& f : named->fields) names.push_back(f.name);
    }
    return names;
}

inline const json::NamedType& described(const json::TypeCollection& collection, std::string_view name) {
    const json::NamedType* type = collection.find_by_name(name);
    if (type == nullptr) {
        ADD_FAILURE() << "no description named " << name;
        static const json::NamedType none{};
        return none;
    }
    return *type;
}

// The JSON names an enumeration writes, member by member in index order.
template <json::FamilyEnum E>
std::vector<std::string> written_names() {
    std::vector<std::string> names;
    for (std::size_t i = 0;; ++i) {
        const std::optional<E> member = json::enum_from_index<E>(i);
        if (!member) break;
        std::string out;
        json::Writer w(out);
        json::write_enum_value(w, *member);
        names.push_back(nlohmann::json::parse(out).get<std::string>());
    }
    return names;
}

inline std::vector<std::string> described_members(const json::TypeCollection& collection, std::string_view name) {
    const auto* shape = std::get_if<json::StringEnumShape>(&described(collection, name).shape);
    if (shape == nullptr) {
        ADD_FAILURE() << name << " is not described as a string-form enumeration";
        return {};
    }
    return shape->members;
}

// For every sample (one per alternative, each written by the model writer), the described
// alternative of the same tag lists exactly the keys that follow the tag, in the same order;
// and the samples cover every described alternative, in the described order.
inline void expect_alternatives_match(const json::TypeCollection& collection, std::string_view type_name,
                                      const std::vector<std::string>& samples, std::string_view skip_leading_key = {}) {
    const auto* shape = std::get_if<json::TaggedVariantShape>(&described(collection, type_name).shape);
    ASSERT_NE(shape, nullptr) << type_name << " is not described as a tagged variant";
    EXPECT_EQ(shape->tag, "type");
    ASSERT_EQ(samples.size(), shape->alternatives.size()) << type_name;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i]);
        const OrderedJson written = OrderedJson::parse(samples[i]);
        std::vector<std::string> keys = keys_of(written);
        if (!skip_leading_key.empty()) {
            ASSERT_FALSE(keys.empty());
            EXPECT_EQ(keys.front(), skip_leading_key);
            keys.erase(keys.begin());
        }
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.front(), "type");
        keys.erase(keys.begin());
        const json::Alternative& alt = shape->alternatives[i];
        EXPECT_EQ(alt.name, written["type"].get<std::string>());
        EXPECT_EQ(field_names(alt.fields), keys);
    }
}

// A structure's described field names equal the keys its writer produces, in order.
inline void expect_struct_matches(const json::TypeCollection& collection, std::string_view type_name,
                                  const std::string& sample) {
    const auto* shape = std::get_if<json::StructShape>(&described(collection, type_name).shape);
    ASSERT_NE(shape, nullptr) << type_name << " is not described as a structure";
    EXPECT_EQ(field_names(shape->fields), keys_of(OrderedJson::parse(sample))) << type_name;
}

// Every described type names the module and carries the expected doc comment (empty unless listed).
inline void expect_catalogue(const json::TypeCollection& collection, std::string_view module_path,
                             const std::vector<std::pair<std::string, std::string>>& names_and_docs) {
    std::set<std::string> expected;
    for (const auto& [name, doc] : names_and_docs) {
        expected.insert(name);
        const json::NamedType& type = described(collection, name);
        EXPECT_EQ(type.doc, doc) << name;
        EXPECT_EQ(type.module_path, module_path) << name;
        EXPECT_EQ(type.identity.name, name);
    }
    std::set<std::string> held;
    for (const json::NamedType* type : collection.types()) {
        if (type->module_path == module_path) held.insert(type->name);
    }
    EXPECT_EQ(held, expected);
    EXPECT_TRUE(collection.unresolved().empty());
}

// The inline type of one named field of a described structure.
inline const json::InlineType* described_field(const json::TypeCollection& collection, std::string_view type_name,
                                               std::string_view field) {
    const auto* shape = std::get_if<json::StructShape>(&described(collection, type_name).shape);
    if (shape == nullptr) return nullptr;
    const auto* named = std::get_if<json::NamedFields>(&shape->fields);
    if (named == nullptr) return nullptr;
    for (const json::Field& f : named->fields) {
        if (f.name == field) return &f.type;
    }
    return nullptr;
}

// The referred type's name when `type` is a reference, else empty.
inline std::string reference_name(const json::InlineType& type) {
    const auto* ref = std::get_if<json::TypeReference>(&type.kind);
    return ref ? ref->identity.name : std::string{};
}

// One enumeration against its table: member i writes json_name i, shows enumerator name i in
// the log form, and reads back from the command argument both as the string and as the
// one-key object with null; the enumerator name itself is refused as an argument.
template <json::FamilyEnum E>
void expect_enum_members(std::string_view command, std::string_view key,
                         const std::vector<std::pair<std::string, std::string>>& members) {
    EXPECT_EQ(written_names<E>().size(), members.size()) << command;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& [json_name, enumerator] = members[i];
        SCOPED_TRACE(fmt::format("{} {} {}", command, i, json_name));
        const std::optional<E> member = json::enum_from_index<E>(i);
        ASSERT_TRUE(member.has_value());
        EXPECT_EQ(static_cast<std::size_t>(*member), i);
        EXPECT_EQ(written_names<E>().at(i), json_name);
        EXPECT_EQ(fmt::format("{}", *member), enumerator);

        const auto as_string = nlohmann::json::parse(fmt::format(R"({{"{}":"{}"}})", key, json_name));
        const auto as_object = nlohmann::json::parse(fmt::format(R"({{"{}":{{"{}":null}}}})", key, json_name));
        const auto by_enumerator = nlohmann::json::parse(fmt::format(R"({{"{}":"{}"}})", key, enumerator));
        for (const auto* arg : {&as_string, &as_object}) {
            const auto read = json::from_command_arg<E>(*arg, command, key);
            ASSERT_TRUE(read.has_value()) << read.error();
            EXPECT_EQ(*read, *member);
        }
        EXPECT_FALSE(json::from_command_arg<E>(by_enumerator, command, key).has_value());
    }
}

}  // namespace model_checks
