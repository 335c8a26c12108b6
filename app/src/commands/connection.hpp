#pragma once

// The five connection commands: find the devices on the serial ports, connect to one, describe
// the connected device and its settings, and drop the connection.

#include <optional>
#include <string_view>
#include <vector>

#include "commands/frame.hpp"
#include "core/device_settings.hpp"
#include "core/state.hpp"
#include "models/messages.hpp"

namespace app_lib::commands {

template <>
struct ResultJson<connection::DeviceSettings> {
    static void write(qorv_hardware::json::Writer& w, const connection::DeviceSettings& settings) {
        settings.serialize(w);
    }
};

}  // namespace app_lib::commands

namespace app_lib::commands::connection {

inline constexpr std::string_view MODULE = "app_lib::commands::connection";

// Text before a failed connect's error.
inline constexpr std::string_view CONNECTION_FAILED_PREFIX = "Connection failed: ";

// Bodies, as the frame runs them (the AppState ones on the device strand).
CommandResult<std::vector<qorv_hardware::messages::DevicePort>> get_available_ports(const state::PortScanner& scan);
CommandResult<DeviceSettings> connect_device(state::AppState& state, qorv_hardware::messages::DevicePort port);
CommandResult<void> disconnect_device(state::AppState& state);
CommandResult<std::optional<DeviceSettings>> get_current_settings(state::AppState& state);
CommandResult<std::optional<qorv_hardware::messages::DevicePort>> get_connected_port(state::AppState& state);

// The five entries in table order: get_available_ports, connect_device, disconnect_device,
// get_current_settings, get_connected_port.
std::vector<CommandEntry> commands();

}  // namespace app_lib::commands::connection
