/*
 * Checks that TypeCollection registers each named type once, under an identity built from name and
 * module, and resolves references inside fixed lists, sequences and nullables without recursing
 * endlessly on self-reference. Sample types describe themselves through qorv_type_meta together
 * with either qorv_type_shape, an enum family or json_fields/json_inner tables. The tests then
 * walk the resulting NamedType shapes, the unresolved list and the compact JSON from
 * type_collection_json. DevicePort, SerialBaudRate and the Kesto models' named list shapes are
 * checked the same way. The record-table tests show the value writer and the shape reading the
 * same field entries.
 */
#include "json/type_description.hpp"

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "link/baud_rate.hpp"
#include "models/kesto_v3/types.hpp"
#include "models/kesto_v4/types.hpp"
#include "models/messages.hpp"

namespace json = qorv_hardware::json;
using qorv_hardware::devices::SerialBaudRate;
using qorv_hardware::messages::DevicePort;

namespace sample {
// Members come from the units_of_three family, which the writer below renders as "mm", "inches"
// and "droDefined".
enum class Units : std::uint8_t { MM, Inches, DroDefined };
constexpr const json::EnumFamily& qorv_enum_family(Units) { return json::units_of_three; }
// TypeMeta holds the name and module; the module is what separates this SampleUnits from
// OtherUnits, which has the same name.
constexpr json::TypeMeta qorv_type_meta(json::type_tag<Units>) { return {"SampleUnits", "sample"}; }

struct Axis {
    Units units;
    double multiplier;
    std::array<Units, 3> more;
};
// The third TypeMeta entry is doc text, stored exactly as given, leading space included.
constexpr json::TypeMeta qorv_type_meta(json::type_tag<Axis>) { return {"SampleAxis", "sample", " One axis."}; }
// Each field call describes the field's type into c while it builds the field, so registering Axis
// also registers Units.
inline json::NamedShape qorv_type_shape(json::type_tag<Axis>, json::TypeCollection& c) {
    return json::struct_shape({json::field<Units>("units", c), json::field<double>("multiplier", c),
                               json::field<std::array<Units, 3>>("more", c)});
}

struct Settings {
    // Eight optional axes become a fixed list of length 8 whose elements are nullable references
    // to SampleAxis.
    std::array<std::optional<Axis>, 8> axes;
    Units units;
    // A uint8_t field is described as the U8 primitive.
    std::uint8_t channel;
};
constexpr json::TypeMeta qorv_type_meta(json::type_tag<Settings>) { return {"SampleSettings", "sample"}; }
inline json::NamedShape qorv_type_shape(json::type_tag<Settings>, json::TypeCollection& c) {
    return json::struct_shape({json::field<std::array<std::optional<Axis>, 8>>("axes", c),
                               json::field<Units>("units", c), json::field<std::uint8_t>("channel", c)});
}

// Refers to itself: registering it must not recurse for ever.
struct Node {
    std::vector<Node> children;
};
constexpr json::TypeMeta qorv_type_meta(json::type_tag<Node>) { return {"SampleNode", "sample"}; }
inline json::NamedShape qorv_type_shape(json::type_tag<Node>, json::TypeCollection& c) {
    // The children element type is Node again; it resolves to Node's entry that is already being
    // registered rather than starting a new one.
    return json::struct_shape({json::field<std::vector<Node>>("children", c)});
}

// Same name, other module: a different type.
struct OtherUnits {};
// Same name as sample::Units but a different module, so the two identities differ.
constexpr json::TypeMeta qorv_type_meta(json::type_tag<OtherUnits>) { return {"SampleUnits", "elsewhere"}; }
inline json::NamedShape qorv_type_shape(json::type_tag<OtherUnits>, json::TypeCollection&) {
    // An explicit member list; no enum family is involved.
    return json::string_enum_shape({"a", "b"});
}

// Described by their own field tables: the writer and the shape read the same entries.
struct Gauge {
    double value = 0.0;
    // json_inner makes a Gauge stand for its single value: it is written as a bare number and its
    // shape is an "unnamed" f64.
    static constexpr auto json_inner() { return &Gauge::value; }
};
constexpr json::TypeMeta qorv_type_meta(json::type_tag<Gauge>) { return {"SampleGauge", "sample"}; }

struct Probe {
    std::size_t axis = 0;
    double position = 0.0;  // metres, written in millimetres
    std::optional<Gauge> gauge;
    std::array<Units, 2> units{};
    static constexpr auto json_fields() {
        return std::tuple{json::member("axis", &Probe::axis),
                          json::member("position", &Probe::position, json::write_position_value),
                          json::member("gauge", &Probe::gauge), json::member("units", &Probe::units)};
    }
};
constexpr json::TypeMeta qorv_type_meta(json::type_tag<Probe>) { return {"SampleProbe", "sample"}; }

struct Event {
    struct Probed {
        Probe probe;
        static constexpr auto json_fields() { return std::tuple{json::member("probe", &Probed::probe)}; }
    };
    struct Lost {
        std::string message;
        static constexpr auto json_fields() { return std::tuple{json::member("message", &Lost::message)}; }
    };
    std::variant<Probed, Lost> value;
    // Tags follow variant order, so Probed is "probed" and Lost is "lost"; the tag key is "type".
    static constexpr std::array<std::string_view, 2> json_tags{"probed", "lost"};
};
constexpr json::TypeMeta qorv_type_meta(json::type_tag<Event>) { return {"SampleEvent", "sample"}; }
}  // namespace sample

// Described holds for the sample enum, the message type and the rate type; a plain int has no
// description hooks.
static_assert(json::Described<sample::Units>);
static_assert(json::Described<DevicePort>);
static_assert(json::Described<SerialBaudRate>);
static_assert(!json::Described<int>);

namespace {

// Yields null when the inline type is not a reference; callers dereference it only where a
// reference is expected.
const json::TypeReference* as_reference(const json::InlineType& t) { return std::get_if<json::TypeReference>(&t.kind); }

// Unwraps a struct with named fields; any other shape throws std::bad_variant_access, which fails
// the test.
const std::vector<json::Field>& named_fields(const json::NamedType& t) {
    return std::get<json::NamedFields>(std::get<json::StructShape>(t.shape).fields).fields;
}

}  // namespace

TEST(TypeDescription, RegisteringTwiceKeepsOneEntryAndEqualReferences) {
    json::TypeCollection c;
    const auto first = json::type_reference<sample::Units>(c);
    // Units is met here twice more, once through the units field and once through the element of
    // more, yet the collection ends with two entries.
    const auto axis = json::type_reference<sample::Axis>(c);  // meets Units twice more inside
    const auto again = json::type_reference<sample::Units>(c);
    EXPECT_EQ(first, again);
    EXPECT_EQ(c.size(), 2u);
    const json::NamedType* axis_type = c.find(axis.identity);
    ASSERT_NE(axis_type, nullptr);
    // Axis's first field refers to exactly the reference returned for Units at the start.
    EXPECT_EQ(*as_reference(named_fields(*axis_type)[0].type), first);
    EXPECT_TRUE(c.unresolved().empty());
}

TEST(TypeDescription, FieldsReferToNamedTypesInsideListsAndNullables) {
    json::TypeCollection c;
    const auto settings = json::type_reference<sample::Settings>(c);
    // Settings pulls in Axis, and Axis pulls in Units: three entries in all.
    ASSERT_EQ(c.size(), 3u);
    EXPECT_TRUE(c.unresolved().empty());
    // Depth first, in field order.
    const auto types = c.types();
    EXPECT_EQ(types[0]->name, "SampleSettings");
    EXPECT_EQ(types[1]->name, "SampleAxis");
    EXPECT_EQ(types[2]->name, "SampleUnits");

    const auto& fields = named_fields(*c.find(settings.identity));
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0].name, "axes");
    // The axes field unwraps in three steps: FixedList, then Nullable, then TypeReference.
    const auto& list = std::get<json::FixedList>(fields[0].type.kind);
    EXPECT_EQ(list.length, 8u);
    const auto& slot = std::get<json::Nullable>(list.element->kind);
    const json::TypeReference* axis_ref = as_reference(*slot.inner);
    ASSERT_NE(axis_ref, nullptr);
    EXPECT_EQ(axis_ref->identity.name, "SampleAxis");
    EXPECT_EQ(std::get<json::Primitive>(fields[2].type.kind), json::Primitive::U8);

    const json::NamedType* axis = c.find(axis_ref->identity);
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->doc, " One axis.");
    EXPECT_EQ(axis->module_path, "sample");
    const auto& axis_fields = named_fields(*axis);
    // A double field is described as F64.
    EXPECT_EQ(std::get<json::Primitive>(axis_fields[1].type.kind), json::Primitive::F64);
    const auto& more = std::get<json::FixedList>(axis_fields[2].type.kind);
    EXPECT_EQ(more.length, 3u);
    EXPECT_EQ(as_reference(*more.element)->identity.name, "SampleUnits");
}

TEST(TypeDescription, SelfReferenceIsReservedNotRebuilt) {
    json::TypeCollection c;
    const auto node = json::type_reference<sample::Node>(c);
    EXPECT_EQ(c.size(), 1u);
    // A vector becomes a Sequence whose element refers back to Node itself, so one entry suffices
    // and nothing is left unresolved.
    const auto& children = std::get<json::Sequence>(named_fields(*c.find(node.identity))[0].type.kind);
    EXPECT_EQ(*as_reference(*children.element), node);
    EXPECT_TRUE(c.unresolved().empty());
}

TEST(TypeDescription, IdentityTellsSameNamesInOtherModulesApartAndIsStable) {
    json::TypeCollection a;
    json::TypeCollection b;
    const auto units = json::type_reference<sample::Units>(a);
    const auto other = json::type_reference<sample::OtherUnits>(a);
    EXPECT_EQ(units.identity.name, other.identity.name);
    EXPECT_NE(units, other);
    EXPECT_EQ(a.size(), 2u);
    // A fresh collection gives an equal reference for Units, so the identity does not depend on
    // which collection or registration order produced it.
    EXPECT_EQ(json::type_reference<sample::Units>(b), units);
}

// The same name and module described at two places (other lines and columns)
// is the same type; its hash is FNV-1a of "name::module", worked out by hand.
TEST(TypeDescription, IdentityDependsOnNameAndModuleOnlyNotOnThePlace) {
    const json::TypeMeta here{"SampleUnits", "sample"};
    // source_location::current() puts this place on a different line from the one `here` gets.
    const json::TypeMeta elsewhere{"SampleUnits", "sample", "", std::source_location::current()};
    const json::TypeMeta other_module{"SampleUnits", "elsewhere"};
    ASSERT_NE(here.place.line(), elsewhere.place.line());
    ASSERT_NE(json::place_text(here), json::place_text(elsewhere));

    EXPECT_EQ(json::make_identity(here), json::make_identity(elsewhere));
    // Only name and module feed the hash, and hash_text renders the 64-bit value as 16 hex digits.
    EXPECT_EQ(json::hash_text(json::make_identity(here).hash), "ae57dbe537548f44");
    EXPECT_EQ(json::hash_text(json::make_identity(other_module).hash), "dcfec4f3b6a5c39a");

    // The hook's own place differs from both, and registering still finds one entry.
    json::TypeCollection c;
    const auto hooked = json::type_reference<sample::Units>(c);
    EXPECT_EQ(hooked.identity, json::make_identity(here));
    // reserve returns false because an entry with this identity is already stored, and it adds
    // nothing.
    EXPECT_FALSE(c.reserve(json::make_identity(elsewhere)));
    EXPECT_EQ(c.size(), 1u);
}

TEST(TypeDescription, UnresolvedListsDanglingReferencesAndUnfinishedReservations) {
    json::TypeCollection c;
    // These identities are built directly from a name and a hash, not through make_identity.
    const json::TypeIdentity dangling{"Nowhere", 42};
    const json::TypeIdentity reserved{"Pending", 7};
    // Holder is a newtype wrapping a reference to an identity that is never stored.
    c.store(json::NamedType{"Holder",
                            "",
                            {"Holder", 1},
                            "sample",
                            "here:1:1",
                            json::newtype_shape(json::InlineType{json::TypeReference{dangling}})});
    EXPECT_TRUE(c.reserve(reserved));
    // A second reservation of the same identity returns false. An unfinished reservation counts as
    // unresolved, just like a dangling reference, and find returns nullptr for it.
    EXPECT_FALSE(c.reserve(reserved));
    const auto missing = c.unresolved();
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_NE(std::find(missing.begin(), missing.end(), dangling), missing.end());
    EXPECT_NE(std::find(missing.begin(), missing.end(), reserved), missing.end());
    EXPECT_EQ(c.find(reserved), nullptr);
}

TEST(TypeDescription, EnumerationMembersComeFromTheFamilyTable) {
    json::TypeCollection c;
    const auto units = json::type_reference<sample::Units>(c);
    // Members appear in the family's own order.
    const auto& members = std::get<json::StringEnumShape>(c.find(units.identity)->shape).members;
    ASSERT_EQ(members.size(), json::units_of_three.size());
    for (std::size_t i = 0; i < members.size(); ++i) EXPECT_EQ(members[i], json::units_of_three.members[i].json_name);
}

TEST(TypeDescription, DevicePortAndSerialBaudRate) {
    json::TypeCollection c;
    const auto port = json::type_reference<DevicePort>(c);
    // DevicePort refers to SerialBaudRate, so registering both still leaves two entries.
    const auto baud = json::type_reference<SerialBaudRate>(c);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_TRUE(c.unresolved().empty());

    const json::NamedType* port_type = c.find(port.identity);
    ASSERT_NE(port_type, nullptr);
    EXPECT_EQ(port_type->name, "DevicePort");
    EXPECT_EQ(port_type->module_path, "qorv_hardware::messages");
    EXPECT_EQ(port_type->doc, "");
    // Three alternatives under the tag key "type", each with comPort as a string, baudRate as a
    // reference and fwVersion as a string.
    const auto& variant = std::get<json::TaggedVariantShape>(port_type->shape);
    EXPECT_EQ(variant.tag, "type");
    ASSERT_EQ(variant.alternatives.size(), 3u);
    const char* tags[] = {"dravikV3", "kestoV3", "kestoV4"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& alt = variant.alternatives[i];
        EXPECT_EQ(alt.name, tags[i]);
        const auto& fields = std::get<json::NamedFields>(alt.fields).fields;
        ASSERT_EQ(fields.size(), 3u);
        EXPECT_EQ(fields[0].name, "comPort");
        EXPECT_EQ(std::get<json::Primitive>(fields[0].type.kind), json::Primitive::String);
        EXPECT_EQ(fields[1].name, "baudRate");
        EXPECT_EQ(*as_reference(fields[1].type), baud);
        EXPECT_EQ(fields[2].name, "fwVersion");
        EXPECT_EQ(std::get<json::Primitive>(fields[2].type.kind), json::Primitive::String);
    }

    const json::NamedType* baud_type = c.find(baud.identity);
    ASSERT_NE(baud_type, nullptr);
    EXPECT_EQ(baud_type->module_path, "qorv_hardware::devices");
    // Rates are string members with a "b" prefix, in ascending order.
    EXPECT_EQ(std::get<json::StringEnumShape>(baud_type->shape).members,
              (std::vector<std::string>{"b1200", "b2400", "b9600", "b19200", "b38400", "b57600", "b115200"}));
}

TEST(TypeDescription, CollectionIsWrittenAsCompactJson) {
    json::TypeCollection c;
    json::type_reference<sample::Settings>(c);
    // Settings adds three types and DevicePort two, so types[3] is DevicePort and types[4] is
    // SerialBaudRate.
    json::type_reference<DevicePort>(c);
    const std::string text = json::type_collection_json(c);
    // Compact: re-dumping the parsed text in its own key order gives the same bytes.
    EXPECT_EQ(nlohmann::ordered_json::parse(text).dump(), text);

    const auto doc = nlohmann::json::parse(text);
    const auto& types = doc.at("types");
    ASSERT_EQ(types.size(), c.size());
    EXPECT_EQ(types[0].at("name"), "SampleSettings");
    // The identity hash is written as the same hex text that hash_text produces.
    EXPECT_EQ(types[0].at("identity").at("hash").get<std::string>(), json::hash_text(c.types()[0]->identity.hash));
    const auto& axes = types[0].at("shape").at("fields")[0];
    EXPECT_EQ(axes.at("name"), "axes");
    // A FixedList is written as kind "list" with its length, a Nullable as "nullable" with
    // "inner", and a reference through its identity.
    EXPECT_EQ(axes.at("type").at("kind"), "list");
    EXPECT_EQ(axes.at("type").at("length"), 8);
    EXPECT_EQ(axes.at("type").at("element").at("kind"), "nullable");
    EXPECT_EQ(axes.at("type").at("element").at("inner").at("identity").at("name"), "SampleAxis");

    const auto& port = types[3];
    EXPECT_EQ(port.at("name"), "DevicePort");
    EXPECT_EQ(port.at("shape").at("kind"), "taggedVariant");
    EXPECT_EQ(port.at("shape").at("tag"), "type");
    EXPECT_EQ(port.at("shape").at("alternatives")[2].at("name"), "kestoV4");
    EXPECT_EQ(types[4].at("shape"),
              nlohmann::json::parse(
                  R"({"kind":"stringEnum","members":["b1200","b2400","b9600","b19200","b38400","b57600","b115200"]})"));
}

TEST(TypeDescription, RecordTablesGiveTheWrittenJsonAndTheShapeAlike) {
    const auto written = [](const sample::Event& event) {
        std::string out;
        // The writer appends to out. An Event is written with its tag member first, then the
        // chosen alternative's fields.
        json::Writer w(out);
        json::write_value(w, event);
        return out;
    };
    using Units = sample::Units;
    // 0.0254 is written as 25.4, and Gauge{1.5} as a bare 1.5 through json_inner.
    EXPECT_EQ(written({sample::Event::Probed{{2, 0.0254, sample::Gauge{1.5}, {Units::Inches, Units::DroDefined}}}}),
              R"({"type":"probed","probe":{"axis":2,"position":25.4,"gauge":1.5,"units":["inches","droDefined"]}})");
    // Zero is written as 0.0, and an empty gauge as null; the value-initialized units array holds
    // two MM values.
    EXPECT_EQ(written({sample::Event::Probed{{0, 0.0, std::nullopt, {}}}}),
              R"({"type":"probed","probe":{"axis":0,"position":0.0,"gauge":null,"units":["mm","mm"]}})");
    EXPECT_EQ(written({sample::Event::Lost{"?"}}), R"({"type":"lost","message":"?"})");

    json::TypeCollection c;
    json::type_reference<sample::Event>(c);
    EXPECT_TRUE(c.unresolved().empty());
    const auto doc = nlohmann::json::parse(json::type_collection_json(c));
    const auto& types = doc.at("types");
    // Event reaches Probe, Gauge and Units, making four entries; Lost's string is a primitive and
    // adds none.
    ASSERT_EQ(types.size(), 4u);
    // Depth first, in table order.
    EXPECT_EQ(types[0].at("name"), "SampleEvent");
    EXPECT_EQ(types[1].at("name"), "SampleProbe");
    EXPECT_EQ(types[2].at("name"), "SampleGauge");
    EXPECT_EQ(types[3].at("name"), "SampleUnits");
    const auto& shape = types[0].at("shape");
    EXPECT_EQ(shape.at("kind"), "taggedVariant");
    EXPECT_EQ(shape.at("tag"), "type");
    ASSERT_EQ(shape.at("alternatives").size(), 2u);
    EXPECT_EQ(shape.at("alternatives")[0].at("name"), "probed");
    EXPECT_EQ(shape.at("alternatives")[0].at("fields")[0].at("name"), "probe");
    EXPECT_EQ(shape.at("alternatives")[1].at("name"), "lost");
    EXPECT_EQ(shape.at("alternatives")[1].at("fields")[0].at("type"),
              nlohmann::json::parse(R"({"kind":"primitive","primitive":"string"})"));

    std::vector<std::string> names;
    for (const auto& f : types[1].at("shape").at("fields")) names.push_back(f.at("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"axis", "position", "gauge", "units"}));
    // The shape stays f64 even though the written value is scaled to millimetres.
    EXPECT_EQ(types[1].at("shape").at("fields")[1].at("type"),
              nlohmann::json::parse(R"({"kind":"primitive","primitive":"f64"})"));
    EXPECT_EQ(types[1].at("shape").at("fields")[2].at("type").at("kind"), "nullable");
    // Gauge's shape wraps an f64 as "unnamed", matching the bare value the writer produces.
    EXPECT_EQ(types[2].at("shape").at("unnamed"), nlohmann::json::parse(R"({"kind":"primitive","primitive":"f64"})"));
}

// The list shapes the models name: three keyboard delimiters, eight nullable transmitter slots.
TEST(TypeDescription, NamedListShapesOfTheModels) {
    namespace v3 = qorv_hardware::devices::kesto_v3;
    namespace v4 = qorv_hardware::devices::kesto_v4;
    json::TypeCollection collection;
    // A non-reference yields a placeholder name, so a wrong kind fails the name comparison instead
    // of dereferencing null.
    const auto reference_name = [](const json::InlineType& type) -> std::string {
        const auto* reference = std::get_if<json::TypeReference>(&type.kind);
        return reference ? reference->identity.name : "not a reference";
    };

    // The delimiters are a fixed list of three references to KestoV4KeyboardDelimiter.
    const json::InlineType delimiters = v4::KestoV4AxisSettings::keyboard_delimiters_type(collection);
    const auto* three = std::get_if<json::FixedList>(&delimiters.kind);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->length, 3u);
    EXPECT_EQ(reference_name(*three->element), "KestoV4KeyboardDelimiter");

    const json::InlineType slot = v3::KestoV3TransmitterSettings::nullable_type(collection);
    const auto* nullable = std::get_if<json::Nullable>(&slot.kind);
    ASSERT_NE(nullable, nullptr);
    EXPECT_EQ(reference_name(*nullable->inner), "KestoV3TransmitterSettings");

    // transmitters_type wraps eight of the nullable slots that nullable_type builds, each
    // referring to KestoV3TransmitterSettings.
    const json::InlineType slots = v3::KestoV3Settings::transmitters_type(collection);
    const auto* eight = std::get_if<json::FixedList>(&slots.kind);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(eight->length, 8u);
    const auto* element = std::get_if<json::Nullable>(&eight->element->kind);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(reference_name(*element->inner), "KestoV3TransmitterSettings");
}
