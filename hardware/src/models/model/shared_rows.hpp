#pragma once

// The settings rows the Kesto V4 and the Dravik V3 state alike (see setting_rows.hpp): the same
// queries, fields, setter letters and messages over each model's own types. The replies they
// share are parsed by the model's `Replies` (protocol/shared_replies.hpp: its settings type and
// texts); the units, long scale and multiplier replies, whose words and forms differ, by the
// model's own parsers. A model's `rows` derives from this and adds its own rows and its tables.

#include "models/model/setting_rows.hpp"
#include "protocol/common_setters.hpp"
#include "protocol/shared_replies.hpp"

namespace qorv_hardware::devices::model {

template <class ModelMessage, class Replies, auto PARSE_UNITS, auto PARSE_LONG_SCALE, auto PARSE_MULTIPLIER>
struct SharedRows {
    // The model's message, per-axis message, device-wide settings and per-axis settings.
    using Message = ModelMessage;
    using AxisMessage = decltype(Message::AxisMessage::message);
    using Settings = typename Replies::Settings;
    using AxisSettings = typename Replies::Axis;

    static constexpr auto SERIAL_ECHO = device_setting<typename Message::SerialEchoModeSet>(
        "e\n", Replies::serial_echo, &Settings::serial_echo, shared::ECHO_SETTING);
    static constexpr auto SERIAL_OUTPUT_MODE = device_setting<typename Message::SerialOutputModeSet>(
        "o\n", Replies::serial_output_mode, &Settings::serial_output_mode, shared::OUTPUT_MODE_SETTING);
    static constexpr auto SERIAL_DELIMITER = device_setting<typename Message::SerialDelimiterModeSet>(
        "d\n", Replies::serial_delimiter, &Settings::serial_delimiter_char, shared::DELIMITER_SETTING);
    static constexpr auto SERIAL_RECORD_MARKER = device_setting<typename Message::SerialRecordMarkerModeSet>(
        "m\n", Replies::serial_record_marker, &Settings::serial_record_marker, shared::RECORD_MARKER_SETTING);
    static constexpr auto SERIAL_TERMINATOR = device_setting<typename Message::SerialTerminatorModeSet>(
        "t\n", Replies::serial_terminator, &Settings::serial_terminator_char, shared::TERMINATOR_SETTING);

    static constexpr auto UNITS_REPORTED = axis_setting<typename AxisMessage::UnitsReportedSet>(
        "u", PARSE_UNITS, &AxisSettings::units_reported, shared::UNITS_REPORTED_SETTING);
    static constexpr auto SCALE_DIRECTION = axis_setting<typename AxisMessage::ScaleDirectionModeSet>(
        "s", Replies::scale_direction, &AxisSettings::scale_direction, shared::SCALE_DIRECTION_SETTING);
    static constexpr auto LONG_SCALE = axis_setting<typename AxisMessage::LongScaleUsageSet>(
        "g", PARSE_LONG_SCALE, &AxisSettings::long_scale_mode, shared::LONG_SCALE_SETTING);
    static constexpr auto LINEAR_MULTIPLIER = axis_setting<typename AxisMessage::LinearMultiplierSet>(
        "lm", PARSE_MULTIPLIER, &AxisSettings::linear_multiplier, shared::LINEAR_MULTIPLIER_SETTING);
    static constexpr auto DISPLAY_RESOLUTION = axis_setting<typename AxisMessage::DisplayResolutionSet>(
        "dr", Replies::display_resolution, &AxisSettings::display_resolution, shared::DISPLAY_RESOLUTION_SETTING);
};

}  // namespace qorv_hardware::devices::model
