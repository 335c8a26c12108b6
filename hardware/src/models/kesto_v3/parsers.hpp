#pragma once

// Reply parsers of the Kesto V3 receiver. Each takes one trimmed line (no CR, no leading or
// trailing blanks) and says whether it is its reply and, if so, what it states. They look only
// at the line: connect hands each exchange's lines to the parser of its query, the poll offers a
// line to all of them in a fixed order.
//
// Once a parser's prefix matches, the line is its own: a bad value is an error, never
// "not this reply". Replies that name a transmitter slot carry it as one digit 1..8; the value
// then holds the 0-based slot.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "link/errors.hpp"
#include "link/query.hpp"
#include "models/kesto_v3/lines.hpp"
#include "models/kesto_v3/types.hpp"
#include "protocol/reply_forms.hpp"

namespace qorv_hardware::devices::kesto_v3 {

// A reply about one transmitter slot, the receiver's axis: `axis` holds the 0-based slot.
template <class V>
using SlotReply = shared::AxisReply<V>;

// "Tarvexon RF Receiver 2.10" -> "2.10".
[[nodiscard]] ReplyOutcome<std::string> parse_firmware_version_reply(std::string_view line);

[[nodiscard]] ReplyOutcome<KestoV3OutputMode> parse_output_mode_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<KestoV3DelimiterChar> parse_delimiter_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<KestoV3EchoMode> parse_echo_mode_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<KestoV3RecordMarkerMode> parse_record_marker_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<KestoV3TerminatorChar> parse_terminator_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<KestoV3RfChannelSelection> parse_rf_channel_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<KestoV3TransmitterAssociationMode> parse_association_mode_reply(std::string_view line);

[[nodiscard]] ReplyOutcome<SlotReply<KestoV3UnitsReported>> parse_units_reported_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<SlotReply<KestoV3ScaleDirectionMode>> parse_scale_direction_reply(std::string_view line);
[[nodiscard]] ReplyOutcome<SlotReply<KestoV3LongScaleUsageMode>> parse_long_scale_usage_reply(std::string_view line);
// "Axis N <kind>": the kind of transmitter learned in slot N (also "unprogrammed": none).
[[nodiscard]] ReplyOutcome<SlotReply<KestoV3Transmitter>> parse_transmitter_type_reply(std::string_view line);

// The value field of a reading: a decimal number (optional sign, digits with at most one point,
// optional exponent) or inf, infinity, nan in any case. No blanks. Locale-independent.
[[nodiscard]] std::expected<double, DeviceError> parse_f64(std::string_view field);

}  // namespace qorv_hardware::devices::kesto_v3
