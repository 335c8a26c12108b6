#pragma once

// The Kesto V3's settings, one row each (see devices/model/setting_rows.hpp), in the order
// connect asks them and the poll offers a line to their parsers. The slot rows are asked of each
// learned transmitter only; the learning mode is asked apart, after the transmitter list.

#include <tuple>
#include <type_traits>

#include "models/kesto_v3/lines.hpp"
#include "models/kesto_v3/parsers.hpp"
#include "models/kesto_v3/types.hpp"
#include "models/model/setting_rows.hpp"

namespace qorv_hardware::devices::kesto_v3::rows {

using model::axis_setting;
using model::device_setting;

inline constexpr auto OUTPUT_MODE = device_setting<KestoV3Message::OutputModeSet>(
    "o\r", parse_output_mode_reply, &KestoV3Settings::output_mode, shared::OUTPUT_MODE_SETTING);
// Goes out as the delimiter byte itself.
inline constexpr auto DELIMITER = device_setting<KestoV3Message::DelimiterSet>(
    "d\r", parse_delimiter_reply, &KestoV3Settings::delimiter_char, shared::DELIMITER_SETTING);
inline constexpr auto ECHO = device_setting<KestoV3Message::EchoSet>("e\r", parse_echo_mode_reply,
                                                                     &KestoV3Settings::echo_mode, shared::ECHO_SETTING);
inline constexpr auto RECORD_MARKER = device_setting<KestoV3Message::RecordMarkerSet>(
    "m\r", parse_record_marker_reply, &KestoV3Settings::record_marker_mode, shared::RECORD_MARKER_SETTING);
inline constexpr auto TERMINATOR = device_setting<KestoV3Message::TerminatorCharSet>(
    "t\r", parse_terminator_reply, &KestoV3Settings::terminator_char, shared::TERMINATOR_SETTING);
// Goes out as the channel number (see rf_channel_command).
inline constexpr auto RF_CHANNEL = device_setting<KestoV3Message::RfChannelSet>(
    "f\r", parse_rf_channel_reply, &KestoV3Settings::rf_channel_selection, RF_CHANNEL_SETTING);

inline constexpr auto UNITS_REPORTED = axis_setting<KestoV3TransmitterMessage::UnitsReportedSet>(
    "u", parse_units_reported_reply, &KestoV3TransmitterSettings::units_reported, shared::UNITS_REPORTED_SETTING);
inline constexpr auto SCALE_DIRECTION = axis_setting<KestoV3TransmitterMessage::ScaleDirectionSet>(
    "s", parse_scale_direction_reply, &KestoV3TransmitterSettings::scale_direction, shared::SCALE_DIRECTION_SETTING);
inline constexpr auto LONG_SCALE = axis_setting<KestoV3TransmitterMessage::LongScaleUsageSet>(
    "g", parse_long_scale_usage_reply, &KestoV3TransmitterSettings::long_scale_usage, shared::LONG_SCALE_SETTING);

inline constexpr auto DEVICE_SETTINGS = std::tuple{OUTPUT_MODE, DELIMITER, ECHO, RECORD_MARKER, TERMINATOR, RF_CHANNEL};
inline constexpr auto SLOT_SETTINGS = std::tuple{UNITS_REPORTED, SCALE_DIRECTION, LONG_SCALE};

// The poll offers a line to the learning mode's parser between the terminator's and the RF
// channel's: the device-wide rows before it.
inline constexpr auto REPLIES_BEFORE_LEARNING_MODE =
    std::tuple{OUTPUT_MODE, DELIMITER, ECHO, RECORD_MARKER, TERMINATOR};
static_assert(std::is_same_v<decltype(std::tuple_cat(REPLIES_BEFORE_LEARNING_MODE, std::tuple{RF_CHANNEL})),
                             std::remove_const_t<decltype(DEVICE_SETTINGS)>>);

// The rows follow the receiver's lists.
static_assert(model::rows_confirm<KestoV3Message>(REPLIES_BEFORE_LEARNING_MODE, REPLY_PARSER_ORDER));
static_assert(REPLY_PARSER_ORDER[5] == model::message_tag<KestoV3Message, KestoV3Message::TransmitterAssociationSet>());
static_assert(model::rows_confirm<KestoV3Message>(std::tuple{RF_CHANNEL}, REPLY_PARSER_ORDER, 6));
static_assert(model::rows_confirm<KestoV3TransmitterMessage>(SLOT_SETTINGS, REPLY_PARSER_ORDER, 7));
static_assert(REPLY_PARSER_ORDER[10] == model::message_tag<KestoV3Message, KestoV3Message::TransmitterLearned>() &&
              REPLY_PARSER_ORDER.size() == 11);
static_assert(model::rows_query(DEVICE_SETTINGS, DEVICE_QUERIES) &&
              std::tuple_size_v<decltype(DEVICE_SETTINGS)> == DEVICE_QUERIES.size());
static_assert(model::rows_query(SLOT_SETTINGS, SLOT_QUERIES, " N\r") &&
              std::tuple_size_v<decltype(SLOT_SETTINGS)> == SLOT_QUERIES.size());
static_assert(model::rows_set(DEVICE_SETTINGS, SETTER_LINES) && model::rows_set(SLOT_SETTINGS, SETTER_LINES, 6) &&
              std::tuple_size_v<decltype(DEVICE_SETTINGS)> + std::tuple_size_v<decltype(SLOT_SETTINGS)> ==
                  SETTER_LINES.size());

}  // namespace qorv_hardware::devices::kesto_v3::rows
