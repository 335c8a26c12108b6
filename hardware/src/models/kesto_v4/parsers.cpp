/*
 * Implements the Kesto V4 reply parsers. Each returns NOT_THIS_REPLY when the line is not its
 * reply, a DeviceError when it is but a field is bad, and the stated value otherwise. Most pass
 * their own form text and word table to the shared form parsers; the long scale, keyboard
 * delimiter and axis status replies are taken apart here, since they come in two forms or keep
 * their fields at fixed offsets. Every axis digit, here and in the shared calls, goes through
 * REPLY_TEXTS.axes.
 */
#include "models/kesto_v4/parsers.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "protocol/decimal.hpp"
#include "protocol/reply_forms.hpp"

namespace qorv_hardware::devices::kesto_v4 {

namespace {

using shared::find_word;
using shared::matches_form;
using shared::parse_device_reply;
using shared::Word;

// Applies the axes rule of REPLY_TEXTS (AXIS_COUNT axes, error "Invalid axis index") to one digit
// of the line.
std::expected<std::size_t, DeviceError> axis_index(char digit) { return REPLY_TEXTS.axes.index(digit); }

}  // namespace

ReplyOutcome<std::string> parse_firmware_version_reply(std::string_view line) {
    return parse_banner_reply(line, KESTO_FIRMWARE_BANNER);
}

ReplyOutcome<KestoV4KeyboardOutputMode> parse_keyboard_output_mode_reply(std::string_view line) {
    // One word per member of the four output modes; the "is now " form is listed first, and the
    // plain "is " form is a prefix of it.
    static constexpr auto words = shared::digit_words<KestoV4KeyboardOutputMode, 4>();
    return parse_device_reply(line, "Keyboard output mode is now ", "Keyboard output mode is ", words,
                              "Invalid Keyboard output mode");
}

ReplyOutcome<AxisReply<KestoV4UnitsReported>> parse_units_reported_reply(std::string_view line) {
    // The receiver sometimes puts two blanks before the units.
    static constexpr std::array<Word<KestoV4UnitsReported>, 6> words{{
        {"in MM", KestoV4UnitsReported::MM},
        {" in MM", KestoV4UnitsReported::MM},
        {"in Inches", KestoV4UnitsReported::Inches},
        {" in Inches", KestoV4UnitsReported::Inches},
        {"by DRO defined", KestoV4UnitsReported::DroDefined},
        {" by DRO defined", KestoV4UnitsReported::DroDefined},
    }};
    // The copies with a leading blank take the doubled blank; '#' in the form is where the axis
    // digit stands.
    return shared::parse_axis_reply(line, "Axis # reports position ", words, REPLY_TEXTS.axes,
                                    "Invalid units reported");
}

ReplyOutcome<AxisReply<KestoV4LongScaleUsage>> parse_long_scale_usage_reply(std::string_view line) {
    static constexpr std::string_view plain_form = "Long scale operation for axis ";
    static constexpr std::string_view abs_form = "Long ABS scale operation for axis ";
    static constexpr std::string_view is = " is ";
    static constexpr const auto& words = shared::ENABLED_DISABLED_WORDS<KestoV4LongScaleUsage>;
    const auto malformed = [] { return DeviceError::parse("Failed to parse long scale usage"); };

    // A line of 29 bytes or fewer cannot hold even the 30-byte plain form, so it is not this
    // reply; the "Lo" test turns most other lines away before any full comparison.
    if (line.size() <= 29 || !line.starts_with("Lo")) return NOT_THIS_REPLY;
    std::size_t axis_at = 0;
    if (line.starts_with(plain_form)) {
        axis_at = plain_form.size();
    } else {
        // The ABS form is 34 bytes, four more than the plain one.
        if (line.size() < abs_form.size() || !line.starts_with(abs_form)) return NOT_THIS_REPLY;
        axis_at = abs_form.size();
    }
    // The axis digit comes right after the form, followed by " is " and then the value, so with
    // the plain form the digit is at 30 and the value starts at 35.
    const std::size_t rest_at = axis_at + 1 + is.size();
    // Past this point the line has one of this reply's starts, so a missing " is " is a parse
    // error, not NOT_THIS_REPLY.
    if (line.size() < rest_at || line.substr(axis_at + 1, is.size()) != is) return malformed();
    auto axis = axis_index(line[axis_at]);
    // A bad axis digit yields the axis error, not the long scale error.
    if (!axis) return std::move(axis).error();
    if (auto value = find_word(line.substr(rest_at), words)) {
        return AxisReply<KestoV4LongScaleUsage>{*axis, *value};
    }
    return DeviceError::parse("Invalid long scale usage");
}

ReplyOutcome<AxisReply<KestoV4OutputPorts>> parse_output_ports_reply(std::string_view line) {
    static constexpr std::array<Word<KestoV4OutputPorts>, 3> words{{
        {"Serial and Keyboard.", KestoV4OutputPorts::SerialAndKeyboard},
        {"Serial Only.", KestoV4OutputPorts::SerialOnly},
        {"Keyboard Only.", KestoV4OutputPorts::KeyboardOnly},
    }};
    return shared::parse_axis_reply(line, "Axis # output port is: ", words, REPLY_TEXTS.axes, "Invalid output ports");
}

ReplyOutcome<AxisReply<double>> parse_linear_multiplier_reply(std::string_view line) {
    // Tried in this order.
    static constexpr std::array<std::string_view, 4> forms{
        "Axis # Scaler value is ",
        "Axis # Scaler value now ",
        "Axis # linear multiplier value is ",
        "Axis # linear multiplier value now ",
    };
    return shared::parse_linear_multiplier_reply(line, forms, 27, REPLY_TEXTS.axes, "Invalid linear multiplier");
}

ReplyOutcome<KeyboardDelimiterReply> parse_keyboard_delimiter_reply(std::string_view line) {
    static constexpr std::string_view form_a = "Keyboard Delimiter for axis #, index: # is ";
    static constexpr std::string_view form_b = "Axis # Keyboard Delimiter # is now: ";
    static constexpr std::array<Word<KestoV4KeyboardDelimiter>, 9> words{{
        {"No delimiter.", KestoV4KeyboardDelimiter::None},
        {"<TAB>.", KestoV4KeyboardDelimiter::Tab},
        {"<SPACE>.", KestoV4KeyboardDelimiter::Space},
        {",.", KestoV4KeyboardDelimiter::Comma},
        {"<ARROW_RIGHT>.", KestoV4KeyboardDelimiter::ArrowRight},
        {"<ARROW_LEFT>.", KestoV4KeyboardDelimiter::ArrowLeft},
        {"<ARROW_UP>.", KestoV4KeyboardDelimiter::ArrowUp},
        {"<ARROW_DOWN>.", KestoV4KeyboardDelimiter::ArrowDown},
        {"<ENTER>.", KestoV4KeyboardDelimiter::Enter},
    }};

    std::string_view form;
    // Form A (43 bytes) begins with 'K' and form B (36 bytes) with "Axis". A 'K' line too short
    // for form A is checked against form B, fails the match below and so is not this reply.
    if (line.size() >= form_a.size() && line.starts_with('K')) {
        form = form_a;
    } else if (line.size() >= form_b.size()) {
        form = form_b;
    } else {
        return NOT_THIS_REPLY;
    }
    // The size checks only choose a form; the text is compared here.
    if (!matches_form(line, form)) return NOT_THIS_REPLY;
    // The form's first field is the axis, its second the delimiter index.
    auto axis = axis_index(line[shared::field_at(form, 0)]);
    if (!axis) return std::move(axis).error();
    const char index_digit = line[shared::field_at(form, 1)];
    // The receiver numbers delimiters 1 to 3, and '1' becomes index 0, so "index: 2" gives
    // delimiter_index 1.
    if (index_digit < '1' || index_digit > '3') return DeviceError::parse("Invalid keyboard delimiter index");
    // The delimiter word follows the form directly: "Axis 3 Keyboard Delimiter 1 is now: <TAB>."
    // leaves "<TAB>." and so Tab.
    if (auto delimiter = find_word(line.substr(form.size()), words)) {
        return KeyboardDelimiterReply{static_cast<std::size_t>(index_digit - '1'), *axis, *delimiter};
    }
    return DeviceError::parse("Invalid keyboard delimiter");
}

ReplyOutcome<KestoV4AxisStatus> parse_axis_status_reply(std::string_view line) {
    static constexpr std::string_view prefix = "Axis Status: ";
    struct Field {
        std::size_t at;
        std::string_view not_present;
        std::string_view not_utf8;
        std::string_view not_hex;
    };
    // The prefix is 13 bytes and each field is two bytes with one unread byte after it, so the
    // fields sit at 13, 16 and 19, in the order the status struct takes them.
    static constexpr std::array<Field, 3> fields{{
        {13, "Status OK byte not present", "Status OK byte not valid UTF-8", "Status OK byte not valid hex"},
        {16, "Low battery byte not present", "Low battery byte not valid UTF-8", "Low battery byte not valid hex"},
        {19, "Connected byte not present", "Connected byte not valid UTF-8", "Connected byte not valid hex"},
    }};
    if (!line.starts_with(prefix)) return NOT_THIS_REPLY;

    std::array<std::uint8_t, 3> bytes{};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& field = fields[i];
        // Fields are checked in turn, so a line that ends after the OK field reports "Low battery
        // byte not present".
        if (line.size() < field.at + 2) return DeviceError::parse(std::string(field.not_present));
        const std::string_view text = line.substr(field.at, 2);
        if (!utf8_text(text)) return DeviceError::parse(std::string(field.not_utf8));
        // Two hex digits of either case, or a plus sign and one digit.
        const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
        std::uint8_t value = 0;
        // Two hex digits are at most 0xFF and fit the uint8_t; "0A" and "0a" give 10, "+5" gives
        // 5.
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        // from_chars takes no sign, so "-1" and "++" fail here.
        if (ec != std::errc{} || end != digits.data() + digits.size()) {
            return DeviceError::parse(std::string(field.not_hex));
        }
        bytes[i] = value;
    }
    return KestoV4AxisStatus{bytes[0], bytes[1], bytes[2]};
}

std::expected<double, DeviceError> parse_f64(std::string_view field) { return shared::parse_decimal_f64(field); }

}  // namespace qorv_hardware::devices::kesto_v4
