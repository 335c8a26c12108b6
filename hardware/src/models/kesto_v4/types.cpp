#include "models/kesto_v4/types.hpp"

namespace qorv_hardware::devices::kesto_v4 {

void write_keyboard_delimiters_value(json::Writer& w, const KestoV4KeyboardDelimiters& delimiters) {
    w.begin_array();
    for (const KestoV4KeyboardDelimiter delimiter : delimiters) json::serialize_keyboard_delimiter(w, delimiter);
    w.end_array();
}

void write_kesto_v4_settings_value(json::Writer& w, const KestoV4Settings& settings) { json::write_value(w, settings); }

void register_kesto_v4_types(json::TypeCollection& collection) {
    // The argument enumerations first, in the order the settings commands take them; the rest
    // is reached through the message and settings types.
    json::type_definitions<KestoV4SerialEchoMode, KestoV4SerialOutputMode, KestoV4KeyboardOutputMode,
                           KestoV4SerialDelimiterMode, KestoV4SerialRecordMarkerMode, KestoV4SerialTerminatorMode,
                           KestoV4UnitsReported, KestoV4ScaleDirectionMode, KestoV4LongScaleUsage,
                           KestoV4DisplayResolution, KestoV4KeyboardDelimiter, KestoV4OutputPorts, KestoV4Settings,
                           KestoV4Message>(collection);
}

}  // namespace qorv_hardware::devices::kesto_v4
