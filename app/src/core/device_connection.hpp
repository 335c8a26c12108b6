#pragma once

// The connected device: one device object of one model. The alternative held tells the model.
//
// A settings command finds its model's device with get_if:
//
//   auto& slot = state.device();                       // on the device strand
//   auto* device = slot ? slot->get_if<KestoV4Device>() : nullptr;
//   if (device == nullptr) return std::unexpected(std::string("Not connected to KestoV4 device"));

#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "core/device_message.hpp"
#include "core/device_settings.hpp"
#include "link/errors.hpp"
#include "models/messages.hpp"
#include "models/model_list.hpp"

namespace app_lib::state {

class DeviceConnection {
public:
    // One alternative per model, in model list order.
    using Device = qorv_hardware::devices::Models::Variant<qorv_hardware::devices::DeviceOf>;

    template <class D>
    explicit DeviceConnection(D device) : device_(std::move(device)) {}

    template <class D>
    D* get_if() noexcept {
        return std::get_if<D>(&device_);
    }
    template <class D>
    const D* get_if() const noexcept {
        return std::get_if<D>(&device_);
    }

    Device& device() noexcept { return device_; }
    const Device& device() const noexcept { return device_; }

    qorv_hardware::messages::DeviceModel model() const;

    // Polls the model's device once; a message comes wrapped in the alternative of its model.
    std::expected<std::optional<DeviceMessage>, qorv_hardware::devices::DeviceError> poll();
    // Whether a complete line from the device already waits for the next poll.
    bool line_waiting() const;

    // The connected device as a found port; does not touch the device.
    qorv_hardware::messages::DevicePort to_device_port() const;

    // A copy of the device object's current settings.
    commands::connection::DeviceSettings settings() const;

private:
    Device device_;
};

struct ConnectedDevice {
    DeviceConnection connection;
    commands::connection::DeviceSettings settings;  // the copy the connect read
};

// Runs the connect of the model that `port` names, at its port name and baud rate; nothing else
// is tried. The failure is the connect error's text.
std::expected<ConnectedDevice, std::string> connect_model(const qorv_hardware::messages::DevicePort& port);

}  // namespace app_lib::state
