/*
 * Checks at compile time that the member and name tables line up at B115200, and forwards the
 * writing and reading of SerialBaudRate to the shared enumeration helpers.
 */
#include "link/baud_rate.hpp"

namespace qorv_hardware::devices {

static_assert(baud_rate_value(SerialBaudRate::B115200) == 115200);
static_assert(baud_rate_json_name(SerialBaudRate::B115200) == "b115200");

void write_baud_rate_value(json::Writer& w, SerialBaudRate rate) { json::write_enum_value(w, rate); }

std::expected<SerialBaudRate, std::string> read_baud_rate(const nlohmann::json& value, json::ReadOptions options) {
    return json::read_enum<SerialBaudRate>(value, options);
}

}  // namespace qorv_hardware::devices
