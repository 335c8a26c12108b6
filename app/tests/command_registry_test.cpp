/*
 * Checks the registry built from command_table(): the connection commands come first, every name
 * is unique and found by find, and collect_command_types describes the first five commands'
 * arguments and results against a shared TypeCollection. It also checks that
 * build_bindings_registry gathers each named type once, together with the single event. The
 * fixture builds a fresh registry for each test. Descriptions come back in the same order as
 * registry.entries(), so the tests address commands by position. The last test also parses the
 * text from bindings_json, to check that the serialized shape matches the in-memory bindings.
 */
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/registry.hpp"

namespace {

namespace commands = app_lib::commands;
namespace json = qorv_hardware::json;

// The type a reference points to, by name.
std::string referenced_name(const json::InlineType& type, const json::TypeCollection& types) {
    // get_if yields null for any other alternative of the kind variant, so the helper returns a
    // marker string instead of failing, and the EXPECT_EQ that uses it reports a readable
    // mismatch.
    const auto* reference = std::get_if<json::TypeReference>(&type.kind);
    if (reference == nullptr) {
        return "(not a reference)";
    }
    // The reference holds only an identity; the name lives in the collection that
    // collect_command_types filled, so a lookup in a different collection gives the unresolved
    // marker.
    const json::NamedType* named = types.find(reference->identity);
    return named == nullptr ? "(unresolved)" : named->name;
}

class CommandRegistryTest : public ::testing::Test {
protected:
    // Rebuilt from command_table() for each test, so no test sees state left by another.
    commands::CommandRegistry registry{commands::command_table()};
};

TEST_F(CommandRegistryTest, ConnectionCommandsComeFirstAndNamesAreUnique) {
    const auto entries = registry.entries();
    // The first five positions are read by index below, so at least five entries must exist before
    // indexing.
    ASSERT_GE(entries.size(), 5u);
    const char* first_five[] = {"get_available_ports", "connect_device", "disconnect_device", "get_current_settings",
                                "get_connected_port"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(entries[i].info.name, first_five[i]);
        EXPECT_EQ(entries[i].info.module, "app_lib::commands::connection");
    }
    std::set<std::string_view> names;
    for (const auto& entry : entries) {
        // A duplicate name makes insert report false in .second. find must return the address of
        // this very entry, so it has to point into the same storage that entries() exposes.
        EXPECT_TRUE(names.insert(entry.info.name).second) << entry.info.name;
        EXPECT_EQ(registry.find(entry.info.name), &entry);
    }
}

TEST_F(CommandRegistryTest, ConnectionCommandDescriptions) {
    json::TypeCollection types;
    const auto descriptions = commands::collect_command_types(registry, types);
    // One description per entry, in entry order, which lets the checks below use indices 0 to 4
    // for the five connection commands.
    ASSERT_EQ(descriptions.size(), registry.entries().size());

    const auto& ports = descriptions[0];
    EXPECT_TRUE(ports.arguments.empty());
    ASSERT_TRUE(ports.result.has_value());
    // get_available_ports answers a list whose element is a reference, read as DevicePort[].
    const auto* list = std::get_if<json::Sequence>(&ports.result->kind);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(referenced_name(*list->element, types), "DevicePort");

    const auto& connect = descriptions[1];
    ASSERT_EQ(connect.arguments.size(), 1u);
    EXPECT_EQ(connect.arguments[0].name, "port");
    EXPECT_EQ(referenced_name(connect.arguments[0].type, types), "DevicePort");
    ASSERT_TRUE(connect.result.has_value());
    EXPECT_EQ(referenced_name(*connect.result, types), "DeviceSettings");

    EXPECT_FALSE(descriptions[2].result.has_value()) << "disconnect_device answers nothing";

    // Indices 3 and 4 are get_current_settings and get_connected_port. Both answer a nullable
    // whose inner reference is DeviceSettings for 3 and DevicePort for 4.
    for (std::size_t i : {3u, 4u}) {
        ASSERT_TRUE(descriptions[i].result.has_value());
        const auto* nullable = std::get_if<json::Nullable>(&descriptions[i].result->kind);
        ASSERT_NE(nullable, nullptr) << descriptions[i].name;
        EXPECT_EQ(referenced_name(*nullable->inner, types), i == 3 ? "DeviceSettings" : "DevicePort");
    }
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(descriptions[i].asynchronous);
        EXPECT_FALSE(descriptions[i].deprecated);
        EXPECT_TRUE(descriptions[i].doc.empty());
    }
}

TEST_F(CommandRegistryTest, BindingsRegistryHoldsEveryTypeOnceAndTheEvent) {
    const auto bindings = commands::build_bindings_registry(registry);
    // Every reference reachable from the commands and the event must resolve to a named type in
    // the collection; an empty unresolved() list is how that is checked.
    EXPECT_TRUE(bindings.types.unresolved().empty());
    ASSERT_EQ(bindings.events.size(), 1u);
    EXPECT_EQ(bindings.events[0].name, "device-message-received");
    const json::NamedType* payload = bindings.types.find(bindings.events[0].payload.identity);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->name, "DeviceMessageReceived");

    std::set<std::string> names;
    // Each named type must appear once, even when several commands or the event refer to it.
    for (const json::NamedType* type : bindings.types.types()) {
        EXPECT_TRUE(names.insert(type->name).second) << type->name << " described twice";
    }
    for (const char* name : {"DevicePort", "SerialBaudRate", "DeviceSettings", "DeviceMessage", "KestoV4Message",
                             "DravikV3Message", "KestoV3Message", "KestoV4Settings"}) {
        EXPECT_TRUE(names.contains(name)) << name;
    }

    const auto text = commands::bindings_json(bindings);
    // Passing false for allow_exceptions makes parse return a discarded value on malformed text
    // instead of throwing, so bad JSON shows up as an assertion failure.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
    ASSERT_TRUE(parsed.at("commands").is_array());
    EXPECT_EQ(parsed.at("commands").size(), registry.entries().size());
    EXPECT_EQ(parsed.at("commands")[1].at("name"), "connect_device");
    EXPECT_EQ(parsed.at("commands")[1].at("arguments")[0].at("name"), "port");
    // A command with no result serializes as an explicit JSON null under "result"; at() requires
    // the key to be present.
    EXPECT_TRUE(parsed.at("commands")[2].at("result").is_null());
    EXPECT_EQ(parsed.at("events")[0].at("name"), "device-message-received");
    // The serialized type list has exactly as many entries as the collection, so nothing is
    // dropped or duplicated in the output.
    EXPECT_EQ(parsed.at("types").size(), bindings.types.types().size());
}

}  // namespace
