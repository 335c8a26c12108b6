#include "models/dravik_v3/parsers.hpp"

#include <array>
#include <optional>
#include <utility>

#include "models/dravik_v3/protocol.hpp"
#include "protocol/decimal.hpp"
#include "protocol/reply_forms.hpp"

namespace qorv_hardware::devices::dravik_v3 {

namespace {

using shared::digit_words;
using shared::find_word;
using shared::matches_form;
using shared::parse_device_reply;
using shared::Word;

DeviceError parse_error(std::string_view text) { return DeviceError::parse(std::string(text)); }

// The multiplexer's axis characters: "1" to "3".
constexpr shared::AxisRule AXES{DRAVIK_V3_AXIS_COUNT, error_text::INVALID_AXIS_INDEX};

std::expected<std::size_t, DeviceError> axis_index(char digit) { return AXES.index(digit); }

template <class V, std::size_t N>
ReplyOutcome<AxisReply<V>> parse_axis_reply(std::string_view line, std::string_view form,
                                            const std::array<Word<V>, N>& words, std::string_view error) {
    return shared::parse_axis_reply(line, form, words, AXES, error);
}

}  // namespace

ReplyOutcome<std::string> parse_firmware_version_reply(std::string_view line) {
    return parse_banner_reply(line, DRAVIK_V3_FIRMWARE_BANNER);
}

ReplyOutcome<DravikV3SerialEchoMode> parse_serial_echo_reply(std::string_view line) {
    return parse_device_reply(line, shared::ECHO_REPLY, shared::ON_OFF_WORDS<DravikV3SerialEchoMode>,
                              error_text::INVALID_ECHO_MODE);
}

ReplyOutcome<DravikV3SerialOutputMode> parse_serial_output_mode_reply(std::string_view line) {
    static constexpr auto words = digit_words<DravikV3SerialOutputMode, 4>();
    return parse_device_reply(line, shared::OUTPUT_MODE_REPLY, words, error_text::INVALID_OUTPUT_MODE);
}

ReplyOutcome<DravikV3SerialDelimiterMode> parse_serial_delimiter_reply(std::string_view line) {
    return parse_device_reply(line, shared::DELIMITER_REPLY, shared::DELIMITER_WORDS<DravikV3SerialDelimiterMode>,
                              error_text::INVALID_DELIMITER);
}

ReplyOutcome<DravikV3SerialRecordMarkerMode> parse_serial_record_marker_reply(std::string_view line) {
    return parse_device_reply(line, shared::RECORD_MARKER_REPLY, shared::ON_OFF_WORDS<DravikV3SerialRecordMarkerMode>,
                              error_text::INVALID_RECORD_MARKER);
}

ReplyOutcome<DravikV3SerialTerminatorMode> parse_serial_terminator_reply(std::string_view line) {
    return parse_device_reply(line, shared::TERMINATOR_REPLY, shared::TERMINATOR_WORDS<DravikV3SerialTerminatorMode>,
                              error_text::INVALID_TERMINATOR);
}

ReplyOutcome<AxisReply<DravikV3UnitsReported>> parse_units_reported_reply(std::string_view line) {
    // The multiplexer sometimes puts two blanks before the units.
    static constexpr std::array<Word<DravikV3UnitsReported>, 4> words{{
        {"in MM", DravikV3UnitsReported::MM},
        {" in MM", DravikV3UnitsReported::MM},
        {"in Inches", DravikV3UnitsReported::Inches},
        {" in Inches", DravikV3UnitsReported::Inches},
    }};
    return parse_axis_reply(line, "Axis # reports position ", words, error_text::INVALID_UNITS);
}

ReplyOutcome<AxisReply<DravikV3ScaleDirectionMode>> parse_scale_direction_reply(std::string_view line) {
    static constexpr auto words = digit_words<DravikV3ScaleDirectionMode, 2>();
    return parse_axis_reply(line, "Scale direction for axis # is ", words, error_text::INVALID_SCALE_DIRECTION);
}

ReplyOutcome<AxisReply<DravikV3LongScaleUsage>> parse_long_scale_usage_reply(std::string_view line) {
    static constexpr const auto& words = shared::ENABLED_DISABLED_WORDS<DravikV3LongScaleUsage>;
    return parse_axis_reply(line, "Long ABS scale operation for axis # is ", words, error_text::INVALID_LONG_SCALE);
}

ReplyOutcome<AxisReply<double>> parse_linear_multiplier_reply(std::string_view line) {
    // The value runs from the end of the form up to the line's last byte (the reply's closing
    // period, which is not examined).
    static constexpr std::array<std::string_view, 2> forms{
        "Axis # linear multiplier value is ",
        "Axis # linear multiplier value now ",
    };
    if (line.size() <= 38) return NOT_THIS_REPLY;
    for (const std::string_view form : forms) {
        if (!matches_form(line, form)) continue;
        auto axis = axis_index(line[shared::field_at(form)]);
        if (!axis) return std::move(axis).error();
        auto value = parse_f64(line.substr(form.size(), line.size() - 1 - form.size()));
        if (!value) return std::move(value).error();
        // Written so that NaN fails too.
        if (!(*value > 0.1 && *value < 5.0)) return parse_error(error_text::INVALID_LINEAR_MULTIPLIER);
        return AxisReply<double>{*axis, *value};
    }
    return NOT_THIS_REPLY;
}

ReplyOutcome<AxisReply<DravikV3DisplayResolution>> parse_display_resolution_reply(std::string_view line) {
    static constexpr auto words = digit_words<DravikV3DisplayResolution, 5>();
    return parse_axis_reply(line, "Axis # Resolution is ", words, error_text::INVALID_DISPLAY_RESOLUTION);
}

ReplyOutcome<AxisReply<DravikV3EncoderSensitivityMode>> parse_encoder_sensitivity_reply(std::string_view line) {
    static constexpr auto words = digit_words<DravikV3EncoderSensitivityMode, 4>();
    return parse_axis_reply(line, "Axis # Sensitivity is ", words, error_text::INVALID_ENCODER_SENSITIVITY);
}

ReplyOutcome<DravikV3AxisStatus> parse_axis_status_reply(std::string_view line) {
    static constexpr std::string_view prefix = "Axis Status: ";
    if (!line.starts_with(prefix)) return NOT_THIS_REPLY;
    // Only the byte after the prefix is looked at; whatever follows it is ignored.
    if (line.size() <= prefix.size()) return parse_error(error_text::STATUS_NOT_DIGIT);
    const char byte = line[prefix.size()];
    if (static_cast<unsigned char>(byte) >= 0x80) return parse_error(error_text::STATUS_NOT_UTF8);
    if (byte < '0' || byte > '9') return parse_error(error_text::STATUS_NOT_DIGIT);
    return DravikV3AxisStatus{static_cast<std::uint8_t>(byte - '0')};
}

std::expected<double, DeviceError> parse_f64(std::string_view field) { return shared::parse_decimal_f64(field); }

}  // namespace qorv_hardware::devices::dravik_v3
