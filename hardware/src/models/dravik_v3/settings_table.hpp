#pragma once

// The Dravik V3's settings, one row each (see devices/model/setting_rows.hpp), in the order
// connect asks them and the poll offers a line to their parsers: the rows it states as the Kesto
// V4 does (model/shared_rows.hpp) and its encoder sensitivity.

#include <tuple>

#include "models/dravik_v3/parsers.hpp"
#include "models/dravik_v3/types.hpp"
#include "models/model/setting_rows.hpp"
#include "models/model/shared_rows.hpp"

namespace qorv_hardware::devices::dravik_v3 {

struct rows : model::SharedRows<DravikV3Message, SharedReplies, parse_units_reported_reply,
                                parse_long_scale_usage_reply, parse_linear_multiplier_reply> {
    static constexpr auto ENCODER_SENSITIVITY = model::axis_setting<A::EncoderSensitivityModeSet>(
        "es", parse_encoder_sensitivity_reply, &X::encoder_sensitivity_mode, shared::ENCODER_SENSITIVITY_SETTING);

    static constexpr auto DEVICE_SETTINGS =
        std::tuple{SERIAL_ECHO, SERIAL_OUTPUT_MODE, SERIAL_DELIMITER, SERIAL_RECORD_MARKER, SERIAL_TERMINATOR};
    static constexpr auto AXIS_SETTINGS = std::tuple{UNITS_REPORTED,    SCALE_DIRECTION,    LONG_SCALE,
                                                     LINEAR_MULTIPLIER, DISPLAY_RESOLUTION, ENCODER_SENSITIVITY};
};

}  // namespace qorv_hardware::devices::dravik_v3
