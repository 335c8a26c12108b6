// The number reader every model's replies share (multipliers, reading values): plain decimals,
// exponents and the named values are read; blanks, commas and other shapes are refused with one
// text; bytes that are not UTF-8 are their own error.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "link/errors.hpp"
#include "protocol/decimal.hpp"

namespace qorv_hardware::devices {
namespace {

using shared::parse_decimal_f64;

TEST(DecimalNumbers, ReadsPlainDecimalsExponentsAndTheNamedValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<std::string, double>> numbers{
        {"1", 1.0},           {"-2.5", -2.5},  {"+3", 3.0},       {"1.", 1.0},        {"2.", 2.0},
        {".5", 0.5},          {"1.5", 1.5},    {"12.5", 12.5},    {"-0.001", -0.001}, {"1e3", 1000.0},
        {"1e-3", 0.001},      {"1E+2", 100.0}, {"2.5E-2", 0.025}, {"-2.5e1", -25.0},  {"inf", inf},
        {"-Infinity", -inf},  {"1e400", inf},  {"-1e400", -inf},  {"1e-400", 0.0},    {"0", 0.0},
        {"123.456", 123.456},
    };
    for (const auto& [text, value] : numbers) {
        SCOPED_TRACE(text);
        const auto read = parse_decimal_f64(text);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, value);
    }
    const auto nan = parse_decimal_f64("NaN");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(DecimalNumbers, RefusesEveryOtherShape) {
    for (const std::string text : {"", ".", "e5", "1e", "1e+", "1.0 ", "1.5 ", " 1", " 1.5", "1,5", "1.5mm", "0x10",
                                   "--1", "1.2.3", "infinit"}) {
        SCOPED_TRACE("\"" + text + "\"");
        const auto read = parse_decimal_f64(text);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), DeviceError::parse("Invalid floating point number"));
    }
    for (const std::string text : {"1\xff", "1\xc3", "1.5\xff"}) {
        const auto read = parse_decimal_f64(text);
        ASSERT_FALSE(read.has_value());
        EXPECT_TRUE(std::holds_alternative<DeviceError::FromUtf8>(read.error().cause));
    }
}

}  // namespace
}  // namespace qorv_hardware::devices
