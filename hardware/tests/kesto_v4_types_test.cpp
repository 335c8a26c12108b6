#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model_type_checks.hpp"
#include "models/kesto_v4/types.hpp"

using namespace qorv_hardware::devices::kesto_v4;
namespace json = qorv_hardware::json;
using model_checks::message_json;
using model_checks::value_json;

namespace {

using M = KestoV4Message;
using AM = KestoV4AxisMessage;

KestoV4AxisSettings sample_axis() {
    return KestoV4AxisSettings{
        .units_reported = KestoV4UnitsReported::MM,
        .scale_direction = KestoV4ScaleDirectionMode::Default,
        .long_scale_mode = KestoV4LongScaleUsage::Disabled,
        .output_ports = KestoV4OutputPorts::SerialAndKeyboard,
        .linear_multiplier = {1.0},
        .display_resolution = KestoV4DisplayResolution::Dp3,
        .keyboard_delimiters = {KestoV4KeyboardDelimiter::Tab, KestoV4KeyboardDelimiter::None,
                                KestoV4KeyboardDelimiter::None},
    };
}

KestoV4Settings sample_settings() {
    KestoV4Settings s{
        .serial_echo = KestoV4SerialEchoMode::Enabled,
        .serial_output_mode = KestoV4SerialOutputMode::PositionUnitsTx,
        .keyboard_output_mode = KestoV4KeyboardOutputMode::Position,
        .serial_delimiter_char = KestoV4SerialDelimiterMode::Comma,
        .serial_record_marker = KestoV4SerialRecordMarkerMode::Disabled,
        .serial_terminator_char = KestoV4SerialTerminatorMode::CrLf,
        .per_axis_settings = {},
    };
    s.per_axis_settings.fill(sample_axis());
    return s;
}

// One sample of every alternative, in declaration order, with its exact JSON.
struct MessageCase {
    KestoV4Message message;
    std::string json;
};

std::vector<MessageCase> message_cases() {
    return {
        {{M::AxisReading{0, 123.456 * 0.001}},
         R"({"deviceType":"kestoV4","type":"axisReading","axis":0,"position":123.45600000000002})"},
        {{M::SerialEchoModeSet{KestoV4SerialEchoMode::Enabled}},
         R"({"deviceType":"kestoV4","type":"serialEchoModeSet","echo_mode":"enabled"})"},
        {{M::SerialOutputModeSet{KestoV4SerialOutputMode::PositionTx}},
         R"({"deviceType":"kestoV4","type":"serialOutputModeSet","output_mode":"positionTx"})"},
        {{M::KeyboardOutputModeSet{KestoV4KeyboardOutputMode::PositionUnits}},
         R"({"deviceType":"kestoV4","type":"keyboardOutputModeSet","keyboard_output_mode":"positionUnits"})"},
        {{M::SerialDelimiterModeSet{KestoV4SerialDelimiterMode::Space}},
         R"({"deviceType":"kestoV4","type":"serialDelimiterModeSet","serial_delimiter_mode":"space"})"},
        {{M::SerialRecordMarkerModeSet{KestoV4SerialRecordMarkerMode::Disabled}},
         R"({"deviceType":"kestoV4","type":"serialRecordMarkerModeSet","serial_record_marker_mode":"disabled"})"},
        {{M::SerialTerminatorModeSet{KestoV4SerialTerminatorMode::Semicolon}},
         R"({"deviceType":"kestoV4","type":"serialTerminatorModeSet","serial_terminator_mode":"semicolon"})"},
        {{M::AxisMessage{2, {AM::UnitsReportedSet{KestoV4UnitsReported::Inches}}}},
         R"({"deviceType":"kestoV4","type":"kestoV4AxisMessage","axis":2,"message":{"type":"unitsReportedSet","units_reported":"inches"}})"},
        {{M::AxisStatusUpdated{{3, 0, 3}}},
         R"({"deviceType":"kestoV4","type":"axisStatusUpdated","axis_status":{"okByte":3,"lowBatteryByte":0,"connectedByte":3}})"},
        {{M::Unrecognized{"say \"hi\"\\\tnow"}},
         R"({"deviceType":"kestoV4","type":"unrecognized","message":"say \"hi\"\\\tnow"})"},
    };
}

std::vector<MessageCase> axis_message_cases() {
    auto wrap = [](AM m) { return KestoV4Message{M::AxisMessage{7, std::move(m)}}; };
    const std::string head = R"({"deviceType":"kestoV4","type":"kestoV4AxisMessage","axis":7,"message":)";
    return {
        {wrap({AM::UnitsReportedSet{KestoV4UnitsReported::DroDefined}}),
         head + R"({"type":"unitsReportedSet","units_reported":"droDefined"}})"},
        {wrap({AM::ScaleDirectionModeSet{KestoV4ScaleDirectionMode::Reversed}}),
         head + R"({"type":"scaleDirectionModeSet","scale_direction_mode":"reversed"}})"},
        {wrap({AM::LongScaleUsageSet{KestoV4LongScaleUsage::Enabled}}),
         head + R"({"type":"longScaleUsageSet","long_scale_usage":"enabled"}})"},
        {wrap({AM::OutputPortsSet{KestoV4OutputPorts::KeyboardOnly}}),
         head + R"({"type":"outputPortsSet","output_ports":"keyboardOnly"}})"},
        {wrap({AM::LinearMultiplierSet{{2.0}}}), head + R"({"type":"linearMultiplierSet","linear_multiplier":2.0}})"},
        {wrap({AM::DisplayResolutionSet{KestoV4DisplayResolution::Dp0}}),
         head + R"({"type":"displayResolutionSet","display_resolution":"dp0"}})"},
        {wrap({AM::KeyboardDelimitersSet{{KestoV4KeyboardDelimiter::ArrowRight, KestoV4KeyboardDelimiter::Enter,
                                          KestoV4KeyboardDelimiter::Comma}}}),
         head + R"({"type":"keyboardDelimitersSet","keyboard_delimiters":["arrowRight","enter","comma"]}})"},
    };
}

}  // namespace

static_assert(std::tuple_size_v<decltype(KestoV4Settings{}.per_axis_settings)> == 8);
static_assert(std::tuple_size_v<decltype(KestoV4AxisSettings{}.keyboard_delimiters)> == 3);
static_assert(sizeof(KestoV4UnitsReported) == 1);

TEST(KestoV4Types, SettingsObjectIsWrittenExactly) {
    const std::string axis =
        R"({"unitsReported":"mm","scaleDirection":"default","longScaleMode":"disabled","outputPorts":"serialAndKeyboard","linearMultiplier":1.0,"displayResolution":"dp3","keyboardDelimiters":["tab","none","none"]})";
    std::string axes;
    for (int i = 0; i < 8; ++i) axes += (i == 0 ? "" : ",") + axis;
    const std::string expected =
        R"({"serialEcho":"enabled","serialOutputMode":"positionUnitsTx","keyboardOutputMode":"position","serialDelimiterChar":"comma","serialRecordMarker":"disabled","serialTerminatorChar":"crLf","perAxisSettings":[)" +
        axes + "]}";
    EXPECT_EQ(value_json(sample_settings()), expected);

    std::string via_value;
    json::Writer w(via_value);
    write_kesto_v4_settings_value(w, sample_settings());
    EXPECT_EQ(via_value, expected);
}

TEST(KestoV4Types, EachAxisIsWrittenInItsOwnPlace) {
    KestoV4Settings s = sample_settings();
    s.per_axis_settings[5].units_reported = KestoV4UnitsReported::Inches;
    s.per_axis_settings[5].linear_multiplier = {0.5};
    s.per_axis_settings[7].keyboard_delimiters[2] = KestoV4KeyboardDelimiter::ArrowDown;
    const auto parsed = nlohmann::json::parse(value_json(s));
    const auto& axes = parsed.at("perAxisSettings");
    ASSERT_EQ(axes.size(), 8U);
    EXPECT_EQ(axes[5]["unitsReported"], "inches");
    EXPECT_EQ(axes[5]["linearMultiplier"], 0.5);
    EXPECT_EQ(axes[4]["unitsReported"], "mm");
    ASSERT_EQ(axes[7]["keyboardDelimiters"].size(), 3U);
    EXPECT_EQ(axes[7]["keyboardDelimiters"][2], "arrowDown");
    EXPECT_EQ(axes[6]["keyboardDelimiters"][2], "none");
}

TEST(KestoV4Types, MultiplierAndStatusValues) {
    struct Case {
        double multiplier;
        const char* json;
    };
    for (const Case& c : {Case{1.0, "1.0"}, Case{1.5, "1.5"}, Case{4.99, "4.99"},
                          Case{std::numeric_limits<double>::infinity(), "null"}, Case{std::nan(""), "null"}}) {
        EXPECT_EQ(value_json(KestoV4LinearMultiplier{c.multiplier}), c.json);
    }
    EXPECT_EQ(value_json(KestoV4AxisStatus{255, 0, 255}), R"({"okByte":255,"lowBatteryByte":0,"connectedByte":255})");
}

TEST(KestoV4Types, EveryMessageAlternativeIsWrittenExactly) {
    for (const auto& c : message_cases()) EXPECT_EQ(message_json("kestoV4", c.message), c.json);
    for (const auto& c : axis_message_cases()) EXPECT_EQ(message_json("kestoV4", c.message), c.json);
}

TEST(KestoV4Types, PositionsAreMillimetresOfTheHeldMetres) {
    struct Case {
        double metres;
        const char* position;
    };
    for (const Case& c : {Case{0.0254, "25.4"}, Case{0.0, "0.0"}, Case{-0.001, "-1.0"},
                          Case{std::numeric_limits<double>::infinity(), "null"}, Case{std::nan(""), "null"},
                          Case{std::numeric_limits<double>::max(), "null"}}) {
        EXPECT_EQ(
            message_json("kestoV4", KestoV4Message{M::AxisReading{4, c.metres}}),
            std::string(R"({"deviceType":"kestoV4","type":"axisReading","axis":4,"position":)") + c.position + "}");
    }
}

TEST(KestoV4Types, EnumerationsFollowTheirTables) {
    using model_checks::expect_enum_members;
    const std::vector<std::pair<std::string, std::string>> switch_members{{"enabled", "Enabled"},
                                                                          {"disabled", "Disabled"}};
    const std::vector<std::pair<std::string, std::string>> output_modes{{"position", "Position"},
                                                                        {"positionUnits", "PositionUnits"},
                                                                        {"positionTx", "PositionTx"},
                                                                        {"positionUnitsTx", "PositionUnitsTx"}};
    expect_enum_members<KestoV4SerialEchoMode>("kesto_v4_set_serial_echo", "mode", switch_members);
    expect_enum_members<KestoV4SerialOutputMode>("kesto_v4_set_serial_output_mode", "mode", output_modes);
    expect_enum_members<KestoV4KeyboardOutputMode>("kesto_v4_set_keyboard_output_mode", "mode", output_modes);
    expect_enum_members<KestoV4SerialDelimiterMode>("kesto_v4_set_serial_delimiter_char", "mode",
                                                    {{"tab", "Tab"}, {"space", "Space"}, {"comma", "Comma"}});
    expect_enum_members<KestoV4SerialRecordMarkerMode>("kesto_v4_set_serial_record_marker", "mode", switch_members);
    expect_enum_members<KestoV4SerialTerminatorMode>("kesto_v4_set_serial_terminator_char", "mode",
                                                     {{"crLf", "CrLf"},
                                                      {"cr", "Cr"},
                                                      {"lfCr", "LfCr"},
                                                      {"crCr", "CrCr"},
                                                      {"semicolon", "Semicolon"},
                                                      {"asterisk", "Asterisk"}});
    expect_enum_members<KestoV4UnitsReported>("kesto_v4_set_units_reported", "units",
                                              {{"mm", "MM"}, {"inches", "Inches"}, {"droDefined", "DroDefined"}});
    expect_enum_members<KestoV4ScaleDirectionMode>("kesto_v4_set_scale_direction", "direction",
                                                   {{"default", "Default"}, {"reversed", "Reversed"}});
    expect_enum_members<KestoV4LongScaleUsage>("kesto_v4_set_long_scale_mode", "mode", switch_members);
    expect_enum_members<KestoV4DisplayResolution>(
        "kesto_v4_set_display_resolution", "resolution",
        {{"dp0", "Dp0"}, {"dp1", "Dp1"}, {"dp2", "Dp2"}, {"dp3", "Dp3"}, {"dp4", "Dp4"}});
    expect_enum_members<KestoV4KeyboardDelimiter>("kesto_v4_set_keyboard_delimiter", "delimiter",
                                                  {{"none", "None"},
                                                   {"tab", "Tab"},
                                                   {"space", "Space"},
                                                   {"comma", "Comma"},
                                                   {"arrowRight", "ArrowRight"},
                                                   {"arrowLeft", "ArrowLeft"},
                                                   {"arrowUp", "ArrowUp"},
                                                   {"arrowDown", "ArrowDown"},
                                                   {"enter", "Enter"}});
    expect_enum_members<KestoV4OutputPorts>(
        "kesto_v4_set_output_ports", "ports",
        {{"serialAndKeyboard", "SerialAndKeyboard"}, {"serialOnly", "SerialOnly"}, {"keyboardOnly", "KeyboardOnly"}});
}

TEST(KestoV4Types, UnitsArgumentRefusals) {
    const std::string frame = "invalid args `units` for command `kesto_v4_set_units_reported`: ";
    struct Case {
        const char* args;
        std::string reason;
    };
    const std::string names = "one of `mm`, `inches`, `droDefined`";
    const std::vector<Case> cases{
        {R"({"units":"MM"})", "unknown variant `MM`, expected " + names},
        {R"({"units":"mm "})", "unknown variant `mm `, expected " + names},
        {R"({"units":{"mm":1}})", "invalid type: integer `1`, expected unit"},
        {R"({"units":{}})", "invalid value: map, expected map with a single key"},
        {R"({"units":{"mm":null,"inches":null}})", "invalid value: map, expected map with a single key"},
        {R"({"units":0})", "invalid type: integer `0`, expected string or map"},
        {R"({"other":"mm"})", "command kesto_v4_set_units_reported missing required key units"},
    };
    for (const Case& c : cases) {
        const auto read = json::from_command_arg<KestoV4UnitsReported>(nlohmann::json::parse(c.args),
                                                                       "kesto_v4_set_units_reported", "units");
        ASSERT_FALSE(read.has_value()) << c.args;
        EXPECT_EQ(read.error(), frame + c.reason) << c.args;
    }
}

TEST(KestoV4Types, DescriptionsMatchTheJsonForms) {
    json::TypeCollection collection;
    register_kesto_v4_types(collection);
    model_checks::expect_catalogue(collection, MODULE_PATH,
                                   {{"KestoV4Message", " Update messages from the Kesto V4 device."},
                                    {"KestoV4AxisMessage", ""},
                                    {"KestoV4Settings", ""},
                                    {"KestoV4AxisSettings", ""},
                                    {"KestoV4AxisStatus", ""},
                                    {"KestoV4LinearMultiplier", ""},
                                    {"KestoV4SerialEchoMode", ""},
                                    {"KestoV4SerialOutputMode", ""},
                                    {"KestoV4KeyboardOutputMode", ""},
                                    {"KestoV4SerialDelimiterMode", ""},
                                    {"KestoV4SerialRecordMarkerMode", ""},
                                    {"KestoV4SerialTerminatorMode", ""},
                                    {"KestoV4UnitsReported", ""},
                                    {"KestoV4ScaleDirectionMode", ""},
                                    {"KestoV4LongScaleUsage", ""},
                                    {"KestoV4DisplayResolution", ""},
                                    {"KestoV4KeyboardDelimiter", ""},
                                    {"KestoV4OutputPorts", ""}});

    // Message alternatives and structure fields carry the written names, in the written order.
    std::vector<std::string> samples;
    for (const auto& c : message_cases()) samples.push_back(c.json);
    model_checks::expect_alternatives_match(collection, "KestoV4Message", samples, "deviceType");
    std::vector<std::string> axis_samples;
    for (const auto& c : axis_message_cases()) {
        axis_samples.push_back(nlohmann::ordered_json::parse(c.json)["message"].dump());
    }
    model_checks::expect_alternatives_match(collection, "KestoV4AxisMessage", axis_samples);
    model_checks::expect_struct_matches(collection, "KestoV4Settings", value_json(sample_settings()));
    model_checks::expect_struct_matches(collection, "KestoV4AxisSettings", value_json(sample_axis()));
    model_checks::expect_struct_matches(collection, "KestoV4AxisStatus", value_json(KestoV4AxisStatus{}));

    using model_checks::described_members;
    using model_checks::written_names;
    EXPECT_EQ(described_members(collection, "KestoV4SerialEchoMode"), written_names<KestoV4SerialEchoMode>());
    EXPECT_EQ(described_members(collection, "KestoV4SerialOutputMode"), written_names<KestoV4SerialOutputMode>());
    EXPECT_EQ(described_members(collection, "KestoV4KeyboardOutputMode"), written_names<KestoV4KeyboardOutputMode>());
    EXPECT_EQ(described_members(collection, "KestoV4SerialDelimiterMode"), written_names<KestoV4SerialDelimiterMode>());
    EXPECT_EQ(described_members(collection, "KestoV4SerialRecordMarkerMode"),
              written_names<KestoV4SerialRecordMarkerMode>());
    EXPECT_EQ(described_members(collection, "KestoV4SerialTerminatorMode"),
              written_names<KestoV4SerialTerminatorMode>());
    EXPECT_EQ(described_members(collection, "KestoV4UnitsReported"), written_names<KestoV4UnitsReported>());
    EXPECT_EQ(described_members(collection, "KestoV4ScaleDirectionMode"), written_names<KestoV4ScaleDirectionMode>());
    EXPECT_EQ(described_members(collection, "KestoV4LongScaleUsage"), written_names<KestoV4LongScaleUsage>());
    EXPECT_EQ(described_members(collection, "KestoV4DisplayResolution"), written_names<KestoV4DisplayResolution>());
    EXPECT_EQ(described_members(collection, "KestoV4KeyboardDelimiter"), written_names<KestoV4KeyboardDelimiter>());
    EXPECT_EQ(described_members(collection, "KestoV4OutputPorts"), written_names<KestoV4OutputPorts>());
}

TEST(KestoV4Types, ListsReferToTheirElementTypes) {
    json::TypeCollection collection;
    register_kesto_v4_types(collection);

    const json::InlineType* per_axis = model_checks::described_field(collection, "KestoV4Settings", "perAxisSettings");
    ASSERT_NE(per_axis, nullptr);
    const auto* axes = std::get_if<json::FixedList>(&per_axis->kind);
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->length, 8U);
    EXPECT_EQ(model_checks::reference_name(*axes->element), "KestoV4AxisSettings");

    const json::InlineType* delimiters =
        model_checks::described_field(collection, "KestoV4AxisSettings", "keyboardDelimiters");
    ASSERT_NE(delimiters, nullptr);
    const auto* three = std::get_if<json::FixedList>(&delimiters->kind);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->length, 3U);
    EXPECT_EQ(model_checks::reference_name(*three->element), "KestoV4KeyboardDelimiter");

    // The multiplier is a structure with one unnamed 64-bit float.
    const auto* multiplier =
        std::get_if<json::StructShape>(&model_checks::described(collection, "KestoV4LinearMultiplier").shape);
    ASSERT_NE(multiplier, nullptr);
    const auto* unnamed = std::get_if<json::UnnamedField>(&multiplier->fields);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(std::get<json::Primitive>(unnamed->type.kind), json::Primitive::F64);
}

TEST(KestoV4Types, RegisteringAgainAddsNothing) {
    json::TypeCollection collection;
    register_kesto_v4_types(collection);
    const std::size_t size = collection.size();
    const json::TypeReference first = json::type_reference<KestoV4UnitsReported>(collection);
    register_kesto_v4_types(collection);
    EXPECT_EQ(collection.size(), size);
    EXPECT_EQ(json::type_reference<KestoV4UnitsReported>(collection), first);
    EXPECT_EQ(json::type_reference<KestoV4Settings>(collection), json::type_reference<KestoV4Settings>(collection));
}
