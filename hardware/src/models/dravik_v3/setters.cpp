#include "models/dravik_v3/setters.hpp"

#include "models/dravik_v3/device.hpp"

namespace qorv_hardware::devices::dravik_v3 {

std::string device_default_command() { return shared::device_default_command(); }

// Like the row setters, it queues its line and does nothing else.
void DravikV3Device::device_default() { queue(device_default_command()); }

}  // namespace qorv_hardware::devices::dravik_v3
