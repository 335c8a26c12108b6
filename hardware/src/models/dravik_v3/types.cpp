#include "models/dravik_v3/types.hpp"

namespace qorv_hardware::devices::dravik_v3 {

namespace {
// Each enumeration's members must be the whole of its family's table.
using json::covers_family;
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

// ---- JSON: every writer reads the type's own field table ------------------------------------

void DravikV3LinearMultiplier::serialize(json::Writer& w) const { json::write_value(w, *this); }
void DravikV3AxisStatus::serialize(json::Writer& w) const { json::write_value(w, *this); }
void DravikV3AxisSettings::serialize(json::Writer& w) const { json::write_value(w, *this); }
void DravikV3Settings::serialize(json::Writer& w) const { json::write_value(w, *this); }
void DravikV3AxisMessage::serialize(json::Writer& w) const { json::write_value(w, *this); }
void DravikV3Message::serialize(json::Writer& w) const { json::write_tagged_members(w, *this); }

void write_dravik_v3_settings_value(json::Writer& w, const DravikV3Settings& settings) { settings.serialize(w); }

void write_dravik_v3_per_axis_settings_field(json::Writer& w,
                                             const std::array<DravikV3AxisSettings, AXIS_COUNT>& axes) {
    json::write_field(w, "perAxisSettings", axes);
}

void write_dravik_v3_axis_message_field(json::Writer& w, const DravikV3AxisMessage& message) {
    json::write_field(w, "message", message);
}

// ---- Type descriptions: shapes come from the same tables (type_description.hpp) -------------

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
    json::type_definition<DravikV3Settings>(collection);
    json::type_definition<DravikV3Message>(collection);
}

}  // namespace qorv_hardware::devices::dravik_v3
