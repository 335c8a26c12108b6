// What only the Dravik V3 types do; what every model's types do is in model_types_test.cpp.

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "model_type_checks.hpp"
#include "model_type_rows.hpp"
#include "models/dravik_v3/types.hpp"

using namespace qorv_hardware::devices::dravik_v3;
using model_checks::value_json;

// The tests below index axes 0 to 2 and expect an array of three objects, so the array must hold
// exactly three entries or this fails to compile.
static_assert(std::tuple_size_v<decltype(DravikV3Settings{}.per_axis_settings)> == 3);

TEST(DravikV3Types, EachAxisIsWrittenInItsOwnPlace) {
    DravikV3Settings s = model_type_rows::DravikV3Types::sample_settings();
    s.per_axis_settings[2].encoder_sensitivity_mode = DravikV3EncoderSensitivityMode::Sense3;
    // A NaN multiplier has no JSON number form and comes out as null; setting it on axis 1 alone
    // shows that only that axis's entry changes.
    s.per_axis_settings[1].linear_multiplier = {std::numeric_limits<double>::quiet_NaN()};
    const auto axes = nlohmann::json::parse(value_json(s)).at("perAxisSettings");
    ASSERT_EQ(axes.size(), 3U);
    EXPECT_EQ(axes[2]["encoderSensitivityMode"], "sense3");
    // Axis 0 keeps the sample values, so a write that mixed up array positions would show here.
    EXPECT_EQ(axes[0]["encoderSensitivityMode"], "sense0");
    EXPECT_TRUE(axes[1]["linearMultiplier"].is_null());
    EXPECT_EQ(axes[0]["linearMultiplier"], 1.0);
}

TEST(DravikV3Types, TheFieldWritersWriteTheirKeyAndTheValueInsideAnOpenObject) {
    std::string out;
    qorv_hardware::json::Writer w(out);
    w.begin_object();
    write_dravik_v3_axis_message_field(w, "message",
                                       DravikV3AxisMessage{DravikV3AxisMessage::LinearMultiplierSet{{1.5}}});
    // Default settings give every axis the values in the expected text below; only axis 1 gets
    // dp4, so the middle entry must be the one that differs.
    DravikV3Settings s;
    s.per_axis_settings[1].display_resolution = DravikV3DisplayResolution::Dp4;
    write_dravik_v3_per_axis_settings_field(w, "perAxisSettings", s.per_axis_settings);
    w.end_object();
    const std::string axis =
        R"({"unitsReported":"mm","scaleDirection":"default","longScaleMode":"enabled","linearMultiplier":0.0,)"
        R"("displayResolution":"dp0","encoderSensitivityMode":"sense0"})";
    const std::string axis_dp4 =
        R"({"unitsReported":"mm","scaleDirection":"default","longScaleMode":"enabled","linearMultiplier":0.0,)"
        R"("displayResolution":"dp4","encoderSensitivityMode":"sense0"})";
    // The message variant is written as a tagged object, with its kind under "type" and its
    // payload key in snake_case, unlike the camelCase settings keys.
    EXPECT_EQ(out, R"({"message":{"type":"linearMultiplierSet","linear_multiplier":1.5},"perAxisSettings":[)" + axis +
                       "," + axis_dp4 + "," + axis + "]}");
}
