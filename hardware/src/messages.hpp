#pragma once

#include <cstdint>
#include <string>

#include "devices/baud_rate.hpp"

namespace qorv_hardware::messages {

// Which model a found or connected device is; declaration order is the JSON variant order.
enum class DeviceModel : std::uint8_t {
    DravikV3,
    KestoV3,
    KestoV4,
};

// One device found on a serial port.
struct DevicePort {
    DeviceModel type{};
    std::string com_port;
    devices::SerialBaudRate baud_rate{};
    std::string fw_version;

    friend bool operator==(const DevicePort&, const DevicePort&) = default;
};

}  // namespace qorv_hardware::messages
