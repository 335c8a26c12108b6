#pragma once

// Reply parsers of the Kesto V4 receiver. Each takes one trimmed reply line (no leading or
// trailing blanks, no terminator) and tells whether the line is its reply, and if so what it
// says. They only look at the line; connect hands each exchange's lines to the parser of the
// query, poll offers a line to all of them in a fixed order.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "link/errors.hpp"
#include "link/query.hpp"
#include "models/kesto_v4/lines.hpp"
#include "models/kesto_v4/types.hpp"
#include "protocol/reply_forms.hpp"
#include "protocol/shared_replies.hpp"

namespace qorv_hardware::devices::kesto_v4 {

// A per-axis reply: the axis it names (0-based) and the value it states.
template <class V>
using AxisReply = shared::AxisReply<V>;

struct KeyboardDelimiterReply {
    std::size_t delimiter_index = 0;  // 0..2
    std::size_t axis = 0;
    KestoV4KeyboardDelimiter delimiter{};

    friend bool operator==(const KeyboardDelimiterReply&, const KeyboardDelimiterReply&) = default;
};

// "Tarvexon RF Receiver 4.2" -> "4.2".
[[nodiscard]] ReplyOutcome<std::string> parse_firmware_version_reply(std::string_view line);

// The replies it states as the Dravik V3 does (protocol/shared_replies.hpp), in its own texts.
inline constexpr shared::SharedReplyTexts REPLY_TEXTS{
    .axes = {AXIS_COUNT, "Invalid axis index"},
    .echo = "Invalid Echo mode",
    .output_mode = "Invalid Output mode",
    .delimiter = "Invalid Delimiter mode",
    .record_marker = "Invalid Serial record mode",
    .terminator = "Invalid Terminator mode",
    .scale_direction = "Invalid scale direction mode",
    .display_resolution = "Invalid display resolution",
};
using SharedReplies = shared::SharedReplies<KestoV4Settings, REPLY_TEXTS>;
inline constexpr auto& parse_serial_echo_reply = SharedReplies::serial_echo;
inline constexpr auto& parse_serial_output_mode_reply = SharedReplies::serial_output_mode;
inline constexpr auto& parse_serial_delimiter_reply = SharedReplies::serial_delimiter;
inline constexpr auto& parse_serial_record_marker_reply = SharedReplies::serial_record_marker;
inline constexpr auto& parse_serial_terminator_reply = SharedReplies::serial_terminator;
inline constexpr auto& parse_scale_direction_reply = SharedReplies::scale_direction;
inline constexpr auto& parse_display_resolution_reply = SharedReplies::display_resolution;

[[nodiscard]] ReplyOutcome<KestoV4KeyboardOutputMode> parse_keyboard_output_mode_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<AxisReply<KestoV4UnitsReported>> parse_units_reported_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<AxisReply<KestoV4LongScaleUsage>> parse_long_scale_usage_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<AxisReply<KestoV4OutputPorts>> parse_output_ports_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<AxisReply<double>> parse_linear_multiplier_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<KeyboardDelimiterReply> parse_keyboard_delimiter_reply(std::string_view line);

[[nodiscard]] ReplyOutcome<KestoV4AxisStatus> parse_axis_status_reply(std::string_view line);

// A decimal floating-point number: optional sign, digits with an optional fraction (either side
// of the point may be empty, not both) and an optional exponent, or "inf", "infinity", "nan" in
// any case. Locale-independent. A magnitude too large for a double is infinity, too small zero.
[[nodiscard]] std::expected<double, DeviceError> parse_f64(std::string_view field);

}  // namespace qorv_hardware::devices::kesto_v4
