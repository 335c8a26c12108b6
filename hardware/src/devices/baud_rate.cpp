/*
 * Checks at compile time that the last baud rate member maps to 115200.
 */
#include "devices/baud_rate.hpp"

namespace qorv_hardware::devices {
static_assert(baud_rate_value(SerialBaudRate::B115200) == 115200);
}  // namespace qorv_hardware::devices
