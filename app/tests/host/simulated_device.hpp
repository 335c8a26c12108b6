#pragma once

// The simulated devices the test host holds: one model simulator each on its own pseudo-terminal,
// started and steered by JSON control lines, and the port lister that lists exactly these
// devices (no port of the machine is ever scanned).

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "link/serial_port.hpp"
#include "models/messages.hpp"
#include "testing/dravik_v3_simulator.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"

namespace app_test::host {

using Clock = std::chrono::steady_clock;

class SimulatedDevice {
public:
    // `spec` is the start line: "model" ("kestoV4", "dravikV3", "kestoV3") and optional "baud"
    // (default 9600), "firmware", "replyEnd" ("lf", "cr", "crlf"), "echo", "gluedEcho" (Dravik
    // V3), "setup" (setting lines the device takes before it is plugged in, in its own protocol),
    // "axisStatus", "readings" ({"axis": value} answered to reading requests), "transmitters"
    // ([{"slot", "kind": "encoder"|"spc"}], Kesto V3), "silent", "usb" ({"vendor", "product"}).
    static std::expected<std::unique_ptr<SimulatedDevice>, std::string> start(std::string name,
                                                                              const nlohmann::json& spec);

    ~SimulatedDevice();
    SimulatedDevice(const SimulatedDevice&) = delete;
    SimulatedDevice& operator=(const SimulatedDevice&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }
    [[nodiscard]] const std::string& port_name() const;
    [[nodiscard]] bool plugged_in() const;
    [[nodiscard]] qorv_hardware::devices::PortInfo port_info() const;

    // One control line ("sim" names the action); the answer's value, or why it was refused.
    // `epoch` is the host's start: received lines carry their time in ms since then.
    std::expected<nlohmann::json, std::string> control(std::string_view action, const nlohmann::json& line,
                                                       Clock::time_point epoch);

private:
    using Simulator = std::variant<std::unique_ptr<qorv_hardware::testing::KestoV4Simulator>,
                                   std::unique_ptr<qorv_hardware::testing::DravikV3Simulator>,
                                   std::unique_ptr<qorv_hardware::testing::KestoV3Simulator>>;

    SimulatedDevice(std::string name, Simulator simulator, qorv_hardware::devices::PortInfo usb);

    qorv_hardware::testing::PtyHarness& harness();
    const qorv_hardware::testing::PtyHarness& harness() const;
    std::expected<nlohmann::json, std::string> apply_model_knob(std::string_view action, const nlohmann::json& line);

    std::string name_;
    Simulator simulator_;
    qorv_hardware::devices::PortInfo listing_;
    mutable std::mutex mutex_;
    bool unplugged_ = false;
};

// The devices of one host run, by name, in start order.
class SimulatorBench final : public qorv_hardware::devices::PortLister {
public:
    explicit SimulatorBench(Clock::time_point epoch) : epoch_(epoch) {}

    // Lists the devices still plugged in, in start order.
    std::expected<std::vector<qorv_hardware::devices::PortInfo>, qorv_hardware::devices::SerialError> list_ports()
        override;

    // A "sim" line: "start" adds a device (named by "name", or sim1, sim2, ...); every other
    // action goes to the device "name" names.
    std::expected<nlohmann::json, std::string> handle(const nlohmann::json& line);

    // Unplugs every device (the host is shutting down).
    void clear();

private:
    Clock::time_point epoch_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<SimulatedDevice>> devices_;
};

}  // namespace app_test::host
