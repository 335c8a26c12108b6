#include "models/kesto_v3/types.hpp"

namespace qorv_hardware::devices::kesto_v3 {

namespace {
// Each enumeration's members must be the whole of its family's table.
using json::covers_family;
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

// ---- JSON: every writer reads the type's own field table ------------------------------------

void KestoV3DelimiterChar::serialize(json::Writer& w) const { json::write_value(w, *this); }
void KestoV3RfChannelSelection::serialize(json::Writer& w) const { json::write_value(w, *this); }
void KestoV3TransmitterSettings::serialize(json::Writer& w) const { json::write_value(w, *this); }
void KestoV3Settings::serialize(json::Writer& w) const { json::write_value(w, *this); }
void KestoV3TransmitterMessage::serialize(json::Writer& w) const { json::write_value(w, *this); }
void KestoV3Message::serialize(json::Writer& w) const { json::write_tagged_members(w, *this); }

void write_kesto_v3_settings_value(json::Writer& w, const KestoV3Settings& settings) { settings.serialize(w); }

void write_kesto_v3_transmitters_field(json::Writer& w, const KestoV3Transmitters& transmitters) {
    json::write_field(w, "transmitters", transmitters);
}

void write_kesto_v3_transmitter_message_field(json::Writer& w, const KestoV3TransmitterMessage& message) {
    json::write_field(w, "message", message);
}

// ---- Type descriptions: shapes come from the same tables (type_description.hpp) -------------

json::NamedShape qorv_type_shape(json::type_tag<KestoV3Transmitter>, json::TypeCollection&) {
    // The one member whose described name is not its JSON name.
    return json::string_enum_shape({TRANSMITTER_NAMES[0].json_name, TRANSMITTER_NAMES[1].json_name, "spctransmitter"});
}

json::InlineType KestoV3TransmitterSettings::nullable_type(json::TypeCollection& collection) {
    return json::inline_type_of<std::optional<KestoV3TransmitterSettings>>(collection);
}

json::InlineType KestoV3Settings::transmitters_type(json::TypeCollection& collection) {
    return json::fixed_list(KestoV3TransmitterSettings::nullable_type(collection), TRANSMITTER_SLOT_COUNT);
}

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
    json::type_definition<KestoV3Settings>(collection);
    json::type_definition<KestoV3Message>(collection);
}

}  // namespace qorv_hardware::devices::kesto_v3
