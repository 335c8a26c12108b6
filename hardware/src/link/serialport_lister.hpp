#pragma once

#include <expected>
#include <vector>

#include "link/serial_port.hpp"

namespace qorv_hardware::devices {

// Lists the system's serial ports with their transport and USB ids.
class SystemPortLister final : public PortLister {
public:
    std::expected<std::vector<PortInfo>, SerialError> list_ports() override;
};

}  // namespace qorv_hardware::devices
