#pragma once

// The Dravik V3's settings, one row each (see devices/model/setting_rows.hpp), in the order
// connect asks them and the poll offers a line to their parsers: the rows it states as the Kesto
// V4 does (model/shared_rows.hpp) and its encoder sensitivity.

#include <tuple>

#include "models/dravik_v3/lines.hpp"
#include "models/dravik_v3/parsers.hpp"
#include "models/dravik_v3/types.hpp"
#include "models/model/setting_rows.hpp"
#include "models/model/shared_rows.hpp"

namespace qorv_hardware::devices::dravik_v3 {

struct rows : model::SharedRows<DravikV3Message, SharedReplies, parse_units_reported_reply,
                                parse_long_scale_usage_reply, parse_linear_multiplier_reply> {
    static constexpr auto ENCODER_SENSITIVITY = model::axis_setting<AxisMessage::EncoderSensitivityModeSet>(
        "es", parse_encoder_sensitivity_reply, &AxisSettings::encoder_sensitivity_mode, ENCODER_SENSITIVITY_SETTING);

    static constexpr auto DEVICE_SETTINGS =
        std::tuple{SERIAL_ECHO, SERIAL_OUTPUT_MODE, SERIAL_DELIMITER, SERIAL_RECORD_MARKER, SERIAL_TERMINATOR};
    static constexpr auto AXIS_SETTINGS = std::tuple{UNITS_REPORTED,    SCALE_DIRECTION,    LONG_SCALE,
                                                     LINEAR_MULTIPLIER, DISPLAY_RESOLUTION, ENCODER_SENSITIVITY};
};

// The rows follow the multiplexer's lists; the status parser, offered apart, comes first.
static_assert(REPLY_PARSER_ORDER.front() == model::message_tag<DravikV3Message, DravikV3Message::AxisStatusUpdate>());
static_assert(model::rows_confirm<DravikV3Message>(rows::DEVICE_SETTINGS, REPLY_PARSER_ORDER, 1));
static_assert(model::rows_confirm<DravikV3AxisMessage>(rows::AXIS_SETTINGS, REPLY_PARSER_ORDER, 6));
static_assert(std::tuple_size_v<decltype(rows::DEVICE_SETTINGS)> + std::tuple_size_v<decltype(rows::AXIS_SETTINGS)> +
                  1 ==
              REPLY_PARSER_ORDER.size());
static_assert(model::rows_query(rows::DEVICE_SETTINGS, DEVICE_QUERIES));
static_assert(std::tuple_size_v<decltype(rows::DEVICE_SETTINGS)> == DEVICE_QUERIES.size() &&
              std::tuple_size_v<decltype(rows::AXIS_SETTINGS)> == AXIS_QUERIES.size());
static_assert(model::rows_query(rows::AXIS_SETTINGS, AXIS_QUERIES, " n\n"));
static_assert(model::rows_set(rows::DEVICE_SETTINGS, SETTER_LINES));
static_assert(model::rows_set(rows::AXIS_SETTINGS, SETTER_LINES, 5));
static_assert(std::tuple_size_v<decltype(rows::DEVICE_SETTINGS)> + std::tuple_size_v<decltype(rows::AXIS_SETTINGS)> ==
              SETTER_LINES.size());

}  // namespace qorv_hardware::devices::dravik_v3
