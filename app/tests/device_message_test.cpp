/*
 * Checks how device events and device settings are written as JSON and described as types. Each
 * case turns a model-specific value into a `DeviceMessage` or `DeviceSettings` and compares the
 * exact text. The text is then reparsed with `nlohmann::ordered_json` to check the key order. The
 * description tests register types into a `json::TypeCollection` and inspect the tagged-variant
 * shapes that come back. They also check that registering types again, or in another order, never
 * adds a second entry.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/device_message.hpp"
#include "core/device_settings.hpp"
#include "json/type_description.hpp"
#include "models/messages.hpp"

using app_lib::commands::connection::DeviceSettings;
using app_lib::state::DeviceMessage;
using app_lib::state::DeviceMessageReceived;
namespace json = qorv_hardware::json;
namespace dravik_v3 = qorv_hardware::devices::dravik_v3;
namespace kesto_v3 = qorv_hardware::devices::kesto_v3;
namespace kesto_v4 = qorv_hardware::devices::kesto_v4;
using qorv_hardware::messages::DeviceModel;

namespace {

// Serialises a message exactly as the host emits it. The message is wrapped in
// `DeviceMessageReceived`, so the text always starts with the single `"message"` key.
std::string payload(DeviceMessage message) { return DeviceMessageReceived{std::move(message)}.to_json(); }

// Yields null both when no type has this name and when the type's shape is not a tagged variant,
// so callers need only one `ASSERT_NE`.
const json::TaggedVariantShape* tagged(const json::TypeCollection& c, std::string_view name) {
    const json::NamedType* type = c.find_by_name(name);
    return type ? std::get_if<json::TaggedVariantShape>(&type->shape) : nullptr;
}

// Yields an empty string for inline types that are not references, so a wrong shape fails the name
// comparison instead of crashing the test.
std::string referred_name(const json::InlineType& type) {
    const auto* ref = std::get_if<json::TypeReference>(&type.kind);
    return ref ? ref->identity.name : std::string{};
}

}  // namespace

// Fixes the exact byte-for-byte output for one or more events of each of the three models,
// including nested messages, status bytes, enums and numbers.
TEST(DeviceMessage, EventPayloadsAreWrittenExactly) {
    using K4 = kesto_v4::KestoV4Message;
    using K3 = kesto_v3::KestoV3Message;
    using D3 = dravik_v3::DravikV3Message;
    // Pairs each message with the model it must report and the exact JSON it must produce.
    struct Case {
        DeviceMessage message;
        DeviceModel model;
        const char* json;
    };
    // The Dravik V3 reading 0.0254 is expected as `"position":25.4`, so the written position is
    // the stored value times 1000. The delimiter 44 stays a plain number, not a character.
    const std::vector<Case> cases{
        {{K4{K4::AxisMessage{
             2, {kesto_v4::KestoV4AxisMessage::UnitsReportedSet{kesto_v4::KestoV4UnitsReported::Inches}}}}},
         DeviceModel::KestoV4,
         R"({"message":{"deviceType":"kestoV4","type":"kestoV4AxisMessage","axis":2,"message":{"type":"unitsReportedSet","units_reported":"inches"}}})"},
        {{K4{K4::AxisStatusUpdated{{3, 0, 3}}}},
         DeviceModel::KestoV4,
         R"({"message":{"deviceType":"kestoV4","type":"axisStatusUpdated","axis_status":{"okByte":3,"lowBatteryByte":0,"connectedByte":3}}})"},
        {{K4{K4::SerialEchoModeSet{kesto_v4::KestoV4SerialEchoMode::Enabled}}},
         DeviceModel::KestoV4,
         R"({"message":{"deviceType":"kestoV4","type":"serialEchoModeSet","echo_mode":"enabled"}})"},
        {{K3{K3::TransmitterMessage{
             2, {kesto_v3::KestoV3TransmitterMessage::UnitsReportedSet{kesto_v3::KestoV3UnitsReported::Inches}}}}},
         DeviceModel::KestoV3,
         R"({"message":{"deviceType":"kestoV3","type":"transmitterMessage","axis":2,"message":{"type":"unitsReportedSet","units_reported":"inches"}}})"},
        {{K3{K3::TransmitterLearned{0, kesto_v3::KestoV3Transmitter::EncoderTransmitter}}},
         DeviceModel::KestoV3,
         R"({"message":{"deviceType":"kestoV3","type":"transmitterLearned","axis":0,"transmitter":"encoderTransmitter"}})"},
        {{K3{K3::DelimiterSet{{44}}}},
         DeviceModel::KestoV3,
         R"({"message":{"deviceType":"kestoV3","type":"delimiterSet","delimiter_char":44}})"},
        {{D3{D3::AxisReading{0, 0.0254}}},
         DeviceModel::DravikV3,
         R"({"message":{"deviceType":"dravikV3","type":"axisReading","axis":0,"position":25.4}})"},
        {{D3{D3::AxisStatusUpdate{{5}}}},
         DeviceModel::DravikV3,
         R"({"message":{"deviceType":"dravikV3","type":"axisStatusUpdate","axis_status":5}})"},
    };
    // Besides the exact text, the parse below checks the structure, so a failure shows whether the
    // key order or a value went wrong.
    for (const Case& c : cases) {
        EXPECT_EQ(c.message.model(), c.model);
        EXPECT_EQ(payload(c.message), c.json);
        // "message" is the payload's only key; inside it "deviceType" comes before "type".
        const auto parsed = nlohmann::ordered_json::parse(payload(c.message));
        ASSERT_EQ(parsed.size(), 1U);
        const auto& inner = parsed.at("message");
        ASSERT_GE(inner.size(), 2U);
        EXPECT_EQ(inner.begin().key(), "deviceType");
        EXPECT_EQ(std::next(inner.begin()).key(), "type");
    }
}

// Settings are written as `{"type":<tag>,"settings":<body>}`, where the body is the same text the
// generic writer gives for the bare settings struct.
TEST(DeviceSettings, ModelTagThenSettings) {
    kesto_v4::KestoV4Settings k4{};
    // Changes one field from its default in each of the two Kesto structs, so the cases do not all
    // depend on default-constructed values alone.
    k4.per_axis_settings[0].linear_multiplier = {1.0};
    kesto_v3::KestoV3Settings k3{};
    k3.delimiter_char = {44};
    dravik_v3::DravikV3Settings d3{};

    struct Case {
        DeviceSettings settings;
        DeviceModel model;
        std::string tag;
        std::string inner;
    };
    // Builds the expected body with the generic writer, so the test pins only the wrapper and not
    // every field of the settings.
    auto inner_of = [](const auto& s) {
        std::string out;
        json::Writer w(out);
        json::write_value(w, s);
        return out;
    };
    const std::vector<Case> cases{
        {{k4}, DeviceModel::KestoV4, "kestoV4", inner_of(k4)},
        {{k3}, DeviceModel::KestoV3, "kestoV3", inner_of(k3)},
        {{d3}, DeviceModel::DravikV3, "dravikV3", inner_of(d3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.settings.model(), c.model);
        // The exact concatenation rules out any whitespace and requires `"type"` to come before
        // `"settings"`.
        EXPECT_EQ(c.settings.to_json(), R"({"type":")" + c.tag + R"(","settings":)" + c.inner + "}");
    }
    // The array lengths are fixed by the settings structs: 8 transmitters for Kesto V3, 3 per-axis
    // entries for Dravik V3 and 8 for Kesto V4.
    EXPECT_EQ(nlohmann::json::parse(DeviceSettings{k3}.to_json())["settings"]["transmitters"].size(), 8U);
    EXPECT_EQ(nlohmann::json::parse(DeviceSettings{d3}.to_json())["settings"]["perAxisSettings"].size(), 3U);
    EXPECT_EQ(nlohmann::json::parse(DeviceSettings{k4}.to_json())["settings"]["perAxisSettings"].size(), 8U);
}

// Registering the event and the settings types into one collection must leave no unresolved
// references. Both unions must then be tagged variants with one alternative per model.
TEST(DeviceMessage, DescriptionsAreTaggedByModel) {
    json::TypeCollection c;
    const json::TypeReference event = app_lib::state::register_device_message_types(c);
    EXPECT_EQ(event.identity.name, "DeviceMessageReceived");
    app_lib::commands::connection::register_device_settings_types(c);
    EXPECT_TRUE(c.unresolved().empty());

    const json::NamedType* received = c.find_by_name("DeviceMessageReceived");
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->module_path, "app_lib::state");
    EXPECT_EQ(received->doc, "");
    // `std::get` throws if the shape is not a struct. That would fail the test here, before the
    // field checks below.
    const auto* fields = std::get_if<json::NamedFields>(&std::get<json::StructShape>(received->shape).fields);
    ASSERT_NE(fields, nullptr);
    ASSERT_EQ(fields->fields.size(), 1U);
    EXPECT_EQ(fields->fields[0].name, "message");
    EXPECT_EQ(referred_name(fields->fields[0].type), "DeviceMessage");

    // The two unions use different tag keys: `"deviceType"` for messages and `"type"` for
    // settings, matching the JSON written in the tests above.
    const auto* message = tagged(c, "DeviceMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(c.find_by_name("DeviceMessage")->module_path, "app_lib::state");
    EXPECT_EQ(message->tag, "deviceType");
    const auto* settings = tagged(c, "DeviceSettings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(c.find_by_name("DeviceSettings")->module_path, "app_lib::commands::connection");
    EXPECT_EQ(settings->tag, "type");

    // The alternatives are expected in this tag order for both unions, so the index `i` lines up
    // the tag, the message type and the settings type.
    const std::vector<std::string> tags{"dravikV3", "kestoV3", "kestoV4"};
    const std::vector<std::string> messages{"DravikV3Message", "KestoV3Message", "KestoV4Message"};
    const std::vector<std::string> settings_types{"DravikV3Settings", "KestoV3Settings", "KestoV4Settings"};
    ASSERT_EQ(message->alternatives.size(), 3U);
    ASSERT_EQ(settings->alternatives.size(), 3U);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(message->alternatives[i].name, tags[i]);
        // A message alternative holds its model message as an unnamed field, so that message's own
        // keys sit beside the tag. A settings alternative nests them under `"settings"`.
        const auto* unnamed = std::get_if<json::UnnamedField>(&message->alternatives[i].fields);
        ASSERT_NE(unnamed, nullptr);
        EXPECT_EQ(referred_name(unnamed->type), messages[i]);

        EXPECT_EQ(settings->alternatives[i].name, tags[i]);
        const auto* named = std::get_if<json::NamedFields>(&settings->alternatives[i].fields);
        ASSERT_NE(named, nullptr);
        ASSERT_EQ(named->fields.size(), 1U);
        EXPECT_EQ(named->fields[0].name, "settings");
        EXPECT_EQ(referred_name(named->fields[0].type), settings_types[i]);
    }
}

// The collection must hold every described type exactly once, however the registration calls are
// ordered or repeated.
TEST(DeviceMessage, AllDescribedTypesOnceEach) {
    json::TypeCollection c;
    // Argument enumerations and the port first, as the command table meets them, then the event.
    kesto_v4::register_kesto_v4_types(c);
    dravik_v3::register_dravik_v3_types(c);
    kesto_v3::register_kesto_v3_types(c);
    json::type_reference<qorv_hardware::messages::DevicePort>(c);
    app_lib::commands::connection::register_device_settings_types(c);
    const json::TypeReference first = app_lib::state::register_device_message_types(c);
    // 54 is the total number of distinct types these registration calls reach. Any added or
    // duplicated type changes this count.
    EXPECT_EQ(c.size(), 54U);
    EXPECT_TRUE(c.unresolved().empty());

    // Meeting everything again, in another order, finds the same entries.
    EXPECT_EQ(app_lib::state::register_device_message_types(c), first);
    kesto_v3::register_kesto_v3_types(c);
    kesto_v4::register_kesto_v4_types(c);
    EXPECT_EQ(c.size(), 54U);

    // The event registration alone must pull in everything it refers to, with no unresolved names
    // left.
    json::TypeCollection from_event_only;
    app_lib::state::register_device_message_types(from_event_only);
    EXPECT_TRUE(from_event_only.unresolved().empty());
    // Names are unique, so one identity per name.
    std::set<std::string> names;
    for (const json::NamedType* t : c.types()) EXPECT_TRUE(names.insert(t->name).second) << t->name;
}
