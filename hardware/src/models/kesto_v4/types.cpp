#include "models/kesto_v4/types.hpp"

namespace qorv_hardware::devices::kesto_v4 {

namespace {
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

}  // namespace

// ---- JSON: every writer reads the type's own field table ------------------------------------

void KestoV4LinearMultiplier::serialize(json::Writer& w) const { json::write_value(w, *this); }
void KestoV4AxisSettings::serialize(json::Writer& w) const { json::write_value(w, *this); }
void KestoV4Settings::serialize(json::Writer& w) const { json::write_value(w, *this); }
void KestoV4AxisStatus::serialize(json::Writer& w) const { json::write_value(w, *this); }
void KestoV4AxisMessage::serialize(json::Writer& w) const { json::write_value(w, *this); }
void KestoV4Message::serialize(json::Writer& w) const { json::write_tagged_members(w, *this); }

void write_kesto_v4_settings_value(json::Writer& w, const KestoV4Settings& settings) { settings.serialize(w); }

void write_kesto_v4_per_axis_settings_field(json::Writer& w, const std::array<KestoV4AxisSettings, AXIS_COUNT>& axes) {
    json::write_field(w, "perAxisSettings", axes);
}

void write_kesto_v4_axis_message_field(json::Writer& w, const KestoV4AxisMessage& message) {
    json::write_field(w, "message", message);
}

// ---- Type descriptions: shapes come from the same tables (type_description.hpp) -------------

json::InlineType KestoV4AxisSettings::keyboard_delimiters_type(json::TypeCollection& collection) {
    return json::inline_type_of<KestoV4KeyboardDelimiters>(collection);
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
    json::type_definition<KestoV4Settings>(collection);
    json::type_definition<KestoV4Message>(collection);
}

}  // namespace qorv_hardware::devices::kesto_v4
