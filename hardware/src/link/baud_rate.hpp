#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "json/enum_family.hpp"
#include "json/type_description.hpp"
#include "json/writer.hpp"

namespace qorv_hardware::devices {

// The baud rates the devices are known to use. Travels as a member everywhere; becomes a
// number only where a port is opened or an error is displayed.
enum class SerialBaudRate : std::uint8_t {
    B1200,
    B2400,
    B9600,
    B19200,
    B38400,
    B57600,
    B115200,
};

inline constexpr std::array<std::uint32_t, 7> BAUD_RATE_VALUES{1200, 2400, 9600, 19200, 38400, 57600, 115200};

constexpr std::uint32_t baud_rate_value(SerialBaudRate rate) {
    return BAUD_RATE_VALUES[static_cast<std::uint8_t>(rate)];
}

// JSON names and log names, index order.
inline constexpr json::EnumMember BAUD_RATE_NAMES[] = {
    {"b1200", "B1200"},   {"b2400", "B2400"},   {"b9600", "B9600"},     {"b19200", "B19200"},
    {"b38400", "B38400"}, {"b57600", "B57600"}, {"b115200", "B115200"},
};
inline constexpr json::EnumFamily baud_rate_family{"baud rate", BAUD_RATE_NAMES};
static_assert(baud_rate_family.size() == BAUD_RATE_VALUES.size());

constexpr const json::EnumFamily& qorv_enum_family(SerialBaudRate) { return baud_rate_family; }

// "b9600"
constexpr std::string_view baud_rate_json_name(SerialBaudRate rate) { return json::json_name(rate); }
// "B9600"; also what fmt prints for a SerialBaudRate.
constexpr std::string_view baud_rate_log_name(SerialBaudRate rate) { return json::enumerator_name(rate); }

void write_baud_rate_value(json::Writer& w, SerialBaudRate rate);

// The member's name as a string, or a one-key object {name: null}; inside a DevicePort an empty
// object in place of the null is accepted too (`empty_object_is_unit`).
std::expected<SerialBaudRate, std::string> read_baud_rate(const nlohmann::json& value, json::ReadOptions options = {});

constexpr json::TypeMeta qorv_type_meta(json::type_tag<SerialBaudRate>) {
    return {"SerialBaudRate", "qorv_hardware::devices"};
}

}  // namespace qorv_hardware::devices
