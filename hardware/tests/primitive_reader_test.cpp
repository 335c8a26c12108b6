#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "json/command_arg.hpp"
#include "json/primitive_reader.hpp"

namespace json = qorv_hardware::json;
using Json = nlohmann::json;

namespace {

template <class T>
std::string outcome(const std::expected<T, std::string>& r) {
    if (!r) return r.error();
    if constexpr (std::is_same_v<T, std::string>) {
        return "ok " + *r;
    } else {
        return "ok " + std::to_string(*r);
    }
}

}  // namespace

TEST(PrimitiveReader, UnsignedArgumentsRefuseWhatWouldWrapOrTruncate) {
    const struct {
        const char* input;
        const char* u8;
        const char* usize;
    } cases[] = {
        {"0", "ok 0", "ok 0"},
        {"255", "ok 255", "ok 255"},
        {"256", "invalid value: integer `256`, expected u8", "ok 256"},
        {"300", "invalid value: integer `300`, expected u8", "ok 300"},
        {"-1", "invalid value: integer `-1`, expected u8", "invalid value: integer `-1`, expected usize"},
        {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected u8",
         "ok 18446744073709551615"},
        {"1.0", "invalid type: floating point `1.0`, expected u8",
         "invalid type: floating point `1.0`, expected usize"},
        {"true", "invalid type: boolean `true`, expected u8", "invalid type: boolean `true`, expected usize"},
        {"\"7\"", "invalid type: string \"7\", expected u8", "invalid type: string \"7\", expected usize"},
        {"null", "invalid type: null, expected u8", "invalid type: null, expected usize"},
        {"[1]", "invalid type: sequence, expected u8", "invalid type: sequence, expected usize"},
    };
    for (const auto& c : cases) {
        const auto v = Json::parse(c.input);
        EXPECT_EQ(outcome(json::read_u8(v)), c.u8) << c.input;
        EXPECT_EQ(outcome(json::read_usize(v)), c.usize) << c.input;
    }
}

TEST(PrimitiveReader, FloatAndStringArguments) {
    EXPECT_EQ(json::read_f64(Json::parse("1.25")), 1.25);
    EXPECT_EQ(json::read_f64(Json::parse("2")), 2.0);
    EXPECT_EQ(json::read_f64(Json::parse("-3")), -3.0);
    EXPECT_EQ(json::read_f64(Json::parse("\"1.5\"")).error(), "invalid type: string \"1.5\", expected f64");
    EXPECT_EQ(json::read_f64(Json::parse("null")).error(), "invalid type: null, expected f64");
    EXPECT_EQ(json::read_string(Json::parse("\"COM3\"")), "COM3");
    EXPECT_EQ(json::read_string(Json::parse("3")).error(), "invalid type: integer `3`, expected a string");
}

TEST(PrimitiveReader, CommandArgumentFrame) {
    const auto args = Json::parse(R"({"delimiter":300,"axis":2})");
    EXPECT_EQ(json::read_command_arg(args, "kesto_v3_set_delimiter_char", "axis", json::read_usize), 2u);
    EXPECT_EQ(json::read_command_arg(args, "kesto_v3_set_delimiter_char", "delimiter", json::read_u8).error(),
              "invalid args `delimiter` for command `kesto_v3_set_delimiter_char`: invalid value: integer `300`, "
              "expected u8");
    EXPECT_EQ(json::read_command_arg(args, "x", "multiplier", json::read_f64).error(),
              "invalid args `multiplier` for command `x`: command x missing required key multiplier");
    EXPECT_EQ(json::bytes_payload_text("connect_device", "port"),
              "command connect_device expected a value for key port but the IPC call used a bytes payload");
}
