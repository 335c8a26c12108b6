/*
 * Gathers, for each device model, the sample values, exact JSON texts, enumeration tables,
 * argument refusals and description expectations that a typed value-type suite walks through. Each
 * model struct offers the same static members under the same names, so generic code can call them
 * through one type parameter. Those members are string constants, register and write hooks that
 * forward to the model's functions, and builders of cases. TypesOf maps a device class to its
 * struct. The namespace-scope member tables are reused by enumerations of several models. read_arg
 * gives every enumeration's argument reader one int-returning signature, so refusals of different
 * enumerations fit one Refusal list.
 */
#pragma once

// One row of traits per model for the value-type suite (model_types_test.cpp): a sample settings
// value and its exact JSON, one sample message per alternative, the enumeration tables, argument
// refusals and what the type descriptions must say. Every expected text is written down here;
// what only one model's types do stays in that model's own types test.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "model_type_checks.hpp"
#include "models/dravik_v3/device.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/kesto_v4/device.hpp"

namespace model_type_rows {

namespace json = qorv_hardware::json;
using model_checks::value_json;
using Members = std::vector<std::pair<std::string, std::string>>;

// The row of the model whose device class is Device: stated beside each row below, so a model of
// the list without its row does not build.
template <class Device>
struct TypesOf;

// A message value and the whole text it must be written as. In every row below that text starts
// with "deviceType" and then "type", the order message_json in model_type_checks.hpp produces.
template <class Message>
struct MessageCase {
    Message message;
    // Kept exactly as the writer emits it, including number forms such as 1.0 and 25.4.
    std::string json;
};

// One enumeration: its described name, the command and key that take it, and its members as
// {JSON name, enumerator name} in index order.
template <class E>
struct EnumTable {
    using Enum = E;
    // name is the described type name. command and key are what the argument reader is given, and
    // both appear in its error texts. members lists entries in index order, so entry i must be the
    // member at index i.
    std::string name;
    std::string command;
    std::string key;
    Members members;
};

// A command argument that must be refused, with the whole error text.
struct Refusal {
    // A captureless lambda per enumeration converts to this pointer. The int return lets refusals
    // of different enumerations share one type, since only failure and the error text are checked.
    std::expected<int, std::string> (*read)(const nlohmann::json&);
    // The whole argument object as JSON text, holding the key or deliberately lacking it.
    std::string args;
    // The full error text, including the "invalid args ... for command ..." frame.
    std::string error;
};

// Calls from_command_arg<E> and passes its error text through unchanged. On success, the member is
// cast to its int value.
template <class E>
std::expected<int, std::string> read_arg(const nlohmann::json& args, std::string_view command, std::string_view key) {
    auto read = json::from_command_arg<E>(args, command, key);
    if (!read) return std::unexpected(read.error());
    return static_cast<int>(*read);
}

// A fixed-length list field of a described structure and the type of its elements.
struct ListRow {
    std::string type;
    std::string field;
    // The fixed element count. For example, KestoV4Settings has 8 entries, matching the eight axis
    // copies in KestoV4Types::settings_json.
    std::size_t length;
    std::string element;
    // True only for the Kesto V3 transmitters list, whose empty slots are written as null.
    bool nullable_elements;
};

// A structure described as one unnamed field of a primitive type.
struct WrapperRow {
    std::string type;
    // The primitive the single unnamed field is described as: F64 for the linear multipliers and
    // U8 for one-byte values. The rows' written_values show these written as bare numbers.
    json::Primitive inner;
};

// What a value's writer produced and what it must have produced.
using WrittenRow = std::pair<std::string, std::string>;

// The on/off member list. It is shared by echo, record-marker and long-scale enumerations across
// all three models, so reordering it changes every one of them.
inline const Members SWITCH_MEMBERS{{"enabled", "Enabled"}, {"disabled", "Disabled"}};
// The six terminator members in index order, used by each model's terminator enumeration.
inline const Members TERMINATOR_MEMBERS{{"crLf", "CrLf"},           {"cr", "Cr"},
                                        {"lfCr", "LfCr"},           {"crCr", "CrCr"},
                                        {"semicolon", "Semicolon"}, {"asterisk", "Asterisk"}};
// The four output modes shared by Kesto V4's serial and keyboard modes and Dravik V3's serial
// mode. Kesto V3 has a fifth mode, so it spells out its own list.
inline const Members FOUR_OUTPUT_MODES{{"position", "Position"},
                                       {"positionUnits", "PositionUnits"},
                                       {"positionTx", "PositionTx"},
                                       {"positionUnitsTx", "PositionUnitsTx"}};
// Resolutions by decimal places, 0 to 4, for the Kesto V4 and Dravik V3 display-resolution
// enumerations.
inline const Members RESOLUTION_MEMBERS{{"dp0", "Dp0"}, {"dp1", "Dp1"}, {"dp2", "Dp2"}, {"dp3", "Dp3"}, {"dp4", "Dp4"}};

// The Kesto V4 receiver's row. Its settings hold eight axes, and its per-axis messages travel
// inside one axis message.
struct KestoV4Types {
    using Message = qorv_hardware::devices::kesto_v4::KestoV4Message;
    using Settings = qorv_hardware::devices::kesto_v4::KestoV4Settings;
    using AxisSettings = qorv_hardware::devices::kesto_v4::KestoV4AxisSettings;
    using Units = qorv_hardware::devices::kesto_v4::KestoV4UnitsReported;

    // Written under "deviceType" at the head of every message text in this row.
    static constexpr std::string_view DEVICE_TYPE = "kestoV4";
    // The module path every type in catalogue() must carry. Types registered under this path but
    // missing from catalogue() would fail expect_catalogue.
    static constexpr std::string_view MODULE = "qorv_hardware::devices::kesto_v4";
    static constexpr std::string_view MESSAGE_TYPE = "KestoV4Message";
    // The described name of the per-axis message type. Its tag in written JSON is
    // "kestoV4AxisMessage", with a lowercase first letter.
    static constexpr std::string_view INNER_MESSAGE_TYPE = "KestoV4AxisMessage";

    // Forwards to the model's own registration, so a suite can fill a TypeCollection without
    // naming the model.
    static void register_types(json::TypeCollection& collection) {
        qorv_hardware::devices::kesto_v4::register_kesto_v4_types(collection);
    }
    static void write_settings_value(json::Writer& w, const Settings& settings) {
        qorv_hardware::devices::kesto_v4::write_kesto_v4_settings_value(w, settings);
    }

    // One axis value that fills every slot of sample_settings. Its keyboard delimiters are three
    // entries, Tab then None twice.
    static AxisSettings sample_axis() {
        using namespace qorv_hardware::devices::kesto_v4;
        return AxisSettings{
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

    // Starts with an empty axis array and then overwrites every slot, so the settings text below
    // repeats one axis text for each axis.
    static Settings sample_settings() {
        using namespace qorv_hardware::devices::kesto_v4;
        Settings s{
            .serial_echo = KestoV4SerialEchoMode::Enabled,
            .serial_output_mode = KestoV4SerialOutputMode::PositionUnitsTx,
            .keyboard_output_mode = KestoV4KeyboardOutputMode::Position,
            .serial_delimiter_char = KestoV4SerialDelimiterMode::Comma,
            .serial_record_marker = KestoV4SerialRecordMarkerMode::Disabled,
            .serial_terminator_char = KestoV4SerialTerminatorMode::CrLf,
            .per_axis_settings = {},
        };
        // Every slot gets the same axis, so settings_json concatenates the same axis text eight
        // times.
        s.per_axis_settings.fill(sample_axis());
        return s;
    }

    // Keys are camelCase in declaration order. The linear multiplier is a bare 1.0 rather than an
    // object, which matches its wrapper row.
    static std::string settings_json() {
        const std::string axis =
            R"({"unitsReported":"mm","scaleDirection":"default","longScaleMode":"disabled","outputPorts":"serialAndKeyboard","linearMultiplier":1.0,"displayResolution":"dp3","keyboardDelimiters":["tab","none","none"]})";
        // Eight copies of the axis text joined by commas, one per slot of perAxisSettings.
        return R"({"serialEcho":"enabled","serialOutputMode":"positionUnitsTx","keyboardOutputMode":"position","serialDelimiterChar":"comma","serialRecordMarker":"disabled","serialTerminatorChar":"crLf","perAxisSettings":[)" +
               axis + "," + axis + "," + axis + "," + axis + "," + axis + "," + axis + "," + axis + "," + axis + "]}";
    }

    // One sample of every alternative, in declaration order.
    static std::vector<MessageCase<Message>> message_cases() {
        using namespace qorv_hardware::devices::kesto_v4;
        using M = KestoV4Message;
        using AM = KestoV4AxisMessage;
        // The held position is 123.456 * 0.001 in metres. Written in millimetres it comes out as
        // 123.45600000000002, so the expected text carries the double rounding rather than
        // 123.456. The unrecognized text checks that quote, backslash and tab are written as
        // escapes.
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

    // One sample of every per-axis alternative, in declaration order, each inside an axis message.
    static std::vector<MessageCase<Message>> inner_message_cases() {
        using namespace qorv_hardware::devices::kesto_v4;
        using M = KestoV4Message;
        using AM = KestoV4AxisMessage;
        // Every per-axis sample is placed in axis 7. Each expected text is head plus the inner
        // object, closed with "}}" for both objects.
        auto wrap = [](AM m) { return Message{M::AxisMessage{7, std::move(m)}}; };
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
            {wrap({AM::LinearMultiplierSet{{2.0}}}),
             head + R"({"type":"linearMultiplierSet","linear_multiplier":2.0}})"},
            {wrap({AM::DisplayResolutionSet{KestoV4DisplayResolution::Dp0}}),
             head + R"({"type":"displayResolutionSet","display_resolution":"dp0"}})"},
            {wrap({AM::KeyboardDelimitersSet{{KestoV4KeyboardDelimiter::ArrowRight, KestoV4KeyboardDelimiter::Enter,
                                              KestoV4KeyboardDelimiter::Comma}}}),
             head + R"({"type":"keyboardDelimitersSet","keyboard_delimiters":["arrowRight","enter","comma"]}})"},
        };
    }

    // Positions are millimetres of the held metres; what is not finite in millimetres is null.
    static std::vector<MessageCase<Message>> more_message_cases() {
        using M = Message;
        // Worked values: 0.0254 m is 25.4 mm, -0.001 m is -1.0 mm, and zero keeps its ".0". The
        // largest double times 1000 overflows to infinity, so it is written as null like infinity
        // and NaN.
        const std::string head = R"({"deviceType":"kestoV4","type":"axisReading","axis":4,"position":)";
        return {
            {{M::AxisReading{4, 0.0254}}, head + "25.4}"},
            {{M::AxisReading{4, 0.0}}, head + "0.0}"},
            {{M::AxisReading{4, -0.001}}, head + "-1.0}"},
            {{M::AxisReading{4, std::numeric_limits<double>::infinity()}}, head + "null}"},
            {{M::AxisReading{4, std::nan("")}}, head + "null}"},
            {{M::AxisReading{4, std::numeric_limits<double>::max()}}, head + "null}"},
        };
    }

    // A linear multiplier is written as a bare number that keeps ".0" for whole values, with null
    // when it is not finite. An axis status is an object of three byte fields with camelCase keys.
    static std::vector<WrittenRow> written_values() {
        using namespace qorv_hardware::devices::kesto_v4;
        return {
            {value_json(KestoV4LinearMultiplier{1.0}), "1.0"},
            {value_json(KestoV4LinearMultiplier{1.5}), "1.5"},
            {value_json(KestoV4LinearMultiplier{4.99}), "4.99"},
            {value_json(KestoV4LinearMultiplier{std::numeric_limits<double>::infinity()}), "null"},
            {value_json(KestoV4LinearMultiplier{std::nan("")}), "null"},
            {value_json(KestoV4AxisStatus{255, 0, 255}), R"({"okByte":255,"lowBatteryByte":0,"connectedByte":255})"},
        };
    }

    // Returned as a tuple because each EnumTable has its own enumeration type. The keys differ by
    // command: "mode", "units", "direction", "resolution", "delimiter" and "ports".
    static auto enum_tables() {
        using namespace qorv_hardware::devices::kesto_v4;
        return std::tuple{
            EnumTable<KestoV4SerialEchoMode>{"KestoV4SerialEchoMode", "kesto_v4_set_serial_echo", "mode",
                                             SWITCH_MEMBERS},
            EnumTable<KestoV4SerialOutputMode>{"KestoV4SerialOutputMode", "kesto_v4_set_serial_output_mode", "mode",
                                               FOUR_OUTPUT_MODES},
            EnumTable<KestoV4KeyboardOutputMode>{"KestoV4KeyboardOutputMode", "kesto_v4_set_keyboard_output_mode",
                                                 "mode", FOUR_OUTPUT_MODES},
            EnumTable<KestoV4SerialDelimiterMode>{"KestoV4SerialDelimiterMode",
                                                  "kesto_v4_set_serial_delimiter_char",
                                                  "mode",
                                                  {{"tab", "Tab"}, {"space", "Space"}, {"comma", "Comma"}}},
            EnumTable<KestoV4SerialRecordMarkerMode>{"KestoV4SerialRecordMarkerMode",
                                                     "kesto_v4_set_serial_record_marker", "mode", SWITCH_MEMBERS},
            EnumTable<KestoV4SerialTerminatorMode>{"KestoV4SerialTerminatorMode", "kesto_v4_set_serial_terminator_char",
                                                   "mode", TERMINATOR_MEMBERS},
            EnumTable<KestoV4UnitsReported>{"KestoV4UnitsReported",
                                            "kesto_v4_set_units_reported",
                                            "units",
                                            {{"mm", "MM"}, {"inches", "Inches"}, {"droDefined", "DroDefined"}}},
            EnumTable<KestoV4ScaleDirectionMode>{"KestoV4ScaleDirectionMode",
                                                 "kesto_v4_set_scale_direction",
                                                 "direction",
                                                 {{"default", "Default"}, {"reversed", "Reversed"}}},
            EnumTable<KestoV4LongScaleUsage>{"KestoV4LongScaleUsage", "kesto_v4_set_long_scale_mode", "mode",
                                             SWITCH_MEMBERS},
            EnumTable<KestoV4DisplayResolution>{"KestoV4DisplayResolution", "kesto_v4_set_display_resolution",
                                                "resolution", RESOLUTION_MEMBERS},
            EnumTable<KestoV4KeyboardDelimiter>{"KestoV4KeyboardDelimiter",
                                                "kesto_v4_set_keyboard_delimiter",
                                                "delimiter",
                                                {{"none", "None"},
                                                 {"tab", "Tab"},
                                                 {"space", "Space"},
                                                 {"comma", "Comma"},
                                                 {"arrowRight", "ArrowRight"},
                                                 {"arrowLeft", "ArrowLeft"},
                                                 {"arrowUp", "ArrowUp"},
                                                 {"arrowDown", "ArrowDown"},
                                                 {"enter", "Enter"}}},
            EnumTable<KestoV4OutputPorts>{"KestoV4OutputPorts",
                                          "kesto_v4_set_output_ports",
                                          "ports",
                                          {{"serialAndKeyboard", "SerialAndKeyboard"},
                                           {"serialOnly", "SerialOnly"},
                                           {"keyboardOnly", "KeyboardOnly"}}},
        };
    }

    static std::vector<Refusal> refusals() {
        // Captureless and static, so it converts to the Refusal function pointer, with the command
        // and key fixed for every case below.
        static constexpr auto units = [](const nlohmann::json& a) {
            return read_arg<Units>(a, "kesto_v4_set_units_reported", "units");
        };
        // The prefix every error below shares. It names the key before the command.
        const std::string frame = "invalid args `units` for command `kesto_v4_set_units_reported`: ";
        // The three accepted names in index order, as the reader lists them after "expected".
        const std::string names = "one of `mm`, `inches`, `droDefined`";
        // Refused cases: the enumerator spelling "MM"; a trailing space; the object form with a
        // non-null value; an empty or two-key map; a bare integer; and a missing "units" key,
        // which keeps the frame but words the rest differently.
        return {
            {units, R"({"units":"MM"})", frame + "unknown variant `MM`, expected " + names},
            {units, R"({"units":"mm "})", frame + "unknown variant `mm `, expected " + names},
            {units, R"({"units":{"mm":1}})", frame + "invalid type: integer `1`, expected unit"},
            {units, R"({"units":{}})", frame + "invalid value: map, expected map with a single key"},
            {units, R"({"units":{"mm":null,"inches":null}})",
             frame + "invalid value: map, expected map with a single key"},
            {units, R"({"units":0})", frame + "invalid type: integer `0`, expected string or map"},
            {units, R"({"other":"mm"})", frame + "command kesto_v4_set_units_reported missing required key units"},
        };
    }

    // Every type the Kesto V4 module registers. Only the message type has a doc text, kept with
    // its leading space; every other type must have an empty doc.
    static Members catalogue() {
        return {{"KestoV4Message", " Update messages from the Kesto V4 device."},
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
                {"KestoV4OutputPorts", ""}};
    }

    // {described structure, a value its writer wrote}.
    static std::vector<WrittenRow> structures() {
        // The status sample is value-initialised, because only the keys the writer produces are
        // compared with the described fields.
        return {{"KestoV4Settings", value_json(sample_settings())},
                {"KestoV4AxisSettings", value_json(sample_axis())},
                {"KestoV4AxisStatus", value_json(qorv_hardware::devices::kesto_v4::KestoV4AxisStatus{})}};
    }

    // Neither list holds null entries. The axis list has 8 entries and each axis's keyboard
    // delimiters have 3.
    static std::vector<ListRow> lists() {
        return {{"KestoV4Settings", "perAxisSettings", 8, "KestoV4AxisSettings", false},
                {"KestoV4AxisSettings", "keyboardDelimiters", 3, "KestoV4KeyboardDelimiter", false}};
    }

    // The linear multiplier is described as one unnamed F64 field, which is why it is written as a
    // bare number.
    static std::vector<WrapperRow> wrappers() { return {{"KestoV4LinearMultiplier", json::Primitive::F64}}; }
};

template <>
struct TypesOf<qorv_hardware::devices::kesto_v4::KestoV4Device> {
    using type = KestoV4Types;
};

// The Dravik V3 multiplexer's row. It has three axes, with no output ports or keyboard delimiters
// but an encoder sensitivity mode per axis.
struct DravikV3Types {
    using Message = qorv_hardware::devices::dravik_v3::DravikV3Message;
    using Settings = qorv_hardware::devices::dravik_v3::DravikV3Settings;
    using AxisSettings = qorv_hardware::devices::dravik_v3::DravikV3AxisSettings;
    using Units = qorv_hardware::devices::dravik_v3::DravikV3UnitsReported;

    // The "dravikV3" tag heads every message text below. The message type names follow the same
    // pattern as the Kesto V4 row.
    static constexpr std::string_view DEVICE_TYPE = "dravikV3";
    static constexpr std::string_view MODULE = "qorv_hardware::devices::dravik_v3";
    static constexpr std::string_view MESSAGE_TYPE = "DravikV3Message";
    static constexpr std::string_view INNER_MESSAGE_TYPE = "DravikV3AxisMessage";

    static void register_types(json::TypeCollection& collection) {
        qorv_hardware::devices::dravik_v3::register_dravik_v3_types(collection);
    }
    static void write_settings_value(json::Writer& w, const Settings& settings) {
        qorv_hardware::devices::dravik_v3::write_dravik_v3_settings_value(w, settings);
    }

    // The Dravik axis has no output_ports or keyboard_delimiters. encoder_sensitivity_mode is
    // written last, as "sense0".
    static AxisSettings sample_axis() {
        using namespace qorv_hardware::devices::dravik_v3;
        return AxisSettings{
            .units_reported = DravikV3UnitsReported::MM,
            .scale_direction = DravikV3ScaleDirectionMode::Default,
            .long_scale_mode = DravikV3LongScaleUsage::Disabled,
            .linear_multiplier = {1.0},
            .display_resolution = DravikV3DisplayResolution::Dp3,
            .encoder_sensitivity_mode = DravikV3EncoderSensitivityMode::Sense0,
        };
    }

    // Filled the same way as the Kesto V4 settings, with no keyboard output mode and Tab as the
    // serial delimiter.
    static Settings sample_settings() {
        using namespace qorv_hardware::devices::dravik_v3;
        Settings s{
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

    static std::string settings_json() {
        // Six keys per axis, in the order the Dravik axis declares them.
        const std::string axis =
            R"({"unitsReported":"mm","scaleDirection":"default","longScaleMode":"disabled","linearMultiplier":1.0,"displayResolution":"dp3","encoderSensitivityMode":"sense0"})";
        // Three copies of the axis text, one per slot of perAxisSettings.
        return R"({"serialEcho":"enabled","serialOutputMode":"positionUnitsTx","serialDelimiterChar":"tab","serialRecordMarker":"disabled","serialTerminatorChar":"crLf","perAxisSettings":[)" +
               axis + "," + axis + "," + axis + "]}";
    }

    static std::vector<MessageCase<Message>> message_cases() {
        using namespace qorv_hardware::devices::dravik_v3;
        using M = DravikV3Message;
        using AM = DravikV3AxisMessage;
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

    static std::vector<MessageCase<Message>> inner_message_cases() {
        using namespace qorv_hardware::devices::dravik_v3;
        using M = DravikV3Message;
        using AM = DravikV3AxisMessage;
        // Every per-axis sample sits in axis 2, and head carries the Dravik message tag.
        auto wrap = [](AM m) { return Message{M::AxisMessage{2, std::move(m)}}; };
        const std::string head = R"({"deviceType":"dravikV3","type":"dravikV3AxisMessage","axis":2,"message":)";
        return {
            {wrap({AM::UnitsReportedSet{DravikV3UnitsReported::Inches}}),
             head + R"({"type":"unitsReportedSet","units_reported":"inches"}})"},
            {wrap({AM::ScaleDirectionModeSet{DravikV3ScaleDirectionMode::Reversed}}),
             head + R"({"type":"scaleDirectionModeSet","scale_direction_mode":"reversed"}})"},
            {wrap({AM::LongScaleUsageSet{DravikV3LongScaleUsage::Enabled}}),
             head + R"({"type":"longScaleUsageSet","long_scale_usage":"enabled"}})"},
            {wrap({AM::LinearMultiplierSet{{1.0}}}),
             head + R"({"type":"linearMultiplierSet","linear_multiplier":1.0}})"},
            {wrap({AM::DisplayResolutionSet{DravikV3DisplayResolution::Dp4}}),
             head + R"({"type":"displayResolutionSet","display_resolution":"dp4"}})"},
            {wrap({AM::EncoderSensitivityModeSet{DravikV3EncoderSensitivityMode::Sense2}}),
             head + R"({"type":"encoderSensitivityModeSet","encoder_sensitivity_mode":"sense2"}})"},
        };
    }

    // Only infinity is sampled. Its position is written as null.
    static std::vector<MessageCase<Message>> more_message_cases() {
        return {{{Message::AxisReading{2, std::numeric_limits<double>::infinity()}},
                 R"({"deviceType":"dravikV3","type":"axisReading","axis":2,"position":null})"}};
    }

    // The status is the bare reported number.
    static std::vector<WrittenRow> written_values() {
        using qorv_hardware::devices::dravik_v3::DravikV3AxisStatus;
        // Byte values from 0 to 255 are written as plain integers.
        return {{value_json(DravikV3AxisStatus{0}), "0"},
                {value_json(DravikV3AxisStatus{5}), "5"},
                {value_json(DravikV3AxisStatus{7}), "7"},
                {value_json(DravikV3AxisStatus{255}), "255"}};
    }

    // Units have only mm and inches, with no droDefined. Encoder sensitivity has four members,
    // sense0 to sense3.
    static auto enum_tables() {
        using namespace qorv_hardware::devices::dravik_v3;
        return std::tuple{
            EnumTable<DravikV3SerialEchoMode>{"DravikV3SerialEchoMode", "dravik_v3_set_serial_echo", "mode",
                                              SWITCH_MEMBERS},
            EnumTable<DravikV3SerialOutputMode>{"DravikV3SerialOutputMode", "dravik_v3_set_serial_output_mode", "mode",
                                                FOUR_OUTPUT_MODES},
            EnumTable<DravikV3SerialDelimiterMode>{"DravikV3SerialDelimiterMode",
                                                   "dravik_v3_set_serial_delimiter_char",
                                                   "mode",
                                                   {{"tab", "Tab"}, {"space", "Space"}, {"comma", "Comma"}}},
            EnumTable<DravikV3SerialRecordMarkerMode>{"DravikV3SerialRecordMarkerMode",
                                                      "dravik_v3_set_serial_record_marker", "mode", SWITCH_MEMBERS},
            EnumTable<DravikV3SerialTerminatorMode>{"DravikV3SerialTerminatorMode",
                                                    "dravik_v3_set_serial_terminator_char", "mode", TERMINATOR_MEMBERS},
            EnumTable<DravikV3UnitsReported>{
                "DravikV3UnitsReported", "dravik_v3_set_units_reported", "units", {{"mm", "MM"}, {"inches", "Inches"}}},
            EnumTable<DravikV3ScaleDirectionMode>{"DravikV3ScaleDirectionMode",
                                                  "dravik_v3_set_scale_direction",
                                                  "direction",
                                                  {{"default", "Default"}, {"reversed", "Reversed"}}},
            EnumTable<DravikV3LongScaleUsage>{"DravikV3LongScaleUsage", "dravik_v3_set_long_scale_mode", "mode",
                                              SWITCH_MEMBERS},
            EnumTable<DravikV3DisplayResolution>{"DravikV3DisplayResolution", "dravik_v3_set_display_resolution",
                                                 "resolution", RESOLUTION_MEMBERS},
            EnumTable<DravikV3EncoderSensitivityMode>{
                "DravikV3EncoderSensitivityMode",
                "dravik_v3_set_encoder_sensitivity_mode",
                "mode",
                {{"sense0", "Sense0"}, {"sense1", "Sense1"}, {"sense2", "Sense2"}, {"sense3", "Sense3"}}},
        };
    }

    // The refusals name the model's own members.
    static std::vector<Refusal> refusals() {
        using namespace qorv_hardware::devices::dravik_v3;
        // One captureless reader per refused enumeration, each with its command and key fixed.
        static constexpr auto units = [](const nlohmann::json& a) {
            return read_arg<DravikV3UnitsReported>(a, "dravik_v3_set_units_reported", "units");
        };
        static constexpr auto sense = [](const nlohmann::json& a) {
            return read_arg<DravikV3EncoderSensitivityMode>(a, "dravik_v3_set_encoder_sensitivity_mode", "mode");
        };
        static constexpr auto echo = [](const nlohmann::json& a) {
            return read_arg<DravikV3SerialEchoMode>(a, "dravik_v3_set_serial_echo", "mode");
        };
        // "droDefined" is refused because Dravik units lack it. With two members the error says
        // "`mm` or `inches`", and with more it says "one of ...". The object form with a map value
        // "{}" is refused as "invalid type: map, expected unit".
        return {
            {units, R"({"units":"droDefined"})",
             "invalid args `units` for command `dravik_v3_set_units_reported`: unknown variant `droDefined`, expected "
             "`mm` or `inches`"},
            {units, R"({"units":"inches "})",
             "invalid args `units` for command `dravik_v3_set_units_reported`: unknown variant `inches `, expected "
             "`mm` or `inches`"},
            {sense, R"({"mode":"sense4"})",
             "invalid args `mode` for command `dravik_v3_set_encoder_sensitivity_mode`: unknown variant `sense4`, "
             "expected one of `sense0`, `sense1`, `sense2`, `sense3`"},
            {echo, R"({"mode":"Enabled"})",
             "invalid args `mode` for command `dravik_v3_set_serial_echo`: unknown variant `Enabled`, expected "
             "`enabled` or `disabled`"},
            {echo, R"({"mode":{"enabled":{}}})",
             "invalid args `mode` for command `dravik_v3_set_serial_echo`: invalid type: map, expected unit"},
        };
    }

    // Unlike Kesto V4, the linear multiplier and the axis status are listed next to the
    // enumerations. Both are also wrapper rows.
    static Members catalogue() {
        return {{"DravikV3Message", " Update messages from the Dravik 3 device."},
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
                {"DravikV3AxisStatus", ""}};
    }

    // No status structure is listed here, because DravikV3AxisStatus is described as a wrapper and
    // written as a bare number.
    static std::vector<WrittenRow> structures() {
        return {{"DravikV3Settings", value_json(sample_settings())},
                {"DravikV3AxisSettings", value_json(sample_axis())}};
    }

    // A single fixed list of three non-nullable axis settings.
    static std::vector<ListRow> lists() {
        return {{"DravikV3Settings", "perAxisSettings", 3, "DravikV3AxisSettings", false}};
    }

    static std::vector<WrapperRow> wrappers() {
        // The status is one U8 field and the multiplier one F64 field.
        return {{"DravikV3AxisStatus", json::Primitive::U8}, {"DravikV3LinearMultiplier", json::Primitive::F64}};
    }
};

template <>
struct TypesOf<qorv_hardware::devices::dravik_v3::DravikV3Device> {
    using type = DravikV3Types;
};

// The Kesto V3 receiver's row. It has no AxisSettings; instead it has an eight-slot list of
// optional transmitter settings, and its per-transmitter messages travel inside a transmitter
// message.
struct KestoV3Types {
    using Message = qorv_hardware::devices::kesto_v3::KestoV3Message;
    using Settings = qorv_hardware::devices::kesto_v3::KestoV3Settings;
    using Units = qorv_hardware::devices::kesto_v3::KestoV3UnitsReported;

    static constexpr std::string_view DEVICE_TYPE = "kestoV3";
    static constexpr std::string_view MODULE = "qorv_hardware::devices::kesto_v3";
    static constexpr std::string_view MESSAGE_TYPE = "KestoV3Message";
    // The described inner type is KestoV3TransmitterMessage, while the outer tag written for it is
    // "transmitterMessage".
    static constexpr std::string_view INNER_MESSAGE_TYPE = "KestoV3TransmitterMessage";

    static void register_types(json::TypeCollection& collection) {
        qorv_hardware::devices::kesto_v3::register_kesto_v3_types(collection);
    }
    static void write_settings_value(json::Writer& w, const Settings& settings) {
        qorv_hardware::devices::kesto_v3::write_kesto_v3_settings_value(w, settings);
    }

    // The single transmitter placed in the first slot of sample_settings. Its structure row uses
    // this value too.
    static qorv_hardware::devices::kesto_v3::KestoV3TransmitterSettings plain_transmitter() {
        using namespace qorv_hardware::devices::kesto_v3;
        return KestoV3TransmitterSettings{
            .units_reported = KestoV3UnitsReported::MM,
            .scale_direction = KestoV3ScaleDirectionMode::Default,
            .long_scale_usage = KestoV3LongScaleUsageMode::Disabled,
        };
    }

    // Only the first transmitter slot is given, so the other seven stay empty and are written as
    // null. The delimiter is the byte value 44, written as a bare number.
    static Settings sample_settings() {
        using namespace qorv_hardware::devices::kesto_v3;
        return Settings{
            .output_mode = KestoV3OutputMode::PositionUnitsTx,
            .delimiter_char = {44},
            .echo_mode = KestoV3EchoMode::Disabled,
            .record_marker_mode = KestoV3RecordMarkerMode::Disabled,
            .terminator_char = KestoV3TerminatorChar::CrLf,
            .rf_channel_selection = {0},
            .transmitters = {plain_transmitter()},
        };
    }

    static std::string settings_json() {
        // The transmitters array has eight entries: the plain transmitter followed by seven nulls.
        return R"({"outputMode":"positionUnitsTx","delimiterChar":44,"echoMode":"disabled","recordMarkerMode":"disabled","terminatorChar":"crLf","rfChannelSelection":0,"transmitters":[{"unitsReported":"mm","scaleDirection":"default","longScaleUsage":"disabled"},null,null,null,null,null,null,null]})";
    }

    static std::vector<MessageCase<Message>> message_cases() {
        using namespace qorv_hardware::devices::kesto_v3;
        using qorv_hardware::devices::SerialBaudRate;
        using M = KestoV3Message;
        using TM = KestoV3TransmitterMessage;
        // -0.0125 m is written as -12.5 mm. BaudSet takes the devices-wide SerialBaudRate, written
        // as "b115200". transmitterLearned puts axis and transmitter at the top level rather than
        // in a nested message.
        return {
            {{M::AxisReading{3, -0.0125}},
             R"({"deviceType":"kestoV3","type":"axisReading","axis":3,"position":-12.5})"},
            {{M::OutputModeSet{KestoV3OutputMode::PositionUnitsTxSignal}},
             R"({"deviceType":"kestoV3","type":"outputModeSet","output_mode":"positionUnitsTxSignal"})"},
            {{M::DelimiterSet{{44}}}, R"({"deviceType":"kestoV3","type":"delimiterSet","delimiter_char":44})"},
            {{M::EchoSet{KestoV3EchoMode::Enabled}},
             R"({"deviceType":"kestoV3","type":"echoSet","echo_mode":"enabled"})"},
            {{M::RecordMarkerSet{KestoV3RecordMarkerMode::Disabled}},
             R"({"deviceType":"kestoV3","type":"recordMarkerSet","record_marker_mode":"disabled"})"},
            {{M::TerminatorCharSet{KestoV3TerminatorChar::LfCr}},
             R"({"deviceType":"kestoV3","type":"terminatorCharSet","terminator_char":"lfCr"})"},
            {{M::BaudSet{SerialBaudRate::B115200}},
             R"({"deviceType":"kestoV3","type":"baudSet","baud_rate":"b115200"})"},
            {{M::TransmitterAssociationSet{KestoV3TransmitterAssociationMode::Enabled}},
             R"({"deviceType":"kestoV3","type":"transmitterAssociationSet","transmitter_association":"enabled"})"},
            {{M::RfChannelSet{{15}}}, R"({"deviceType":"kestoV3","type":"rfChannelSet","rf_channel":15})"},
            {{M::TransmitterMessage{2, {TM::UnitsReportedSet{KestoV3UnitsReported::Inches}}}},
             R"({"deviceType":"kestoV3","type":"transmitterMessage","axis":2,"message":{"type":"unitsReportedSet","units_reported":"inches"}})"},
            {{M::TransmitterLearned{0, KestoV3Transmitter::EncoderTransmitter}},
             R"({"deviceType":"kestoV3","type":"transmitterLearned","axis":0,"transmitter":"encoderTransmitter"})"},
            {{M::Unrecognized{"T1 \"x\"\\"}},
             R"({"deviceType":"kestoV3","type":"unrecognized","message":"T1 \"x\"\\"})"},
        };
    }

    static std::vector<MessageCase<Message>> inner_message_cases() {
        using namespace qorv_hardware::devices::kesto_v3;
        using M = KestoV3Message;
        using TM = KestoV3TransmitterMessage;
        // Every transmitter sample sits in axis 5. Its first alternative shows SPCTransmitter
        // written as "sPCTransmitter", with only the first letter lowered.
        auto wrap = [](TM m) { return Message{M::TransmitterMessage{5, std::move(m)}}; };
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

    // A learned transmitter on axis 6, and a NaN position written as null.
    static std::vector<MessageCase<Message>> more_message_cases() {
        using qorv_hardware::devices::kesto_v3::KestoV3Transmitter;
        return {
            {{Message::TransmitterLearned{6, KestoV3Transmitter::SPCTransmitter}},
             R"({"deviceType":"kestoV3","type":"transmitterLearned","axis":6,"transmitter":"sPCTransmitter"})"},
            {{Message::AxisReading{0, std::nan("")}},
             R"({"deviceType":"kestoV3","type":"axisReading","axis":0,"position":null})"},
        };
    }

    // One-byte values are bare numbers.
    static std::vector<WrittenRow> written_values() {
        using namespace qorv_hardware::devices::kesto_v3;
        std::vector<WrittenRow> rows;
        // Five byte values, each giving two rows, so this returns ten rows: one for the delimiter
        // and one for the RF channel.
        for (const auto& [code, text] : std::vector<std::pair<std::uint8_t, std::string>>{
                 {0, "0"}, {9, "9"}, {44, "44"}, {127, "127"}, {255, "255"}}) {
            rows.emplace_back(value_json(KestoV3DelimiterChar{code}), text);
            rows.emplace_back(value_json(KestoV3RfChannelSelection{code}), text);
        }
        return rows;
    }

    // The output mode here has five members. The terminator takes the key "terminator" rather than
    // "mode", and per-transmitter commands carry "transmitter" in their names.
    static auto enum_tables() {
        using namespace qorv_hardware::devices::kesto_v3;
        return std::tuple{
            EnumTable<KestoV3OutputMode>{"KestoV3OutputMode",
                                         "kesto_v3_set_output_mode",
                                         "mode",
                                         {{"position", "Position"},
                                          {"positionUnits", "PositionUnits"},
                                          {"positionTx", "PositionTx"},
                                          {"positionUnitsTx", "PositionUnitsTx"},
                                          {"positionUnitsTxSignal", "PositionUnitsTxSignal"}}},
            EnumTable<KestoV3EchoMode>{"KestoV3EchoMode", "kesto_v3_set_echo_mode", "mode", SWITCH_MEMBERS},
            EnumTable<KestoV3RecordMarkerMode>{"KestoV3RecordMarkerMode", "kesto_v3_set_record_marker_mode", "mode",
                                               SWITCH_MEMBERS},
            EnumTable<KestoV3LongScaleUsageMode>{"KestoV3LongScaleUsageMode",
                                                 "kesto_v3_set_transmitter_long_scale_usage", "mode", SWITCH_MEMBERS},
            EnumTable<KestoV3TerminatorChar>{"KestoV3TerminatorChar", "kesto_v3_set_terminator_char", "terminator",
                                             TERMINATOR_MEMBERS},
            EnumTable<KestoV3UnitsReported>{"KestoV3UnitsReported",
                                            "kesto_v3_set_transmitter_units_reported",
                                            "units",
                                            {{"mm", "MM"}, {"inches", "Inches"}, {"droDefined", "DroDefined"}}},
            EnumTable<KestoV3ScaleDirectionMode>{"KestoV3ScaleDirectionMode",
                                                 "kesto_v3_set_transmitter_scale_direction",
                                                 "direction",
                                                 {{"default", "Default"}, {"reversed", "Reversed"}}},
        };
    }

    static std::vector<Refusal> refusals() {
        // Reads units for the transmitter command. Every case below expects the frame and names
        // built from that command.
        static constexpr auto units = [](const nlohmann::json& a) {
            return read_arg<Units>(a, "kesto_v3_set_transmitter_units_reported", "units");
        };
        const std::string frame = "invalid args `units` for command `kesto_v3_set_transmitter_units_reported`: ";
        const std::string names = "one of `mm`, `inches`, `droDefined`";
        // Case variants of the name, leading and trailing spaces, a two-key map, a non-null value
        // and an object keyed "MM" are all refused. The object keyed "MM" gets the same
        // unknown-variant text as the string form.
        return {
            {units, R"({"units":"MM"})", frame + "unknown variant `MM`, expected " + names},
            {units, R"({"units":"Mm"})", frame + "unknown variant `Mm`, expected " + names},
            {units, R"({"units":" mm"})", frame + "unknown variant ` mm`, expected " + names},
            {units, R"({"units":"mm "})", frame + "unknown variant `mm `, expected " + names},
            {units, R"({"units":{"mm":null,"inches":null}})",
             frame + "invalid value: map, expected map with a single key"},
            {units, R"({"units":{"mm":2}})", frame + "invalid type: integer `2`, expected unit"},
            {units, R"({"units":{"MM":null}})", frame + "unknown variant `MM`, expected " + names},
        };
    }

    static Members catalogue() {
        // Unlike the other rows, every Kesto V3 type carries a doc text, each beginning with a
        // space.
        return {
            {"KestoV3Message", " Update messages from the Kesto V3 device."},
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
            {"KestoV3Transmitter", " Kesto V3 transmitter types."}};
    }

    static std::vector<WrittenRow> structures() {
        // The settings sample has null transmitter slots, yet its keys must still equal the
        // described field names.
        return {{"KestoV3Settings", value_json(sample_settings())},
                {"KestoV3TransmitterSettings", value_json(plain_transmitter())}};
    }

    static std::vector<ListRow> lists() {
        // The one nullable list: eight transmitter slots, each either a KestoV3TransmitterSettings
        // object or null.
        return {{"KestoV3Settings", "transmitters", 8, "KestoV3TransmitterSettings", true}};
    }

    static std::vector<WrapperRow> wrappers() {
        // Both one-byte types are described as a single U8 field, matching the bare numbers in
        // written_values.
        return {{"KestoV3DelimiterChar", json::Primitive::U8}, {"KestoV3RfChannelSelection", json::Primitive::U8}};
    }
};

template <>
struct TypesOf<qorv_hardware::devices::kesto_v3::KestoV3Device> {
    using type = KestoV3Types;
};

}  // namespace model_type_rows
