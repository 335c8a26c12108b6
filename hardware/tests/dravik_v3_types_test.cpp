#include <gtest/gtest.h>

#include <cmath>
#include <expected>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model_type_checks.hpp"
#include "models/dravik_v3/types.hpp"

using namespace qorv_hardware::devices::dravik_v3;
namespace json = qorv_hardware::json;
using model_checks::message_json;
using model_checks::value_json;

namespace {

using M = DravikV3Message;
using AM = DravikV3AxisMessage;

DravikV3AxisSettings sample_axis() {
    return DravikV3AxisSettings{
        .units_reported = DravikV3UnitsReported::MM,
        .scale_direction = DravikV3ScaleDirectionMode::Default,
        .long_scale_mode = DravikV3LongScaleUsage::Disabled,
        .linear_multiplier = {1.0},
        .display_resolution = DravikV3DisplayResolution::Dp3,
        .encoder_sensitivity_mode = DravikV3EncoderSensitivityMode::Sense0,
    };
}

DravikV3Settings sample_settings() {
    DravikV3Settings s{
        .serial_echo = DravikV3SerialEchoMode::Enabled,
        .serial_output_mode = DravikV3SerialOutputMode::PositionUnitsTx,
        .serial_delimiter_char = DravikV3SerialDelimiterMode::Tab,
        .serial_record_marker = DravikV3SerialRecordMarkerMode::Disabled,
        .serial_terminator_char = DravikV3SerialTerminatorMode::CrLf,
        .per_axis_settings = {},
    };
    s.per_axis_settings.fill(sample_axis());
    return s;
}

struct MessageCase {
    DravikV3Message message;
    std::string json;
};

// One sample of every alternative, in declaration order, with its exact JSON.
std::vector<MessageCase> message_cases() {
    return {
        {{M::AxisReading{0, 1.0 * 0.0254}},
         R"({"deviceType":"dravikV3","type":"axisReading","axis":0,"position":25.4})"},
        {{M::SerialEchoModeSet{DravikV3SerialEchoMode::Disabled}},
         R"({"deviceType":"dravikV3","type":"serialEchoModeSet","echo_mode":"disabled"})"},
        {{M::SerialOutputModeSet{DravikV3SerialOutputMode::PositionUnitsTx}},
         R"({"deviceType":"dravikV3","type":"serialOutputModeSet","serial_output_mode":"positionUnitsTx"})"},
        {{M::SerialDelimiterModeSet{DravikV3SerialDelimiterMode::Comma}},
         R"({"deviceType":"dravikV3","type":"serialDelimiterModeSet","serial_delimiter_mode":"comma"})"},
        {{M::SerialRecordMarkerModeSet{DravikV3SerialRecordMarkerMode::Enabled}},
         R"({"deviceType":"dravikV3","type":"serialRecordMarkerModeSet","serial_record_marker_mode":"enabled"})"},
        {{M::SerialTerminatorModeSet{DravikV3SerialTerminatorMode::Asterisk}},
         R"({"deviceType":"dravikV3","type":"serialTerminatorModeSet","serial_terminator_mode":"asterisk"})"},
        {{M::AxisMessage{1, {AM::LinearMultiplierSet{{1.5}}}}},
         R"({"deviceType":"dravikV3","type":"dravikV3AxisMessage","axis":1,"message":{"type":"linearMultiplierSet","linear_multiplier":1.5}})"},
        {{M::AxisStatusUpdate{{5}}}, R"({"deviceType":"dravikV3","type":"axisStatusUpdate","axis_status":5})"},
        {{M::Unrecognized{"?\x01\n"}}, R"({"deviceType":"dravikV3","type":"unrecognized","message":"?\u0001\n"})"},
    };
}

std::vector<MessageCase> axis_message_cases() {
    auto wrap = [](AM m) { return DravikV3Message{M::AxisMessage{2, std::move(m)}}; };
    const std::string head = R"({"deviceType":"dravikV3","type":"dravikV3AxisMessage","axis":2,"message":)";
    return {
        {wrap({AM::UnitsReportedSet{DravikV3UnitsReported::Inches}}),
         head + R"({"type":"unitsReportedSet","units_reported":"inches"}})"},
        {wrap({AM::ScaleDirectionModeSet{DravikV3ScaleDirectionMode::Reversed}}),
         head + R"({"type":"scaleDirectionModeSet","scale_direction_mode":"reversed"}})"},
        {wrap({AM::LongScaleUsageSet{DravikV3LongScaleUsage::Enabled}}),
         head + R"({"type":"longScaleUsageSet","long_scale_usage":"enabled"}})"},
        {wrap({AM::LinearMultiplierSet{{1.0}}}), head + R"({"type":"linearMultiplierSet","linear_multiplier":1.0}})"},
        {wrap({AM::DisplayResolutionSet{DravikV3DisplayResolution::Dp4}}),
         head + R"({"type":"displayResolutionSet","display_resolution":"dp4"}})"},
        {wrap({AM::EncoderSensitivityModeSet{DravikV3EncoderSensitivityMode::Sense2}}),
         head + R"({"type":"encoderSensitivityModeSet","encoder_sensitivity_mode":"sense2"}})"},
    };
}

}  // namespace

static_assert(std::tuple_size_v<decltype(DravikV3Settings{}.per_axis_settings)> == 3);

TEST(DravikV3Types, SettingsObjectIsWrittenExactly) {
    const std::string axis =
        R"({"unitsReported":"mm","scaleDirection":"default","longScaleMode":"disabled","linearMultiplier":1.0,"displayResolution":"dp3","encoderSensitivityMode":"sense0"})";
    const std::string expected =
        R"({"serialEcho":"enabled","serialOutputMode":"positionUnitsTx","serialDelimiterChar":"tab","serialRecordMarker":"disabled","serialTerminatorChar":"crLf","perAxisSettings":[)" +
        axis + "," + axis + "," + axis + "]}";
    EXPECT_EQ(value_json(sample_settings()), expected);

    std::string via_value;
    json::Writer w(via_value);
    write_dravik_v3_settings_value(w, sample_settings());
    EXPECT_EQ(via_value, expected);
}

TEST(DravikV3Types, EachAxisIsWrittenInItsOwnPlace) {
    DravikV3Settings s = sample_settings();
    s.per_axis_settings[2].encoder_sensitivity_mode = DravikV3EncoderSensitivityMode::Sense3;
    s.per_axis_settings[1].linear_multiplier = {std::numeric_limits<double>::quiet_NaN()};
    const auto axes = nlohmann::json::parse(value_json(s)).at("perAxisSettings");
    ASSERT_EQ(axes.size(), 3U);
    EXPECT_EQ(axes[2]["encoderSensitivityMode"], "sense3");
    EXPECT_EQ(axes[0]["encoderSensitivityMode"], "sense0");
    EXPECT_TRUE(axes[1]["linearMultiplier"].is_null());
    EXPECT_EQ(axes[0]["linearMultiplier"], 1.0);
}

TEST(DravikV3Types, EveryMessageAlternativeIsWrittenExactly) {
    for (const auto& c : message_cases()) EXPECT_EQ(message_json("dravikV3", c.message), c.json);
    for (const auto& c : axis_message_cases()) EXPECT_EQ(message_json("dravikV3", c.message), c.json);
    EXPECT_EQ(message_json("dravikV3", DravikV3Message{M::AxisReading{2, std::numeric_limits<double>::infinity()}}),
              R"({"deviceType":"dravikV3","type":"axisReading","axis":2,"position":null})");
}

TEST(DravikV3Types, StatusIsTheBareReportedNumber) {
    for (const std::uint8_t status : std::initializer_list<std::uint8_t>{0, 5, 7, 255}) {
        EXPECT_EQ(value_json(DravikV3AxisStatus{status}), std::to_string(status));
    }
}

TEST(DravikV3Types, EnumerationsFollowTheirTables) {
    using model_checks::expect_enum_members;
    const std::vector<std::pair<std::string, std::string>> switch_members{{"enabled", "Enabled"},
                                                                          {"disabled", "Disabled"}};
    expect_enum_members<DravikV3SerialEchoMode>("dravik_v3_set_serial_echo", "mode", switch_members);
    expect_enum_members<DravikV3SerialOutputMode>("dravik_v3_set_serial_output_mode", "mode",
                                                  {{"position", "Position"},
                                                   {"positionUnits", "PositionUnits"},
                                                   {"positionTx", "PositionTx"},
                                                   {"positionUnitsTx", "PositionUnitsTx"}});
    expect_enum_members<DravikV3SerialDelimiterMode>("dravik_v3_set_serial_delimiter_char", "mode",
                                                     {{"tab", "Tab"}, {"space", "Space"}, {"comma", "Comma"}});
    expect_enum_members<DravikV3SerialRecordMarkerMode>("dravik_v3_set_serial_record_marker", "mode", switch_members);
    expect_enum_members<DravikV3SerialTerminatorMode>("dravik_v3_set_serial_terminator_char", "mode",
                                                      {{"crLf", "CrLf"},
                                                       {"cr", "Cr"},
                                                       {"lfCr", "LfCr"},
                                                       {"crCr", "CrCr"},
                                                       {"semicolon", "Semicolon"},
                                                       {"asterisk", "Asterisk"}});
    expect_enum_members<DravikV3UnitsReported>("dravik_v3_set_units_reported", "units",
                                               {{"mm", "MM"}, {"inches", "Inches"}});
    expect_enum_members<DravikV3ScaleDirectionMode>("dravik_v3_set_scale_direction", "direction",
                                                    {{"default", "Default"}, {"reversed", "Reversed"}});
    expect_enum_members<DravikV3LongScaleUsage>("dravik_v3_set_long_scale_mode", "mode", switch_members);
    expect_enum_members<DravikV3DisplayResolution>(
        "dravik_v3_set_display_resolution", "resolution",
        {{"dp0", "Dp0"}, {"dp1", "Dp1"}, {"dp2", "Dp2"}, {"dp3", "Dp3"}, {"dp4", "Dp4"}});
    expect_enum_members<DravikV3EncoderSensitivityMode>(
        "dravik_v3_set_encoder_sensitivity_mode", "mode",
        {{"sense0", "Sense0"}, {"sense1", "Sense1"}, {"sense2", "Sense2"}, {"sense3", "Sense3"}});
}

TEST(DravikV3Types, ArgumentRefusalsNameTheModelsOwnMembers) {
    struct Case {
        std::expected<int, std::string> (*read)(const nlohmann::json&);
        const char* args;
        const char* reason;
    };
    auto units = [](const nlohmann::json& a) -> std::expected<int, std::string> {
        auto r = json::from_command_arg<DravikV3UnitsReported>(a, "dravik_v3_set_units_reported", "units");
        if (!r) return std::unexpected(r.error());
        return static_cast<int>(*r);
    };
    auto sense = [](const nlohmann::json& a) -> std::expected<int, std::string> {
        auto r =
            json::from_command_arg<DravikV3EncoderSensitivityMode>(a, "dravik_v3_set_encoder_sensitivity_mode", "mode");
        if (!r) return std::unexpected(r.error());
        return static_cast<int>(*r);
    };
    auto echo = [](const nlohmann::json& a) -> std::expected<int, std::string> {
        auto r = json::from_command_arg<DravikV3SerialEchoMode>(a, "dravik_v3_set_serial_echo", "mode");
        if (!r) return std::unexpected(r.error());
        return static_cast<int>(*r);
    };
    const std::vector<Case> cases{
        {units, R"({"units":"droDefined"})",
         "invalid args `units` for command `dravik_v3_set_units_reported`: unknown variant `droDefined`, expected `mm` "
         "or `inches`"},
        {units, R"({"units":"inches "})",
         "invalid args `units` for command `dravik_v3_set_units_reported`: unknown variant `inches `, expected `mm` or "
         "`inches`"},
        {sense, R"({"mode":"sense4"})",
         "invalid args `mode` for command `dravik_v3_set_encoder_sensitivity_mode`: unknown variant `sense4`, expected "
         "one of `sense0`, `sense1`, `sense2`, `sense3`"},
        {echo, R"({"mode":"Enabled"})",
         "invalid args `mode` for command `dravik_v3_set_serial_echo`: unknown variant `Enabled`, expected `enabled` "
         "or `disabled`"},
        {echo, R"({"mode":{"enabled":{}}})",
         "invalid args `mode` for command `dravik_v3_set_serial_echo`: invalid type: map, expected unit"},
    };
    for (const Case& c : cases) {
        const auto read = c.read(nlohmann::json::parse(c.args));
        ASSERT_FALSE(read.has_value()) << c.args;
        EXPECT_EQ(read.error(), c.reason);
    }
}

TEST(DravikV3Types, DescriptionsMatchTheJsonForms) {
    json::TypeCollection collection;
    register_dravik_v3_types(collection);
    model_checks::expect_catalogue(collection, MODULE_PATH,
                                   {{"DravikV3Message", " Update messages from the Dravik 3 device."},
                                    {"DravikV3AxisMessage", ""},
                                    {"DravikV3Settings", ""},
                                    {"DravikV3AxisSettings", ""},
                                    {"DravikV3SerialEchoMode", ""},
                                    {"DravikV3SerialOutputMode", ""},
                                    {"DravikV3SerialDelimiterMode", ""},
                                    {"DravikV3SerialRecordMarkerMode", ""},
                                    {"DravikV3SerialTerminatorMode", ""},
                                    {"DravikV3UnitsReported", ""},
                                    {"DravikV3ScaleDirectionMode", ""},
                                    {"DravikV3LongScaleUsage", ""},
                                    {"DravikV3LinearMultiplier", ""},
                                    {"DravikV3DisplayResolution", ""},
                                    {"DravikV3EncoderSensitivityMode", ""},
                                    {"DravikV3AxisStatus", ""}});

    std::vector<std::string> samples;
    for (const auto& c : message_cases()) samples.push_back(c.json);
    model_checks::expect_alternatives_match(collection, "DravikV3Message", samples, "deviceType");
    std::vector<std::string> axis_samples;
    for (const auto& c : axis_message_cases()) {
        axis_samples.push_back(nlohmann::ordered_json::parse(c.json)["message"].dump());
    }
    model_checks::expect_alternatives_match(collection, "DravikV3AxisMessage", axis_samples);
    model_checks::expect_struct_matches(collection, "DravikV3Settings", value_json(sample_settings()));
    model_checks::expect_struct_matches(collection, "DravikV3AxisSettings", value_json(sample_axis()));

    using model_checks::described_members;
    using model_checks::written_names;
    EXPECT_EQ(described_members(collection, "DravikV3SerialEchoMode"), written_names<DravikV3SerialEchoMode>());
    EXPECT_EQ(described_members(collection, "DravikV3SerialOutputMode"), written_names<DravikV3SerialOutputMode>());
    EXPECT_EQ(described_members(collection, "DravikV3SerialDelimiterMode"),
              written_names<DravikV3SerialDelimiterMode>());
    EXPECT_EQ(described_members(collection, "DravikV3SerialRecordMarkerMode"),
              written_names<DravikV3SerialRecordMarkerMode>());
    EXPECT_EQ(described_members(collection, "DravikV3SerialTerminatorMode"),
              written_names<DravikV3SerialTerminatorMode>());
    EXPECT_EQ(described_members(collection, "DravikV3UnitsReported"), written_names<DravikV3UnitsReported>());
    EXPECT_EQ(described_members(collection, "DravikV3ScaleDirectionMode"), written_names<DravikV3ScaleDirectionMode>());
    EXPECT_EQ(described_members(collection, "DravikV3LongScaleUsage"), written_names<DravikV3LongScaleUsage>());
    EXPECT_EQ(described_members(collection, "DravikV3DisplayResolution"), written_names<DravikV3DisplayResolution>());
    EXPECT_EQ(described_members(collection, "DravikV3EncoderSensitivityMode"),
              written_names<DravikV3EncoderSensitivityMode>());

    const json::InlineType* per_axis = model_checks::described_field(collection, "DravikV3Settings", "perAxisSettings");
    ASSERT_NE(per_axis, nullptr);
    const auto* axes = std::get_if<json::FixedList>(&per_axis->kind);
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->length, 3U);
    EXPECT_EQ(model_checks::reference_name(*axes->element), "DravikV3AxisSettings");

    // The status and the multiplier are structures of one unnamed field.
    struct Wrapper {
        const char* name;
        json::Primitive inner;
    };
    for (const Wrapper& w : {Wrapper{"DravikV3AxisStatus", json::Primitive::U8},
                             Wrapper{"DravikV3LinearMultiplier", json::Primitive::F64}}) {
        const auto* shape = std::get_if<json::StructShape>(&model_checks::described(collection, w.name).shape);
        ASSERT_NE(shape, nullptr) << w.name;
        const auto* unnamed = std::get_if<json::UnnamedField>(&shape->fields);
        ASSERT_NE(unnamed, nullptr) << w.name;
        EXPECT_EQ(std::get<json::Primitive>(unnamed->type.kind), w.inner) << w.name;
    }

    const std::size_t size = collection.size();
    register_dravik_v3_types(collection);
    EXPECT_EQ(collection.size(), size);
}
