#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "json/enum_family.hpp"
#include "json/text_formatter.hpp"
#include "json/type_description.hpp"
#include "json/writer.hpp"
#include "link/baud_rate.hpp"

namespace qorv_hardware::messages {

// Which model a found or connected device is. The model list (models/model_list.hpp) holds one
// entry per enumerator and fails to build when it misses one; its order, not this one, is the
// JSON variant order of the types tagged by model.
enum class DeviceModel : std::uint8_t {
    DravikV3,
    KestoV3,
    KestoV4,
};

// JSON tags ("type") and member names, index order; shared by every type tagged by model.
inline constexpr json::EnumMember DEVICE_MODEL_NAMES[] = {
    {"dravikV3", "DravikV3"},
    {"kestoV3", "KestoV3"},
    {"kestoV4", "KestoV4"},
};
inline constexpr json::EnumFamily device_model_family{"device model", DEVICE_MODEL_NAMES};

constexpr const json::EnumFamily& qorv_enum_family(DeviceModel) { return device_model_family; }

// "kestoV4"
constexpr std::string_view device_model_tag(DeviceModel model) { return json::json_name(model); }
// "KestoV4"
constexpr std::string_view device_model_name(DeviceModel model) { return json::enumerator_name(model); }

// One device found on a serial port.
struct DevicePort {
    DeviceModel type{};
    std::string com_port;
    devices::SerialBaudRate baud_rate{};
    std::string fw_version;

    friend bool operator==(const DevicePort&, const DevicePort&) = default;
};

// {"type":"kestoV4","comPort":"COM3","baudRate":"b9600","fwVersion":"2.1"}
void write_device_port(json::Writer& w, const DevicePort& port);
std::string device_port_json(const DevicePort& port);

// The `port` argument of connect_device: an object (keys in any order, unknown keys ignored) or
// an array [tag, comPort, baudRate, fwVersion]. Fails with the reader's text, never throws.
std::expected<DevicePort, std::string> read_device_port(const nlohmann::json& value);

// KestoV4 { com_port: "COM3", baud_rate: B9600, fw_version: "2.1" }
std::string device_port_log_form(const DevicePort& port);

constexpr json::TypeMeta qorv_type_meta(json::type_tag<DevicePort>) {
    return {"DevicePort", "qorv_hardware::messages"};
}
json::NamedShape qorv_type_shape(json::type_tag<DevicePort>, json::TypeCollection& collection);

}  // namespace qorv_hardware::messages

// Log spans record a port by its log form.
template <>
struct fmt::formatter<qorv_hardware::messages::DevicePort>
    : qorv_hardware::json::TextFormatter<qorv_hardware::messages::DevicePort,
                                         qorv_hardware::messages::device_port_log_form> {};
