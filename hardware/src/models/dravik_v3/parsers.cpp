/*
 * Parses the Dravik V3's replies one line at a time. A parser returns NOT_THIS_REPLY for a line
 * that is not its reply, a parse error for a malformed one, and the value otherwise, as
 * parse_axis_status_reply shows. Most parsers hand the line to shared helpers along with the
 * multiplexer's reply text, word list and error text. The status reply is parsed here by hand.
 */
#include "models/dravik_v3/parsers.hpp"

#include <array>
#include <utility>

#include "models/dravik_v3/protocol.hpp"
#include "protocol/decimal.hpp"
#include "protocol/reply_forms.hpp"

namespace qorv_hardware::devices::dravik_v3 {

namespace {

using shared::digit_words;
using shared::Word;

// Copies the text into the owned string the error keeps.
DeviceError parse_error(std::string_view text) { return DeviceError::parse(std::string(text)); }

}  // namespace

ReplyOutcome<std::string> parse_firmware_version_reply(std::string_view line) {
    return parse_banner_reply(line, DRAVIK_V3_FIRMWARE_BANNER);
}

ReplyOutcome<AxisReply<DravikV3UnitsReported>> parse_units_reported_reply(std::string_view line) {
    // The multiplexer sometimes puts two blanks before the units.
    static constexpr std::array<Word<DravikV3UnitsReported>, 4> words{{
        {"in MM", DravikV3UnitsReported::MM},
        {" in MM", DravikV3UnitsReported::MM},
        {"in Inches", DravikV3UnitsReported::Inches},
        {" in Inches", DravikV3UnitsReported::Inches},
    }};
    return shared::parse_axis_reply(line, "Axis # reports position ", words, REPLY_TEXTS.axes,
                                    error_text::INVALID_UNITS);
}

ReplyOutcome<AxisReply<DravikV3LongScaleUsage>> parse_long_scale_usage_reply(std::string_view line) {
    // This binds to the shared enabled/disabled table by reference instead of copying it.
    static constexpr const auto& words = shared::ENABLED_DISABLED_WORDS<DravikV3LongScaleUsage>;
    return shared::parse_axis_reply(line, "Long ABS scale operation for axis # is ", words, REPLY_TEXTS.axes,
                                    error_text::INVALID_LONG_SCALE);
}

ReplyOutcome<AxisReply<double>> parse_linear_multiplier_reply(std::string_view line) {
    // Either wording of the multiplier reply is accepted.
    static constexpr std::array<std::string_view, 2> forms{
        "Axis # linear multiplier value is ",
        "Axis # linear multiplier value now ",
    };
    return shared::parse_linear_multiplier_reply(line, forms, 38, REPLY_TEXTS.axes,
                                                 error_text::INVALID_LINEAR_MULTIPLIER);
}

ReplyOutcome<AxisReply<DravikV3EncoderSensitivityMode>> parse_encoder_sensitivity_reply(std::string_view line) {
    static constexpr auto words = digit_words<DravikV3EncoderSensitivityMode, 4>();
    return shared::parse_axis_reply(line, "Axis # Sensitivity is ", words, REPLY_TEXTS.axes,
                                    error_text::INVALID_ENCODER_SENSITIVITY);
}

ReplyOutcome<DravikV3AxisStatus> parse_axis_status_reply(std::string_view line) {
    static constexpr std::string_view prefix = "Axis Status: ";
    // A line without the prefix is not claimed, so the next parser can be offered it.
    if (!line.starts_with(prefix)) return NOT_THIS_REPLY;
    // Only the byte after the prefix is looked at; whatever follows it is ignored.
    if (line.size() <= prefix.size()) return parse_error(error_text::STATUS_NOT_DIGIT);
    const char byte = line[prefix.size()];
    // The checks run in order. "Axis Status: 5" gives status 5, and "Axis Status: 57" also gives
    // 5. "Axis Status: x" and a line ending right after the prefix give STATUS_NOT_DIGIT, while a
    // byte of 0x80 or more gives STATUS_NOT_UTF8.
    if (static_cast<unsigned char>(byte) >= 0x80) return parse_error(error_text::STATUS_NOT_UTF8);
    if (byte < '0' || byte > '9') return parse_error(error_text::STATUS_NOT_DIGIT);
    // The status is always a single digit, 0 to 9.
    return DravikV3AxisStatus{static_cast<std::uint8_t>(byte - '0')};
}

std::expected<double, DeviceError> parse_f64(std::string_view field) { return shared::parse_decimal_f64(field); }

}  // namespace qorv_hardware::devices::dravik_v3
