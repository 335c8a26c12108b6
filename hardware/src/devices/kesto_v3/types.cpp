/*
 * Writes the Kesto V3 settings and messages as JSON and describes their shapes for the type
 * collection. Each message's "type" tag is taken from a table indexed by its variant alternative
 * index. That makes the order of each table, its writer and its tagged_variant_shape depend on the
 * order of the variant's alternatives. Settings use camelCase keys, while message fields use
 * snake_case keys. The transmitters field is a fixed-length list with one entry per slot, null for
 * an empty slot. register_kesto_v3_types adds the argument enumerations first and reaches the
 * remaining types through the settings and message types.
 */
#include "devices/kesto_v3/types.hpp"

#include "devices/shared/overloaded.hpp"

namespace qorv_hardware::devices::kesto_v3 {

namespace {

using shared::Overloaded;

// Tags by alternative index; the writers and the descriptions both read them.
constexpr std::array<std::string_view, 4> TRANSMITTER_MESSAGE_TAGS{
    "transmitterAssociated",
    "unitsReportedSet",
    "scaleDirectionSet",
    "longScaleUsageSet",
};
// This checks only the count; a reordered variant would still compile but would write the wrong
// tag.
static_assert(TRANSMITTER_MESSAGE_TAGS.size() == std::variant_size_v<KestoV3TransmitterMessage::Value>);

constexpr std::array<std::string_view, 12> MESSAGE_TAGS{
    "axisReading",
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
    "unrecognized",
};
// Here too only the count is tied to the variant, so "unrecognized" must remain the last
// alternative's tag.
static_assert(MESSAGE_TAGS.size() == std::variant_size_v<KestoV3Message::Value>);

// Each enumeration's members must be the whole of its family's table.
using json::covers_family;
// Each check names one member of its enumeration and fails to compile if that enumeration's
// members do not make up its whole family table.
static_assert(covers_family(KestoV3OutputMode::PositionUnitsTxSignal));
static_assert(covers_family(KestoV3EchoMode::Disabled));
static_assert(covers_family(KestoV3RecordMarkerMode::Disabled));
static_assert(covers_family(KestoV3TransmitterAssociationMode::Disabled));
static_assert(covers_family(KestoV3TerminatorChar::Asterisk));
static_assert(covers_family(KestoV3UnitsReported::DroDefined));
static_assert(covers_family(KestoV3ScaleDirectionMode::Reversed));
static_assert(covers_family(KestoV3LongScaleUsageMode::Disabled));
static_assert(covers_family(KestoV3Transmitter::SPCTransmitter));

}  // namespace

// ---- JSON ---------------------------------------------------------------------------------

void KestoV3DelimiterChar::serialize(json::Writer& w) const { w.unsigned_integer(value); }

// The channel is written as a bare unsigned number, like the delimiter above.
void KestoV3RfChannelSelection::serialize(json::Writer& w) const { w.unsigned_integer(value); }

// Setting keys are camelCase here, unlike the snake_case fields used in messages.
void KestoV3TransmitterSettings::serialize(json::Writer& w) const {
    w.begin_object();
    json::write_kesto_v3_units_field(w, "unitsReported", units_reported);
    json::write_scale_direction_field(w, "scaleDirection", scale_direction);
    json::write_enabled_disabled_field(w, "longScaleUsage", long_scale_usage);
    w.end_object();
}

// Keys are written in the same order as the fields of the KestoV3Settings struct_shape below.
void KestoV3Settings::serialize(json::Writer& w) const {
    w.begin_object();
    w.key("outputMode");
    json::write_kesto_v3_output_mode_value(w, output_mode);
    w.key("delimiterChar");
    delimiter_char.serialize(w);
    json::write_enabled_disabled_field(w, "echoMode", echo_mode);
    json::write_enabled_disabled_field(w, "recordMarkerMode", record_marker_mode);
    w.key("terminatorChar");
    json::write_terminator_mode_value(w, terminator_char);
    w.key("rfChannelSelection");
    rf_channel_selection.serialize(w);
    // The helper writes its own "transmitters" key and one array entry per slot.
    write_kesto_v3_transmitters_field(w, transmitters);
    w.end_object();
}

// Unlike KestoV3Message, this writer opens and closes its own object, because it sits nested under
// the "message" key.
void KestoV3TransmitterMessage::serialize(json::Writer& w) const {
    w.begin_object();
    w.key("type");
    // value.index() selects the tag, so alternative 0 (TransmitterAssociated) is written as
    // "transmitterAssociated".
    w.string(TRANSMITTER_MESSAGE_TAGS[value.index()]);
    std::visit(
        Overloaded{
            [&](const TransmitterAssociated& m) { json::write_enum_field(w, "transmitter", m.transmitter); },
            [&](const UnitsReportedSet& m) { json::write_kesto_v3_units_field(w, "units_reported", m.units_reported); },
            [&](const ScaleDirectionSet& m) {
                json::write_scale_direction_field(w, "scale_direction", m.scale_direction);
            },
            [&](const LongScaleUsageSet& m) {
                json::write_enabled_disabled_field(w, "long_scale_usage", m.long_scale_usage);
            },
        },
        value);
    w.end_object();
}

// No object is opened here: the type key and fields are written into an object that the caller has
// already begun.
void KestoV3Message::serialize(json::Writer& w) const {
    w.key("type");
    w.string(MESSAGE_TAGS[value.index()]);
    std::visit(Overloaded{
                   [&](const AxisReading& m) {
                       json::write_axis_field(w, m.axis);
                       json::write_position_field(w, m.position);
                   },
                   [&](const OutputModeSet& m) {
                       w.key("output_mode");
                       json::write_kesto_v3_output_mode_value(w, m.output_mode);
                   },
                   [&](const DelimiterSet& m) {
                       w.key("delimiter_char");
                       m.delimiter_char.serialize(w);
                   },
                   [&](const EchoSet& m) { json::write_enabled_disabled_field(w, "echo_mode", m.echo_mode); },
                   [&](const RecordMarkerSet& m) {
                       json::write_enabled_disabled_field(w, "record_marker_mode", m.record_marker_mode);
                   },
                   [&](const TerminatorCharSet& m) {
                       w.key("terminator_char");
                       json::write_terminator_mode_value(w, m.terminator_char);
                   },
                   [&](const BaudSet& m) {
                       w.key("baud_rate");
                       // The baud rate goes through the shared baud writer and not an enum helper.
                       write_baud_rate_value(w, m.baud_rate);
                   },
                   [&](const TransmitterAssociationSet& m) {
                       json::write_enabled_disabled_field(w, "transmitter_association", m.transmitter_association);
                   },
                   [&](const RfChannelSet& m) {
                       w.key("rf_channel");
                       m.rf_channel.serialize(w);
                   },
                   [&](const TransmitterMessage& m) {
                       json::write_axis_field(w, m.axis);
                       // The per-slot message is written nested with its own "type" tag, beside
                       // the axis of the outer message.
                       write_kesto_v3_transmitter_message_field(w, m.message);
                   },
                   [&](const TransmitterLearned& m) {
                       json::write_axis_field(w, m.axis);
                       json::write_enum_field(w, "transmitter", m.transmitter);
                   },
                   [&](const Unrecognized& m) {
                       w.key("message");
                       w.string(m.message);
                   },
               },
               value);
}

void write_kesto_v3_settings_value(json::Writer& w, const KestoV3Settings& settings) { settings.serialize(w); }

// Empty slots are written as null rather than skipped, so an array position always equals its slot
// index.
void write_kesto_v3_transmitters_field(json::Writer& w, const KestoV3Transmitters& transmitters) {
    w.key("transmitters");
    w.begin_array();
    for (const auto& slot : transmitters) {
        if (slot) {
            slot->serialize(w);
        } else {
            w.null();
        }
    }
    w.end_array();
}

void write_kesto_v3_transmitter_message_field(json::Writer& w, const KestoV3TransmitterMessage& message) {
    w.key("message");
    message.serialize(w);
}

// ---- Type descriptions ----------------------------------------------------------------------

json::NamedShape qorv_type_shape(json::type_tag<KestoV3Transmitter>, json::TypeCollection&) {
    // The one member whose described name is not its JSON name.
    return json::string_enum_shape({TRANSMITTER_NAMES[0].json_name, TRANSMITTER_NAMES[1].json_name, "spctransmitter"});
}

// The delimiter is described as a newtype over uint8, which matches the bare number its writer
// produces.
json::NamedShape qorv_type_shape(json::type_tag<KestoV3DelimiterChar>, json::TypeCollection& collection) {
    return json::newtype_shape(json::inline_type_of<std::uint8_t>(collection));
}

json::NamedShape qorv_type_shape(json::type_tag<KestoV3RfChannelSelection>, json::TypeCollection& collection) {
    return json::newtype_shape(json::inline_type_of<std::uint8_t>(collection));
}

json::InlineType KestoV3TransmitterSettings::nullable_type(json::TypeCollection& collection) {
    return json::inline_type_of<std::optional<KestoV3TransmitterSettings>>(collection);
}

// TRANSMITTER_SLOT_COUNT nullable entries, matching the array the transmitters writer emits.
json::InlineType KestoV3Settings::transmitters_type(json::TypeCollection& collection) {
    return json::fixed_list(KestoV3TransmitterSettings::nullable_type(collection), TRANSMITTER_SLOT_COUNT);
}

// The field names and order match KestoV3TransmitterSettings::serialize.
json::NamedShape qorv_type_shape(json::type_tag<KestoV3TransmitterSettings>, json::TypeCollection& c) {
    return json::struct_shape({
        json::field<KestoV3UnitsReported>("unitsReported", c),
        json::field<KestoV3ScaleDirectionMode>("scaleDirection", c),
        json::field<KestoV3LongScaleUsageMode>("longScaleUsage", c),
    });
}

json::NamedShape qorv_type_shape(json::type_tag<KestoV3Settings>, json::TypeCollection& c) {
    return json::struct_shape({
        json::field<KestoV3OutputMode>("outputMode", c),
        json::field<KestoV3DelimiterChar>("delimiterChar", c),
        json::field<KestoV3EchoMode>("echoMode", c),
        json::field<KestoV3RecordMarkerMode>("recordMarkerMode", c),
        json::field<KestoV3TerminatorChar>("terminatorChar", c),
        json::field<KestoV3RfChannelSelection>("rfChannelSelection", c),
        json::Field{"transmitters", KestoV3Settings::transmitters_type(c)},
    });
}

// Each alternative takes the tag at the same index its writer uses, so the description and the
// written JSON agree.
json::NamedShape qorv_type_shape(json::type_tag<KestoV3TransmitterMessage>, json::TypeCollection& c) {
    const auto& t = TRANSMITTER_MESSAGE_TAGS;
    return json::tagged_variant_shape(
        "type",
        {
            json::alternative(std::string(t[0]), {json::field<KestoV3Transmitter>("transmitter", c)}),
            json::alternative(std::string(t[1]), {json::field<KestoV3UnitsReported>("units_reported", c)}),
            json::alternative(std::string(t[2]), {json::field<KestoV3ScaleDirectionMode>("scale_direction", c)}),
            json::alternative(std::string(t[3]), {json::field<KestoV3LongScaleUsageMode>("long_scale_usage", c)}),
        });
}

// The alternatives follow MESSAGE_TAGS index by index; for example, t[9] is "transmitterMessage"
// with an axis and a nested message.
json::NamedShape qorv_type_shape(json::type_tag<KestoV3Message>, json::TypeCollection& c) {
    const auto& t = MESSAGE_TAGS;
    return json::tagged_variant_shape(
        "type",
        {
            json::alternative(std::string(t[0]),
                              {json::field<std::size_t>("axis", c), json::field<double>("position", c)}),
            json::alternative(std::string(t[1]), {json::field<KestoV3OutputMode>("output_mode", c)}),
            json::alternative(std::string(t[2]), {json::field<KestoV3DelimiterChar>("delimiter_char", c)}),
            json::alternative(std::string(t[3]), {json::field<KestoV3EchoMode>("echo_mode", c)}),
            json::alternative(std::string(t[4]), {json::field<KestoV3RecordMarkerMode>("record_marker_mode", c)}),
            json::alternative(std::string(t[5]), {json::field<KestoV3TerminatorChar>("terminator_char", c)}),
            json::alternative(std::string(t[6]), {json::field<SerialBaudRate>("baud_rate", c)}),
            json::alternative(std::string(t[7]),
                              {json::field<KestoV3TransmitterAssociationMode>("transmitter_association", c)}),
            json::alternative(std::string(t[8]), {json::field<KestoV3RfChannelSelection>("rf_channel", c)}),
            json::alternative(std::string(t[9]), {json::field<std::size_t>("axis", c),
                                                  json::field<KestoV3TransmitterMessage>("message", c)}),
            json::alternative(std::string(t[10]),
                              {json::field<std::size_t>("axis", c), json::field<KestoV3Transmitter>("transmitter", c)}),
            json::alternative(std::string(t[11]), {json::field<std::string>("message", c)}),
        });
}

// Types are registered in call order, so this order decides where each definition appears in the
// collection.
void register_kesto_v3_types(json::TypeCollection& collection) {
    // The argument enumerations first, in the order the settings commands take them; the rest
    // is reached through the message and settings types.
    json::type_definition<KestoV3OutputMode>(collection);
    json::type_definition<KestoV3EchoMode>(collection);
    json::type_definition<KestoV3RecordMarkerMode>(collection);
    json::type_definition<KestoV3TerminatorChar>(collection);
    json::type_definition<KestoV3UnitsReported>(collection);
    json::type_definition<KestoV3ScaleDirectionMode>(collection);
    json::type_definition<KestoV3LongScaleUsageMode>(collection);
    // The settings and message types bring in the enumerations they reference that are not
    // registered above, such as the transmitter kind.
    json::type_definition<KestoV3Settings>(collection);
    json::type_definition<KestoV3Message>(collection);
}

}  // namespace qorv_hardware::devices::kesto_v3
