#pragma once

// Reply parsers of the Dravik V3 multiplexer. Each takes one trimmed reply line (no leading or
// trailing blanks, no terminator) and tells whether the line is its reply, and if so what it
// says. They only look at the line; connect hands each exchange's lines to the parser of the
// query, poll offers a line to all of them in a fixed order. The forms follow the Kesto V4
// receiver's, with the multiplexer's own error texts (protocol.hpp).

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "link/errors.hpp"
#include "link/query.hpp"
#include "models/dravik_v3/lines.hpp"
#include "models/dravik_v3/protocol.hpp"
#include "models/dravik_v3/types.hpp"
#include "protocol/reply_forms.hpp"
#include "protocol/shared_replies.hpp"

namespace qorv_hardware::devices::dravik_v3 {

// A per-axis reply: the axis it names (0-based) and the value it states.
template <class V>
using AxisReply = shared::AxisReply<V>;

// "Dravik 3 2.1" -> "2.1".
[[nodiscard]] ReplyOutcome<std::string> parse_firmware_version_reply(std::string_view line);

// The replies it states as the Kesto V4 does (protocol/shared_replies.hpp), in its own texts.
inline constexpr shared::SharedReplyTexts REPLY_TEXTS{
    .axes = {DRAVIK_V3_AXIS_COUNT, error_text::INVALID_AXIS_INDEX},
    .echo = error_text::INVALID_ECHO_MODE,
    .output_mode = error_text::INVALID_OUTPUT_MODE,
    .delimiter = error_text::INVALID_DELIMITER,
    .record_marker = error_text::INVALID_RECORD_MARKER,
    .terminator = error_text::INVALID_TERMINATOR,
    .scale_direction = error_text::INVALID_SCALE_DIRECTION,
    .display_resolution = error_text::INVALID_DISPLAY_RESOLUTION,
};
using SharedReplies = shared::SharedReplies<DravikV3Settings, REPLY_TEXTS>;
inline constexpr auto& parse_serial_echo_reply = SharedReplies::serial_echo;
inline constexpr auto& parse_serial_output_mode_reply = SharedReplies::serial_output_mode;
inline constexpr auto& parse_serial_delimiter_reply = SharedReplies::serial_delimiter;
inline constexpr auto& parse_serial_record_marker_reply = SharedReplies::serial_record_marker;
inline constexpr auto& parse_serial_terminator_reply = SharedReplies::serial_terminator;
inline constexpr auto& parse_scale_direction_reply = SharedReplies::scale_direction;
inline constexpr auto& parse_display_resolution_reply = SharedReplies::display_resolution;

[[nodiscard]] ReplyOutcome<AxisReply<DravikV3UnitsReported>> parse_units_reported_reply(std::string_view line);
// Only the "Long ABS scale operation" form; the receiver's form without "ABS" is not this reply.
[[nodiscard]] ReplyOutcome<AxisReply<DravikV3LongScaleUsage>> parse_long_scale_usage_reply(std::string_view line);
// "Axis N linear multiplier value is|now V." with 0.1 < V < 5.0; no "Scaler" forms.
[[nodiscard]] ReplyOutcome<AxisReply<double>> parse_linear_multiplier_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<AxisReply<DravikV3EncoderSensitivityMode>> parse_encoder_sensitivity_reply(
    std::string_view line);

// "Axis Status: D": only the one digit after the prefix counts; it is the bit mask of the
// connected axes.
[[nodiscard]] ReplyOutcome<DravikV3AxisStatus> parse_axis_status_reply(std::string_view line);

// A decimal floating-point number, read as the Kesto V4 reads it (shared::parse_decimal_f64).
[[nodiscard]] std::expected<double, DeviceError> parse_f64(std::string_view field);

}  // namespace qorv_hardware::devices::dravik_v3
