/*
 * Hides which model is connected: each query visits the held alternative and passes the call to
 * that model's device, and poll wraps a model message into a DeviceMessage. connect_model picks
 * the model type from the port's type and calls that model's static connect at the port's name and
 * baud rate. On success it pairs the new connection with the settings the connect returned; on
 * failure the error becomes its text. Nothing else is tried after a failed connect.
 */
#include "core/device_connection.hpp"

#include <type_traits>

namespace app_lib::state {

namespace messages = qorv_hardware::messages;
using commands::connection::DeviceSettings;
using qorv_hardware::devices::DeviceError;

namespace {

// Builds both halves from the same connect result, so the stored settings copy is what the connect
// read.
template <class D>
ConnectedDevice connected(D device, auto settings) {
    return ConnectedDevice{DeviceConnection(std::move(device)), DeviceSettings{std::move(settings)}};
}

}  // namespace

messages::DeviceModel DeviceConnection::model() const {
    // The model comes from the held type's protocol constant, so it always agrees with the
    // alternative actually held.
    return std::visit([](const auto& device) { return std::decay_t<decltype(device)>::Protocol::MODEL; }, device_);
}

std::expected<std::optional<DeviceMessage>, DeviceError> DeviceConnection::poll() {
    return std::visit(
        [](auto& device) -> std::expected<std::optional<DeviceMessage>, DeviceError> {
            // A poll has three outcomes: an error passes through unchanged, an empty optional
            // means no message this time, and a message is moved into the DeviceMessage
            // alternative of its model.
            auto polled = device.poll();
            if (!polled) {
                return std::unexpected(std::move(polled.error()));
            }
            if (!*polled) {
                return std::optional<DeviceMessage>();
            }
            return std::optional<DeviceMessage>(DeviceMessage{std::move(**polled)});
        },
        device_);
}

bool DeviceConnection::line_waiting() const {
    return std::visit([](const auto& device) { return device.line_waiting(); }, device_);
}

messages::DevicePort DeviceConnection::to_device_port() const {
    return std::visit([](const auto& device) { return device.device_port(); }, device_);
}

DeviceSettings DeviceConnection::settings() const {
    return std::visit([](const auto& device) { return DeviceSettings{device.settings()}; }, device_);
}

std::expected<ConnectedDevice, std::string> connect_model(const messages::DevicePort& port) {
    // The lambda is templated on the device type so with_model can call it with the type of
    // whichever model port.type names.
    auto run = [&port]<class D>(std::type_identity<D>) -> std::expected<ConnectedDevice, std::string> {
        auto result = D::connect(port.com_port, port.baud_rate);
        if (!result) {
            return std::unexpected(qorv_hardware::devices::to_string(result.error()));
        }
        return connected(std::move(result->device), std::move(result->settings));
    };
    return qorv_hardware::devices::Models::with_model(port.type, run);
}

}  // namespace app_lib::state
