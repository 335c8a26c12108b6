// What every model's value types write and what their descriptions say, over one row of traits
// per model (model_type_rows.hpp): the settings object and each message alternative to the byte,
// the enumeration tables, the argument refusals, and descriptions that match the written forms.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "model_type_checks.hpp"
#include "model_type_rows.hpp"
#include "typed_rows.hpp"

namespace {

namespace json = qorv_hardware::json;
using model_checks::message_json;
using model_checks::value_json;

template <class Row>
class ModelTypes : public ::testing::Test {};

// Every model of the list.
using Rows = qorv_hardware::testing::ListRows<qorv_hardware::devices::Models, model_type_rows::TypesOf>::type;
TYPED_TEST_SUITE(ModelTypes, Rows, qorv_hardware::testing::RowName);

// The expected form is built once and compared against both ways of writing: value_json on the
// sample, and write_settings_value into a Writer over a string, so the two paths cannot drift
// apart.
TYPED_TEST(ModelTypes, SettingsObjectIsWrittenExactly) {
    const std::string expected = TypeParam::settings_json();
    EXPECT_EQ(value_json(TypeParam::sample_settings()), expected);

    std::string via_value;
    json::Writer w(via_value);
    TypeParam::write_settings_value(w, TypeParam::sample_settings());
    EXPECT_EQ(via_value, expected);
}

TYPED_TEST(ModelTypes, EveryMessageAlternativeIsWrittenExactly) {
    // The three case lists are walked in one braced list, so the row must give them all the same
    // type; every case is written with the row's DEVICE_TYPE and must match its stored JSON to the
    // byte.
    for (const auto& cases :
         {TypeParam::message_cases(), TypeParam::inner_message_cases(), TypeParam::more_message_cases()}) {
        for (const auto& c : cases) EXPECT_EQ(message_json(TypeParam::DEVICE_TYPE, c.message), c.json);
    }
}

TYPED_TEST(ModelTypes, SmallValuesAreWrittenExactly) {
    for (const auto& [written, expected] : TypeParam::written_values()) EXPECT_EQ(written, expected);
}

TYPED_TEST(ModelTypes, EnumerationsFollowTheirTables) {
    // std::apply unpacks the row's tuple of tables into a comma fold, so each table is checked in
    // tuple order with its own Enum type; an empty tuple checks nothing.
    std::apply(
        [](const auto&... table) {
            (model_checks::expect_enum_members<typename std::decay_t<decltype(table)>::Enum>(table.command, table.key,
                                                                                             table.members),
             ...);
        },
        TypeParam::enum_tables());
}

TYPED_TEST(ModelTypes, ArgumentRefusalsSayWhatWasWrong) {
    for (const model_type_rows::Refusal& c : TypeParam::refusals()) {
        // nlohmann::json::parse throws on malformed text, so a badly written args string fails the
        // test here instead of counting as a refusal.
        const auto read = c.read(nlohmann::json::parse(c.args));
        // Asserting stops this test before error() is asked of a read that succeeded.
        ASSERT_FALSE(read.has_value()) << c.args;
        EXPECT_EQ(read.error(), c.error) << c.args;
    }
}

TYPED_TEST(ModelTypes, DescriptionsMatchTheJsonForms) {
    json::TypeCollection collection;
    TypeParam::register_types(collection);
    // Registration fills the collection first; the catalogue check then reads what it holds under
    // the row's MODULE.
    model_checks::expect_catalogue(collection, TypeParam::MODULE, TypeParam::catalogue());

    // Message alternatives and structure fields carry the written names, in the written order.
    std::vector<std::string> samples;
    for (const auto& c : TypeParam::message_cases()) samples.push_back(c.json);
    model_checks::expect_alternatives_match(collection, TypeParam::MESSAGE_TYPE, samples, "deviceType");
    std::vector<std::string> inner_samples;
    for (const auto& c : TypeParam::inner_message_cases()) {
        // Inner cases store the whole written message; only its "message" member is the inner
        // alternative, and ordered_json keeps its keys in written order when dumped, which the
        // order check depends on.
        inner_samples.push_back(nlohmann::ordered_json::parse(c.json)["message"].dump());
    }
    model_checks::expect_alternatives_match(collection, TypeParam::INNER_MESSAGE_TYPE, inner_samples);
    for (const auto& [name, sample] : TypeParam::structures()) {
        model_checks::expect_struct_matches(collection, name, sample);
    }

    const auto described_as_written = [&](const auto& table) {
        using Enum = typename std::decay_t<decltype(table)>::Enum;
        // Vector equality compares the names in order, so the description must list the members in
        // the same order they are written, not merely the same set; the table's name is streamed
        // to tell failures apart.
        EXPECT_EQ(model_checks::described_members(collection, table.name), model_checks::written_names<Enum>())
            << table.name;
    };
    std::apply([&](const auto&... table) { (described_as_written(table), ...); }, TypeParam::enum_tables());
}

TYPED_TEST(ModelTypes, ListsAndWrappersReferToTheirElementTypes) {
    json::TypeCollection collection;
    TypeParam::register_types(collection);

    for (const model_type_rows::ListRow& row : TypeParam::lists()) {
        SCOPED_TRACE(row.type + "." + row.field);
        const json::InlineType* field = model_checks::described_field(collection, row.type, row.field);
        ASSERT_NE(field, nullptr);
        const auto* list = std::get_if<json::FixedList>(&field->kind);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->length, row.length);
        // The element is reached through the list's holder; when the row marks elements nullable,
        // one Nullable layer is peeled off before the reference name is compared.
        const json::InlineType* element = &*list->element;
        if (row.nullable_elements) {
            const auto* nullable = std::get_if<json::Nullable>(&element->kind);
            ASSERT_NE(nullable, nullptr);
            element = &*nullable->inner;
        }
        EXPECT_EQ(model_checks::reference_name(*element), row.element);
    }

    // Structures of one unnamed field of a primitive type.
    for (const model_type_rows::WrapperRow& row : TypeParam::wrappers()) {
        const auto* shape = std::get_if<json::StructShape>(&model_checks::described(collection, row.type).shape);
        ASSERT_NE(shape, nullptr) << row.type;
        const auto* unnamed = std::get_if<json::UnnamedField>(&shape->fields);
        ASSERT_NE(unnamed, nullptr) << row.type;
        // std::get throws if the unnamed field is not a Primitive, so a wrong kind fails the test
        // by exception rather than reading the wrong alternative.
        EXPECT_EQ(std::get<json::Primitive>(unnamed->type.kind), row.inner) << row.type;
    }
}

TYPED_TEST(ModelTypes, RegisteringAgainAddsNothing) {
    json::TypeCollection collection;
    TypeParam::register_types(collection);
    const std::size_t size = collection.size();
    // References are taken before the second registration so the check shows the same entries are
    // reused: the size stays put and both references compare equal.
    const json::TypeReference units = json::type_reference<typename TypeParam::Units>(collection);
    const json::TypeReference settings = json::type_reference<typename TypeParam::Settings>(collection);
    TypeParam::register_types(collection);
    EXPECT_EQ(collection.size(), size);
    EXPECT_EQ(json::type_reference<typename TypeParam::Units>(collection), units);
    EXPECT_EQ(json::type_reference<typename TypeParam::Settings>(collection), settings);
}

}  // namespace
