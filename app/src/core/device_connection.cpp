#include "core/device_connection.hpp"

namespace app_lib::state {

namespace messages = qorv_hardware::messages;
using commands::connection::DeviceSettings;
using qorv_hardware::devices::DeviceError;

namespace {

template <class D>
struct ModelOf;

template <>
struct ModelOf<DravikV3Device> {
    static constexpr auto model = messages::DeviceModel::DravikV3;
};
template <>
struct ModelOf<KestoV3Device> {
    static constexpr auto model = messages::DeviceModel::KestoV3;
};
template <>
struct ModelOf<KestoV4Device> {
    static constexpr auto model = messages::DeviceModel::KestoV4;
};

template <class D>
ConnectedDevice connected(D device, auto settings) {
    return ConnectedDevice{DeviceConnection(std::move(device)), DeviceSettings{std::move(settings)}};
}

}  // namespace

messages::DeviceModel DeviceConnection::model() const {
    return std::visit([](const auto& device) { return ModelOf<std::decay_t<decltype(device)>>::model; }, device_);
}

std::expected<std::optional<DeviceMessage>, DeviceError> DeviceConnection::poll() {
    return std::visit(
        [](auto& device) -> std::expected<std::optional<DeviceMessage>, DeviceError> {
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

messages::DevicePort DeviceConnection::to_device_port() const {
    return std::visit(
        [](const auto& device) {
            return messages::DevicePort{ModelOf<std::decay_t<decltype(device)>>::model, device.port_name(),
                                        device.baud_rate(), device.firmware_version()};
        },
        device_);
}

DeviceSettings DeviceConnection::settings() const {
    return std::visit([](const auto& device) { return DeviceSettings{device.settings()}; }, device_);
}

std::expected<ConnectedDevice, std::string> connect_model(const messages::DevicePort& port) {
    auto run = [&port]<class D>(std::type_identity<D>) -> std::expected<ConnectedDevice, std::string> {
        auto result = D::connect(port.com_port, port.baud_rate);
        if (!result) {
            return std::unexpected(qorv_hardware::devices::to_string(result.error()));
        }
        return connected(std::move(result->device), std::move(result->settings));
    };
    switch (port.type) {
        case messages::DeviceModel::DravikV3: return run(std::type_identity<DravikV3Device>{});
        case messages::DeviceModel::KestoV3: return run(std::type_identity<KestoV3Device>{});
        case messages::DeviceModel::KestoV4: break;
    }
    return run(std::type_identity<KestoV4Device>{});
}

}  // namespace app_lib::state
