/*
 * Serializes the Dravik V3 settings, axis status and messages to JSON and describes their shapes
 * to a type collection. Each message is written with a "type" tag looked up by the variant's
 * alternative index in MESSAGE_TAGS or AXIS_MESSAGE_TAGS, followed by that alternative's fields.
 * The qorv_type_shape overloads list the same tags, field names and order, so a writer and its
 * shape must change together. Static asserts tie each tag table's size to its variant and check
 * that each enumeration covers its family's table. register_dravik_v3_types enters the
 * enumerations, the settings and the messages into a collection.
 */
#include "devices/dravik_v3/types.hpp"

#include "devices/shared/overloaded.hpp"

namespace qorv_hardware::devices::dravik_v3 {

namespace {

using shared::Overloaded;

// Tags by alternative index; the writers and the descriptions both read them.
constexpr std::array<std::string_view, 6> AXIS_MESSAGE_TAGS{
    "unitsReportedSet",    "scaleDirectionModeSet", "longScaleUsageSet",
    "linearMultiplierSet", "displayResolutionSet",  "encoderSensitivityModeSet",
};
// Fails the build if an alternative is added or removed without a matching tag, since tags are
// looked up by index.
static_assert(AXIS_MESSAGE_TAGS.size() == std::variant_size_v<DravikV3AxisMessage::Value>);

// The order follows DravikV3Message's alternatives: for example, index 6 is the AxisMessage
// alternative, which is described below with "axis" and "message" fields.
constexpr std::array<std::string_view, 9> MESSAGE_TAGS{
    "axisReading",
    "serialEchoModeSet",
    "serialOutputModeSet",
    "serialDelimiterModeSet",
    "serialRecordMarkerModeSet",
    "serialTerminatorModeSet",
    "dravikV3AxisMessage",
    "axisStatusUpdate",
    "unrecognized",
};
static_assert(MESSAGE_TAGS.size() == std::variant_size_v<DravikV3Message::Value>);

// Each enumeration's members must be the whole of its family's table.
using json::covers_family;
// One member stands for each enumeration here; covers_family checks the enumeration it belongs to.
static_assert(covers_family(DravikV3SerialEchoMode::Disabled));
static_assert(covers_family(DravikV3SerialOutputMode::PositionUnitsTx));
static_assert(covers_family(DravikV3SerialDelimiterMode::Comma));
static_assert(covers_family(DravikV3SerialRecordMarkerMode::Disabled));
static_assert(covers_family(DravikV3SerialTerminatorMode::Asterisk));
static_assert(covers_family(DravikV3UnitsReported::Inches));
static_assert(covers_family(DravikV3ScaleDirectionMode::Reversed));
static_assert(covers_family(DravikV3LongScaleUsage::Disabled));
static_assert(covers_family(DravikV3DisplayResolution::Dp4));
static_assert(covers_family(DravikV3EncoderSensitivityMode::Sense3));

}  // namespace

// ---- JSON ---------------------------------------------------------------------------------

void DravikV3LinearMultiplier::serialize(json::Writer& w) const { w.floating(value); }

// The status is written as a bare unsigned number, matching the uint8 newtype shape described
// below.
void DravikV3AxisStatus::serialize(json::Writer& w) const { w.unsigned_integer(value); }

// Settings keys are camelCase while the message fields further down are snake_case; each must
// match the names in its qorv_type_shape.
void DravikV3AxisSettings::serialize(json::Writer& w) const {
    w.begin_object();
    json::write_dravik_v3_units_field(w, "unitsReported", units_reported);
    json::write_scale_direction_field(w, "scaleDirection", scale_direction);
    json::write_enabled_disabled_field(w, "longScaleMode", long_scale_mode);
    // The multiplier has no field helper, so the key is written first and the value serializes
    // itself.
    w.key("linearMultiplier");
    linear_multiplier.serialize(w);
    json::write_display_resolution_field(w, "displayResolution", display_resolution);
    json::write_encoder_sensitivity_field(w, "encoderSensitivityMode", encoder_sensitivity_mode);
    w.end_object();
}

void DravikV3Settings::serialize(json::Writer& w) const {
    w.begin_object();
    json::write_enabled_disabled_field(w, "serialEcho", serial_echo);
    json::write_position_output_mode_field(w, "serialOutputMode", serial_output_mode);
    json::write_serial_delimiter_mode_field(w, "serialDelimiterChar", serial_delimiter_char);
    json::write_enabled_disabled_field(w, "serialRecordMarker", serial_record_marker);
    // The terminator helper writes only a value, so the key is written here first.
    w.key("serialTerminatorChar");
    json::write_terminator_mode_value(w, serial_terminator_char);
    // The helper writes its own "perAxisSettings" key followed by an array.
    write_dravik_v3_per_axis_settings_field(w, per_axis_settings);
    w.end_object();
}

// Opens and closes its own object, unlike DravikV3Message::serialize, which writes into an object
// its caller opened.
void DravikV3AxisMessage::serialize(json::Writer& w) const {
    w.begin_object();
    w.key("type");
    // value.index() selects the tag, so AXIS_MESSAGE_TAGS must list the tags in the variant's
    // alternative order.
    w.string(AXIS_MESSAGE_TAGS[value.index()]);
    // One lambda per alternative writes that alternative's single field under the snake_case name
    // its shape gives.
    std::visit(Overloaded{
                   [&](const UnitsReportedSet& m) {
                       json::write_dravik_v3_units_field(w, "units_reported", m.units_reported);
                   },
                   [&](const ScaleDirectionModeSet& m) {
                       json::write_scale_direction_field(w, "scale_direction_mode", m.scale_direction_mode);
                   },
                   [&](const LongScaleUsageSet& m) {
                       json::write_enabled_disabled_field(w, "long_scale_usage", m.long_scale_usage);
                   },
                   [&](const LinearMultiplierSet& m) {
                       w.key("linear_multiplier");
                       m.linear_multiplier.serialize(w);
                   },
                   [&](const DisplayResolutionSet& m) {
                       json::write_display_resolution_field(w, "display_resolution", m.display_resolution);
                   },
                   [&](const EncoderSensitivityModeSet& m) {
                       json::write_encoder_sensitivity_field(w, "encoder_sensitivity_mode", m.encoder_sensitivity_mode);
                   },
               },
               value);
    w.end_object();
}

// Writes no begin_object or end_object: the caller must already have opened an object, and these
// keys join its other fields.
void DravikV3Message::serialize(json::Writer& w) const {
    w.key("type");
    // The tag comes from the alternative index, so MESSAGE_TAGS must stay in variant order.
    w.string(MESSAGE_TAGS[value.index()]);
    std::visit(Overloaded{
                   [&](const AxisReading& m) {
                       // The two helpers write the reading's fields, which the shape below lists
                       // as "axis" and "position".
                       json::write_axis_field(w, m.axis);
                       json::write_position_field(w, m.position);
                   },
                   [&](const SerialEchoModeSet& m) { json::write_enabled_disabled_field(w, "echo_mode", m.echo_mode); },
                   [&](const SerialOutputModeSet& m) {
                       json::write_position_output_mode_field(w, "serial_output_mode", m.serial_output_mode);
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
                       json::write_axis_field(w, m.axis);
                       // The axis message nests under "message" as an object carrying its own
                       // "type" tag.
                       write_dravik_v3_axis_message_field(w, m.message);
                   },
                   [&](const AxisStatusUpdate& m) {
                       w.key("axis_status");
                       m.axis_status.serialize(w);
                   },
                   [&](const Unrecognized& m) {
                       w.key("message");
                       // The text is written as a plain string under "message".
                       w.string(m.message);
                   },
               },
               value);
}

// Entry point for writing a whole settings object through the writer.
void write_dravik_v3_settings_value(json::Writer& w, const DravikV3Settings& settings) { settings.serialize(w); }

void write_dravik_v3_per_axis_settings_field(json::Writer& w,
                                             const std::array<DravikV3AxisSettings, AXIS_COUNT>& axes) {
    w.key("perAxisSettings");
    w.begin_array();
    // Axes are written in array order, so element i of the JSON array is element i of the settings
    // array.
    for (const DravikV3AxisSettings& axis : axes) axis.serialize(w);
    w.end_array();
}

void write_dravik_v3_axis_message_field(json::Writer& w, const DravikV3AxisMessage& message) {
    w.key("message");
    // Writes the key, then the nested object that DravikV3AxisMessage::serialize opens itself.
    message.serialize(w);
}

// ---- Type descriptions ----------------------------------------------------------------------

json::NamedShape qorv_type_shape(json::type_tag<DravikV3LinearMultiplier>, json::TypeCollection& collection) {
    // A newtype over double, described by its inner type inline, matching the floating write in
    // serialize.
    return json::newtype_shape(json::inline_type_of<double>(collection));
}

// Described as a uint8 newtype; serialize writes the same value as an unsigned integer.
json::NamedShape qorv_type_shape(json::type_tag<DravikV3AxisStatus>, json::TypeCollection& collection) {
    return json::newtype_shape(json::inline_type_of<std::uint8_t>(collection));
}

json::NamedShape qorv_type_shape(json::type_tag<DravikV3AxisSettings>, json::TypeCollection& c) {
    // Field names and order must match DravikV3AxisSettings::serialize.
    return json::struct_shape({
        json::field<DravikV3UnitsReported>("unitsReported", c),
        json::field<DravikV3ScaleDirectionMode>("scaleDirection", c),
        json::field<DravikV3LongScaleUsage>("longScaleMode", c),
        json::field<DravikV3LinearMultiplier>("linearMultiplier", c),
        json::field<DravikV3DisplayResolution>("displayResolution", c),
        json::field<DravikV3EncoderSensitivityMode>("encoderSensitivityMode", c),
    });
}

json::NamedShape qorv_type_shape(json::type_tag<DravikV3Settings>, json::TypeCollection& c) {
    // Field names and order must match DravikV3Settings::serialize, perAxisSettings included.
    return json::struct_shape({
        json::field<DravikV3SerialEchoMode>("serialEcho", c),
        json::field<DravikV3SerialOutputMode>("serialOutputMode", c),
        json::field<DravikV3SerialDelimiterMode>("serialDelimiterChar", c),
        json::field<DravikV3SerialRecordMarkerMode>("serialRecordMarker", c),
        json::field<DravikV3SerialTerminatorMode>("serialTerminatorChar", c),
        json::field<std::array<DravikV3AxisSettings, AXIS_COUNT>>("perAxisSettings", c),
    });
}

json::NamedShape qorv_type_shape(json::type_tag<DravikV3AxisMessage>, json::TypeCollection& c) {
    const auto& t = AXIS_MESSAGE_TAGS;
    // Alternative i takes tag t[i], so this list must follow AXIS_MESSAGE_TAGS and the variant's
    // alternative order.
    return json::tagged_variant_shape(
        "type",
        {
            json::alternative(std::string(t[0]), {json::field<DravikV3UnitsReported>("units_reported", c)}),
            json::alternative(std::string(t[1]), {json::field<DravikV3ScaleDirectionMode>("scale_direction_mode", c)}),
            json::alternative(std::string(t[2]), {json::field<DravikV3LongScaleUsage>("long_scale_usage", c)}),
            json::alternative(std::string(t[3]), {json::field<DravikV3LinearMultiplier>("linear_multiplier", c)}),
            json::alternative(std::string(t[4]), {json::field<DravikV3DisplayResolution>("display_resolution", c)}),
            json::alternative(std::string(t[5]),
                              {json::field<DravikV3EncoderSensitivityMode>("encoder_sensitivity_mode", c)}),
        });
}

json::NamedShape qorv_type_shape(json::type_tag<DravikV3Message>, json::TypeCollection& c) {
    const auto& t = MESSAGE_TAGS;
    // Alternatives 0 and 6 carry two fields each, matching the two writes in the reading and
    // axis-message visitors.
    return json::tagged_variant_shape(
        "type",
        {
            json::alternative(std::string(t[0]),
                              {json::field<std::size_t>("axis", c), json::field<double>("position", c)}),
            json::alternative(std::string(t[1]), {json::field<DravikV3SerialEchoMode>("echo_mode", c)}),
            json::alternative(std::string(t[2]), {json::field<DravikV3SerialOutputMode>("serial_output_mode", c)}),
            json::alternative(std::string(t[3]),
                              {json::field<DravikV3SerialDelimiterMode>("serial_delimiter_mode", c)}),
            json::alternative(std::string(t[4]),
                              {json::field<DravikV3SerialRecordMarkerMode>("serial_record_marker_mode", c)}),
            json::alternative(std::string(t[5]),
                              {json::field<DravikV3SerialTerminatorMode>("serial_terminator_mode", c)}),
            json::alternative(std::string(t[6]),
                              {json::field<std::size_t>("axis", c), json::field<DravikV3AxisMessage>("message", c)}),
            json::alternative(std::string(t[7]), {json::field<DravikV3AxisStatus>("axis_status", c)}),
            json::alternative(std::string(t[8]), {json::field<std::string>("message", c)}),
        });
}

void register_dravik_v3_types(json::TypeCollection& collection) {
    // The argument enumerations first, in the order the settings commands take them; the rest
    // is reached through the message and settings types.
    json::type_definition<DravikV3SerialEchoMode>(collection);
    json::type_definition<DravikV3SerialOutputMode>(collection);
    json::type_definition<DravikV3SerialDelimiterMode>(collection);
    json::type_definition<DravikV3SerialRecordMarkerMode>(collection);
    json::type_definition<DravikV3SerialTerminatorMode>(collection);
    json::type_definition<DravikV3UnitsReported>(collection);
    json::type_definition<DravikV3ScaleDirectionMode>(collection);
    json::type_definition<DravikV3LongScaleUsage>(collection);
    json::type_definition<DravikV3DisplayResolution>(collection);
    json::type_definition<DravikV3EncoderSensitivityMode>(collection);
    // Through its fields this brings in DravikV3AxisSettings and DravikV3LinearMultiplier.
    json::type_definition<DravikV3Settings>(collection);
    // Through its alternatives' fields this brings in DravikV3AxisMessage and DravikV3AxisStatus.
    json::type_definition<DravikV3Message>(collection);
}

}  // namespace qorv_hardware::devices::dravik_v3
