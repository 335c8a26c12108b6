#pragma once

// A Kesto V3 device object on the in-memory port, answered by the simulated receiver.

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "devices/kesto_v3/device.hpp"
#include "testing/in_memory_port.hpp"
#include "testing/kesto_v3_simulator.hpp"

namespace qorv_hardware::devices::kesto_v3::test_rig {

inline constexpr std::string_view PORT = "/dev/ttyKV3";
inline constexpr SerialBaudRate RATE = SerialBaudRate::B19200;

// An in-memory port answered by a simulated receiver.
class Rig {
public:
    Rig() {
        port.set_responder([this](std::string_view line, char) { return receiver.respond(line, reply_end); });
    }

    PortOpener opener() {
        return [this](const std::string&, SerialBaudRate) -> std::expected<std::unique_ptr<SerialPort>, SerialError> {
            return port.handle();
        };
    }

    std::expected<KestoV3Connection, ConnectError> connect() {
        return KestoV3Device::connect(std::string(PORT), RATE, opener());
    }

    KestoV3Device connected() {
        auto connection = connect();
        if (!connection) {
            std::fprintf(stderr, "connect failed: %s\n", to_string(connection.error()).c_str());
            std::abort();
        }
        return std::move(connection->device);
    }

    testing::InMemoryPort port;
    testing::KestoV3Receiver receiver;
    std::string reply_end = "\r";
};

// A connected device whose port no longer answers, with the log cleared. `setup` prepares the
// receiver before the connect.
struct QuietDevice {
    using Setup = std::function<void(Rig&)>;

    QuietDevice() : QuietDevice(Setup{}) {}
    explicit QuietDevice(const Setup& setup) : device(connect_with(rig, setup)) {
        rig.port.set_responder(nullptr);
        rig.port.clear_log();
    }
    static KestoV3Device connect_with(Rig& rig, const Setup& setup) {
        if (setup) setup(rig);
        return rig.connected();
    }
    Rig rig;
    KestoV3Device device;
};

}  // namespace qorv_hardware::devices::kesto_v3::test_rig
