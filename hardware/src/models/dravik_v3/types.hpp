#pragma once

// Value types of the Dravik V3 multiplexer (3 axes): settings, one enumeration per setting,
// the linear multiplier, the axis status and the messages one poll can yield. Axes are 0-based
// here; the multiplexer's own lines number them from 1.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "json/enum_family.hpp"
#include "json/record.hpp"
#include "json/type_description.hpp"
#include "json/writer.hpp"
#include "protocol/line_messages.hpp"

namespace qorv_hardware::devices::dravik_v3 {

inline constexpr std::string_view MODULE_PATH = "qorv_hardware::devices::dravik_v3";

inline constexpr std::size_t AXIS_COUNT = 3;

// Every enumeration is held as its member index (declaration order).
enum class DravikV3SerialEchoMode : std::uint8_t { Enabled, Disabled };
constexpr json::EnumType<DravikV3SerialEchoMode> qorv_enum_type(DravikV3SerialEchoMode) {
    return {json::two_state_switch, DravikV3SerialEchoMode::Disabled, {"DravikV3SerialEchoMode", MODULE_PATH}};
}

enum class DravikV3SerialOutputMode : std::uint8_t { Position, PositionUnits, PositionTx, PositionUnitsTx };
constexpr json::EnumType<DravikV3SerialOutputMode> qorv_enum_type(DravikV3SerialOutputMode) {
    return {json::output_mode_of_four,
            DravikV3SerialOutputMode::PositionUnitsTx,
            {"DravikV3SerialOutputMode", MODULE_PATH}};
}

enum class DravikV3SerialDelimiterMode : std::uint8_t { Tab, Space, Comma };
constexpr json::EnumType<DravikV3SerialDelimiterMode> qorv_enum_type(DravikV3SerialDelimiterMode) {
    return {json::serial_delimiter, DravikV3SerialDelimiterMode::Comma, {"DravikV3SerialDelimiterMode", MODULE_PATH}};
}

enum class DravikV3SerialRecordMarkerMode : std::uint8_t { Enabled, Disabled };
constexpr json::EnumType<DravikV3SerialRecordMarkerMode> qorv_enum_type(DravikV3SerialRecordMarkerMode) {
    return {json::two_state_switch,
            DravikV3SerialRecordMarkerMode::Disabled,
            {"DravikV3SerialRecordMarkerMode", MODULE_PATH}};
}

enum class DravikV3SerialTerminatorMode : std::uint8_t { CrLf, Cr, LfCr, CrCr, Semicolon, Asterisk };
constexpr json::EnumType<DravikV3SerialTerminatorMode> qorv_enum_type(DravikV3SerialTerminatorMode) {
    return {json::terminator, DravikV3SerialTerminatorMode::Asterisk, {"DravikV3SerialTerminatorMode", MODULE_PATH}};
}

enum class DravikV3UnitsReported : std::uint8_t { MM, Inches };
constexpr json::EnumType<DravikV3UnitsReported> qorv_enum_type(DravikV3UnitsReported) {
    return {json::units_of_two, DravikV3UnitsReported::Inches, {"DravikV3UnitsReported", MODULE_PATH}};
}

enum class DravikV3ScaleDirectionMode : std::uint8_t { Default, Reversed };
constexpr json::EnumType<DravikV3ScaleDirectionMode> qorv_enum_type(DravikV3ScaleDirectionMode) {
    return {json::scale_direction, DravikV3ScaleDirectionMode::Reversed, {"DravikV3ScaleDirectionMode", MODULE_PATH}};
}

enum class DravikV3LongScaleUsage : std::uint8_t { Enabled, Disabled };
constexpr json::EnumType<DravikV3LongScaleUsage> qorv_enum_type(DravikV3LongScaleUsage) {
    return {json::two_state_switch, DravikV3LongScaleUsage::Disabled, {"DravikV3LongScaleUsage", MODULE_PATH}};
}

enum class DravikV3DisplayResolution : std::uint8_t { Dp0, Dp1, Dp2, Dp3, Dp4 };
constexpr json::EnumType<DravikV3DisplayResolution> qorv_enum_type(DravikV3DisplayResolution) {
    return {json::display_resolution, DravikV3DisplayResolution::Dp4, {"DravikV3DisplayResolution", MODULE_PATH}};
}

enum class DravikV3EncoderSensitivityMode : std::uint8_t { Sense0, Sense1, Sense2, Sense3 };
constexpr json::EnumType<DravikV3EncoderSensitivityMode> qorv_enum_type(DravikV3EncoderSensitivityMode) {
    return {json::encoder_sensitivity,
            DravikV3EncoderSensitivityMode::Sense3,
            {"DravikV3EncoderSensitivityMode", MODULE_PATH}};
}

// The factor by which the multiplexer scales an axis's readings. Any value is held; the bounds
// are checked where a value comes in.
struct DravikV3LinearMultiplier {
    static constexpr json::TypeMeta json_type{"DravikV3LinearMultiplier", MODULE_PATH};

    double value = 0.0;

    // Written as the bare number (null when not finite).
    static constexpr auto json_inner() { return &DravikV3LinearMultiplier::value; }

    friend bool operator==(const DravikV3LinearMultiplier&, const DravikV3LinearMultiplier&) = default;
};

// The status digit as reported: bit i set means axis i is connected; higher bits name no axis.
struct DravikV3AxisStatus {
    static constexpr json::TypeMeta json_type{"DravikV3AxisStatus", MODULE_PATH};

    std::uint8_t value = 0;

    // Written as the bare number.
    static constexpr auto json_inner() { return &DravikV3AxisStatus::value; }

    friend bool operator==(const DravikV3AxisStatus&, const DravikV3AxisStatus&) = default;
};

struct DravikV3AxisSettings {
    static constexpr json::TypeMeta json_type{"DravikV3AxisSettings", MODULE_PATH};

    DravikV3UnitsReported units_reported{};
    DravikV3ScaleDirectionMode scale_direction{};
    DravikV3LongScaleUsage long_scale_mode{};
    DravikV3LinearMultiplier linear_multiplier{};
    DravikV3DisplayResolution display_resolution{};
    DravikV3EncoderSensitivityMode encoder_sensitivity_mode{};

    static constexpr auto json_fields() {
        return std::tuple{json::member("unitsReported", &DravikV3AxisSettings::units_reported),
                          json::member("scaleDirection", &DravikV3AxisSettings::scale_direction),
                          json::member("longScaleMode", &DravikV3AxisSettings::long_scale_mode),
                          json::member("linearMultiplier", &DravikV3AxisSettings::linear_multiplier),
                          json::member("displayResolution", &DravikV3AxisSettings::display_resolution),
                          json::member("encoderSensitivityMode", &DravikV3AxisSettings::encoder_sensitivity_mode)};
    }

    friend bool operator==(const DravikV3AxisSettings&, const DravikV3AxisSettings&) = default;
};

// `"key":` and the three axes' settings as an array, axis 0 first.
void write_dravik_v3_per_axis_settings_field(json::Writer& w, std::string_view key,
                                             const std::array<DravikV3AxisSettings, AXIS_COUNT>& axes);

struct DravikV3Settings {
    static constexpr json::TypeMeta json_type{"DravikV3Settings", MODULE_PATH};

    DravikV3SerialEchoMode serial_echo{};
    DravikV3SerialOutputMode serial_output_mode{};
    DravikV3SerialDelimiterMode serial_delimiter_char{};
    DravikV3SerialRecordMarkerMode serial_record_marker{};
    DravikV3SerialTerminatorMode serial_terminator_char{};
    // Element i is axis i (the multiplexer's axis i + 1).
    std::array<DravikV3AxisSettings, AXIS_COUNT> per_axis_settings{};

    static constexpr auto json_fields() {
        return std::tuple{json::member("serialEcho", &DravikV3Settings::serial_echo),
                          json::member("serialOutputMode", &DravikV3Settings::serial_output_mode),
                          json::member("serialDelimiterChar", &DravikV3Settings::serial_delimiter_char),
                          json::member("serialRecordMarker", &DravikV3Settings::serial_record_marker),
                          json::member("serialTerminatorChar", &DravikV3Settings::serial_terminator_char),
                          json::member("perAxisSettings", &DravikV3Settings::per_axis_settings,
                                       write_dravik_v3_per_axis_settings_field)};
    }

    friend bool operator==(const DravikV3Settings&, const DravikV3Settings&) = default;
};

// A per-axis setting change that the multiplexer confirmed; the axis is named by the outer message.
struct DravikV3AxisMessage {
    static constexpr json::TypeMeta json_type{"DravikV3AxisMessage", MODULE_PATH};

    using UnitsReportedSet = json::OneFieldMessage<"units_reported", DravikV3UnitsReported>;
    using ScaleDirectionModeSet = json::OneFieldMessage<"scale_direction_mode", DravikV3ScaleDirectionMode>;
    using LongScaleUsageSet = json::OneFieldMessage<"long_scale_usage", DravikV3LongScaleUsage>;
    using LinearMultiplierSet = json::OneFieldMessage<"linear_multiplier", DravikV3LinearMultiplier>;
    using DisplayResolutionSet = json::OneFieldMessage<"display_resolution", DravikV3DisplayResolution>;
    using EncoderSensitivityModeSet = json::OneFieldMessage<"encoder_sensitivity_mode", DravikV3EncoderSensitivityMode>;

    using Value = std::variant<UnitsReportedSet, ScaleDirectionModeSet, LongScaleUsageSet, LinearMultiplierSet,
                               DisplayResolutionSet, EncoderSensitivityModeSet>;
    Value value;

    // Written as an object: "type" with the tag, then the alternative's field.
    static constexpr std::array<std::string_view, 6> json_tags{"unitsReportedSet",     "scaleDirectionModeSet",
                                                               "longScaleUsageSet",    "linearMultiplierSet",
                                                               "displayResolutionSet", "encoderSensitivityModeSet"};

    friend bool operator==(const DravikV3AxisMessage&, const DravikV3AxisMessage&) = default;
};

// `"key":` and the confirmation as a nested object: "type" with its tag, then its one field.
void write_dravik_v3_axis_message_field(json::Writer& w, std::string_view key, const DravikV3AxisMessage& message);

// What one line of the multiplexer means. Alternatives are in the order of their JSON tags.
struct DravikV3Message {
    static constexpr json::TypeMeta json_type{"DravikV3Message", MODULE_PATH,
                                              " Update messages from the Dravik 3 device."};

    // A reading; `position` is in metres.
    using AxisReading = shared::AxisReading;
    using SerialEchoModeSet = json::OneFieldMessage<"echo_mode", DravikV3SerialEchoMode>;
    using SerialOutputModeSet = json::OneFieldMessage<"serial_output_mode", DravikV3SerialOutputMode>;
    using SerialDelimiterModeSet = json::OneFieldMessage<"serial_delimiter_mode", DravikV3SerialDelimiterMode>;
    using SerialRecordMarkerModeSet =
        json::OneFieldMessage<"serial_record_marker_mode", DravikV3SerialRecordMarkerMode>;
    using SerialTerminatorModeSet = json::OneFieldMessage<"serial_terminator_mode", DravikV3SerialTerminatorMode>;
    // JSON tag "dravikV3AxisMessage".
    struct AxisMessage {
        std::size_t axis = 0;
        DravikV3AxisMessage message;
        static constexpr auto json_fields() {
            return std::tuple{json::member("axis", &AxisMessage::axis),
                              json::member("message", &AxisMessage::message, write_dravik_v3_axis_message_field)};
        }
        friend bool operator==(const AxisMessage&, const AxisMessage&) = default;
    };
    using AxisStatusUpdate = json::OneFieldMessage<"axis_status", DravikV3AxisStatus>;
    using Unrecognized = shared::Unrecognized;

    using Value =
        std::variant<AxisReading, SerialEchoModeSet, SerialOutputModeSet, SerialDelimiterModeSet,
                     SerialRecordMarkerModeSet, SerialTerminatorModeSet, AxisMessage, AxisStatusUpdate, Unrecognized>;
    Value value;

    // Written into the object that DeviceMessage opens: "type" with the tag, then the alternative's fields.
    static constexpr std::array<std::string_view, 9> json_tags{"axisReading",
                                                               "serialEchoModeSet",
                                                               "serialOutputModeSet",
                                                               "serialDelimiterModeSet",
                                                               "serialRecordMarkerModeSet",
                                                               "serialTerminatorModeSet",
                                                               "dravikV3AxisMessage",
                                                               "axisStatusUpdate",
                                                               "unrecognized"};

    friend bool operator==(const DravikV3Message&, const DravikV3Message&) = default;
};

// The settings object as a value, e.g. of "settings" inside DeviceSettings.
void write_dravik_v3_settings_value(json::Writer& w, const DravikV3Settings& settings);

// Registers every Dravik V3 type (those the messages and settings reach, and the argument
// enumerations) into `collection`; already held types are left as they are.
void register_dravik_v3_types(json::TypeCollection& collection);

}  // namespace qorv_hardware::devices::dravik_v3
