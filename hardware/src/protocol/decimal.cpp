/*
 * Parses a device's number field strictly: a hand-written scanner first checks the shape of the
 * text, then std::from_chars converts it, so the result does not depend on locale. When from_chars
 * reports the value out of range, the scanned shape decides whether it becomes infinity or zero.
 * Sign, infinity and NaN are handled before the scanner sees the text.
 */
#include "protocol/decimal.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "link/expected_chain.hpp"
#include "link/query.hpp"

namespace qorv_hardware::devices::shared {

namespace {

constexpr std::string_view INVALID_NUMBER = "Invalid floating point number";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only `text` is folded to lowercase, so `lower` must already be lowercase; "INF" and "Infinity"
// then match.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// The shape of an unsigned decimal number, as found by scanning it.
struct DecimalShape {
    std::string_view integer_digits;
    std::string_view fraction_digits;
    std::int64_t exponent = 0;  // saturated, only used to tell overflow from underflow
};

// Accepts digits, an optional point with digits, an optional exponent, and nothing after them; the
// sign is taken off by the caller. ".5" and "5." pass, while ".", "1e" and "1e+" are refused.
std::optional<DecimalShape> scan_decimal(std::string_view text) {
    DecimalShape shape;
    std::size_t i = 0;
    const std::size_t integer_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    shape.integer_digits = text.substr(integer_start, i - integer_start);
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fraction_start = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        shape.fraction_digits = text.substr(fraction_start, i - fraction_start);
    }
    if (shape.integer_digits.empty() && shape.fraction_digits.empty()) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        const std::size_t exponent_start = i;
        // The exponent saturates at 2^40, so a very long exponent cannot overflow int64; the cap
        // lies far beyond any double's range, so overflow and underflow are still told apart.
        constexpr std::int64_t limit = std::int64_t{1} << 40;
        while (i < text.size() && is_digit(text[i])) {
            shape.exponent = std::min(limit, shape.exponent * 10 + (text[i] - '0'));
            ++i;
        }
        if (i == exponent_start) return std::nullopt;
        if (negative) shape.exponent = -shape.exponent;
    }
    if (i != text.size()) return std::nullopt;
    return shape;
}

// For a number that does not fit a double: whether it is too large (rather than too small).
bool overflows(const DecimalShape& shape) {
    const std::string digits = std::string(shape.integer_digits) + std::string(shape.fraction_digits);
    const auto first_nonzero = digits.find_first_not_of('0');
    if (first_nonzero == std::string::npos) return false;
    const auto integer_length = static_cast<std::int64_t>(shape.integer_digits.size());
    // magnitude is the decimal exponent of the first nonzero digit: "123e400" gives 3 - 0 - 1 +
    // 400 = 402, too large; "0.0001e-400" gives 1 - 4 - 1 - 400 = -404, too small. All-zero digits
    // count as too small.
    const std::int64_t magnitude = integer_length - static_cast<std::int64_t>(first_nonzero) - 1 + shape.exponent;
    return magnitude > 0;
}

}  // namespace

std::expected<double, DeviceError> parse_decimal_f64(std::string_view field) {
    if (auto text = utf8_text(field); !text) {
        return failure_of(std::move(text));
    }
    bool negative = false;
    std::string_view rest = field;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    // The sign applies to infinity but not to NaN, which is returned unsigned.
    if (equals_ignoring_case(rest, "inf") || equals_ignoring_case(rest, "infinity")) {
        return sign * std::numeric_limits<double>::infinity();
    }
    if (equals_ignoring_case(rest, "nan")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const auto shape = scan_decimal(rest);
    if (!shape) {
        return std::unexpected(DeviceError::parse(std::string(INVALID_NUMBER)));
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves `value` untouched on result_out_of_range, so the scanned shape sets
        // it: infinity when too large, zero when too small; the sign is applied below.
        value = overflows(*shape) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc{} || end != rest.data() + rest.size()) {
        return std::unexpected(DeviceError::parse(std::string(INVALID_NUMBER)));
    }
    return sign * value;
}

}  // namespace qorv_hardware::devices::shared
