#include "models/dravik_v3/types.hpp"

namespace qorv_hardware::devices::dravik_v3 {

void write_dravik_v3_per_axis_settings_field(json::Writer& w, std::string_view key,
                                             const std::array<DravikV3AxisSettings, AXIS_COUNT>& axes) {
    json::write_field(w, key, axes);
}

void write_dravik_v3_axis_message_field(json::Writer& w, std::string_view key, const DravikV3AxisMessage& message) {
    json::write_field(w, key, message);
}

void write_dravik_v3_settings_value(json::Writer& w, const DravikV3Settings& settings) {
    json::write_value(w, settings);
}

void register_dravik_v3_types(json::TypeCollection& collection) {
    // The argument enumerations first, in the order the settings commands take them; the rest
    // is reached through the message and settings types.
    json::type_definitions<DravikV3SerialEchoMode, DravikV3SerialOutputMode, DravikV3SerialDelimiterMode,
                           DravikV3SerialRecordMarkerMode, DravikV3SerialTerminatorMode, DravikV3UnitsReported,
                           DravikV3ScaleDirectionMode, DravikV3LongScaleUsage, DravikV3DisplayResolution,
                           DravikV3EncoderSensitivityMode, DravikV3Settings, DravikV3Message>(collection);
}

}  // namespace qorv_hardware::devices::dravik_v3
