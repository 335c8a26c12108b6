#pragma once

// The Kesto V4's settings, one row each (see devices/model/setting_rows.hpp), in the order
// connect asks them and the poll offers a line to their parsers. The keyboard delimiters (three
// per axis) are asked and confirmed apart, after the rows.

#include <tuple>

#include "models/kesto_v4/parsers.hpp"
#include "models/kesto_v4/types.hpp"
#include "models/model/setting_rows.hpp"

namespace qorv_hardware::devices::kesto_v4::rows {

using model::axis_setting;
using model::device_setting;
using M = KestoV4Message;
using A = KestoV4AxisMessage;
using S = KestoV4Settings;
using X = KestoV4AxisSettings;

inline constexpr auto SERIAL_ECHO =
    device_setting<M::SerialEchoModeSet>("e\n", parse_serial_echo_reply, &S::serial_echo, shared::ECHO_SETTING);
inline constexpr auto SERIAL_OUTPUT_MODE = device_setting<M::SerialOutputModeSet>(
    "o\n", parse_serial_output_mode_reply, &S::serial_output_mode, shared::OUTPUT_MODE_SETTING);
inline constexpr auto KEYBOARD_OUTPUT_MODE = device_setting<M::KeyboardOutputModeSet>(
    "ko\n", parse_keyboard_output_mode_reply, &S::keyboard_output_mode, shared::KEYBOARD_OUTPUT_MODE_SETTING);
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
inline constexpr auto OUTPUT_PORTS =
    axis_setting<A::OutputPortsSet>("op", parse_output_ports_reply, &X::output_ports, shared::OUTPUT_PORTS_SETTING);
inline constexpr auto LINEAR_MULTIPLIER = axis_setting<A::LinearMultiplierSet>(
    "lm", parse_linear_multiplier_reply, &X::linear_multiplier, shared::LINEAR_MULTIPLIER_SETTING);
inline constexpr auto DISPLAY_RESOLUTION = axis_setting<A::DisplayResolutionSet>(
    "dr", parse_display_resolution_reply, &X::display_resolution, shared::DISPLAY_RESOLUTION_SETTING);

// "kd n i" asks one of an axis's three keyboard delimiters, "KD n i d" sets it.
inline constexpr std::string_view KEYBOARD_DELIMITER_QUERY = "kd";
inline constexpr shared::SettingRow KEYBOARD_DELIMITER{"KD"};

inline constexpr auto DEVICE_SETTINGS = std::tuple{SERIAL_ECHO,      SERIAL_OUTPUT_MODE,   KEYBOARD_OUTPUT_MODE,
                                                   SERIAL_DELIMITER, SERIAL_RECORD_MARKER, SERIAL_TERMINATOR};
inline constexpr auto AXIS_SETTINGS =
    std::tuple{UNITS_REPORTED, SCALE_DIRECTION, LONG_SCALE, OUTPUT_PORTS, LINEAR_MULTIPLIER, DISPLAY_RESOLUTION};

}  // namespace qorv_hardware::devices::kesto_v4::rows
