// The fixtures that the page's tests read must have the shapes that bindings.ts declares: each
// one is checked against the type description it was generated from, so a key, tag or member
// that the JSON writers spell differently from the descriptions shows up here.

#include <set>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/registry.hpp"
#include "fixtures.hpp"
#include "typescript.hpp"

namespace {

namespace json = qorv_hardware::json;
namespace commands = app_lib::commands;
using Json = nlohmann::json;

// Walks a parsed JSON value alongside a type description and records each mismatch as a "path:
// what (got value)" line in `faults` instead of stopping, so one run lists every fault of every
// fixture. `named` and `inline_type` call each other through type references, so nested types are
// checked to any depth.
class ShapeCheck {
public:
    explicit ShapeCheck(const json::TypeCollection& types) : types_(types) {}

    // Faults are kept in the order they were found; the test compares the whole vector, so both
    // that order and the exact wording count.
    std::vector<std::string> faults;

    // The entry point looks the type up by name; an unknown name becomes a fault rather than an
    // exception. A top-level value has no enclosing variant tag to exempt, hence the empty tag.
    void named(const Json& v, std::string_view type_name, const std::string& path) {
        const json::NamedType* type = types_.find_by_name(type_name);
        if (type == nullptr) {
            faults.push_back(fmt::format("{}: no type {}", path, type_name));
            return;
        }
        named(v, *type, path, {});
    }

private:
    // For example, path "kestoV3.transmitterLearned.json.message.transmitter", what "not a member
    // of KestoV3Transmitter" and a string value dumped with its quotes give exactly the line the
    // first test expects.
    void fault(const std::string& path, std::string_view what, const Json& v) {
        faults.push_back(fmt::format("{}: {} (got {})", path, what, v.dump()));
    }

    // Dispatches on the kind of an inline type; a kind that none of the branches matches is
    // accepted without a fault.
    void inline_type(const Json& v, const json::InlineType& t, const std::string& path) {
        if (const auto* p = std::get_if<json::Primitive>(&t.kind)) {
            switch (*p) {
                case json::Primitive::U8:
                    // The unsigned test runs first, so `get<unsigned>` only ever reads an unsigned
                    // number. -1 fails at that first test and 256 fails at the bound.
                    if (!v.is_number_unsigned() || v.get<unsigned>() > 255) fault(path, "expected a byte", v);
                    break;
                case json::Primitive::Usize:
                    // An index only has to be unsigned; it has no upper bound.
                    if (!v.is_number_unsigned()) fault(path, "expected an index", v);
                    break;
                case json::Primitive::F64:
                    // Any JSON number passes, so integers are accepted where a float is declared.
                    if (!v.is_number()) fault(path, "expected a number", v);
                    break;
                case json::Primitive::String:
                    if (!v.is_string()) fault(path, "expected a string", v);
                    break;
            }
        } else if (const auto* r = std::get_if<json::TypeReference>(&t.kind)) {
            // References are resolved by identity, not by name.
            const json::NamedType* type = types_.find(r->identity);
            if (type == nullptr) {
                fault(path, "reference to an undescribed type", v);
            } else {
                named(v, *type, path, {});
            }
        } else if (const auto* l = std::get_if<json::FixedList>(&t.kind)) {
            // The length must match exactly. On a mismatch the elements are not inspected, so a
            // wrong list gives one fault rather than one per element.
            if (!v.is_array() || v.size() != l->length) {
                fault(path, fmt::format("expected a list of {}", l->length), v);
                return;
            }
            // Each element gets its own path, such as "f.json.values[2]", so a fault points at the
            // element.
            for (std::size_t i = 0; i < v.size(); ++i) inline_type(v[i], *l->element, fmt::format("{}[{}]", path, i));
        } else if (const auto* s = std::get_if<json::Sequence>(&t.kind)) {
            if (!v.is_array()) {
                fault(path, "expected a list", v);
                return;
            }
            // A sequence may have any length, including zero.
            for (std::size_t i = 0; i < v.size(); ++i) inline_type(v[i], *s->element, fmt::format("{}[{}]", path, i));
        } else if (const auto* n = std::get_if<json::Nullable>(&t.kind)) {
            // Null always satisfies a nullable type; any other value must fit the inner type and
            // is checked at the same path.
            if (!v.is_null()) inline_type(v, *n->inner, path);
        }
    }

    // The object's keys, less `tag`, must be exactly the fields.
    void fields(const Json& v, const std::vector<json::Field>& declared, const std::string& path,
                std::string_view tag) {
        if (!v.is_object()) {
            fault(path, "expected an object", v);
            return;
        }
        // Declared names are gathered while checking so that the second pass can report keys the
        // description does not have. A missing key is reported once and its check is skipped.
        std::set<std::string> expected;
        for (const json::Field& f : declared) {
            expected.insert(f.name);
            if (!v.contains(f.name)) {
                fault(path, fmt::format("missing key {}", f.name), v);
                continue;
            }
            inline_type(v.at(f.name), f.type, path + "." + f.name);
        }
        // Only the variant's tag key is exempt; every other undeclared key is a fault.
        for (const auto& [key, value] : v.items()) {
            if (key != tag && !expected.contains(key)) fault(path, fmt::format("undeclared key {}", key), v);
        }
    }

    // Handles three shapes. The last branch takes the shape as a tagged variant without testing
    // it, so any other shape would make `std::get` throw `std::bad_variant_access`.
    void named(const Json& v, const json::NamedType& type, const std::string& path, std::string_view tag) {
        if (const auto* s = std::get_if<json::StructShape>(&type.shape)) {
            if (const auto* nf = std::get_if<json::NamedFields>(&s->fields)) {
                fields(v, nf->fields, path, tag);
            } else {
                // A struct with one unnamed field is checked as that field's type directly, not as
                // an object.
                inline_type(v, std::get<json::UnnamedField>(s->fields).type, path);
            }
        } else if (const auto* e = std::get_if<json::StringEnumShape>(&type.shape)) {
            // Membership is exact and case-sensitive, which is why "sPCTransmitter" fails against
            // a member spelled "spctransmitter".
            if (!v.is_string() ||
                std::find(e->members.begin(), e->members.end(), v.get<std::string>()) == e->members.end()) {
                fault(path, fmt::format("not a member of {}", type.name), v);
            }
        } else {
            const auto& variant = std::get<json::TaggedVariantShape>(type.shape);
            // A variant value must be an object whose tag key holds a string naming the
            // alternative.
            if (!v.is_object() || !v.contains(variant.tag) || !v.at(variant.tag).is_string()) {
                fault(path, fmt::format("expected an object tagged by {}", variant.tag), v);
                return;
            }
            const std::string name = v.at(variant.tag).get<std::string>();
            const auto alt = std::find_if(variant.alternatives.begin(), variant.alternatives.end(),
                                          [&](const json::Alternative& a) { return a.name == name; });
            if (alt == variant.alternatives.end()) {
                fault(path, fmt::format("no alternative {} in {}", name, type.name), v);
                return;
            }
            // A named-field alternative's fields sit beside the tag in the same object, so the tag
            // is passed on to be exempted.
            if (const auto* nf = std::get_if<json::NamedFields>(&alt->fields)) {
                fields(v, nf->fields, path, variant.tag);
                return;
            }
            // One unnamed field: the inner object carries the tag among its own keys.
            const auto& inner = std::get<json::UnnamedField>(alt->fields).type;
            // The unnamed field must reference a described type; an inline primitive or list there
            // is reported as a fault.
            const auto* ref = std::get_if<json::TypeReference>(&inner.kind);
            const json::NamedType* target = ref == nullptr ? nullptr : types_.find(ref->identity);
            if (target == nullptr) {
                fault(path, "an unnamed alternative that is not a described object", v);
                return;
            }
            // `v` is const, so the tag is removed from a copy. The inner type's field check then
            // does not report the tag as an undeclared key.
            Json rest = v;
            rest.erase(variant.tag);
            named(rest, *target, path, {});
        }
    }

    // Held by reference: the collection must outlive the checker, as the local `bindings` does in
    // each test.
    const json::TypeCollection& types_;
};

TEST(GenBindingsFixtures, EveryFixtureHasTheShapeOfItsDescribedType) {
    // The descriptions are built from the command table through the registry, the same source the
    // bindings are written from.
    const commands::CommandRegistry registry(commands::command_table());
    const commands::BindingsRegistry bindings = commands::build_bindings_registry(registry);
    ShapeCheck check(bindings.types);

    const auto files = gen_bindings::fixture_files();
    for (const auto& file : files) {
        // The type is chosen by file-name suffix: "x.deviceSettings.json" is DeviceSettings,
        // "x.devicePort.json" is DevicePort, and any other file, such as
        // "kestoV3.transmitterLearned.json", is DeviceMessageReceived.
        const std::string_view type = file.name.ends_with(".deviceSettings.json") ? "DeviceSettings"
                                      : file.name.ends_with(".devicePort.json")   ? "DevicePort"
                                                                                  : "DeviceMessageReceived";
        // Paths start at the file name, so a fault reads
        // "kestoV3.transmitterLearned.json.message.transmitter: ...". `Json::parse` throws on a
        // malformed fixture, which fails the test.
        check.named(Json::parse(file.content), type, file.name);
    }
    // The one place where the writer and the description differ on purpose: the description
    // names the third transmitter kind "spctransmitter", the JSON says "sPCTransmitter".
    EXPECT_EQ(check.faults,
              (std::vector<std::string>{"kestoV3.transmitterLearned.json.message.transmitter: not a member of "
                                        "KestoV3Transmitter (got \"sPCTransmitter\")"}));
}

// Every variant the descriptions hold has its fixture: a message variant added on the C++ side
// without one fails here.
TEST(GenBindingsFixtures, OneFixturePerMessageVariantOfEachModelPlusSettingsAndPort) {
    const commands::CommandRegistry registry(commands::command_table());
    const commands::BindingsRegistry bindings = commands::build_bindings_registry(registry);
    const auto& types = bindings.types;
    // Gives the tagged variant that a reference points to, or null when the type is not a
    // reference, is not described, or is not a tagged variant.
    auto variant_of = [&](const json::InlineType& t) -> const json::TaggedVariantShape* {
        const auto* ref = std::get_if<json::TypeReference>(&t.kind);
        const json::NamedType* named = ref == nullptr ? nullptr : types.find(ref->identity);
        return named == nullptr ? nullptr : std::get_if<json::TaggedVariantShape>(&named->shape);
    };

    std::set<std::string> expected;
    const auto& device_message = std::get<json::TaggedVariantShape>(types.find_by_name("DeviceMessage")->shape);
    // Each of the three model alternatives has one unnamed field that references that model's
    // message variant.
    ASSERT_EQ(device_message.alternatives.size(), 3u);
    for (const json::Alternative& model : device_message.alternatives) {
        // Every model also has one settings fixture and one port fixture, whatever its messages.
        expected.insert(model.name + ".deviceSettings.json");
        expected.insert(model.name + ".devicePort.json");
        const auto* messages = variant_of(std::get<json::UnnamedField>(model.fields).type);
        ASSERT_NE(messages, nullptr) << model.name;
        for (const json::Alternative& message : messages->alternatives) {
            const json::TaggedVariantShape* inner = nullptr;
            // A message whose "message" field is itself a tagged variant gets one fixture per
            // inner alternative. Any other message gets one fixture of its own.
            for (const json::Field& f : std::get<json::NamedFields>(message.fields).fields) {
                if (f.name == "message") inner = variant_of(f.type);
            }
            if (inner == nullptr) {
                // For example "kestoV3.transmitterLearned.json".
                expected.insert(fmt::format("{}.{}.json", model.name, message.name));
                continue;
            }
            for (const json::Alternative& sub : inner->alternatives) {
                // For example "model.message.sub.json", where `sub` is an inner alternative's
                // name.
                expected.insert(fmt::format("{}.{}.{}.json", model.name, message.name, sub.name));
            }
        }
    }

    std::set<std::string> names;
    for (const auto& file : gen_bindings::fixture_files()) {
        // `insert` returns false for a name seen before. This catches duplicate fixture names,
        // which the set comparison below would hide.
        EXPECT_TRUE(names.insert(file.name).second) << file.name;
    }
    EXPECT_EQ(names, expected);
    // Per the trailing sum, 16 + 14 + 15 = 45 message fixtures. The -1 matches a message replaced
    // by its inner alternatives. The final 6 is the settings and port fixtures, two per model for
    // three models: 45 + 6 = 51.
    EXPECT_EQ(expected.size(), 51u);  // 10 + 7 - 1 Kesto V4, 9 + 6 - 1 Dravik V3, 12 + 4 - 1 Kesto V3, 6
}

TEST(GenBindings, CamelCaseOfCommandAndEventNames) {
    // Underscores and hyphens are dropped and the letter after each is upper-cased; a name with
    // neither comes back unchanged.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"kesto_v4_set_keyboard_delimiter", "kestoV4SetKeyboardDelimiter"},
        {"get_available_ports", "getAvailablePorts"},
        {"delimiter_index", "delimiterIndex"},
        {"device-message-received", "deviceMessageReceived"},
        {"axis", "axis"},
    };
    for (const auto& [name, camel] : cases) EXPECT_EQ(gen_bindings::camel_case(name), camel) << name;
}

}  // namespace
