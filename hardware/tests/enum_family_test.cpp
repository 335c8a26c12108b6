/*
 * Tests the enum family tables and the readers and writers built on them. Each family lists its
 * members in declaration order, each with a camelCase JSON name and a PascalCase enumerator name.
 * read_family_value accepts a member's JSON name either as a plain string or as an object with
 * that name as its one key and a null value, and returns the member's index or a refusal text. The
 * checks run in a fixed order: value type, then key count, then name, then the key's value. The
 * sample enums bind themselves to families through qorv_enum_family overloads, which the
 * FamilyEnum and MemberOf concepts detect and the typed wrappers, fmt formatting and
 * from_command_arg build on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "json/enum_family.hpp"
#include "json/value_description.hpp"

namespace json = qorv_hardware::json;
using Json = nlohmann::json;

namespace sample {
// Enumerations declared the way the model modules declare theirs.
enum class EchoMode : std::uint8_t { Enabled, Disabled };
enum class Units : std::uint8_t { MM, Inches };
enum class Delimiter : std::uint8_t { Tab, Space, Comma };
enum class Terminator : std::uint8_t { CrLf, Cr, LfCr, CrCr, Semicolon, Asterisk };
enum class OtherSwitch : std::uint8_t { Enabled, Disabled };
// Each overload binds one enum type to a family table; EchoMode and OtherSwitch are different
// types that both bind two_state_switch.
constexpr const json::EnumFamily& qorv_enum_family(EchoMode) { return json::two_state_switch; }
constexpr const json::EnumFamily& qorv_enum_family(Units) { return json::units_of_two; }
constexpr const json::EnumFamily& qorv_enum_family(Delimiter) { return json::serial_delimiter; }
constexpr const json::EnumFamily& qorv_enum_family(Terminator) { return json::terminator; }
constexpr const json::EnumFamily& qorv_enum_family(OtherSwitch) { return json::two_state_switch; }
// No overload names this enum, so FamilyEnum is false for it.
enum class NotInAFamily : std::uint8_t { A };
}  // namespace sample

using sample::Delimiter;
using sample::EchoMode;
using sample::Terminator;
using sample::Units;

static_assert(json::FamilyEnum<EchoMode>);
static_assert(!json::FamilyEnum<sample::NotInAFamily>);
static_assert(json::MemberOf<EchoMode, json::two_state_switch>);
static_assert(json::MemberOf<sample::OtherSwitch, json::two_state_switch>);
// Units has two enumerators just as a switch does, but it binds units_of_two, so membership
// follows the bound table and not the enum's shape.
static_assert(!json::MemberOf<Units, json::two_state_switch>);
// enumerator_name gives the C++ spelling and json_name the camelCase spelling; both are usable in
// constant expressions.
static_assert(json::enumerator_name(Terminator::CrLf) == "CrLf");
static_assert(json::json_name(Units::Inches) == "inches");
// Indexes follow declaration order, so 2 is Comma; 3 is past the last member and yields an empty
// optional instead of a cast out of range.
static_assert(json::enum_from_index<Delimiter>(2) == Delimiter::Comma);
static_assert(!json::enum_from_index<Delimiter>(3).has_value());

namespace {

// All twelve family tables; the loops below cover only the families listed here, so a new table
// must be added here to be checked.
const json::EnumFamily* const all_families[] = {
    &json::two_state_switch,    &json::scale_direction,     &json::serial_delimiter,   &json::output_mode_of_four,
    &json::output_mode_of_five, &json::terminator,          &json::display_resolution, &json::units_of_two,
    &json::units_of_three,      &json::encoder_sensitivity, &json::keyboard_delimiter, &json::output_ports,
};

// Folds success and failure into one string so that table cases can compare texts; an unexpected
// success shows as "read as N", which never equals an error text, so it fails the comparison
// visibly.
std::string read_error(const json::EnumFamily& family, const Json& value) {
    auto r = json::read_family_value(family, value);
    return r ? std::string("read as ") + std::to_string(*r) : r.error();
}

}  // namespace

// For every member index i, the string form, the one-key object form and family_index_of must all
// give back i.
TEST(EnumFamily, EveryMemberReadsBackAsStringAndAsOneKeyObject) {
    for (const json::EnumFamily* family : all_families) {
        for (std::size_t i = 0; i < family->size(); ++i) {
            const std::string name(family->members[i].json_name);
            SCOPED_TRACE(std::string(family->label) + ": " + name);
            EXPECT_EQ(json::read_family_value(*family, Json(name)), i);
            EXPECT_EQ(json::read_family_value(*family, Json::object({{name, nullptr}})), i);
            EXPECT_EQ(json::family_index_of(*family, name), i);
            // The enumerator name is the debug form, never an accepted argument...
            const std::string enumerator(family->members[i].enumerator_name);
            // For example, units_of_two refuses "MM" although it accepts "mm".
            EXPECT_FALSE(json::read_family_value(*family, Json(enumerator)).has_value());
            // ...and the index is no argument either.
            EXPECT_FALSE(json::read_family_value(*family, Json(i)).has_value());
        }
    }
}

TEST(EnumFamily, TablesHaveDistinctCamelCaseNamesAndPascalCaseEnumerators) {
    for (const json::EnumFamily* family : all_families) {
        // Membership checks tell families apart by label.
        for (const json::EnumFamily* other : all_families) {
            if (other == family) continue;
            EXPECT_NE(family->label, other->label);
        }
        for (std::size_t i = 0; i < family->size(); ++i) {
            const auto& m = family->members[i];
            // Only the first character is checked: JSON names start lower case and enumerator
            // names start upper case.
            EXPECT_TRUE(m.json_name.front() >= 'a' && m.json_name.front() <= 'z') << m.json_name;
            EXPECT_TRUE(m.enumerator_name.front() >= 'A' && m.enumerator_name.front() <= 'Z') << m.enumerator_name;
            // Each pair of members is compared once, with j after i, so a duplicate JSON name
            // within a family is caught; with a duplicate, a name could not map to one index.
            for (std::size_t j = i + 1; j < family->size(); ++j) EXPECT_NE(m.json_name, family->members[j].json_name);
        }
    }
}

// The order of checks shows in these texts. A value that is neither a string nor an object is
// refused for its type. An object is refused for its key count before its key is looked at. An
// unknown key is refused for its name before its value is looked at. Only a known key whose value
// is not null gets "expected unit". Names are matched exactly, so a trailing space or a capital
// letter is refused, and an empty string is reported as empty backticks.
TEST(EnumFamily, RefusalTexts) {
    const struct {
        const json::EnumFamily& family;
        Json value;
        const char* text;
    } cases[] = {
        {json::units_of_two, "inches ", "unknown variant `inches `, expected `mm` or `inches`"},
        {json::units_of_two, "Inches", "unknown variant `Inches`, expected `mm` or `inches`"},
        {json::units_of_two, "", "unknown variant ``, expected `mm` or `inches`"},
        {json::units_of_three, "MM", "unknown variant `MM`, expected one of `mm`, `inches`, `droDefined`"},
        {json::serial_delimiter, "Tab", "unknown variant `Tab`, expected one of `tab`, `space`, `comma`"},
        {json::two_state_switch, 0, "invalid type: integer `0`, expected string or map"},
        {json::two_state_switch, -7, "invalid type: integer `-7`, expected string or map"},
        {json::two_state_switch, nullptr, "invalid type: null, expected string or map"},
        {json::two_state_switch, Json::array({"enabled"}), "invalid type: sequence, expected string or map"},
        {json::two_state_switch, 1.5, "invalid type: floating point `1.5`, expected string or map"},
        {json::two_state_switch, true, "invalid type: boolean `true`, expected string or map"},
        {json::two_state_switch, Json::object(), "invalid value: map, expected map with a single key"},
        {json::two_state_switch, Json::object({{"enabled", nullptr}, {"disabled", nullptr}}),
         "invalid value: map, expected map with a single key"},
        // Count before name: two unknown keys still fail on the count.
        {json::two_state_switch, Json::object({{"x", nullptr}, {"y", nullptr}}),
         "invalid value: map, expected map with a single key"},
        {json::two_state_switch, Json::object({{"enabled", 0}}), "invalid type: integer `0`, expected unit"},
        {json::two_state_switch, Json::object({{"enabled", Json::object()}}), "invalid type: map, expected unit"},
        {json::two_state_switch, Json::object({{"enabled", "x"}}), "invalid type: string \"x\", expected unit"},
        // Name before value: an unknown key fails on its name whatever its value.
        {json::two_state_switch, Json::object({{"on", 5}}), "unknown variant `on`, expected `enabled` or `disabled`"},
        {json::keyboard_delimiter, Json::object({{"Enter", nullptr}}),
         "unknown variant `Enter`, expected one of `none`, `tab`, `space`, `comma`, `arrowRight`, `arrowLeft`, "
         "`arrowUp`, `arrowDown`, `enter`"},
    };
    // The dumped value is printed on failure to tell the cases apart.
    for (const auto& c : cases) EXPECT_EQ(read_error(c.family, c.value), c.text) << c.value.dump();
}

// Numbers are described by the kind nlohmann stores after parsing. "-0" is stored as the integer
// 0. "1e2" is stored as a float and printed as 100.0. 18446744073709551616 is one more than the
// largest unsigned 64-bit value, so it is stored as a float and printed in exponent form. In the
// last case, the escapes are decoded before the name is quoted, so the unknown variant text holds
// a raw quote, backslash and newline.
TEST(EnumFamily, ParsedNumbersAreDescribedByHowTheyWereWritten) {
    const struct {
        const char* input;
        const char* text;
    } cases[] = {
        {"0", "invalid type: integer `0`, expected string or map"},
        {"-0", "invalid type: integer `0`, expected string or map"},
        {"18446744073709551615", "invalid type: integer `18446744073709551615`, expected string or map"},
        {"-9223372036854775808", "invalid type: integer `-9223372036854775808`, expected string or map"},
        {"1.0", "invalid type: floating point `1.0`, expected string or map"},
        {"1e2", "invalid type: floating point `100.0`, expected string or map"},
        {"18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected string or map"},
        {"\"a\\\"b\\\\c\\n\"", "unknown variant `a\"b\\c\n`, expected `enabled` or `disabled`"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error(json::two_state_switch, Json::parse(c.input)), c.text) << c.input;
}

TEST(EnumFamily, StringDescriptionEscapesQuotesBackslashesAndControls) {
    // Unlike the unknown-variant text, a string described as a value is printed with its quotes,
    // backslashes and controls escaped. An object is described only as "map", without its
    // contents.
    EXPECT_EQ(json::describe_value(Json("a\"b\\c\td")), R"(string "a\"b\\c\td")");
    EXPECT_EQ(json::describe_value(Json::object({{"k", 1}})), "map");
}

// The _field writers write the key and then the value. The _value writer writes only the value, so
// the caller writes the key first.
TEST(EnumFamily, TypedEntriesWriteReadAndShowTheDebugForm) {
    std::string out;
    json::Writer w(out);
    w.begin_object();
    json::write_enabled_disabled_field(w, "serialEcho", EchoMode::Disabled);
    json::write_dravik_v3_units_field(w, "unitsReported", Units::MM);
    json::write_serial_delimiter_mode_field(w, "serialDelimiterChar", Delimiter::Comma);
    w.key("serialTerminatorChar");
    json::write_terminator_mode_value(w, Terminator::Asterisk);
    w.end_object();
    EXPECT_EQ(out, R"({"serialEcho":"disabled","unitsReported":"mm","serialDelimiterChar":"comma",)"
                   R"("serialTerminatorChar":"asterisk"})");

    EXPECT_EQ(json::deserialize_enabled_disabled_variant<EchoMode>("enabled"), EchoMode::Enabled);
    // The _from_map reader takes the one-key object form, and its key's null value reads as the
    // member.
    EXPECT_EQ(json::deserialize_dravik_v3_units_variant_from_map<Units>(Json::object({{"inches", nullptr}})),
              Units::Inches);
    EXPECT_EQ(json::deserialize_terminator_mode_variant<Terminator>("crCr"), Terminator::CrCr);
    // lfCr is the third terminator, so its index is 2; a failed lookup lists all six names in
    // order.
    EXPECT_EQ(json::terminator_mode_variant_index("lfCr"), 2u);
    EXPECT_EQ(json::terminator_mode_variant_index("LfCr").error(),
              "unknown variant `LfCr`, expected one of `crLf`, `cr`, `lfCr`, `crCr`, `semicolon`, `asterisk`");

    EXPECT_EQ(json::enumerator_name(Units::Inches), "Inches");
    // fmt prints family enums in their enumerator (debug) form, not in their JSON form.
    EXPECT_EQ(fmt::format("{}", Terminator::CrLf), "CrLf");
    EXPECT_EQ(fmt::format("{} {}", Units::MM, EchoMode::Disabled), "MM Disabled");
}

// from_command_arg looks up the named key in the args object; other keys such as axis are ignored.
TEST(EnumFamily, CommandArgumentReaderWrapsFailuresInTheFrameText) {
    const std::string command = "dravik_v3_set_units_reported";
    EXPECT_EQ(json::from_command_arg<Units>(Json::parse(R"({"axis":0,"units":"inches"})"), command, "units"),
              Units::Inches);
    // The one-key object form is accepted inside command arguments too.
    EXPECT_EQ(json::from_command_arg<Units>(Json::parse(R"({"units":{"mm":null}})"), command, "units"), Units::MM);

    const struct {
        const char* args;
        const char* text;
    } failures[] = {
        {R"({"axis":0})",
         "invalid args `units` for command `dravik_v3_set_units_reported`: command dravik_v3_set_units_reported "
         "missing required key units"},
        {R"({"Units":"mm"})",
         "invalid args `units` for command `dravik_v3_set_units_reported`: command dravik_v3_set_units_reported "
         "missing required key units"},
        {R"(["mm"])",
         "invalid args `units` for command `dravik_v3_set_units_reported`: command dravik_v3_set_units_reported "
         "missing required key units"},
        {R"({"units":"Inches"})",
         "invalid args `units` for command `dravik_v3_set_units_reported`: unknown variant `Inches`, expected `mm` "
         "or `inches`"},
        {R"({"units":null})",
         "invalid args `units` for command `dravik_v3_set_units_reported`: invalid type: null, expected string or "
         "map"},
    };
    for (const auto& f : failures) {
        auto r = json::from_command_arg<Units>(Json::parse(f.args), command, "units");
        ASSERT_FALSE(r.has_value()) << f.args;
        EXPECT_EQ(r.error(), f.text);
    }
}

// One name is written bare, two are joined with "or", and three or more follow "one of" as a comma
// list.
TEST(EnumFamily, ExpectedNameLists) {
    EXPECT_EQ(json::expected_names({"a"}), "`a`");
    EXPECT_EQ(json::expected_names({"enabled", "disabled"}), "`enabled` or `disabled`");
    EXPECT_EQ(json::expected_names({"tab", "space", "comma"}), "one of `tab`, `space`, `comma`");
    // family_expected_names lists the family's JSON names in table order.
    EXPECT_EQ(json::family_expected_names(json::output_ports),
              "one of `serialAndKeyboard`, `serialOnly`, `keyboardOnly`");
}
