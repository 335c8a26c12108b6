#pragma once

#include <array>
#include <cstdint>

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

}  // namespace qorv_hardware::devices
