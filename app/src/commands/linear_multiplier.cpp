#include "commands/linear_multiplier.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>
#include <system_error>

#include "protocol/common_setters.hpp"

namespace app_lib::commands {

std::string multiplier_text(double multiplier) {
    // The shortest round-trip digits come in scientific form ("-1.2345e+23"); they are laid out
    // again without the exponent, so that 1e23 reads "100000000000000000000000" and not the
    // double's exact expansion.
    std::array<char, 64> text{};
    const auto [end, ec] =
        std::to_chars(text.data(), text.data() + text.size(), multiplier, std::chars_format::scientific);
    if (ec != std::errc{}) {
        return "NaN";
    }
    const std::string_view sci(text.data(), static_cast<std::size_t>(end - text.data()));
    const std::size_t e = sci.find('e');
    if (e == std::string_view::npos) {
        return std::string(sci);  // inf, nan
    }
    std::string_view mantissa = sci.substr(0, e);
    std::string out;
    if (mantissa.starts_with('-')) {
        out += '-';
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    std::string_view exponent_text = sci.substr(e + 1);
    if (exponent_text.starts_with('+')) exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    // The point sits after `point` digits of `digits`.
    const long point = 1L + exponent;
    const auto count = static_cast<long>(digits.size());
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(point - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    }
    return out;
}

std::expected<void, std::string> check_linear_multiplier(double multiplier) {
    const double sent = qorv_hardware::devices::shared::linear_multiplier_as_sent(multiplier);
    // Written so that NaN fails too.
    if (sent > LINEAR_MULTIPLIER_MIN && sent < LINEAR_MULTIPLIER_MAX) {
        return {};
    }
    return std::unexpected(std::string(INVALID_MULTIPLIER_PREFIX) + multiplier_text(multiplier));
}

}  // namespace app_lib::commands
