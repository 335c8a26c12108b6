#pragma once

// Everything poll_corpus takes from the device library and its test doubles, in one place: the
// headers, the device and simulator types of each model, how a connect is opened on the
// in-memory port, and how a message, the settings and the poll's own state are written as text.
// A rename in the library is fixed here; the corpus and its driver only use these names.

#include <cstddef>
#include <expected>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "json/record.hpp"
#include "json/writer.hpp"
#include "link/baud_rate.hpp"
#include "link/errors.hpp"
#include "link/serial_port.hpp"
#include "models/dravik_v3/device.hpp"
#include "models/dravik_v3/types.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/kesto_v3/types.hpp"
#include "models/kesto_v4/device.hpp"
#include "models/kesto_v4/types.hpp"
#include "testing/dravik_v3_simulator.hpp"
#include "testing/in_memory_port.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"

namespace poll_corpus {

namespace devices = qorv_hardware::devices;
namespace doubles = qorv_hardware::testing;
using doubles::InMemoryPort;

// A value as the library's JSON writer writes it.
template <class T>
std::string json_of(const T& value) {
    std::string out;
    qorv_hardware::json::Writer w(out);
    qorv_hardware::json::write_value(w, value);
    return out;
}

inline std::string error_text(const devices::DeviceError& error) { return devices::to_string(error); }
inline std::string error_text(const devices::ConnectError& error) { return devices::to_string(error); }

inline devices::SerialError unplugged() {
    return devices::SerialError{devices::SerialErrorKind::Disconnected, "device went away"};
}

// The library's log lines, without their time, gathered for the records while this lives.
class LogCapture {
public:
    LogCapture() {
        auto logger =
            std::make_shared<spdlog::logger>("poll_corpus", std::make_shared<spdlog::sinks::ostream_sink_st>(text_));
        logger->set_pattern("%l %v");
        spdlog::set_default_logger(std::move(logger));
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    LogCapture(LogCapture&&) = delete;
    LogCapture& operator=(LogCapture&&) = delete;
    ~LogCapture() { spdlog::shutdown(); }

    // What was logged since the last call, one line each.
    std::string take() {
        std::string text = text_.str();
        text_.str({});
        return text;
    }

private:
    std::ostringstream text_;
};

// Opens every port name as a handle of `port`.
inline devices::PortOpener opener_of(InMemoryPort& port) {
    return [&port](const std::string&, devices::SerialBaudRate)
               -> std::expected<std::unique_ptr<devices::SerialPort>, devices::SerialError> { return port.handle(); };
}

struct KestoV4 {
    using Device = devices::kesto_v4::KestoV4Device;
    using Settings = devices::kesto_v4::KestoV4Settings;
    using Simulated = doubles::KestoV4Receiver;
    static constexpr std::string_view NAME = "Kesto V4";
    static constexpr std::string_view PORT = "/dev/ttyCORPUS4";
    static constexpr devices::SerialBaudRate RATE = devices::SerialBaudRate::B19200;

    static Settings factory_settings() { return Simulated::factory_settings(); }
    static std::string state_json(const Device& device) {
        const auto& status = device.last_axis_status();
        return status ? json_of(*status) : std::string("null");
    }
};

struct DravikV3 {
    using Device = devices::dravik_v3::DravikV3Device;
    using Settings = devices::dravik_v3::DravikV3Settings;
    using Simulated = doubles::DravikV3Multiplexer;
    static constexpr std::string_view NAME = "Dravik V3";
    static constexpr std::string_view PORT = "/dev/ttyCORPUS3";
    static constexpr devices::SerialBaudRate RATE = devices::SerialBaudRate::B57600;

    static Settings factory_settings() { return Simulated::factory_settings(); }
    static std::string state_json(const Device& device) { return json_of(device.last_axis_status()); }
};

struct KestoV3 {
    using Device = devices::kesto_v3::KestoV3Device;
    using Settings = devices::kesto_v3::KestoV3Settings;
    using Simulated = doubles::KestoV3Receiver;
    static constexpr std::string_view NAME = "Kesto V3";
    static constexpr std::string_view PORT = "/dev/ttyCORPUSV3";
    static constexpr devices::SerialBaudRate RATE = devices::SerialBaudRate::B19200;

    static Settings factory_settings() { return Simulated::default_settings(); }
    // The kinds learned in the slots and the learning mode, as the device keeps them.
    static std::string state_json(const Device& device) {
        return "{\"transmitterTypes\":" + json_of(device.transmitter_types()) +
               ",\"associationMode\":" + json_of(device.association_mode()) + "}";
    }
};

// A connected device of model M on `port`, or the connect's error text.
template <class M>
std::expected<typename M::Device, std::string> connect_on(InMemoryPort& port) {
    auto connection = M::Device::connect(std::string(M::PORT), M::RATE, opener_of(port));
    if (!connection) return std::unexpected(error_text(connection.error()));
    return std::move(connection->device);
}

}  // namespace poll_corpus
