#include "models/kesto_v3/types.hpp"

namespace qorv_hardware::devices::kesto_v3 {

void write_kesto_v3_settings_value(json::Writer& w, const KestoV3Settings& settings) { json::write_value(w, settings); }

json::NamedShape qorv_type_shape(json::type_tag<KestoV3Transmitter>, json::TypeCollection&) {
    // The one member whose described name is not its JSON name.
    return json::string_enum_shape({TRANSMITTER_NAMES[0].json_name, TRANSMITTER_NAMES[1].json_name, "spctransmitter"});
}

void register_kesto_v3_types(json::TypeCollection& collection) {
    // The argument enumerations first, in the order the settings commands take them; the rest
    // is reached through the message and settings types.
    json::type_definitions<KestoV3OutputMode, KestoV3EchoMode, KestoV3RecordMarkerMode, KestoV3TerminatorChar,
                           KestoV3UnitsReported, KestoV3ScaleDirectionMode, KestoV3LongScaleUsageMode, KestoV3Settings,
                           KestoV3Message>(collection);
}

}  // namespace qorv_hardware::devices::kesto_v3
