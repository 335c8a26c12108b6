#pragma once

// Value types of the Kesto V3 wireless receiver (8 transmitter slots): settings, one
// enumeration per setting, the two one-byte values, the transmitter kinds and the messages one
// poll can yield. Slots are 0-based here; the receiver's own lines number them from 1.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "json/enum_family.hpp"
#include "json/record.hpp"
#include "json/type_description.hpp"
#include "json/writer.hpp"
#include "link/baud_rate.hpp"
#include "protocol/line_messages.hpp"

namespace qorv_hardware::devices::kesto_v3 {

inline constexpr std::string_view MODULE_PATH = "qorv_hardware::devices::kesto_v3";

inline constexpr std::size_t TRANSMITTER_SLOT_COUNT = 8;

// Every enumeration is held as its member index (declaration order).
enum class KestoV3OutputMode : std::uint8_t {
    Position,
    PositionUnits,
    PositionTx,
    PositionUnitsTx,
    PositionUnitsTxSignal,
};
constexpr json::EnumType<KestoV3OutputMode> qorv_enum_type(KestoV3OutputMode) {
    return {json::output_mode_of_five,
            KestoV3OutputMode::PositionUnitsTxSignal,
            {"KestoV3OutputMode", MODULE_PATH, " Output modes for the Kesto V3 device."}};
}

enum class KestoV3EchoMode : std::uint8_t { Enabled, Disabled };
constexpr json::EnumType<KestoV3EchoMode> qorv_enum_type(KestoV3EchoMode) {
    return {json::two_state_switch,
            KestoV3EchoMode::Disabled,
            {"KestoV3EchoMode", MODULE_PATH, " Echo mode for the Kesto V3 device."}};
}

enum class KestoV3RecordMarkerMode : std::uint8_t { Enabled, Disabled };
constexpr json::EnumType<KestoV3RecordMarkerMode> qorv_enum_type(KestoV3RecordMarkerMode) {
    return {json::two_state_switch,
            KestoV3RecordMarkerMode::Disabled,
            {"KestoV3RecordMarkerMode", MODULE_PATH, " Record marker mode for the Kesto V3 device."}};
}

// Whether the receiver is learning transmitters; read at connect, never sent.
enum class KestoV3TransmitterAssociationMode : std::uint8_t { Enabled, Disabled };
constexpr json::EnumType<KestoV3TransmitterAssociationMode> qorv_enum_type(KestoV3TransmitterAssociationMode) {
    return {json::two_state_switch,
            KestoV3TransmitterAssociationMode::Disabled,
            {"KestoV3TransmitterAssociationMode", MODULE_PATH,
             " Transmitter association (learning) mode for the Kesto V3 device."}};
}

enum class KestoV3TerminatorChar : std::uint8_t { CrLf, Cr, LfCr, CrCr, Semicolon, Asterisk };
constexpr json::EnumType<KestoV3TerminatorChar> qorv_enum_type(KestoV3TerminatorChar) {
    return {json::terminator,
            KestoV3TerminatorChar::Asterisk,
            {"KestoV3TerminatorChar", MODULE_PATH, " Terminator character for the Kesto V3 device."}};
}

enum class KestoV3UnitsReported : std::uint8_t { MM, Inches, DroDefined };
constexpr json::EnumType<KestoV3UnitsReported> qorv_enum_type(KestoV3UnitsReported) {
    return {json::units_of_three,
            KestoV3UnitsReported::DroDefined,
            {"KestoV3UnitsReported", MODULE_PATH, " Units reported by a transmitter on the Kesto V3 device."}};
}

enum class KestoV3ScaleDirectionMode : std::uint8_t { Default, Reversed };
constexpr json::EnumType<KestoV3ScaleDirectionMode> qorv_enum_type(KestoV3ScaleDirectionMode) {
    return {
        json::scale_direction,
        KestoV3ScaleDirectionMode::Reversed,
        {"KestoV3ScaleDirectionMode", MODULE_PATH, " Scale direction mode for a transmitter on the Kesto V3 device."}};
}

enum class KestoV3LongScaleUsageMode : std::uint8_t { Enabled, Disabled };
constexpr json::EnumType<KestoV3LongScaleUsageMode> qorv_enum_type(KestoV3LongScaleUsageMode) {
    return {
        json::two_state_switch,
        KestoV3LongScaleUsageMode::Disabled,
        {"KestoV3LongScaleUsageMode", MODULE_PATH, " Long scale usage mode for a transmitter on the Kesto V3 device."}};
}

// The kind of transmitter learned in a slot.
enum class KestoV3Transmitter : std::uint8_t { None, EncoderTransmitter, SPCTransmitter };
// Outside the families: the third member is "sPCTransmitter" in JSON (its description names
// it "spctransmitter", see the shape hook below).
inline constexpr json::EnumMember TRANSMITTER_NAMES[] = {
    {"none", "None"},
    {"encoderTransmitter", "EncoderTransmitter"},
    {"sPCTransmitter", "SPCTransmitter"},
};
inline constexpr json::EnumFamily transmitter_family{"kesto v3 transmitter", TRANSMITTER_NAMES};
constexpr json::EnumType<KestoV3Transmitter> qorv_enum_type(KestoV3Transmitter) {
    return {transmitter_family,
            KestoV3Transmitter::SPCTransmitter,
            {"KestoV3Transmitter", MODULE_PATH, " Kesto V3 transmitter types."}};
}
json::NamedShape qorv_type_shape(json::type_tag<KestoV3Transmitter>, json::TypeCollection& collection);

// The delimiter's character code (any ASCII character).
struct KestoV3DelimiterChar {
    static constexpr json::TypeMeta json_type{"KestoV3DelimiterChar", MODULE_PATH,
                                              " Delimiter character for the Kesto V3 device."};

    std::uint8_t value = 0;

    // Written as the bare character code.
    static constexpr auto json_inner() { return &KestoV3DelimiterChar::value; }

    friend bool operator==(const KestoV3DelimiterChar&, const KestoV3DelimiterChar&) = default;
};

// The radio channel, 0 to 15.
struct KestoV3RfChannelSelection {
    static constexpr json::TypeMeta json_type{"KestoV3RfChannelSelection", MODULE_PATH,
                                              " RF channel selection for the Kesto V3 device."};

    std::uint8_t value = 0;

    // Written as the bare channel number.
    static constexpr auto json_inner() { return &KestoV3RfChannelSelection::value; }

    friend bool operator==(const KestoV3RfChannelSelection&, const KestoV3RfChannelSelection&) = default;
};

struct KestoV3TransmitterSettings {
    static constexpr json::TypeMeta json_type{"KestoV3TransmitterSettings", MODULE_PATH,
                                              " Settings for a learned transmitter on the Kesto V3 device."};

    KestoV3UnitsReported units_reported{};
    KestoV3ScaleDirectionMode scale_direction{};
    KestoV3LongScaleUsageMode long_scale_usage{};

    static constexpr auto json_fields() {
        return std::tuple{json::member("unitsReported", &KestoV3TransmitterSettings::units_reported),
                          json::member("scaleDirection", &KestoV3TransmitterSettings::scale_direction),
                          json::member("longScaleUsage", &KestoV3TransmitterSettings::long_scale_usage)};
    }

    // A slot's entry of the transmitter list: these settings, or null for an empty slot.
    static json::InlineType nullable_type(json::TypeCollection& collection) {
        return json::nullable(json::inline_type_of<KestoV3TransmitterSettings>(collection));
    }

    friend bool operator==(const KestoV3TransmitterSettings&, const KestoV3TransmitterSettings&) = default;
};

// Element i is slot i; empty when no transmitter is learned there.
using KestoV3Transmitters = std::array<std::optional<KestoV3TransmitterSettings>, TRANSMITTER_SLOT_COUNT>;

struct KestoV3Settings {
    static constexpr json::TypeMeta json_type{"KestoV3Settings", MODULE_PATH,
                                              " Settings collection for the Kesto V3 device."};

    KestoV3OutputMode output_mode{};
    KestoV3DelimiterChar delimiter_char{};
    KestoV3EchoMode echo_mode{};
    KestoV3RecordMarkerMode record_marker_mode{};
    KestoV3TerminatorChar terminator_char{};
    KestoV3RfChannelSelection rf_channel_selection{};
    KestoV3Transmitters transmitters{};

    // The list of the eight slots' nullable entries (KestoV3TransmitterSettings::nullable_type).
    static json::InlineType transmitters_type(json::TypeCollection& collection) {
        return json::fixed_list(KestoV3TransmitterSettings::nullable_type(collection), TRANSMITTER_SLOT_COUNT);
    }

    static constexpr auto json_fields() {
        return std::tuple{json::member("outputMode", &KestoV3Settings::output_mode),
                          json::member("delimiterChar", &KestoV3Settings::delimiter_char),
                          json::member("echoMode", &KestoV3Settings::echo_mode),
                          json::member("recordMarkerMode", &KestoV3Settings::record_marker_mode),
                          json::member("terminatorChar", &KestoV3Settings::terminator_char),
                          json::member("rfChannelSelection", &KestoV3Settings::rf_channel_selection),
                          json::described_member("transmitters", &KestoV3Settings::transmitters,
                                                 &KestoV3Settings::transmitters_type)};
    }

    friend bool operator==(const KestoV3Settings&, const KestoV3Settings&) = default;
};

// A line about one transmitter's settings; the slot is named by the outer message.
struct KestoV3TransmitterMessage {
    static constexpr json::TypeMeta json_type{"KestoV3TransmitterMessage", MODULE_PATH,
                                              " Update messages for transmitter settings on the Kesto V3 device."};

    using TransmitterAssociated = json::OneFieldMessage<"transmitter", KestoV3Transmitter>;
    using UnitsReportedSet = json::OneFieldMessage<"units_reported", KestoV3UnitsReported>;
    using ScaleDirectionSet = json::OneFieldMessage<"scale_direction", KestoV3ScaleDirectionMode>;
    using LongScaleUsageSet = json::OneFieldMessage<"long_scale_usage", KestoV3LongScaleUsageMode>;

    using Value = std::variant<TransmitterAssociated, UnitsReportedSet, ScaleDirectionSet, LongScaleUsageSet>;
    Value value;

    // Written as an object: "type" with the tag, then the alternative's field.
    static constexpr std::array<std::string_view, 4> json_tags{"transmitterAssociated", "unitsReportedSet",
                                                               "scaleDirectionSet", "longScaleUsageSet"};

    friend bool operator==(const KestoV3TransmitterMessage&, const KestoV3TransmitterMessage&) = default;
};

// What one line of the receiver means. Alternatives are in the order of their JSON tags.
struct KestoV3Message {
    static constexpr json::TypeMeta json_type{"KestoV3Message", MODULE_PATH,
                                              " Update messages from the Kesto V3 device."};

    // A reading; `position` is in metres.
    using AxisReading = shared::AxisReading;
    using OutputModeSet = json::OneFieldMessage<"output_mode", KestoV3OutputMode>;
    using DelimiterSet = json::OneFieldMessage<"delimiter_char", KestoV3DelimiterChar>;
    using EchoSet = json::OneFieldMessage<"echo_mode", KestoV3EchoMode>;
    using RecordMarkerSet = json::OneFieldMessage<"record_marker_mode", KestoV3RecordMarkerMode>;
    using TerminatorCharSet = json::OneFieldMessage<"terminator_char", KestoV3TerminatorChar>;
    using BaudSet = json::OneFieldMessage<"baud_rate", SerialBaudRate>;
    using TransmitterAssociationSet =
        json::OneFieldMessage<"transmitter_association", KestoV3TransmitterAssociationMode>;
    using RfChannelSet = json::OneFieldMessage<"rf_channel", KestoV3RfChannelSelection>;
    struct TransmitterMessage {
        std::size_t axis = 0;
        KestoV3TransmitterMessage message;
        static constexpr auto json_fields() {
            return std::tuple{json::member("axis", &TransmitterMessage::axis),
                              json::member("message", &TransmitterMessage::message)};
        }
        friend bool operator==(const TransmitterMessage&, const TransmitterMessage&) = default;
    };
    struct TransmitterLearned {
        std::size_t axis = 0;
        KestoV3Transmitter transmitter{};
        static constexpr auto json_fields() {
            return std::tuple{json::member("axis", &TransmitterLearned::axis),
                              json::member("transmitter", &TransmitterLearned::transmitter)};
        }
        friend bool operator==(const TransmitterLearned&, const TransmitterLearned&) = default;
    };
    using Unrecognized = shared::Unrecognized;

    using Value =
        std::variant<AxisReading, OutputModeSet, DelimiterSet, EchoSet, RecordMarkerSet, TerminatorCharSet, BaudSet,
                     TransmitterAssociationSet, RfChannelSet, TransmitterMessage, TransmitterLearned, Unrecognized>;
    Value value;

    // Written into the object that DeviceMessage opens: "type" with the tag, then the alternative's fields.
    static constexpr std::array<std::string_view, 12> json_tags{"axisReading",
                                                                "outputModeSet",
                                                                "delimiterSet",
                                                                "echoSet",
                                                                "recordMarkerSet",
                                                                "terminatorCharSet",
                                                                "baudSet",
                                                                "transmitterAssociationSet",
                                                                "rfChannelSet",
                                                                "transmitterMessage",
                                                                "transmitterLearned",
                                                                "unrecognized"};

    friend bool operator==(const KestoV3Message&, const KestoV3Message&) = default;
};

// The settings object as a value, e.g. of "settings" inside DeviceSettings.
void write_kesto_v3_settings_value(json::Writer& w, const KestoV3Settings& settings);

// Registers every Kesto V3 type (those the messages and settings reach, and the argument
// enumerations) into `collection`; already held types are left as they are.
void register_kesto_v3_types(json::TypeCollection& collection);

}  // namespace qorv_hardware::devices::kesto_v3
