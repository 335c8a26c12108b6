#pragma once

// Value types of the Kesto V4 wireless receiver (8 axes): settings, axis status, one
// enumeration per setting and the messages one poll can yield. Axes are 0-based here; the
// device's own lines number them from 1.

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

namespace qorv_hardware::devices::kesto_v4 {

inline constexpr std::string_view MODULE_PATH = "qorv_hardware::devices::kesto_v4";

inline constexpr std::size_t AXIS_COUNT = 8;
inline constexpr std::size_t KEYBOARD_DELIMITER_COUNT = 3;

// Every enumeration is held as its member index (declaration order).
enum class KestoV4SerialEchoMode : std::uint8_t { Enabled, Disabled };
constexpr json::EnumType<KestoV4SerialEchoMode> qorv_enum_type(KestoV4SerialEchoMode) {
    return {json::two_state_switch, KestoV4SerialEchoMode::Disabled, {"KestoV4SerialEchoMode", MODULE_PATH}};
}

enum class KestoV4SerialOutputMode : std::uint8_t { Position, PositionUnits, PositionTx, PositionUnitsTx };
constexpr json::EnumType<KestoV4SerialOutputMode> qorv_enum_type(KestoV4SerialOutputMode) {
    return {
        json::output_mode_of_four, KestoV4SerialOutputMode::PositionUnitsTx, {"KestoV4SerialOutputMode", MODULE_PATH}};
}

enum class KestoV4KeyboardOutputMode : std::uint8_t { Position, PositionUnits, PositionTx, PositionUnitsTx };
constexpr json::EnumType<KestoV4KeyboardOutputMode> qorv_enum_type(KestoV4KeyboardOutputMode) {
    return {json::output_mode_of_four,
            KestoV4KeyboardOutputMode::PositionUnitsTx,
            {"KestoV4KeyboardOutputMode", MODULE_PATH}};
}

enum class KestoV4SerialDelimiterMode : std::uint8_t { Tab, Space, Comma };
constexpr json::EnumType<KestoV4SerialDelimiterMode> qorv_enum_type(KestoV4SerialDelimiterMode) {
    return {json::serial_delimiter, KestoV4SerialDelimiterMode::Comma, {"KestoV4SerialDelimiterMode", MODULE_PATH}};
}

enum class KestoV4SerialRecordMarkerMode : std::uint8_t { Enabled, Disabled };
constexpr json::EnumType<KestoV4SerialRecordMarkerMode> qorv_enum_type(KestoV4SerialRecordMarkerMode) {
    return {json::two_state_switch,
            KestoV4SerialRecordMarkerMode::Disabled,
            {"KestoV4SerialRecordMarkerMode", MODULE_PATH}};
}

enum class KestoV4SerialTerminatorMode : std::uint8_t { CrLf, Cr, LfCr, CrCr, Semicolon, Asterisk };
constexpr json::EnumType<KestoV4SerialTerminatorMode> qorv_enum_type(KestoV4SerialTerminatorMode) {
    return {json::terminator, KestoV4SerialTerminatorMode::Asterisk, {"KestoV4SerialTerminatorMode", MODULE_PATH}};
}

enum class KestoV4UnitsReported : std::uint8_t { MM, Inches, DroDefined };
constexpr json::EnumType<KestoV4UnitsReported> qorv_enum_type(KestoV4UnitsReported) {
    return {json::units_of_three, KestoV4UnitsReported::DroDefined, {"KestoV4UnitsReported", MODULE_PATH}};
}

enum class KestoV4ScaleDirectionMode : std::uint8_t { Default, Reversed };
constexpr json::EnumType<KestoV4ScaleDirectionMode> qorv_enum_type(KestoV4ScaleDirectionMode) {
    return {json::scale_direction, KestoV4ScaleDirectionMode::Reversed, {"KestoV4ScaleDirectionMode", MODULE_PATH}};
}

enum class KestoV4LongScaleUsage : std::uint8_t { Enabled, Disabled };
constexpr json::EnumType<KestoV4LongScaleUsage> qorv_enum_type(KestoV4LongScaleUsage) {
    return {json::two_state_switch, KestoV4LongScaleUsage::Disabled, {"KestoV4LongScaleUsage", MODULE_PATH}};
}

enum class KestoV4DisplayResolution : std::uint8_t { Dp0, Dp1, Dp2, Dp3, Dp4 };
constexpr json::EnumType<KestoV4DisplayResolution> qorv_enum_type(KestoV4DisplayResolution) {
    return {json::display_resolution, KestoV4DisplayResolution::Dp4, {"KestoV4DisplayResolution", MODULE_PATH}};
}

enum class KestoV4KeyboardDelimiter : std::uint8_t {
    None,
    Tab,
    Space,
    Comma,
    ArrowRight,
    ArrowLeft,
    ArrowUp,
    ArrowDown,
    Enter,
};
constexpr json::EnumType<KestoV4KeyboardDelimiter> qorv_enum_type(KestoV4KeyboardDelimiter) {
    return {json::keyboard_delimiter, KestoV4KeyboardDelimiter::Enter, {"KestoV4KeyboardDelimiter", MODULE_PATH}};
}

enum class KestoV4OutputPorts : std::uint8_t { SerialAndKeyboard, SerialOnly, KeyboardOnly };
constexpr json::EnumType<KestoV4OutputPorts> qorv_enum_type(KestoV4OutputPorts) {
    return {json::output_ports, KestoV4OutputPorts::KeyboardOnly, {"KestoV4OutputPorts", MODULE_PATH}};
}

// The factor by which the device scales an axis's readings. Any value is held; the bounds are
// checked where a value comes in.
struct KestoV4LinearMultiplier {
    static constexpr json::TypeMeta json_type{"KestoV4LinearMultiplier", MODULE_PATH};

    double value = 0.0;

    // Written as the bare number (null when not finite).
    static constexpr auto json_inner() { return &KestoV4LinearMultiplier::value; }

    friend bool operator==(const KestoV4LinearMultiplier&, const KestoV4LinearMultiplier&) = default;
};

// Element i is the device's keyboard delimiter number i + 1.
using KestoV4KeyboardDelimiters = std::array<KestoV4KeyboardDelimiter, KEYBOARD_DELIMITER_COUNT>;

// The three delimiters as a JSON array, element by element, first delimiter first.
void write_keyboard_delimiters_value(json::Writer& w, const KestoV4KeyboardDelimiters& delimiters);

struct KestoV4AxisSettings {
    static constexpr json::TypeMeta json_type{"KestoV4AxisSettings", MODULE_PATH};

    KestoV4UnitsReported units_reported{};
    KestoV4ScaleDirectionMode scale_direction{};
    KestoV4LongScaleUsage long_scale_mode{};
    KestoV4OutputPorts output_ports{};
    KestoV4LinearMultiplier linear_multiplier{};
    KestoV4DisplayResolution display_resolution{};
    KestoV4KeyboardDelimiters keyboard_delimiters{};

    // The list of exactly three keyboard delimiters, also in KestoV4AxisMessage.
    static json::InlineType keyboard_delimiters_type(json::TypeCollection& collection) {
        return json::fixed_list(json::inline_type_of<KestoV4KeyboardDelimiter>(collection), KEYBOARD_DELIMITER_COUNT);
    }

    static constexpr auto json_fields() {
        return std::tuple{
            json::member("unitsReported", &KestoV4AxisSettings::units_reported),
            json::member("scaleDirection", &KestoV4AxisSettings::scale_direction),
            json::member("longScaleMode", &KestoV4AxisSettings::long_scale_mode),
            json::member("outputPorts", &KestoV4AxisSettings::output_ports),
            json::member("linearMultiplier", &KestoV4AxisSettings::linear_multiplier),
            json::member("displayResolution", &KestoV4AxisSettings::display_resolution),
            json::described_member("keyboardDelimiters", &KestoV4AxisSettings::keyboard_delimiters,
                                   &KestoV4AxisSettings::keyboard_delimiters_type, write_keyboard_delimiters_value)};
    }

    friend bool operator==(const KestoV4AxisSettings&, const KestoV4AxisSettings&) = default;
};

struct KestoV4Settings {
    static constexpr json::TypeMeta json_type{"KestoV4Settings", MODULE_PATH};

    KestoV4SerialEchoMode serial_echo{};
    KestoV4SerialOutputMode serial_output_mode{};
    KestoV4KeyboardOutputMode keyboard_output_mode{};
    KestoV4SerialDelimiterMode serial_delimiter_char{};
    KestoV4SerialRecordMarkerMode serial_record_marker{};
    KestoV4SerialTerminatorMode serial_terminator_char{};
    // Element i is axis i (the device's axis i + 1).
    std::array<KestoV4AxisSettings, AXIS_COUNT> per_axis_settings{};

    static constexpr auto json_fields() {
        return std::tuple{json::member("serialEcho", &KestoV4Settings::serial_echo),
                          json::member("serialOutputMode", &KestoV4Settings::serial_output_mode),
                          json::member("keyboardOutputMode", &KestoV4Settings::keyboard_output_mode),
                          json::member("serialDelimiterChar", &KestoV4Settings::serial_delimiter_char),
                          json::member("serialRecordMarker", &KestoV4Settings::serial_record_marker),
                          json::member("serialTerminatorChar", &KestoV4Settings::serial_terminator_char),
                          json::member("perAxisSettings", &KestoV4Settings::per_axis_settings)};
    }

    friend bool operator==(const KestoV4Settings&, const KestoV4Settings&) = default;
};

// The answer to a status request, as the device sent it: bit i of each mask is axis i.
struct KestoV4AxisStatus {
    static constexpr json::TypeMeta json_type{"KestoV4AxisStatus", MODULE_PATH};

    std::uint8_t ok_byte = 0;
    std::uint8_t low_battery_byte = 0;
    std::uint8_t connected_byte = 0;

    static constexpr auto json_fields() {
        return std::tuple{json::member("okByte", &KestoV4AxisStatus::ok_byte),
                          json::member("lowBatteryByte", &KestoV4AxisStatus::low_battery_byte),
                          json::member("connectedByte", &KestoV4AxisStatus::connected_byte)};
    }

    friend bool operator==(const KestoV4AxisStatus&, const KestoV4AxisStatus&) = default;
};

// A per-axis setting change that the device confirmed; the axis is named by the outer message.
struct KestoV4AxisMessage {
    static constexpr json::TypeMeta json_type{"KestoV4AxisMessage", MODULE_PATH};

    using UnitsReportedSet = json::OneFieldMessage<"units_reported", KestoV4UnitsReported>;
    using ScaleDirectionModeSet = json::OneFieldMessage<"scale_direction_mode", KestoV4ScaleDirectionMode>;
    using LongScaleUsageSet = json::OneFieldMessage<"long_scale_usage", KestoV4LongScaleUsage>;
    using OutputPortsSet = json::OneFieldMessage<"output_ports", KestoV4OutputPorts>;
    using LinearMultiplierSet = json::OneFieldMessage<"linear_multiplier", KestoV4LinearMultiplier>;
    using DisplayResolutionSet = json::OneFieldMessage<"display_resolution", KestoV4DisplayResolution>;
    // All three delimiters of the axis after the change, also when only one changed.
    // Not a OneFieldMessage: its list is described by the axis settings' own builder.
    struct KeyboardDelimitersSet {
        KestoV4KeyboardDelimiters keyboard_delimiters{};
        static constexpr auto json_fields() {
            return std::tuple{json::described_member("keyboard_delimiters", &KeyboardDelimitersSet::keyboard_delimiters,
                                                     &KestoV4AxisSettings::keyboard_delimiters_type,
                                                     write_keyboard_delimiters_value)};
        }
        friend bool operator==(const KeyboardDelimitersSet&, const KeyboardDelimitersSet&) = default;
    };

    using Value = std::variant<UnitsReportedSet, ScaleDirectionModeSet, LongScaleUsageSet, OutputPortsSet,
                               LinearMultiplierSet, DisplayResolutionSet, KeyboardDelimitersSet>;
    Value value;

    // Written as an object: "type" with the tag, then the alternative's field.
    static constexpr std::array<std::string_view, 7> json_tags{
        "unitsReportedSet",    "scaleDirectionModeSet", "longScaleUsageSet",    "outputPortsSet",
        "linearMultiplierSet", "displayResolutionSet",  "keyboardDelimitersSet"};

    friend bool operator==(const KestoV4AxisMessage&, const KestoV4AxisMessage&) = default;
};

// What one line from the device means. Alternatives are in the order of their JSON tags.
struct KestoV4Message {
    static constexpr json::TypeMeta json_type{"KestoV4Message", MODULE_PATH,
                                              " Update messages from the Kesto V4 device."};

    // A reading; `position` is in metres.
    using AxisReading = shared::AxisReading;
    using SerialEchoModeSet = json::OneFieldMessage<"echo_mode", KestoV4SerialEchoMode>;
    using SerialOutputModeSet = json::OneFieldMessage<"output_mode", KestoV4SerialOutputMode>;
    using KeyboardOutputModeSet = json::OneFieldMessage<"keyboard_output_mode", KestoV4KeyboardOutputMode>;
    using SerialDelimiterModeSet = json::OneFieldMessage<"serial_delimiter_mode", KestoV4SerialDelimiterMode>;
    using SerialRecordMarkerModeSet = json::OneFieldMessage<"serial_record_marker_mode", KestoV4SerialRecordMarkerMode>;
    using SerialTerminatorModeSet = json::OneFieldMessage<"serial_terminator_mode", KestoV4SerialTerminatorMode>;
    // JSON tag "kestoV4AxisMessage".
    struct AxisMessage {
        std::size_t axis = 0;
        KestoV4AxisMessage message;
        static constexpr auto json_fields() {
            return std::tuple{json::member("axis", &AxisMessage::axis), json::member("message", &AxisMessage::message)};
        }
        friend bool operator==(const AxisMessage&, const AxisMessage&) = default;
    };
    using AxisStatusUpdated = json::OneFieldMessage<"axis_status", KestoV4AxisStatus>;
    using Unrecognized = shared::Unrecognized;

    using Value =
        std::variant<AxisReading, SerialEchoModeSet, SerialOutputModeSet, KeyboardOutputModeSet, SerialDelimiterModeSet,
                     SerialRecordMarkerModeSet, SerialTerminatorModeSet, AxisMessage, AxisStatusUpdated, Unrecognized>;
    Value value;

    // Written into the object that DeviceMessage opens: "type" with the tag, then the alternative's fields.
    static constexpr std::array<std::string_view, 10> json_tags{"axisReading",
                                                                "serialEchoModeSet",
                                                                "serialOutputModeSet",
                                                                "keyboardOutputModeSet",
                                                                "serialDelimiterModeSet",
                                                                "serialRecordMarkerModeSet",
                                                                "serialTerminatorModeSet",
                                                                "kestoV4AxisMessage",
                                                                "axisStatusUpdated",
                                                                "unrecognized"};

    friend bool operator==(const KestoV4Message&, const KestoV4Message&) = default;
};

// The settings object as a value, e.g. of "settings" inside DeviceSettings.
void write_kesto_v4_settings_value(json::Writer& w, const KestoV4Settings& settings);

// Registers every Kesto V4 type (those the messages and settings reach, and the argument
// enumerations) into `collection`; already held types are left as they are.
void register_kesto_v4_types(json::TypeCollection& collection);

}  // namespace qorv_hardware::devices::kesto_v4
