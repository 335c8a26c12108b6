/*
 * Implements the connection commands on the application state's device slot and lists them in
 * table order. get_available_ports runs the state's port scanner. connect_device builds the new
 * connection while the ports are held, then replaces the slot and wakes the poll loops. The two
 * getters answer null when the slot is empty.
 */
#include "commands/connection.hpp"

#include <utility>

#include "core/device_connection.hpp"
#include "json/writer.hpp"

namespace app_lib::commands::connection {

using qorv_hardware::messages::DevicePort;

CommandResult<std::vector<DevicePort>> get_available_ports(const state::PortScanner& scan) {
    auto ports = scan();
    if (!ports) {
        // A lister's text comes from outside (the operating system's, in its locale).
        return std::unexpected(qorv_hardware::json::valid_utf8(ports.error().message));
    }
    return std::move(*ports);
}

CommandResult<DeviceSettings> connect_device(state::AppState& state, DevicePort port) {
    // The earlier device keeps its slot, and its port, until the new one has connected.
    auto connected = [&] {
        const auto ports = state.hold_ports();
        return state::connect_model(port);
    }();
    // On failure the slot is untouched, so any earlier device stays connected; the answer is the
    // prefix followed by the connector's own text.
    if (!connected) {
        return std::unexpected(std::string(CONNECTION_FAILED_PREFIX) + connected.error());
    }
    auto& slot = state.device();
    // The old connection is destroyed only now, after the new one has connected, and before the
    // new one takes the slot.
    slot.reset();
    slot.emplace(std::move(connected->connection));
    // The poll loops are woken only once the slot holds the new connection.
    state.wake_poll_loops();
    return connected->settings;
}

CommandResult<void> disconnect_device(state::AppState& state) {
    state.device().reset();
    return {};
}

CommandResult<std::optional<DeviceSettings>> get_current_settings(state::AppState& state) {
    const auto& slot = state.device();
    // An empty slot is a normal answer of null, not an error.
    if (!slot) {
        return std::optional<DeviceSettings>();
    }
    return std::optional<DeviceSettings>(slot->settings());
}

CommandResult<std::optional<DevicePort>> get_connected_port(state::AppState& state) {
    const auto& slot = state.device();
    if (!slot) {
        return std::optional<DevicePort>();
    }
    return std::optional<DevicePort>(slot->to_device_port());
}

std::vector<CommandEntry> commands() {
    std::vector<CommandEntry> entries;
    entries.push_back(make_command({"get_available_ports", MODULE}, &get_available_ports));
    entries.push_back(make_command({"connect_device", MODULE}, {Param("port")}, &connect_device));
    entries.push_back(make_command({"disconnect_device", MODULE}, &disconnect_device));
    entries.push_back(make_command({"get_current_settings", MODULE}, &get_current_settings));
    entries.push_back(make_command({"get_connected_port", MODULE}, &get_connected_port));
    return entries;
}

}  // namespace app_lib::commands::connection
