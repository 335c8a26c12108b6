#pragma once

// A device object of one model on the in-memory port, answered by that model's simulator. The
// model is a row of traits: its device and connection types, the simulator (under the name the
// tests call it by), the port name, the rate and the end the simulator puts behind its replies.

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "devices/dravik_v3/device.hpp"
#include "devices/kesto_v3/device.hpp"
#include "devices/kesto_v4/device.hpp"
#include "testing/dravik_v3_simulator.hpp"
#include "testing/in_memory_port.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"

namespace qorv_hardware::testing {

struct KestoV3Rig {
    using Device = devices::kesto_v3::KestoV3Device;
    using Connection = devices::kesto_v3::KestoV3Connection;
    struct Peer {
        KestoV3Receiver receiver;
        KestoV3Receiver& simulated() { return receiver; }
    };
    static constexpr std::string_view PORT = "/dev/ttyKV3";
    static constexpr devices::SerialBaudRate RATE = devices::SerialBaudRate::B19200;
    static constexpr std::string_view REPLY_END = "\r";
};

struct KestoV4Rig {
    using Device = devices::kesto_v4::KestoV4Device;
    using Connection = devices::kesto_v4::KestoV4Connection;
    struct Peer {
        KestoV4Receiver receiver;
        KestoV4Receiver& simulated() { return receiver; }
    };
    static constexpr std::string_view PORT = "/dev/ttyUSB7";
    static constexpr devices::SerialBaudRate RATE = devices::SerialBaudRate::B19200;
    static constexpr std::string_view REPLY_END = "\r\n";
};

struct DravikV3Rig {
    using Device = devices::dravik_v3::DravikV3Device;
    using Connection = devices::dravik_v3::DravikV3Connection;
    struct Peer {
        DravikV3Multiplexer multiplexer;
        DravikV3Multiplexer& simulated() { return multiplexer; }
    };
    static constexpr std::string_view PORT = "/dev/ttyUSB3";
    static constexpr devices::SerialBaudRate RATE = devices::SerialBaudRate::B57600;
    static constexpr std::string_view REPLY_END = "\r\n";
};

// An in-memory port answered by the model's simulator: every written line is answered at once.
template <class Model>
class DeviceRig : public Model::Peer {
public:
    using Device = typename Model::Device;
    using Connection = typename Model::Connection;

    DeviceRig() { answer_lines(); }
    DeviceRig(const DeviceRig&) = delete;
    DeviceRig& operator=(const DeviceRig&) = delete;

    void answer_lines() {
        port.set_responder([this](std::string_view line, char) { return this->simulated().respond(line, reply_end); });
    }
    // From here on the simulator says nothing unless the test scripts it.
    void go_quiet() {
        port.set_responder({});
        port.clear_log();
    }

    devices::PortOpener opener() {
        return [this](const std::string&, devices::SerialBaudRate)
                   -> std::expected<std::unique_ptr<devices::SerialPort>, devices::SerialError> {
            return port.handle();
        };
    }

    std::expected<Connection, devices::ConnectError> connect() {
        return Device::connect(std::string(Model::PORT), Model::RATE, opener());
    }

    // A connected device; the simulator keeps answering.
    Device connected() {
        auto connection = connect();
        if (!connection) {
            ADD_FAILURE() << "connect failed: " << to_string(connection.error());
            std::fprintf(stderr, "connect failed: %s\n", to_string(connection.error()).c_str());
            std::abort();
        }
        return std::move(connection->device);
    }

    // A connected device whose simulator has gone quiet, with the log cleared.
    Device quiet_connected() {
        Device device = connected();
        go_quiet();
        return device;
    }

    InMemoryPort port;
    std::string reply_end{Model::REPLY_END};
};

// A connected device whose port no longer answers, with the log cleared. `setup` prepares the
// simulator before the connect.
template <class Model>
struct QuietDevice {
    using Rig = DeviceRig<Model>;
    using Setup = std::function<void(Rig&)>;

    QuietDevice() : QuietDevice(Setup{}) {}
    explicit QuietDevice(const Setup& setup) : device(connect_with(rig, setup)) {}
    static typename Model::Device connect_with(Rig& rig, const Setup& setup) {
        if (setup) setup(rig);
        return rig.quiet_connected();
    }
    Rig rig;
    typename Model::Device device;
};

}  // namespace qorv_hardware::testing
