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

template <class Message, class Replies, auto PARSE_UNITS, auto PARSE_LONG_SCALE, auto PARSE_MULTIPLIER>
struct SharedRows {
    using M = Message;
    using A = decltype(M::AxisMessage::message);
    using S = typename Replies::Settings;
    using X = typename Replies::Axis;

    static constexpr auto SERIAL_ECHO = device_setting<typename M::SerialEchoModeSet>(
        "e\n", Replies::serial_echo, &S::serial_echo, shared::ECHO_SETTING);
    static constexpr auto SERIAL_OUTPUT_MODE = device_setting<typename M::SerialOutputModeSet>(
        "o\n", Replies::serial_output_mode, &S::serial_output_mode, shared::OUTPUT_MODE_SETTING);
    static constexpr auto SERIAL_DELIMITER = device_setting<typename M::SerialDelimiterModeSet>(
        "d\n", Replies::serial_delimiter, &S::serial_delimiter_char, shared::DELIMITER_SETTING);
    static constexpr auto SERIAL_RECORD_MARKER = device_setting<typename M::SerialRecordMarkerModeSet>(
        "m\n", Replies::serial_record_marker, &S::serial_record_marker, shared::RECORD_MARKER_SETTING);
    static constexpr auto SERIAL_TERMINATOR = device_setting<typename M::SerialTerminatorModeSet>(
        "t\n", Replies::serial_terminator, &S::serial_terminator_char, shared::TERMINATOR_SETTING);

    static constexpr auto UNITS_REPORTED = axis_setting<typename A::UnitsReportedSet>(
        "u", PARSE_UNITS, &X::units_reported, shared::UNITS_REPORTED_SETTING);
    static constexpr auto SCALE_DIRECTION = axis_setting<typename A::ScaleDirectionModeSet>(
        "s", Replies::scale_direction, &X::scale_direction, shared::SCALE_DIRECTION_SETTING);
    static constexpr auto LONG_SCALE = axis_setting<typename A::LongScaleUsageSet>(
        "g", PARSE_LONG_SCALE, &X::long_scale_mode, shared::LONG_SCALE_SETTING);
    static constexpr auto LINEAR_MULTIPLIER = axis_setting<typename A::LinearMultiplierSet>(
        "lm", PARSE_MULTIPLIER, &X::linear_multiplier, shared::LINEAR_MULTIPLIER_SETTING);
    static constexpr auto DISPLAY_RESOLUTION = axis_setting<typename A::DisplayResolutionSet>(
        "dr", Replies::display_resolution, &X::display_resolution, shared::DISPLAY_RESOLUTION_SETTING);
};

}  // namespace qorv_hardware::devices::model
