// What only the Kesto V4 types do; what every model's types do is in model_types_test.cpp.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "model_type_checks.hpp"
#include "model_type_rows.hpp"
#include "models/kesto_v4/types.hpp"

using namespace qorv_hardware::devices::kesto_v4;
using model_checks::value_json;

// Fixes the shapes the JSON checks rely on: eight axes, three keyboard delimiters per axis, and a
// one-byte units enum.
static_assert(std::tuple_size_v<decltype(KestoV4Settings{}.per_axis_settings)> == 8);
static_assert(std::tuple_size_v<decltype(KestoV4AxisSettings{}.keyboard_delimiters)> == 3);
static_assert(sizeof(KestoV4UnitsReported) == 1);

// Changes only axes 5 and 7 of the sample and checks that their neighbours 4 and 6 still carry the
// sample's values, so a value written at the wrong index would show.
TEST(KestoV4Types, EachAxisIsWrittenInItsOwnPlace) {
    KestoV4Settings s = model_type_rows::KestoV4Types::sample_settings();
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

TEST(KestoV4Types, TheKeyboardDelimitersAreWrittenAsAnArrayFirstDelimiterFirst) {
    std::string out;
    qorv_hardware::json::Writer w(out);
    // The writer appends to out; the three delimiters come out as a bare JSON array in slot order.
    write_keyboard_delimiters_value(
        w, {KestoV4KeyboardDelimiter::Enter, KestoV4KeyboardDelimiter::None, KestoV4KeyboardDelimiter::ArrowLeft});
    EXPECT_EQ(out, R"(["enter","none","arrowLeft"])");
}
