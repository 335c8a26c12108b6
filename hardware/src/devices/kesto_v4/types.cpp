/*
 * Turns the Kesto V4 settings, axis status and device messages into JSON through json::Writer, and
 * describes the same JSON as named shapes in a json::TypeCollection. Both halves read the tag
 * tables below by a variant's alternative index, so the "type" string a writer emits is the one
 * its shape declares. Settings objects use camelCase keys and message payloads use snake_case
 * ones, and each writer must emit exactly the keys its shape lists. serialize and the write_*
 * functions produce values; the qorv_type_shape overloads and register_kesto_v4_types produce the
 * descriptions.
 */
#include "devices/kesto_v4/types.hpp"

#include <utility>

#include "devices/shared/overloaded.hpp"

namespace qorv_hardware::devices::kesto_v4 {

namespace {

using shared::Overloaded;

// Tags by alternative index; the writers and the descriptions both read them.
constexpr std::array<std::string_view, 7> AXIS_MESSAGE_TAGS{
    "unitsReportedSet",    "scaleDirectionModeSet", "longScaleUsageSet",     "outputPortsSet",
    "linearMultiplierSet", "displayResolutionSet",  "keyboardDelimitersSet",
};
// Only the count is checked: the entries must also follow the variant's alternative order, since
// serialize indexes this table with value.index(), and a reordered variant would emit the wrong
// tag with no compile error.
static_assert(AXIS_MESSAGE_TAGS.size() == std::variant_size_v<KestoV4AxisMessage::Value>);

// Again one tag per alternative in variant order; the entry at index 7 labels a message whose
// nested object carries its own tag from AXIS_MESSAGE_TAGS.
constexpr std::array<std::string_view, 10> MESSAGE_TAGS{
    "axisReading",
    "serialEchoModeSet",
    "serialOutputModeSet",
    "keyboardOutputModeSet",
    "serialDelimiterModeSet",
    "serialRecordMarkerModeSet",
    "serialTerminatorModeSet",
    "kestoV4AxisMessage",
    "axisStatusUpdated",
    "unrecognized",
};
// Adding a tag without an alternative, or an alternative without a tag, fails the build here.
static_assert(MESSAGE_TAGS.size() == std::variant_size_v<KestoV4Message::Value>);

// Each enumeration's members must be the whole of its family's table.
using json::covers_family;
static_assert(covers_family(KestoV4SerialEchoMode::Disabled));
static_assert(covers_family(KestoV4SerialOutputMode::PositionUnitsTx));
static_assert(covers_family(KestoV4KeyboardOutputMode::PositionUnitsTx));
static_assert(covers_family(KestoV4SerialDelimiterMode::Comma));
static_assert(covers_family(KestoV4SerialRecordMarkerMode::Disabled));
static_assert(covers_family(KestoV4SerialTerminatorMode::Asterisk));
static_assert(covers_family(KestoV4UnitsReported::DroDefined));
static_assert(covers_family(KestoV4ScaleDirectionMode::Reversed));
static_assert(covers_family(KestoV4LongScaleUsage::Disabled));
static_assert(covers_family(KestoV4DisplayResolution::Dp4));
static_assert(covers_family(KestoV4KeyboardDelimiter::Enter));
static_assert(covers_family(KestoV4OutputPorts::KeyboardOnly));

// A keyed writer for the delimiter list, so settings (key keyboardDelimiters) and the axis message
// (key keyboard_delimiters) write the same value form that keyboard_delimiters_type describes.
void write_keyboard_delimiters_field(json::Writer& w, std::string_view key, const KestoV4KeyboardDelimiters& values) {
    w.key(key);
    json::write_keyboard_delimiters_value(w, values);
}

}  // namespace

// ---- JSON ---------------------------------------------------------------------------------

void KestoV4LinearMultiplier::serialize(json::Writer& w) const { w.floating(value); }

// Writes the seven fields in the order and under the keys of the KestoV4AxisSettings shape;
// renaming a key here without the shape makes the description disagree with the output.
void KestoV4AxisSettings::serialize(json::Writer& w) const {
    w.begin_object();
    json::write_kesto_v4_units_field(w, "unitsReported", units_reported);
    json::write_scale_direction_field(w, "scaleDirection", scale_direction);
    json::write_enabled_disabled_field(w, "longScaleMode", long_scale_mode);
    json::write_kesto_v4_output_ports_field(w, "outputPorts", output_ports);
    // The multiplier writes itself as a bare number, so only the key comes from here.
    w.key("linearMultiplier");
    linear_multiplier.serialize(w);
    json::write_display_resolution_field(w, "displayResolution", display_resolution);
    write_keyboard_delimiters_field(w, "keyboardDelimiters", keyboard_delimiters);
    w.end_object();
}

// Opens and closes its own object, unlike KestoV4Message::serialize.
void KestoV4Settings::serialize(json::Writer& w) const {
    w.begin_object();
    json::write_enabled_disabled_field(w, "serialEcho", serial_echo);
    json::write_position_output_mode_field(w, "serialOutputMode", serial_output_mode);
    json::write_position_output_mode_field(w, "keyboardOutputMode", keyboard_output_mode);
    json::write_serial_delimiter_mode_field(w, "serialDelimiterChar", serial_delimiter_char);
    json::write_enabled_disabled_field(w, "serialRecordMarker", serial_record_marker);
    w.key("serialTerminatorChar");
    json::write_terminator_mode_value(w, serial_terminator_char);
    // Supplies its own perAxisSettings key, so no key is written here.
    write_kesto_v4_per_axis_settings_field(w, per_axis_settings);
    w.end_object();
}

// The three status bytes are written as raw unsigned integers, not split into flags; the shape
// declares them as std::uint8_t fields.
void KestoV4AxisStatus::serialize(json::Writer& w) const {
    w.begin_object();
    w.key("okByte");
    w.unsigned_integer(ok_byte);
    w.key("lowBatteryByte");
    w.unsigned_integer(low_battery_byte);
    w.key("connectedByte");
    w.unsigned_integer(connected_byte);
    w.end_object();
}

// Writes one self-contained object: the tag for the active alternative, then that alternative's
// single payload field. For example, a LinearMultiplierSet holding 1.5 has index 4, so it gives
// {"type":"linearMultiplierSet","linear_multiplier":1.5}.
void KestoV4AxisMessage::serialize(json::Writer& w) const {
    w.begin_object();
    w.key("type");
    w.string(AXIS_MESSAGE_TAGS[value.index()]);
    // std::visit needs a handler for every alternative, so a new alternative fails to compile
    // until it is written here as well as tagged.
    std::visit(
        Overloaded{
            [&](const UnitsReportedSet& m) { json::write_kesto_v4_units_field(w, "units_reported", m.units_reported); },
            [&](const ScaleDirectionModeSet& m) {
                json::write_scale_direction_field(w, "scale_direction_mode", m.scale_direction_mode);
            },
            [&](const LongScaleUsageSet& m) {
                json::write_enabled_disabled_field(w, "long_scale_usage", m.long_scale_usage);
            },
            [&](const OutputPortsSet& m) {
                json::write_kesto_v4_output_ports_field(w, "output_ports", m.output_ports);
            },
            [&](const LinearMultiplierSet& m) {
                w.key("linear_multiplier");
                m.linear_multiplier.serialize(w);
            },
            [&](const DisplayResolutionSet& m) {
                json::write_display_resolution_field(w, "display_resolution", m.display_resolution);
            },
            [&](const KeyboardDelimitersSet& m) {
                write_keyboard_delimiters_field(w, "keyboard_delimiters", m.keyboard_delimiters);
            },
        },
        value);
    w.end_object();
}

// Writes key/value pairs into an object the caller has already begun and must end: there is no
// begin_object or end_object here. The type key always comes first, taken from MESSAGE_TAGS by
// alternative index.
void KestoV4Message::serialize(json::Writer& w) const {
    w.key("type");
    w.string(MESSAGE_TAGS[value.index()]);
    std::visit(Overloaded{
                   [&](const AxisReading& m) {
                       // The axis index and position, which the axisReading shape lists as axis
                       // and position.
                       json::write_axis_field(w, m.axis);
                       json::write_position_field(w, m.position);
                   },
                   [&](const SerialEchoModeSet& m) { json::write_enabled_disabled_field(w, "echo_mode", m.echo_mode); },
                   [&](const SerialOutputModeSet& m) {
                       json::write_position_output_mode_field(w, "output_mode", m.output_mode);
                   },
                   [&](const KeyboardOutputModeSet& m) {
                       json::write_position_output_mode_field(w, "keyboard_output_mode", m.keyboard_output_mode);
                   },
                   [&](const SerialDelimiterModeSet& m) {
                       json::write_serial_delimiter_mode_field(w, "serial_delimiter_mode", m.serial_delimiter_mode);
                   },
                   [&](const SerialRecordMarkerModeSet& m) {
                       json::write_enabled_disabled_field(w, "serial_record_marker_mode", m.serial_record_marker_mode);
                   },
                   [&](const SerialTerminatorModeSet& m) {
                       w.key("serial_terminator_mode");
                       json::write_terminator_mode_value(w, m.serial_terminator_mode);
                   },
                   [&](const AxisMessage& m) {
                       // Index 7 gives type kestoV4AxisMessage, then the axis, then a nested
                       // message object that carries its own tag, such as displayResolutionSet.
                       json::write_axis_field(w, m.axis);
                       write_kesto_v4_axis_message_field(w, m.message);
                   },
                   [&](const AxisStatusUpdated& m) {
                       // The status nests as its own object under axis_status.
                       w.key("axis_status");
                       m.axis_status.serialize(w);
                   },
                   [&](const Unrecognized& m) {
                       // The received text goes out as a JSON string.
                       w.key("message");
                       w.string(m.message);
                   },
               },
               value);
}

// The value form of the settings, for callers that write the key themselves.
void write_kesto_v4_settings_value(json::Writer& w, const KestoV4Settings& settings) { settings.serialize(w); }

// The key is fixed here, and the array length is AXIS_COUNT by type, matching the perAxisSettings
// field of the settings shape.
void write_kesto_v4_per_axis_settings_field(json::Writer& w, const std::array<KestoV4AxisSettings, AXIS_COUNT>& axes) {
    w.key("perAxisSettings");
    w.begin_array();
    for (const KestoV4AxisSettings& axis : axes) axis.serialize(w);
    w.end_array();
}

// Writes the key message, then the axis message's full object with its tag.
void write_kesto_v4_axis_message_field(json::Writer& w, const KestoV4AxisMessage& message) {
    w.key("message");
    message.serialize(w);
}

// ---- Type descriptions ----------------------------------------------------------------------

json::InlineType KestoV4AxisSettings::keyboard_delimiters_type(json::TypeCollection& collection) {
    // One helper for the delimiter list type, so the settings shape and the keyboardDelimitersSet
    // alternative describe it the same way.
    return json::inline_type_of<KestoV4KeyboardDelimiters>(collection);
}

// A newtype over double, matching serialize, which writes the multiplier as a bare floating value
// rather than an object.
json::NamedShape qorv_type_shape(json::type_tag<KestoV4LinearMultiplier>, json::TypeCollection& collection) {
    return json::newtype_shape(json::inline_type_of<double>(collection));
}

// Field names and order follow KestoV4AxisSettings::serialize.
json::NamedShape qorv_type_shape(json::type_tag<KestoV4AxisSettings>, json::TypeCollection& c) {
    return json::struct_shape({
        json::field<KestoV4UnitsReported>("unitsReported", c),
        json::field<KestoV4ScaleDirectionMode>("scaleDirection", c),
        json::field<KestoV4LongScaleUsage>("longScaleMode", c),
        json::field<KestoV4OutputPorts>("outputPorts", c),
        json::field<KestoV4LinearMultiplier>("linearMultiplier", c),
        json::field<KestoV4DisplayResolution>("displayResolution", c),
        json::Field{"keyboardDelimiters", KestoV4AxisSettings::keyboard_delimiters_type(c)},
    });
}

// perAxisSettings is described as a fixed-size array whose element shape is the axis settings
// shape above.
json::NamedShape qorv_type_shape(json::type_tag<KestoV4Settings>, json::TypeCollection& c) {
    return json::struct_shape({
        json::field<KestoV4SerialEchoMode>("serialEcho", c),
        json::field<KestoV4SerialOutputMode>("serialOutputMode", c),
        json::field<KestoV4KeyboardOutputMode>("keyboardOutputMode", c),
        json::field<KestoV4SerialDelimiterMode>("serialDelimiterChar", c),
        json::field<KestoV4SerialRecordMarkerMode>("serialRecordMarker", c),
        json::field<KestoV4SerialTerminatorMode>("serialTerminatorChar", c),
        json::field<std::array<KestoV4AxisSettings, AXIS_COUNT>>("perAxisSettings", c),
    });
}

// Three plain byte fields, matching the unsigned integers KestoV4AxisStatus::serialize writes.
json::NamedShape qorv_type_shape(json::type_tag<KestoV4AxisStatus>, json::TypeCollection& c) {
    return json::struct_shape({
        json::field<std::uint8_t>("okByte", c),
        json::field<std::uint8_t>("lowBatteryByte", c),
        json::field<std::uint8_t>("connectedByte", c),
    });
}

// Alternatives are listed by position in AXIS_MESSAGE_TAGS, so t[i] must name the variant's i-th
// alternative, and each field name must be the key the serialize visitor writes for it.
json::NamedShape qorv_type_shape(json::type_tag<KestoV4AxisMessage>, json::TypeCollection& c) {
    const auto& t = AXIS_MESSAGE_TAGS;
    return json::tagged_variant_shape(
        "type",
        {
            json::alternative(std::string(t[0]), {json::field<KestoV4UnitsReported>("units_reported", c)}),
            json::alternative(std::string(t[1]), {json::field<KestoV4ScaleDirectionMode>("scale_direction_mode", c)}),
            json::alternative(std::string(t[2]), {json::field<KestoV4LongScaleUsage>("long_scale_usage", c)}),
            json::alternative(std::string(t[3]), {json::field<KestoV4OutputPorts>("output_ports", c)}),
            json::alternative(std::string(t[4]), {json::field<KestoV4LinearMultiplier>("linear_multiplier", c)}),
            json::alternative(std::string(t[5]), {json::field<KestoV4DisplayResolution>("display_resolution", c)}),
            json::alternative(std::string(t[6]),
                              {json::Field{"keyboard_delimiters", KestoV4AxisSettings::keyboard_delimiters_type(c)}}),
        });
}

// The same rule holds for messages. Only axisReading and kestoV4AxisMessage have an axis field,
// and the nested message uses the KestoV4AxisMessage shape.
json::NamedShape qorv_type_shape(json::type_tag<KestoV4Message>, json::TypeCollection& c) {
    const auto& t = MESSAGE_TAGS;
    return json::tagged_variant_shape(
        "type",
        {
            json::alternative(std::string(t[0]),
                              {json::field<std::size_t>("axis", c), json::field<double>("position", c)}),
            json::alternative(std::string(t[1]), {json::field<KestoV4SerialEchoMode>("echo_mode", c)}),
            json::alternative(std::string(t[2]), {json::field<KestoV4SerialOutputMode>("output_mode", c)}),
            json::alternative(std::string(t[3]), {json::field<KestoV4KeyboardOutputMode>("keyboard_output_mode", c)}),
            json::alternative(std::string(t[4]), {json::field<KestoV4SerialDelimiterMode>("serial_delimiter_mode", c)}),
            json::alternative(std::string(t[5]),
                              {json::field<KestoV4SerialRecordMarkerMode>("serial_record_marker_mode", c)}),
            json::alternative(std::string(t[6]),
                              {json::field<KestoV4SerialTerminatorMode>("serial_terminator_mode", c)}),
            json::alternative(std::string(t[7]),
                              {json::field<std::size_t>("axis", c), json::field<KestoV4AxisMessage>("message", c)}),
            json::alternative(std::string(t[8]), {json::field<KestoV4AxisStatus>("axis_status", c)}),
            json::alternative(std::string(t[9]), {json::field<std::string>("message", c)}),
        });
}

void register_kesto_v4_types(json::TypeCollection& collection) {
    // The argument enumerations first, in the order the settings commands take them; the rest
    // is reached through the message and settings types.
    json::type_definition<KestoV4SerialEchoMode>(collection);
    json::type_definition<KestoV4SerialOutputMode>(collection);
    json::type_definition<KestoV4KeyboardOutputMode>(collection);
    json::type_definition<KestoV4SerialDelimiterMode>(collection);
    json::type_definition<KestoV4SerialRecordMarkerMode>(collection);
    json::type_definition<KestoV4SerialTerminatorMode>(collection);
    json::type_definition<KestoV4UnitsReported>(collection);
    json::type_definition<KestoV4ScaleDirectionMode>(collection);
    json::type_definition<KestoV4LongScaleUsage>(collection);
    json::type_definition<KestoV4DisplayResolution>(collection);
    json::type_definition<KestoV4KeyboardDelimiter>(collection);
    json::type_definition<KestoV4OutputPorts>(collection);
    // Settings and Message come last, after every enumeration they refer to.
    json::type_definition<KestoV4Settings>(collection);
    json::type_definition<KestoV4Message>(collection);
}

}  // namespace qorv_hardware::devices::kesto_v4
