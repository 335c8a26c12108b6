#pragma once

// The Kesto V4's settings, one row each (see devices/model/setting_rows.hpp), in the order
// connect asks them and the poll offers a line to their parsers: the rows it states as the Dravik
// V3 does (model/shared_rows.hpp) and its keyboard output mode and output ports. The keyboard
// delimiters (three per axis) are asked and confirmed apart, after the rows.

#include <string_view>
#include <tuple>

#include "models/kesto_v4/lines.hpp"
#include "models/kesto_v4/parsers.hpp"
#include "models/kesto_v4/types.hpp"
#include "models/model/confirmation.hpp"
#include "models/model/setting_rows.hpp"
#include "models/model/shared_rows.hpp"

namespace qorv_hardware::devices::kesto_v4 {

struct rows : model::SharedRows<KestoV4Message, SharedReplies, parse_units_reported_reply, parse_long_scale_usage_reply,
                                parse_linear_multiplier_reply> {
    static constexpr auto KEYBOARD_OUTPUT_MODE = model::device_setting<Message::KeyboardOutputModeSet>(
        "ko\n", parse_keyboard_output_mode_reply, &Settings::keyboard_output_mode, KEYBOARD_OUTPUT_MODE_SETTING);
    static constexpr auto OUTPUT_PORTS = model::axis_setting<AxisMessage::OutputPortsSet>(
        "op", parse_output_ports_reply, &AxisSettings::output_ports, OUTPUT_PORTS_SETTING);

    // "kd n i" asks one of an axis's three keyboard delimiters, "KD n i d" sets it.
    static constexpr std::string_view KEYBOARD_DELIMITER_QUERY = "kd";
    static constexpr shared::SettingRow KEYBOARD_DELIMITER = KEYBOARD_DELIMITER_SETTING;

    static constexpr auto DEVICE_SETTINGS = std::tuple{SERIAL_ECHO,      SERIAL_OUTPUT_MODE,   KEYBOARD_OUTPUT_MODE,
                                                       SERIAL_DELIMITER, SERIAL_RECORD_MARKER, SERIAL_TERMINATOR};
    static constexpr auto AXIS_SETTINGS =
        std::tuple{UNITS_REPORTED, SCALE_DIRECTION, LONG_SCALE, OUTPUT_PORTS, LINEAR_MULTIPLIER, DISPLAY_RESOLUTION};

    // The confirmation beyond the rows, for the tools that describe the messages to the page: the
    // keyboard delimiters are asked and set one at a time ("kd n i"), and each answer confirms
    // all three of the axis (see KestoV4Protocol::claimed_reply).
    static constexpr auto AXIS_CONFIRMATIONS_BEYOND_ROWS =
        std::tuple{model::confirmation<AxisMessage::KeyboardDelimitersSet>(&AxisSettings::keyboard_delimiters)};
};

// The rows follow the receiver's lists: the status parser comes first and the keyboard delimiter
// parser last, both offered apart from the rows.
static_assert(REPLY_PARSER_ORDER.front() == model::message_tag<KestoV4Message, KestoV4Message::AxisStatusUpdated>());
static_assert(model::rows_confirm<KestoV4Message>(rows::DEVICE_SETTINGS, REPLY_PARSER_ORDER, 1));
static_assert(model::rows_confirm<KestoV4AxisMessage>(rows::AXIS_SETTINGS, REPLY_PARSER_ORDER, 7));
static_assert(REPLY_PARSER_ORDER.back() ==
              model::message_tag<KestoV4AxisMessage, KestoV4AxisMessage::KeyboardDelimitersSet>());
static_assert(std::tuple_size_v<decltype(rows::DEVICE_SETTINGS)> + std::tuple_size_v<decltype(rows::AXIS_SETTINGS)> +
                  2 ==
              REPLY_PARSER_ORDER.size());
static_assert(model::rows_query(rows::DEVICE_SETTINGS, DEVICE_QUERIES));
static_assert(std::tuple_size_v<decltype(rows::DEVICE_SETTINGS)> == DEVICE_QUERIES.size() &&
              std::tuple_size_v<decltype(rows::AXIS_SETTINGS)> + KEYBOARD_DELIMITER_COUNT == AXIS_QUERIES.size());
static_assert(model::rows_query(rows::AXIS_SETTINGS, AXIS_QUERIES, " n\n"));
static_assert(AXIS_QUERIES[6] == "kd n 1\n" && AXIS_QUERIES[6].starts_with(rows::KEYBOARD_DELIMITER_QUERY));
static_assert(model::rows_set(rows::DEVICE_SETTINGS, SETTER_LINES));
static_assert(model::rows_set(rows::AXIS_SETTINGS, SETTER_LINES, 6));
static_assert(shared::is_form_of(SETTER_LINES.back(), rows::KEYBOARD_DELIMITER));
static_assert(std::tuple_size_v<decltype(rows::DEVICE_SETTINGS)> + std::tuple_size_v<decltype(rows::AXIS_SETTINGS)> +
                  1 ==
              SETTER_LINES.size());

}  // namespace qorv_hardware::devices::kesto_v4
