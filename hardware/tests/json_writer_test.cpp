/*
 * Tests json::Writer, which appends compact JSON to a string the caller owns. format_double writes
 * the shortest text that reads back to the same double. That text always carries a "." or an
 * exponent, and infinity and NaN become null. Strings and keys are escaped, and bytes that are not
 * valid UTF-8 are each replaced by one U+FFFD escape. The writer places commas and colons itself,
 * including in a writer that continues an object opened earlier. The axis and position field
 * helpers convert metres to millimetres on top of it.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "json/writer.hpp"

namespace json = qorv_hardware::json;

namespace {

std::string float_text(double v) { return json::format_double(v); }

}  // namespace

TEST(JsonWriterFloat, LayoutTable) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {1000.0, "1000.0"},
        {100000.0, "100000.0"},
        {25.4, "25.4"},
        {1.5, "1.5"},
        {-2.75, "-2.75"},
        {0.1, "0.1"},
        {0.0001, "0.0001"},
        {123.456 * 0.001 * 1000.0, "123.45600000000002"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.5e300, "1.5e300"},
        {1e-7, "1e-7"},
        {-2.5e-10, "-2.5e-10"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.value;
}

// Whatever layout is chosen, the text must read back to the very same double.
TEST(JsonWriterFloat, ShortestFormReadsBackExactly) {
    // The set includes the smallest subnormal, the largest double, the smallest normal double, and
    // a literal above 2^53 that is not exactly representable.
    const double values[] = {0.1 + 0.2,
                             1.0 / 3.0,
                             2.0 / 3.0 * 1e20,
                             5e-324,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::min(),
                             9007199254740993.0,
                             0.0254,
                             123456.789e-3};
    for (double v : values) {
        const std::string text = float_text(v);
        double back = 0;
        // The whole text must parse, must equal the original bit for bit in value, and must carry
        // "." or "e" so that a reader cannot take it for an integer.
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(ec, std::errc{}) << text;
        EXPECT_EQ(ptr, text.data() + text.size()) << text;
        EXPECT_EQ(back, v) << text;
        EXPECT_TRUE(text.find('.') != std::string::npos || text.find('e') != std::string::npos) << text;
    }
}

TEST(JsonWriterString, Escapes) {
    const struct {
        std::string input;
        const char* text;
    } cases[] = {
        {"plain", R"("plain")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"a\tb", R"("a\tb")"},
        {"\b\f\n\r", R"("\b\f\n\r")"},
        {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x1b[0m", R"("\u001b[0m")"},
        {"\x7f", "\"\x7f\""},
        {"/", R"("/")"},
        {"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac", "\"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac\""},
    };
    for (const auto& c : cases) {
        std::string out;
        json::Writer w(out);
        w.string(c.input);
        EXPECT_EQ(out, c.text);
    }
}

// Port names and device lines come from outside and need not be UTF-8; the output must be.
TEST(JsonWriterString, BytesThatAreNotUtf8AreReplacedOneByOne) {
    const struct {
        std::string input;
        const char* text;
    } cases[] = {
        {"/dev/tty\xff", R"("/dev/tty\ufffd")"},
        {"a\x80"
         "b",
         R"("a\ufffdb")"},                                                // stray continuation byte
        {"cut \xe2\x82", R"("cut \ufffd\ufffd")"},                        // sequence cut at the end
        {"\xe2\x82x", R"("\ufffd\ufffdx")"},                              // cut by an ASCII byte
        {"\xc0\xaf", R"("\ufffd\ufffd")"},                                // overlong "/"
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},                      // encoded surrogate
        {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},            // above U+10FFFF
        {"\xf8\x88\x80\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd\ufffd")"},  // five-byte form
        {"ok \xf0\x9f\x98\x80 \xef\xbf\xbf", "\"ok \xf0\x9f\x98\x80 \xef\xbf\xbf\""},
    };
    for (const auto& c : cases) {
        std::string out;
        json::Writer w(out);
        w.string(c.input);
        EXPECT_EQ(out, c.text) << c.input;
        EXPECT_TRUE(json::is_utf8(out)) << out;
        EXPECT_EQ(json::is_utf8(c.input), c.input.starts_with("ok")) << c.input;
    }
    // Keys go the same way.
    std::string out;
    json::Writer w(out);
    w.begin_object();
    w.key("k\xfe");
    w.null();
    w.end_object();
    EXPECT_EQ(out, R"({"k\ufffd":null})");
}

TEST(JsonWriter, CompactNestingAndSeparators) {
    std::string out;
    json::Writer w(out);
    w.begin_object();
    w.key("a");
    // These are the largest unsigned 64-bit value and, on the next value, the smallest signed one.
    // The minimum is spelled as -9223372036854775807 - 1 because 9223372036854775808 does not fit
    // in long long.
    w.unsigned_integer(18446744073709551615ULL);
    w.key("b");
    w.begin_array();
    w.signed_integer(-9223372036854775807LL - 1);
    w.boolean(true);
    w.boolean(false);
    w.null();
    w.begin_object();
    w.end_object();
    w.begin_array();
    w.end_array();
    // raw inserts the text verbatim as one value, and it takes a separating comma like any other
    // value.
    w.raw(R"({"x":1})");
    w.end_array();
    w.key("c");
    w.floating(1.0);
    w.end_object();
    EXPECT_EQ(out, R"({"a":18446744073709551615,"b":[-9223372036854775808,true,false,null,{},[],{"x":1}],"c":1.0})");
}

// A caller may open an object and hand the text on: a continuing writer goes on with a comma.
TEST(JsonWriter, SecondWriterContinuesAnOpenObject) {
    std::string out;
    {
        // This writer is destroyed with its object still open, so the text ends without a closing
        // brace.
        json::Writer w(out);
        w.begin_object();
        w.key("deviceType");
        w.string("kestoV4");
    }
    // continuing() takes up the open object so that the next key is preceded by a comma, and
    // end_object closes the brace the first writer opened.
    auto rest = json::Writer::continuing(out);
    rest.key("type");
    rest.string("axisReading");
    rest.end_object();
    EXPECT_EQ(out, R"({"deviceType":"kestoV4","type":"axisReading"})");
}

TEST(JsonWriter, BareTopLevelValueAppendsWithoutSeparator) {
    // A new writer appends to what the string already holds, and it writes no separator before a
    // lone top-level value.
    std::string out = "x";
    json::Writer w(out);
    w.floating(2.0);
    EXPECT_EQ(out, "x2.0");
}

// write_position_field multiplies metres by 1000. For example, 0.0254 m becomes 25.4 and -0.5 m
// becomes -500.0. 123.456 * 0.001 carries a rounding error that shows after the multiplication,
// and the largest double overflows to infinity when multiplied and is written as null.
// write_axis_field writes the number it is given unchanged.
TEST(JsonWriterPosition, MetresAreWrittenAsMillimetres) {
    const struct {
        double metres;
        const char* text;
    } cases[] = {
        {0.0, R"({"axis":3,"position":0.0})"},
        {0.0254, R"({"axis":3,"position":25.4})"},
        {123.456 * 0.001, R"({"axis":3,"position":123.45600000000002})"},
        {-0.5, R"({"axis":3,"position":-500.0})"},
        {std::numeric_limits<double>::infinity(), R"({"axis":3,"position":null})"},
        {std::numeric_limits<double>::quiet_NaN(), R"({"axis":3,"position":null})"},
        // Finite metres whose product overflows are null too.
        {std::numeric_limits<double>::max(), R"({"axis":3,"position":null})"},
    };
    for (const auto& c : cases) {
        std::string out;
        json::Writer w(out);
        w.begin_object();
        json::write_axis_field(w, 3);
        json::write_position_field(w, c.metres);
        w.end_object();
        EXPECT_EQ(out, c.text) << c.metres;
    }
}
