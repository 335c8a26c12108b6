#pragma once

// The Dravik V3's settings, one row each (see devices/model/setting_rows.hpp), in the order
// connect asks them and the poll offers a line to their parsers.

#include <tuple>

#include "models/dravik_v3/parsers.hpp"
#include "models/dravik_v3/types.hpp"
#include "models/model/setting_rows.hpp"

namespace qorv_hardware::devices::dravik_v3::rows {

using model::axis_setting;
using model::device_setting;
using M = DravikV3Message;
using A = DravikV3AxisMessage;
using S = DravikV3Settings;
using X = DravikV3AxisSettings;

inline constexpr auto SERIAL_ECHO =
    device_setting<M::SerialEchoModeSet>("e\n", parse_serial_echo_reply, &S::serial_echo, shared::ECHO_SETTING);
inline constexpr auto SERIAL_OUTPUT_MODE = device_setting<M::SerialOutputModeSet>(
    "o\n", parse_serial_output_mode_reply, &S::serial_output_mode, shared::OUTPUT_MODE_SETTING);
inline constexpr auto SERIAL_DELIMITER = device_setting<M::SerialDelimiterModeSet>(
    "d\n", parse_serial_delimiter_reply, &S::serial_delimiter_char, shared::DELIMITER_SETTING);
inline constexpr auto SERIAL_RECORD_MARKER = device_setting<M::SerialRecordMarkerModeSet>(
    "m\n", parse_serial_record_marker_reply, &S::serial_record_marker, shared::RECORD_MARKER_SETTING);
inline constexpr auto SERIAL_TERMINATOR = device_setting<M::SerialTerminatorModeSet>(
    "t\n", parse_serial_terminator_reply, &S::serial_terminator_char, shared::TERMINATOR_SETTING);

inline constexpr auto UNITS_REPORTED = axis_setting<A::UnitsReportedSet>(
    "u", parse_units_reported_reply, &X::units_reported, shared::UNITS_REPORTED_SETTING);
inline constexpr auto SCALE_DIRECTION = axis_setting<A::ScaleDirectionModeSet>(
    "s", parse_scale_direction_reply, &X::scale_direction, shared::SCALE_DIRECTION_SETTING);
inline constexpr auto LONG_SCALE = axis_setting<A::LongScaleUsageSet>("g", parse_long_scale_usage_reply,
                                                                      &X::long_scale_mode, shared::LONG_SCALE_SETTING);
inline constexpr auto LINEAR_MULTIPLIER = axis_setting<A::LinearMultiplierSet>(
    "lm", parse_linear_multiplier_reply, &X::linear_multiplier, shared::LINEAR_MULTIPLIER_SETTING);
inline constexpr auto DISPLAY_RESOLUTION = axis_setting<A::DisplayResolutionSet>(
    "dr", parse_display_resolution_reply, &X::display_resolution, shared::DISPLAY_RESOLUTION_SETTING);
inline constexpr auto ENCODER_SENSITIVITY = axis_setting<A::EncoderSensitivityModeSet>(
    "es", parse_encoder_sensitivity_reply, &X::encoder_sensitivity_mode, shared::ENCODER_SENSITIVITY_SETTING);

inline constexpr auto DEVICE_SETTINGS =
    std::tuple{SERIAL_ECHO, SERIAL_OUTPUT_MODE, SERIAL_DELIMITER, SERIAL_RECORD_MARKER, SERIAL_TERMINATOR};
inline constexpr auto AXIS_SETTINGS =
    std::tuple{UNITS_REPORTED, SCALE_DIRECTION, LONG_SCALE, LINEAR_MULTIPLIER, DISPLAY_RESOLUTION, ENCODER_SENSITIVITY};

}  // namespace qorv_hardware::devices::dravik_v3::rows
