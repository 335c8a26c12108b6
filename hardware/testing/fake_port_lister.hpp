#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "link/serial_port.hpp"
#include "testing/pty_harness.hpp"

namespace qorv_hardware::testing {

// A port lister with a fixed list (or a fixed failure).
class FakePortLister final : public devices::PortLister {
public:
    FakePortLister() = default;
    explicit FakePortLister(std::vector<devices::PortInfo> ports) : ports_(std::move(ports)) {}

    void add(devices::PortInfo port) { ports_.push_back(std::move(port)); }
    // Lists a pty's slave as a port of the given kind and ids.
    void add_pty(const PtyHarness& device, devices::PortKind kind = devices::PortKind::Other, std::uint16_t vendor = 0,
                 std::uint16_t product = 0) {
        ports_.push_back(devices::PortInfo{device.slave_path(), kind, vendor, product});
    }
    void fail_with(devices::SerialError error) { failure_ = std::move(error); }

    std::expected<std::vector<devices::PortInfo>, devices::SerialError> list_ports() override {
        if (failure_) {
            return std::unexpected(*failure_);
        }
        return ports_;
    }

private:
    std::vector<devices::PortInfo> ports_;
    std::optional<devices::SerialError> failure_;
};

}  // namespace qorv_hardware::testing
