/*
 * Builds the text lines sent to a device: device-wide and per-axis setter lines, the
 * factory-default command, and the multiplier's five-decimal text. linear_multiplier_as_sent reads
 * that text back, giving the value the device is actually sent.
 */
#include "protocol/common_setters.hpp"

#include <array>
#include <charconv>
#include <string_view>
#include <system_error>

#include "protocol/factory_default_code.hpp"

namespace qorv_hardware::devices::shared {

namespace {

constexpr std::string_view FACTORY_DEFAULT_CODE = QORV_FACTORY_DEFAULT_CODE;

constexpr bool is_four_digits(std::string_view code) {
    if (code.size() != 4) return false;
    for (const char c : code) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}
// The build fails unless the factory-default code is exactly four ASCII digits.
static_assert(is_four_digits(FACTORY_DEFAULT_CODE), "the factory-default code must be four digits");

}  // namespace

std::string device_line(std::string_view letters, char digit, char terminator) {
    std::string line(letters);
    line += ' ';
    line += digit;
    line += terminator;
    return line;
}

// The axis is zero-based and sent one-based: letters "lm", axis 0, rest "1.50000" and terminator
// LF give "lm 1 1.50000" plus LF.
std::string axis_line(std::string_view letters, std::size_t axis, std::string_view rest, char terminator) {
    std::string line(letters);
    line += ' ';
    line += std::to_string(axis + 1);
    line += ' ';
    line += rest;
    line += terminator;
    return line;
}

std::string axis_line(std::string_view letters, std::size_t axis, char digit, char terminator) {
    return axis_line(letters, axis, std::string_view(&digit, 1), terminator);
}

std::string device_default_command() {
    std::string line = "DEFAULT ";
    line += FACTORY_DEFAULT_CODE;
    line += '\n';
    return line;
}

std::string linear_multiplier_text(double multiplier) {
    // Room for the largest double in fixed notation with five decimals.
    std::array<char, 330> text{};
    const auto [end, ec] =
        std::to_chars(text.data(), text.data() + text.size(), multiplier, std::chars_format::fixed, 5);
    // When to_chars reports an error, the text sent is "nan".
    if (ec != std::errc{}) return "nan";
    return std::string(text.data(), end);
}

// Rounds through the sent text, so 1.234567 becomes "1.23457" and then 1.23457; if parsing fails
// or stops early, the input comes back unchanged.
double linear_multiplier_as_sent(double multiplier) {
    const std::string text = linear_multiplier_text(multiplier);
    double sent = multiplier;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), sent);
    if (ec != std::errc{} || end != text.data() + text.size()) return multiplier;
    return sent;
}

}  // namespace qorv_hardware::devices::shared
