#pragma once

// The replies the Kesto V4 and the Dravik V3 state in the same forms and words: one parser each,
// over the model's own enumeration and in the model's own error texts. A model's settings rows
// and its parser names refer to them as `SharedReplies<ItsSettings, ITS_TEXTS>::serial_echo`.

#include <cstddef>
#include <span>
#include <string_view>

#include "link/query.hpp"
#include "protocol/reply_forms.hpp"

namespace qorv_hardware::devices::shared {

// What a model says in its own words about the replies it shares: the axis rule of its per-axis
// replies and the error text of each reply.
struct SharedReplyTexts {
    AxisRule axes;
    std::string_view echo;
    std::string_view output_mode;
    std::string_view delimiter;
    std::string_view record_marker;
    std::string_view terminator;
    std::string_view scale_direction;
    std::string_view display_resolution;
};

// The shared replies of a model whose settings are `Settings`, each parsed into the type of its
// settings member, in the model's `TEXTS`.
template <class SettingsType, const SharedReplyTexts& TEXTS>
struct SharedReplies {
    using Settings = SettingsType;
    using Axis = typename decltype(Settings::per_axis_settings)::value_type;

    [[nodiscard]] static ReplyOutcome<decltype(Settings::serial_echo)> serial_echo(std::string_view line) {
        return parse_device_reply(line, ECHO_REPLY, ON_OFF_WORDS<decltype(Settings::serial_echo)>, TEXTS.echo);
    }

    [[nodiscard]] static ReplyOutcome<decltype(Settings::serial_output_mode)> serial_output_mode(
        std::string_view line) {
        static constexpr auto words = digit_words<decltype(Settings::serial_output_mode), 4>();
        return parse_device_reply(line, OUTPUT_MODE_REPLY, words, TEXTS.output_mode);
    }

    [[nodiscard]] static ReplyOutcome<decltype(Settings::serial_delimiter_char)> serial_delimiter(
        std::string_view line) {
        return parse_device_reply(line, DELIMITER_REPLY, DELIMITER_WORDS<decltype(Settings::serial_delimiter_char)>,
                                  TEXTS.delimiter);
    }

    [[nodiscard]] static ReplyOutcome<decltype(Settings::serial_record_marker)> serial_record_marker(
        std::string_view line) {
        return parse_device_reply(line, RECORD_MARKER_REPLY, ON_OFF_WORDS<decltype(Settings::serial_record_marker)>,
                                  TEXTS.record_marker);
    }

    [[nodiscard]] static ReplyOutcome<decltype(Settings::serial_terminator_char)> serial_terminator(
        std::string_view line) {
        return parse_device_reply(line, TERMINATOR_REPLY, TERMINATOR_WORDS<decltype(Settings::serial_terminator_char)>,
                                  TEXTS.terminator);
    }

    [[nodiscard]] static ReplyOutcome<AxisReply<decltype(Axis::scale_direction)>> scale_direction(
        std::string_view line) {
        static constexpr auto words = digit_words<decltype(Axis::scale_direction), 2>();
        return parse_axis_reply(line, "Scale direction for axis # is ", words, TEXTS.axes, TEXTS.scale_direction);
    }

    [[nodiscard]] static ReplyOutcome<AxisReply<decltype(Axis::display_resolution)>> display_resolution(
        std::string_view line) {
        static constexpr auto words = digit_words<decltype(Axis::display_resolution), 5>();
        return parse_axis_reply(line, "Axis # Resolution is ", words, TEXTS.axes, TEXTS.display_resolution);
    }
};

// An axis's linear multiplier: the first of `forms` the line begins with, then the value, from
// the form's end up to the line's last byte (the reply's closing period, which is not examined),
// strictly between 0.1 and 5.0 (NaN fails), else a Parse error with `error_text`. A line of
// `shortest` bytes or fewer, or one that holds a form and nothing more, is not this reply.
[[nodiscard]] ReplyOutcome<AxisReply<double>> parse_linear_multiplier_reply(std::string_view line,
                                                                            std::span<const std::string_view> forms,
                                                                            std::size_t shortest, const AxisRule& axes,
                                                                            std::string_view error_text);

}  // namespace qorv_hardware::devices::shared
