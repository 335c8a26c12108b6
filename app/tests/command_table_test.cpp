// The command table the program registers: the 40 commands in their order, each with its module,
// its argument keys (and declared names), the types the bindings are generated from, its result
// and its doc text.

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "commands/registry.hpp"
#include "json/type_description.hpp"

namespace {

namespace commands = app_lib::commands;
namespace json = qorv_hardware::json;

// A compact reading of a type description: primitives by name, named types by their name,
// "T?" for a nullable, "T[]" for a list of any length.
std::string type_text(const json::InlineType& type) {
    // The function recurses: each wrapper renders its inner type first and then appends its
    // suffix. A nullable list of ports therefore reads "DevicePort[]?", and a list of nullable
    // ports reads "DevicePort?[]".
    return std::visit(
        [](const auto& kind) -> std::string {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, json::Primitive>) {
                // The switch names only these four primitives. Any other enumerator falls out of
                // the switch to the "?" below, which then fails to match the expected text.
                switch (kind) {
                    case json::Primitive::U8: return "u8";
                    case json::Primitive::Usize: return "usize";
                    case json::Primitive::F64: return "f64";
                    case json::Primitive::String: return "string";
                }
                return "?";
            } else if constexpr (std::is_same_v<K, json::TypeReference>) {
                // A named type is shown by the name stored in its identity, so this reading needs
                // no TypeCollection to resolve it.
                return kind.identity.name;
            } else if constexpr (std::is_same_v<K, json::Nullable>) {
                return type_text(*kind.inner) + "?";
            } else if constexpr (std::is_same_v<K, json::Sequence>) {
                return type_text(*kind.element) + "[]";
            } else {
                // The remaining alternative has a fixed length. A u8 element with length 4 reads
                // "u8[4]", which differs from the open-length "u8[]".
                return type_text(*kind.element) + "[" + std::to_string(kind.length) + "]";
            }
        },
        type.kind);
}

// One argument as seen from both sides. key is what the caller's JSON uses, name is the declared
// name, and type is the type_text of its description. The defaulted == compares all three.
struct Argument {
    std::string key;
    std::string name;
    std::string type;
    friend bool operator==(const Argument&, const Argument&) = default;
};

// One expected command. Rows that leave out documented get false, meaning the doc text must be
// empty.
struct Row {
    std::string name;
    std::string module;
    std::vector<Argument> arguments;
    std::string result;  // empty: nothing
    bool documented = false;
};

// Key and declared name are the same string for most arguments. The keyboard delimiter index is
// the exception (delimiterIndex against delimiter_index), so its row spells out a full Argument.
Argument arg(std::string key, std::string type) { return {key, key, std::move(type)}; }

// The doc text expected for the two rows marked documented. Each doc line starts with a space and
// the lines are joined by a newline, and the comparison is byte for byte.
const std::string DEFAULT_DOC =
    " Reset the device to factory defaults\n The device will default, but this will take a second and won't "
    "report the new settings. To resolve this, the device should be reconnected to immediately.";

// Row i is compared with entry i, so a command inserted anywhere shifts every later row and fails
// all of them.
std::vector<Row> expected_table() {
    const std::string conn = "app_lib::commands::connection";
    const std::string d3 = "app_lib::commands::dravik_v3";
    const std::string k3 = "app_lib::commands::kesto_v3";
    const std::string k4 = "app_lib::commands::kesto_v4";
    // Rows list name, module, arguments and result text, with documented as an optional fifth
    // field that only the two device_default rows set.
    return {
        {"get_available_ports", conn, {}, "DevicePort[]"},
        {"connect_device", conn, {arg("port", "DevicePort")}, "DeviceSettings"},
        {"disconnect_device", conn, {}, ""},
        {"get_current_settings", conn, {}, "DeviceSettings?"},
        {"get_connected_port", conn, {}, "DevicePort?"},
        {"dravik_v3_device_default", d3, {}, "", true},
        {"dravik_v3_set_serial_echo", d3, {arg("mode", "DravikV3SerialEchoMode")}, ""},
        {"dravik_v3_set_serial_output_mode", d3, {arg("mode", "DravikV3SerialOutputMode")}, ""},
        {"dravik_v3_set_serial_delimiter_char", d3, {arg("mode", "DravikV3SerialDelimiterMode")}, ""},
        {"dravik_v3_set_serial_record_marker", d3, {arg("mode", "DravikV3SerialRecordMarkerMode")}, ""},
        {"dravik_v3_set_serial_terminator_char", d3, {arg("mode", "DravikV3SerialTerminatorMode")}, ""},
        {"dravik_v3_set_units_reported", d3, {arg("axis", "usize"), arg("units", "DravikV3UnitsReported")}, ""},
        {"dravik_v3_set_scale_direction",
         d3,
         {arg("axis", "usize"), arg("direction", "DravikV3ScaleDirectionMode")},
         ""},
        {"dravik_v3_set_long_scale_mode", d3, {arg("axis", "usize"), arg("mode", "DravikV3LongScaleUsage")}, ""},
        {"dravik_v3_set_linear_multiplier", d3, {arg("axis", "usize"), arg("multiplier", "f64")}, ""},
        {"dravik_v3_set_display_resolution",
         d3,
         {arg("axis", "usize"), arg("resolution", "DravikV3DisplayResolution")},
         ""},
        {"dravik_v3_set_encoder_sensitivity_mode",
         d3,
         {arg("axis", "usize"), arg("mode", "DravikV3EncoderSensitivityMode")},
         ""},
        {"kesto_v3_set_output_mode", k3, {arg("mode", "KestoV3OutputMode")}, ""},
        {"kesto_v3_set_delimiter_char", k3, {arg("delimiter", "u8")}, ""},
        {"kesto_v3_set_echo_mode", k3, {arg("mode", "KestoV3EchoMode")}, ""},
        {"kesto_v3_set_record_marker_mode", k3, {arg("mode", "KestoV3RecordMarkerMode")}, ""},
        {"kesto_v3_set_terminator_char", k3, {arg("terminator", "KestoV3TerminatorChar")}, ""},
        {"kesto_v3_set_rf_channel_selection", k3, {arg("channel", "u8")}, ""},
        {"kesto_v3_set_transmitter_units_reported",
         k3,
         {arg("axis", "usize"), arg("units", "KestoV3UnitsReported")},
         ""},
        {"kesto_v3_set_transmitter_scale_direction",
         k3,
         {arg("axis", "usize"), arg("direction", "KestoV3ScaleDirectionMode")},
         ""},
        {"kesto_v3_set_transmitter_long_scale_usage",
         k3,
         {arg("axis", "usize"), arg("mode", "KestoV3LongScaleUsageMode")},
         ""},
        {"kesto_v4_device_default", k4, {}, "", true},
        {"kesto_v4_set_serial_echo", k4, {arg("mode", "KestoV4SerialEchoMode")}, ""},
        {"kesto_v4_set_serial_output_mode", k4, {arg("mode", "KestoV4SerialOutputMode")}, ""},
        {"kesto_v4_set_keyboard_output_mode", k4, {arg("mode", "KestoV4KeyboardOutputMode")}, ""},
        {"kesto_v4_set_serial_delimiter_char", k4, {arg("mode", "KestoV4SerialDelimiterMode")}, ""},
        {"kesto_v4_set_serial_record_marker", k4, {arg("mode", "KestoV4SerialRecordMarkerMode")}, ""},
        {"kesto_v4_set_serial_terminator_char", k4, {arg("mode", "KestoV4SerialTerminatorMode")}, ""},
        {"kesto_v4_set_units_reported", k4, {arg("axis", "usize"), arg("units", "KestoV4UnitsReported")}, ""},
        {"kesto_v4_set_scale_direction", k4, {arg("axis", "usize"), arg("direction", "KestoV4ScaleDirectionMode")}, ""},
        {"kesto_v4_set_long_scale_mode", k4, {arg("axis", "usize"), arg("mode", "KestoV4LongScaleUsage")}, ""},
        {"kesto_v4_set_output_ports", k4, {arg("axis", "usize"), arg("ports", "KestoV4OutputPorts")}, ""},
        {"kesto_v4_set_linear_multiplier", k4, {arg("axis", "usize"), arg("multiplier", "f64")}, ""},
        {"kesto_v4_set_display_resolution",
         k4,
         {arg("axis", "usize"), arg("resolution", "KestoV4DisplayResolution")},
         ""},
        {"kesto_v4_set_keyboard_delimiter",
         k4,
         {arg("axis", "usize"), Argument{"delimiterIndex", "delimiter_index", "usize"},
          arg("delimiter", "KestoV4KeyboardDelimiter")},
         ""},
    };
}

// Each row is checked against three views of the same command: the registry entry (name, module,
// argument keys), the description (name, flags, argument names and types, result, doc), and find.
TEST(CommandTableTest, HoldsTheFortyCommandsInOrderWithTheirKeysTypesAndDocs) {
    const commands::CommandRegistry registry(commands::command_table());
    json::TypeCollection types;
    const auto descriptions = commands::collect_command_types(registry, types);
    const auto expected = expected_table();

    // Both sizes are asserted first, so the indexed loop cannot run past either vector.
    ASSERT_EQ(registry.entries().size(), expected.size());
    ASSERT_EQ(descriptions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Row& row = expected[i];
        const commands::CommandEntry& entry = registry.entries()[i];
        const commands::CommandDescription& description = descriptions[i];
        // Labels each failure with the 1-based position and the command name, for example "6
        // dravik_v3_device_default".
        SCOPED_TRACE(std::to_string(i + 1) + " " + row.name);

        EXPECT_EQ(entry.info.name, row.name);
        EXPECT_EQ(entry.info.module, row.module);
        EXPECT_EQ(description.name, row.name);
        EXPECT_TRUE(description.asynchronous);
        EXPECT_FALSE(description.deprecated);

        std::vector<Argument> arguments;
        // Entry and description must agree on the argument count and on each argument's name
        // before they are merged into one Argument per position.
        ASSERT_EQ(entry.arguments.size(), description.arguments.size());
        for (std::size_t a = 0; a < entry.arguments.size(); ++a) {
            EXPECT_EQ(description.arguments[a].name, entry.arguments[a].name);
            // Key and name come from the entry and the type from the description, so a single row
            // comparison checks both sides.
            arguments.push_back({std::string(entry.arguments[a].key), std::string(entry.arguments[a].name),
                                 type_text(description.arguments[a].type)});
        }
        EXPECT_EQ(arguments, row.arguments);

        // A missing result renders as the empty string, matching the rows whose result is "", such
        // as disconnect_device.
        EXPECT_EQ(description.result ? type_text(*description.result) : "", row.result);
        // Only the two device_default commands carry this doc; every other command must answer an
        // empty doc.
        EXPECT_EQ(description.doc, row.documented ? DEFAULT_DOC : "");
        // The registry finds each command by its exact name.
        EXPECT_EQ(registry.find(row.name), &entry);
    }
    // Pins the constant's exact length, so an edit that changes both the table's doc and this
    // constant together is still caught.
    EXPECT_EQ(DEFAULT_DOC.size(), 192u);
}

}  // namespace
