#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model_type_checks.hpp"
#include "models/kesto_v3/types.hpp"

using namespace qorv_hardware::devices::kesto_v3;
using qorv_hardware::devices::SerialBaudRate;
namespace json = qorv_hardware::json;
using model_checks::message_json;
using model_checks::value_json;

namespace {

using M = KestoV3Message;
using TM = KestoV3TransmitterMessage;

const KestoV3TransmitterSettings plain_transmitter{
    .units_reported = KestoV3UnitsReported::MM,
    .scale_direction = KestoV3ScaleDirectionMode::Default,
    .long_scale_usage = KestoV3LongScaleUsageMode::Disabled,
};

KestoV3Settings sample_settings() {
    return KestoV3Settings{
        .output_mode = KestoV3OutputMode::PositionUnitsTx,
        .delimiter_char = {44},
        .echo_mode = KestoV3EchoMode::Disabled,
        .record_marker_mode = KestoV3RecordMarkerMode::Disabled,
        .terminator_char = KestoV3TerminatorChar::CrLf,
        .rf_channel_selection = {0},
        .transmitters = {plain_transmitter},
    };
}

struct MessageCase {
    KestoV3Message message;
    std::string json;
};

// One sample of every alternative, in declaration order, with its exact JSON.
std::vector<MessageCase> message_cases() {
    return {
        {{M::AxisReading{3, -0.0125}}, R"({"deviceType":"kestoV3","type":"axisReading","axis":3,"position":-12.5})"},
        {{M::OutputModeSet{KestoV3OutputMode::PositionUnitsTxSignal}},
         R"({"deviceType":"kestoV3","type":"outputModeSet","output_mode":"positionUnitsTxSignal"})"},
        {{M::DelimiterSet{{44}}}, R"({"deviceType":"kestoV3","type":"delimiterSet","delimiter_char":44})"},
        {{M::EchoSet{KestoV3EchoMode::Enabled}}, R"({"deviceType":"kestoV3","type":"echoSet","echo_mode":"enabled"})"},
        {{M::RecordMarkerSet{KestoV3RecordMarkerMode::Disabled}},
         R"({"deviceType":"kestoV3","type":"recordMarkerSet","record_marker_mode":"disabled"})"},
        {{M::TerminatorCharSet{KestoV3TerminatorChar::LfCr}},
         R"({"deviceType":"kestoV3","type":"terminatorCharSet","terminator_char":"lfCr"})"},
        {{M::BaudSet{SerialBaudRate::B115200}}, R"({"deviceType":"kestoV3","type":"baudSet","baud_rate":"b115200"})"},
        {{M::TransmitterAssociationSet{KestoV3TransmitterAssociationMode::Enabled}},
         R"({"deviceType":"kestoV3","type":"transmitterAssociationSet","transmitter_association":"enabled"})"},
        {{M::RfChannelSet{{15}}}, R"({"deviceType":"kestoV3","type":"rfChannelSet","rf_channel":15})"},
        {{M::TransmitterMessage{2, {TM::UnitsReportedSet{KestoV3UnitsReported::Inches}}}},
         R"({"deviceType":"kestoV3","type":"transmitterMessage","axis":2,"message":{"type":"unitsReportedSet","units_reported":"inches"}})"},
        {{M::TransmitterLearned{0, KestoV3Transmitter::EncoderTransmitter}},
         R"({"deviceType":"kestoV3","type":"transmitterLearned","axis":0,"transmitter":"encoderTransmitter"})"},
        {{M::Unrecognized{"T1 \"x\"\\"}}, R"({"deviceType":"kestoV3","type":"unrecognized","message":"T1 \"x\"\\"})"},
    };
}

std::vector<MessageCase> transmitter_message_cases() {
    auto wrap = [](TM m) { return KestoV3Message{M::TransmitterMessage{5, std::move(m)}}; };
    const std::string head = R"({"deviceType":"kestoV3","type":"transmitterMessage","axis":5,"message":)";
    return {
        {wrap({TM::TransmitterAssociated{KestoV3Transmitter::SPCTransmitter}}),
         head + R"({"type":"transmitterAssociated","transmitter":"sPCTransmitter"}})"},
        {wrap({TM::UnitsReportedSet{KestoV3UnitsReported::DroDefined}}),
         head + R"({"type":"unitsReportedSet","units_reported":"droDefined"}})"},
        {wrap({TM::ScaleDirectionSet{KestoV3ScaleDirectionMode::Reversed}}),
         head + R"({"type":"scaleDirectionSet","scale_direction":"reversed"}})"},
        {wrap({TM::LongScaleUsageSet{KestoV3LongScaleUsageMode::Enabled}}),
         head + R"({"type":"longScaleUsageSet","long_scale_usage":"enabled"}})"},
    };
}

}  // namespace

static_assert(std::tuple_size_v<KestoV3Transmitters> == 8);

TEST(KestoV3Types, SettingsObjectIsWrittenExactly) {
    EXPECT_EQ(
        value_json(sample_settings()),
        R"({"outputMode":"positionUnitsTx","delimiterChar":44,"echoMode":"disabled","recordMarkerMode":"disabled","terminatorChar":"crLf","rfChannelSelection":0,"transmitters":[{"unitsReported":"mm","scaleDirection":"default","longScaleUsage":"disabled"},null,null,null,null,null,null,null]})");
}

TEST(KestoV3Types, TransmitterSlotsAlwaysWriteEightElements) {
    struct Case {
        std::vector<std::size_t> learned;
    };
    for (const Case& c : {Case{{}}, Case{{7}}, Case{{0, 3}}, Case{{0, 1, 2, 3, 4, 5, 6, 7}}}) {
        KestoV3Settings s = sample_settings();
        s.delimiter_char = {9};
        s.transmitters = {};
        for (std::size_t slot : c.learned) {
            s.transmitters[slot] = KestoV3TransmitterSettings{
                KestoV3UnitsReported::Inches, KestoV3ScaleDirectionMode::Reversed, KestoV3LongScaleUsageMode::Enabled};
        }
        const auto parsed = nlohmann::json::parse(value_json(s));
        EXPECT_EQ(parsed["delimiterChar"], 9);
        const auto& slots = parsed.at("transmitters");
        ASSERT_EQ(slots.size(), 8U);
        for (std::size_t i = 0; i < 8; ++i) {
            const bool learned = std::find(c.learned.begin(), c.learned.end(), i) != c.learned.end();
            if (learned) {
                EXPECT_EQ(slots[i].dump(),
                          R"({"longScaleUsage":"enabled","scaleDirection":"reversed","unitsReported":"inches"})");
            } else {
                EXPECT_TRUE(slots[i].is_null()) << i;
            }
        }
    }
}

TEST(KestoV3Types, EveryMessageAlternativeIsWrittenExactly) {
    for (const auto& c : message_cases()) EXPECT_EQ(message_json("kestoV3", c.message), c.json);
    for (const auto& c : transmitter_message_cases()) EXPECT_EQ(message_json("kestoV3", c.message), c.json);
    EXPECT_EQ(message_json("kestoV3", KestoV3Message{M::TransmitterLearned{6, KestoV3Transmitter::SPCTransmitter}}),
              R"({"deviceType":"kestoV3","type":"transmitterLearned","axis":6,"transmitter":"sPCTransmitter"})");
    EXPECT_EQ(message_json("kestoV3", KestoV3Message{M::AxisReading{0, std::nan("")}}),
              R"({"deviceType":"kestoV3","type":"axisReading","axis":0,"position":null})");
}

TEST(KestoV3Types, OneByteValuesAreBareNumbers) {
    for (const std::uint8_t code : std::initializer_list<std::uint8_t>{0, 9, 44, 127, 255}) {
        EXPECT_EQ(value_json(KestoV3DelimiterChar{code}), std::to_string(code));
        EXPECT_EQ(value_json(KestoV3RfChannelSelection{code}), std::to_string(code));
    }
}

TEST(KestoV3Types, EnumerationsFollowTheirTables) {
    using model_checks::expect_enum_members;
    const std::vector<std::pair<std::string, std::string>> switch_members{{"enabled", "Enabled"},
                                                                          {"disabled", "Disabled"}};
    expect_enum_members<KestoV3OutputMode>("kesto_v3_set_output_mode", "mode",
                                           {{"position", "Position"},
                                            {"positionUnits", "PositionUnits"},
                                            {"positionTx", "PositionTx"},
                                            {"positionUnitsTx", "PositionUnitsTx"},
                                            {"positionUnitsTxSignal", "PositionUnitsTxSignal"}});
    expect_enum_members<KestoV3EchoMode>("kesto_v3_set_echo_mode", "mode", switch_members);
    expect_enum_members<KestoV3RecordMarkerMode>("kesto_v3_set_record_marker_mode", "mode", switch_members);
    expect_enum_members<KestoV3LongScaleUsageMode>("kesto_v3_set_transmitter_long_scale_usage", "mode", switch_members);
    expect_enum_members<KestoV3TerminatorChar>("kesto_v3_set_terminator_char", "terminator",
                                               {{"crLf", "CrLf"},
                                                {"cr", "Cr"},
                                                {"lfCr", "LfCr"},
                                                {"crCr", "CrCr"},
                                                {"semicolon", "Semicolon"},
                                                {"asterisk", "Asterisk"}});
    expect_enum_members<KestoV3UnitsReported>("kesto_v3_set_transmitter_units_reported", "units",
                                              {{"mm", "MM"}, {"inches", "Inches"}, {"droDefined", "DroDefined"}});
    expect_enum_members<KestoV3ScaleDirectionMode>("kesto_v3_set_transmitter_scale_direction", "direction",
                                                   {{"default", "Default"}, {"reversed", "Reversed"}});
    EXPECT_EQ(model_checks::written_names<KestoV3TransmitterAssociationMode>(),
              (std::vector<std::string>{"enabled", "disabled"}));
    EXPECT_EQ(model_checks::written_names<KestoV3Transmitter>(),
              (std::vector<std::string>{"none", "encoderTransmitter", "sPCTransmitter"}));
}

TEST(KestoV3Types, UnitsArgumentRefusals) {
    const std::string command = "kesto_v3_set_transmitter_units_reported";
    const std::string frame = "invalid args `units` for command `" + command + "`: ";
    const std::string names = "one of `mm`, `inches`, `droDefined`";
    struct Case {
        const char* args;
        std::string reason;
    };
    for (const Case& c : std::vector<Case>{
             {R"({"units":"MM"})", "unknown variant `MM`, expected " + names},
             {R"({"units":"Mm"})", "unknown variant `Mm`, expected " + names},
             {R"({"units":" mm"})", "unknown variant ` mm`, expected " + names},
             {R"({"units":"mm "})", "unknown variant `mm `, expected " + names},
             {R"({"units":{"mm":null,"inches":null}})", "invalid value: map, expected map with a single key"},
             {R"({"units":{"mm":2}})", "invalid type: integer `2`, expected unit"},
             {R"({"units":{"MM":null}})", "unknown variant `MM`, expected " + names},
         }) {
        const auto read = json::from_command_arg<KestoV3UnitsReported>(nlohmann::json::parse(c.args), command, "units");
        ASSERT_FALSE(read.has_value()) << c.args;
        EXPECT_EQ(read.error(), frame + c.reason);
    }
}

TEST(KestoV3Types, DescriptionsMatchTheJsonForms) {
    json::TypeCollection collection;
    register_kesto_v3_types(collection);
    model_checks::expect_catalogue(
        collection, MODULE_PATH,
        {{"KestoV3Message", " Update messages from the Kesto V3 device."},
         {"KestoV3TransmitterMessage", " Update messages for transmitter settings on the Kesto V3 device."},
         {"KestoV3Settings", " Settings collection for the Kesto V3 device."},
         {"KestoV3OutputMode", " Output modes for the Kesto V3 device."},
         {"KestoV3DelimiterChar", " Delimiter character for the Kesto V3 device."},
         {"KestoV3EchoMode", " Echo mode for the Kesto V3 device."},
         {"KestoV3RecordMarkerMode", " Record marker mode for the Kesto V3 device."},
         {"KestoV3TransmitterAssociationMode", " Transmitter association (learning) mode for the Kesto V3 device."},
         {"KestoV3TerminatorChar", " Terminator character for the Kesto V3 device."},
         {"KestoV3RfChannelSelection", " RF channel selection for the Kesto V3 device."},
         {"KestoV3TransmitterSettings", " Settings for a learned transmitter on the Kesto V3 device."},
         {"KestoV3UnitsReported", " Units reported by a transmitter on the Kesto V3 device."},
         {"KestoV3ScaleDirectionMode", " Scale direction mode for a transmitter on the Kesto V3 device."},
         {"KestoV3LongScaleUsageMode", " Long scale usage mode for a transmitter on the Kesto V3 device."},
         {"KestoV3Transmitter", " Kesto V3 transmitter types."}});
    // The baud rate of baudSet is referred to, not described again here.
    EXPECT_NE(collection.find_by_name("SerialBaudRate"), nullptr);

    std::vector<std::string> samples;
    for (const auto& c : message_cases()) samples.push_back(c.json);
    model_checks::expect_alternatives_match(collection, "KestoV3Message", samples, "deviceType");
    std::vector<std::string> transmitter_samples;
    for (const auto& c : transmitter_message_cases()) {
        transmitter_samples.push_back(nlohmann::ordered_json::parse(c.json)["message"].dump());
    }
    model_checks::expect_alternatives_match(collection, "KestoV3TransmitterMessage", transmitter_samples);
    model_checks::expect_struct_matches(collection, "KestoV3Settings", value_json(sample_settings()));
    model_checks::expect_struct_matches(collection, "KestoV3TransmitterSettings", value_json(plain_transmitter));

    using model_checks::described_members;
    using model_checks::written_names;
    EXPECT_EQ(described_members(collection, "KestoV3OutputMode"), written_names<KestoV3OutputMode>());
    EXPECT_EQ(described_members(collection, "KestoV3EchoMode"), written_names<KestoV3EchoMode>());
    EXPECT_EQ(described_members(collection, "KestoV3RecordMarkerMode"), written_names<KestoV3RecordMarkerMode>());
    EXPECT_EQ(described_members(collection, "KestoV3TransmitterAssociationMode"),
              written_names<KestoV3TransmitterAssociationMode>());
    EXPECT_EQ(described_members(collection, "KestoV3TerminatorChar"), written_names<KestoV3TerminatorChar>());
    EXPECT_EQ(described_members(collection, "KestoV3UnitsReported"), written_names<KestoV3UnitsReported>());
    EXPECT_EQ(described_members(collection, "KestoV3ScaleDirectionMode"), written_names<KestoV3ScaleDirectionMode>());
    EXPECT_EQ(described_members(collection, "KestoV3LongScaleUsageMode"), written_names<KestoV3LongScaleUsageMode>());
    // The one member whose described name differs from its JSON name.
    EXPECT_EQ(described_members(collection, "KestoV3Transmitter"),
              (std::vector<std::string>{"none", "encoderTransmitter", "spctransmitter"}));
}

TEST(KestoV3Types, TransmitterSlotsAreEightNullableReferences) {
    json::TypeCollection collection;
    register_kesto_v3_types(collection);
    const json::InlineType* slots = model_checks::described_field(collection, "KestoV3Settings", "transmitters");
    ASSERT_NE(slots, nullptr);
    const auto* list = std::get_if<json::FixedList>(&slots->kind);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->length, 8U);
    const auto* element = std::get_if<json::Nullable>(&list->element->kind);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(model_checks::reference_name(*element->inner), "KestoV3TransmitterSettings");

    for (const char* name : {"KestoV3DelimiterChar", "KestoV3RfChannelSelection"}) {
        const auto* shape = std::get_if<json::StructShape>(&model_checks::described(collection, name).shape);
        ASSERT_NE(shape, nullptr) << name;
        const auto* unnamed = std::get_if<json::UnnamedField>(&shape->fields);
        ASSERT_NE(unnamed, nullptr) << name;
        EXPECT_EQ(std::get<json::Primitive>(unnamed->type.kind), json::Primitive::U8) << name;
    }

    const std::size_t size = collection.size();
    register_kesto_v3_types(collection);
    EXPECT_EQ(collection.size(), size);
}
