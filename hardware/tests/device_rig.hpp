#pragma once

// A device object of one model on the in-memory port, answered by that model's simulator. The
// model is a row of traits: its device and connection types, the simulator (under the name the
// tests call it by), the port name, the rate and the end the simulator puts behind its replies.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "link/errors.hpp"
#include "models/dravik_v3/device.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/kesto_v4/device.hpp"
#include "poll_outcome.hpp"
#include "testing/demo_model/protocol.hpp"
#include "testing/demo_model/simulator.hpp"
#include "testing/dravik_v3_simulator.hpp"
#include "testing/in_memory_port.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"

namespace qorv_hardware::testing {

// The rows a model fills in for the contract suite (device_contract_test.cpp). Every figure and
// text is written down as the model's device is known to do it, never computed with the
// program's own helpers.

// A setter called on a connected device, the line it queues, and how it changes the cached
// settings at once (nothing, for a model whose cache waits for the confirmation).
template <class Device, class Settings>
struct SetterRow {
    SetterRow(std::function<void(Device&)> call_value, std::string line_value,
              std::function<void(Settings&)> cached_value = {})
        : call(std::move(call_value)), line(std::move(line_value)), cached(std::move(cached_value)) {}
    std::function<void(Device&)> call;
    std::string line;
    std::function<void(Settings&)> cached;  // none: the cache waits for the confirmation
};

// A run of idle polls after a quiet connect: which line each poll wrote, by poll number. The
// steps before the connect, after it and after the polls are optional.
template <class Simulated, class Device>
struct IdleRow {
    IdleRow(std::string name_value, std::function<void(Simulated&)> before_connect_value,
            std::function<void(Device&)> after_connect_value, int polls_value, std::map<int, std::string> written_value,
            std::function<void(const Device&)> after_polls_value = {})
        : name(std::move(name_value)),
          before_connect(std::move(before_connect_value)),
          after_connect(std::move(after_connect_value)),
          polls(polls_value),
          written(std::move(written_value)),
          after_polls(std::move(after_polls_value)) {}
    std::string name;
    std::function<void(Simulated&)> before_connect;
    std::function<void(Device&)> after_connect;
    int polls;
    std::map<int, std::string> written;
    std::function<void(const Device&)> after_polls;
};

// A connect that fails: what the simulator or the port does, and what connect answers. For a
// communication failure: the error when it is fixed, or `any_timeout` for a timeout of whatever
// text.
template <class Simulated>
struct ConnectFailureRow {
    enum class Outcome { NotRecognized, CommunicationFailed };
    using Arrange = std::function<void(Simulated&, InMemoryPort&)>;
    ConnectFailureRow(std::string name_value, Arrange arrange_value, Outcome outcome_value,
                      std::optional<devices::DeviceError> cause_value = std::nullopt, bool any_timeout_value = false)
        : name(std::move(name_value)),
          arrange(std::move(arrange_value)),
          outcome(outcome_value),
          cause(std::move(cause_value)),
          any_timeout(any_timeout_value) {}
    std::string name;
    Arrange arrange;
    Outcome outcome;
    std::optional<devices::DeviceError> cause;
    bool any_timeout;
};

// Setters called on a quiet device, the confirmation lines that come back one a poll, and what the
// confirmations change in the cache (the setters change nothing). The steps before the connect and
// after the confirmations are optional.
template <class Simulated, class Device, class Settings>
struct ConfirmationsRow {
    std::function<void(Simulated&)> before_connect;
    std::function<void(Device&)> setters;
    std::vector<std::string> lines;
    std::function<void(Settings&)> cached;
    std::function<void(const Device&)> after;
};

inline devices::SerialError unplugged_error() {
    return devices::SerialError{devices::SerialErrorKind::Disconnected, "device went away"};
}

// The pacing of a model whose idle polls are counted: every `EVERY`th idle poll writes the next
// queued line, and the pacing figure is the count of idle polls in the cycle. Such a model needs
// nothing of its simulator before the setters are called.
template <int EVERY>
struct CountedIdlePolls {
    static constexpr int FIRST_WRITE_POLL = EVERY;
    template <class Device>
    static std::uint64_t pacing(const Device& device) {
        return device.idle_poll_count();
    }
    static constexpr std::uint64_t PACING_AT_REST = 0;
    static constexpr std::uint64_t PACING_AT_FIRST_WRITE = EVERY;
    template <class Simulated>
    static void before_setters(Simulated&) {}
};

// The rig of each model of the list, stated beside the rig.
template <class Device>
struct RigOf;

struct KestoV3Rig {
    using Device = devices::kesto_v3::KestoV3Device;
    using Connection = devices::kesto_v3::KestoV3Connection;
    using Message = devices::kesto_v3::KestoV3Message;
    using Settings = devices::kesto_v3::KestoV3Settings;
    using Simulated = KestoV3Receiver;
    struct Peer {
        KestoV3Receiver receiver;
        KestoV3Receiver& simulated() { return receiver; }
    };
    static constexpr std::string_view PORT = "/dev/ttyKV3";
    static constexpr devices::SerialBaudRate RATE = devices::SerialBaudRate::B19200;
    static constexpr std::string_view REPLY_END = "\r";

    static constexpr messages::DeviceModel MODEL = messages::DeviceModel::KestoV3;
    static constexpr std::string_view FIRMWARE = "2.10";
    static constexpr std::string_view NOT_RECOGNIZED = "Serial device at /dev/ttyKV3:19200 is not a Tarvexon device.";
    static constexpr std::string_view COMMUNICATION_FAILED =
        "Communication with the device at /dev/ttyKV3:19200 failed";

    // No transmitter learned: no slot queries.
    static std::vector<std::string> connect_queries() {
        return {"\r", "\r", "v\r", "o\r", "d\r", "e\r", "m\r", "t\r", "f\r", "l\r", "a\r"};
    }
    static std::vector<std::string> reading_requests() {
        return {"r 1\n", "r 2\n", "r 3\n", "r 4\n", "r 5\n", "r 6\n", "r 7\n", "r 8\n"};
    }
    static std::vector<ConnectFailureRow<Simulated>> connect_failures();

    // Every sixth idle poll writes the next queued line. The pacing figure is the countdown to
    // the next write: 5 at rest, 0 once the first line has been taken.
    static constexpr int FIRST_WRITE_POLL = 6;
    // Between two queued lines while the receiver keeps the line busy: six idle polls in time.
    static constexpr std::chrono::milliseconds QUEUED_LINE_SPACING{360};
    static std::uint64_t pacing(const Device& device) { return device.command_countdown(); }
    static constexpr std::uint64_t PACING_AT_REST = 5;
    static constexpr std::uint64_t PACING_AT_FIRST_WRITE = 0;
    static std::vector<IdleRow<Simulated, Device>> idle_rows() {
        return {{"reading requests",
                 {},
                 {},
                 48,
                 {{6, "r 1\n"},
                  {12, "r 2\n"},
                  {18, "r 3\n"},
                  {24, "r 4\n"},
                  {30, "r 5\n"},
                  {36, "r 6\n"},
                  {42, "r 7\n"},
                  {48, "r 8\n"}}}};
    }

    // The setters cache their value at once. Slots 2 and 7 hold transmitters.
    static void before_setters(Simulated& receiver) {
        receiver.learn(2, devices::kesto_v3::KestoV3Transmitter::EncoderTransmitter);
        receiver.learn(7, devices::kesto_v3::KestoV3Transmitter::SPCTransmitter);
    }
    static std::vector<SetterRow<Device, Settings>> setter_rows();
    static std::vector<SetterRow<Device, Settings>> closing_rows() {
        return {{[](Device& d) { d.set_rf_channel_selection(0); }, "F  0\r"}};
    }

    // Echo off: the setter that queues it, the line it queues and the message that confirms it.
    static void queue_echo_off(Device& d) {
        d.template set<devices::kesto_v3::rows::ECHO>(devices::kesto_v3::KestoV3EchoMode::Disabled);
    }
    static constexpr std::string_view ECHO_OFF_LINE = "E 0\r";
    static Message echo_off_confirmed() {
        return Message{Message::EchoSet{devices::kesto_v3::KestoV3EchoMode::Disabled}};
    }

    // A reply that confirms a setting, and its message.
    static constexpr std::string_view CONFIRMATION = "Echo Mode = on\r";
    static Message confirmed() { return Message{Message::EchoSet{devices::kesto_v3::KestoV3EchoMode::Enabled}}; }
    static std::string reading_line(int i) { return std::to_string(i) + ".5,MM,1\r"; }
    // A line cut in two, its message once whole, and what that does to the cache.
    static constexpr std::string_view PARTIAL_HEAD = "Hello th";
    static constexpr std::string_view PARTIAL_TAIL = "ere\r";
    static Message partial_completed() { return Message{Message::Unrecognized{"Hello there"}}; }
    static void partial_cached(Settings&) {}
    // A read error is returned without a word on standard output.
    static constexpr std::string_view READ_ERROR_PRINTED = "";
};

template <>
struct RigOf<devices::kesto_v3::KestoV3Device> {
    using type = KestoV3Rig;
};

struct KestoV4Rig : CountedIdlePolls<10> {
    // Between two queued lines while the device keeps the line busy: its idle polls in time.
    static constexpr std::chrono::milliseconds QUEUED_LINE_SPACING{600};
    using Device = devices::kesto_v4::KestoV4Device;
    using Connection = devices::kesto_v4::KestoV4Connection;
    using Message = devices::kesto_v4::KestoV4Message;
    using Settings = devices::kesto_v4::KestoV4Settings;
    using Simulated = KestoV4Receiver;
    struct Peer {
        KestoV4Receiver receiver;
        KestoV4Receiver& simulated() { return receiver; }
    };
    static constexpr std::string_view PORT = "/dev/ttyUSB7";
    static constexpr devices::SerialBaudRate RATE = devices::SerialBaudRate::B19200;
    static constexpr std::string_view REPLY_END = "\r\n";

    static constexpr messages::DeviceModel MODEL = messages::DeviceModel::KestoV4;
    static constexpr std::string_view FIRMWARE = "4.2";
    static constexpr std::string_view NOT_RECOGNIZED = "Serial device at /dev/ttyUSB7:19200 is not a Tarvexon device.";
    static constexpr std::string_view COMMUNICATION_FAILED =
        "Communication with the device at /dev/ttyUSB7:19200 failed";

    static std::vector<std::string> connect_queries() {
        std::vector<std::string> lines{"\n", "\n", "v\n", "e\n", "o\n", "ko\n", "d\n", "m\n", "t\n"};
        for (const char* n : {"1", "2", "3", "4", "5", "6", "7", "8"}) {
            for (const char* letters : {"u ", "s ", "g ", "op ", "lm ", "dr "})
                lines.push_back(letters + std::string(n) + "\n");
            for (const char* index : {" 1\n", " 2\n", " 3\n"}) lines.push_back("kd " + std::string(n) + index);
        }
        lines.emplace_back("stat\n");
        return lines;
    }
    static std::vector<std::string> reading_requests() {
        return {"r 1\n", "r 2\n", "r 3\n", "r 4\n", "r 5\n", "r 6\n", "r 7\n", "r 8\n"};
    }
    static std::vector<ConnectFailureRow<Simulated>> connect_failures();

    // With the queue empty, every 110th idle poll asks for the status once a status reply has
    // been seen.
    static std::vector<IdleRow<Simulated, Device>> idle_rows();

    static std::vector<SetterRow<Device, Settings>> setter_rows();
    static std::vector<SetterRow<Device, Settings>> closing_rows();
    static ConfirmationsRow<Simulated, Device, Settings> confirmations_row();

    static void queue_echo_off(Device& d) {
        d.template set<devices::kesto_v4::rows::SERIAL_ECHO>(devices::kesto_v4::KestoV4SerialEchoMode::Disabled);
    }
    static constexpr std::string_view ECHO_OFF_LINE = "E 0\n";
    static Message echo_off_confirmed() {
        return Message{Message::SerialEchoModeSet{devices::kesto_v4::KestoV4SerialEchoMode::Disabled}};
    }

    static constexpr std::string_view CONFIRMATION = "Echo Mode = on.\r\n";
    static Message confirmed() {
        return Message{Message::SerialEchoModeSet{devices::kesto_v4::KestoV4SerialEchoMode::Enabled}};
    }
    static std::string reading_line(int i) { return std::to_string(i) + ".5,MM,1\r\n"; }
    static constexpr std::string_view PARTIAL_HEAD = "Axis 1 reports posi";
    static constexpr std::string_view PARTIAL_TAIL = "tion in Inches\n";
    static Message partial_completed() {
        using namespace devices::kesto_v4;
        return Message{Message::AxisMessage{
            0, KestoV4AxisMessage{KestoV4AxisMessage::UnitsReportedSet{KestoV4UnitsReported::Inches}}}};
    }
    static void partial_cached(Settings& s) {
        s.per_axis_settings[0].units_reported = devices::kesto_v4::KestoV4UnitsReported::Inches;
    }
    static constexpr std::string_view READ_ERROR_PRINTED = "Read error: device went away\n";
};

template <>
struct RigOf<devices::kesto_v4::KestoV4Device> {
    using type = KestoV4Rig;
};

struct DravikV3Rig : CountedIdlePolls<10> {
    // Between two queued lines while the device keeps the line busy: its idle polls in time.
    static constexpr std::chrono::milliseconds QUEUED_LINE_SPACING{600};
    using Device = devices::dravik_v3::DravikV3Device;
    using Connection = devices::dravik_v3::DravikV3Connection;
    using Message = devices::dravik_v3::DravikV3Message;
    using Settings = devices::dravik_v3::DravikV3Settings;
    using Simulated = DravikV3Multiplexer;
    struct Peer {
        DravikV3Multiplexer multiplexer;
        DravikV3Multiplexer& simulated() { return multiplexer; }
    };
    static constexpr std::string_view PORT = "/dev/ttyUSB3";
    static constexpr devices::SerialBaudRate RATE = devices::SerialBaudRate::B57600;
    static constexpr std::string_view REPLY_END = "\r\n";

    static constexpr messages::DeviceModel MODEL = messages::DeviceModel::DravikV3;
    static constexpr std::string_view FIRMWARE = "2.1";
    static constexpr std::string_view NOT_RECOGNIZED = "Serial device at /dev/ttyUSB3:57600 is not a Tarvexon device.";
    static constexpr std::string_view COMMUNICATION_FAILED =
        "Communication with the device at /dev/ttyUSB3:57600 failed";

    static std::vector<std::string> connect_queries() {
        std::vector<std::string> lines{"\n", "\n", "v\n", "e\n", "o\n", "d\n", "m\n", "t\n"};
        for (const char* n : {"1", "2", "3"}) {
            for (const char* letters : {"u ", "s ", "g ", "lm ", "dr ", "es "})
                lines.push_back(letters + std::string(n) + "\n");
        }
        lines.emplace_back("stat\n");
        return lines;
    }
    static std::vector<std::string> reading_requests() { return {"r 1\n", "r 2\n", "r 3\n"}; }
    static std::vector<ConnectFailureRow<Simulated>> connect_failures();

    // With the queue empty, every 110th idle poll asks for the status, from the first cycle on.
    static std::vector<IdleRow<Simulated, Device>> idle_rows();

    static std::vector<SetterRow<Device, Settings>> setter_rows();
    static std::vector<SetterRow<Device, Settings>> closing_rows();
    static ConfirmationsRow<Simulated, Device, Settings> confirmations_row();

    static void queue_echo_off(Device& d) {
        d.template set<devices::dravik_v3::rows::SERIAL_ECHO>(devices::dravik_v3::DravikV3SerialEchoMode::Disabled);
    }
    static constexpr std::string_view ECHO_OFF_LINE = "E 0\n";
    static Message echo_off_confirmed() {
        return Message{Message::SerialEchoModeSet{devices::dravik_v3::DravikV3SerialEchoMode::Disabled}};
    }

    static constexpr std::string_view CONFIRMATION = "Echo Mode = on.\n";
    static Message confirmed() {
        return Message{Message::SerialEchoModeSet{devices::dravik_v3::DravikV3SerialEchoMode::Enabled}};
    }
    static std::string reading_line(int i) { return std::to_string(i) + ".5,MM,2\r\n"; }
    static constexpr std::string_view PARTIAL_HEAD = "Axis 2 Sensitiv";
    static constexpr std::string_view PARTIAL_TAIL = "ity is 2.\n";
    static Message partial_completed() {
        using namespace devices::dravik_v3;
        return Message{Message::AxisMessage{1, DravikV3AxisMessage{DravikV3AxisMessage::EncoderSensitivityModeSet{
                                                   DravikV3EncoderSensitivityMode::Sense2}}}};
    }
    static void partial_cached(Settings& s) {
        s.per_axis_settings[1].encoder_sensitivity_mode = devices::dravik_v3::DravikV3EncoderSensitivityMode::Sense2;
    }
    static constexpr std::string_view READ_ERROR_PRINTED = "Read error: device went away\n";
};

template <>
struct RigOf<devices::dravik_v3::DravikV3Device> {
    using type = DravikV3Rig;
};

// The made-up Demo gauge (testing/demo_model): a model that is only its record, its settings
// table and its simulator table. It names no product model, so it has no MODEL and the suite
// does not ask its device for a found-port record.
struct DemoRig : CountedIdlePolls<4> {
    // Between two queued lines while the device keeps the line busy: its idle polls in time.
    static constexpr std::chrono::milliseconds QUEUED_LINE_SPACING{240};
    using Device = demo::DemoDevice;
    using Connection = demo::DemoConnection;
    using Message = demo::DemoMessage;
    using Settings = demo::DemoSettings;
    using Simulated = demo::DemoGauge;
    struct Peer {
        demo::DemoGauge gauge;
        demo::DemoGauge& simulated() { return gauge; }
    };
    static constexpr std::string_view PORT = "/dev/ttyDEMO";
    static constexpr devices::SerialBaudRate RATE = devices::SerialBaudRate::B9600;
    static constexpr std::string_view REPLY_END = "\n";

    static constexpr std::string_view FIRMWARE = "0.9";
    static constexpr std::string_view NOT_RECOGNIZED = "Serial device at /dev/ttyDEMO:9600 is not a Tarvexon device.";
    static constexpr std::string_view COMMUNICATION_FAILED =
        "Communication with the device at /dev/ttyDEMO:9600 failed";

    static std::vector<std::string> connect_queries() { return {"\n", "\n", "v\n", "x\n", "p\n", "w 1\n", "w 2\n"}; }
    static std::vector<std::string> reading_requests() { return {"r 1\n", "r 2\n"}; }
    static std::vector<ConnectFailureRow<Simulated>> connect_failures();

    // There is no status query, so the count of idle polls never starts over.
    static std::vector<IdleRow<Simulated, Device>> idle_rows();

    static std::vector<SetterRow<Device, Settings>> setter_rows();
    static std::vector<SetterRow<Device, Settings>> closing_rows();

    static constexpr std::string_view CONFIRMATION = "Echo now on.\n";
    static Message confirmed() { return Message{Message::EchoSet{demo::DemoEcho::Enabled}}; }
    static std::string reading_line(int i) { return std::to_string(i) + ".5,2\n"; }
    static constexpr std::string_view PARTIAL_HEAD = "Axis 2 uni";
    static constexpr std::string_view PARTIAL_TAIL = "ts IN\n";
    static Message partial_completed() {
        return Message{
            Message::AxisMessage{1, demo::DemoAxisMessage{demo::DemoAxisMessage::UnitsSet{demo::DemoUnits::Inches}}}};
    }
    static void partial_cached(Settings& s) { s.per_axis_settings[1].units = demo::DemoUnits::Inches; }
    static constexpr std::string_view READ_ERROR_PRINTED = "";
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
        return
            [this](const std::string&, devices::SerialBaudRate)
                -> std::expected<std::unique_ptr<devices::SerialPort>, devices::SerialError> { return port.handle(); };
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

// Output mode, delimiter and record marker at once: the three settings a reading's shape hangs on.
template <class Settings, class Output, class Delimiter, class Marker>
void set_output(Settings& s, Output mode, Delimiter delimiter, Marker marker) {
    s.serial_output_mode = mode;
    s.serial_delimiter_char = delimiter;
    s.serial_record_marker = marker;
}

// Each case on a fresh device connected with the factory settings and the case's `in_force`
// (`arrange` prepares the simulator further): one poll of its line must give the expected outcome
// and leave the buffer empty with nothing written. Without `confirms`, a line that gives no
// message leaves the cached settings and status as they were; with it, the settings after the
// line are the ones it confirms and the status never moves. `held` checks the unmoved status
// against the figure the test wrote down.
template <class Model>
void expect_each_line(const std::vector<LineInForce<typename Model::Settings, typename Model::Message>>& cases,
                      const std::function<void(typename Model::Simulated&)>& arrange = {},
                      const std::function<void(const typename Model::Device&)>& held = {}) {
    using Message = typename Model::Message;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceRig<Model> rig;
        auto settings = Model::Simulated::factory_settings();
        c.in_force(settings);
        rig.simulated().set_settings(settings);
        if (arrange) arrange(rig.simulated());
        auto device = rig.quiet_connected();
        const auto status_before = device.last_axis_status();

        rig.port.queue_chunk(c.bytes);
        expect_poll_outcome(device.poll(), c.expected);
        const bool message = std::holds_alternative<Message>(c.expected);
        if (c.confirms) c.confirms(settings);
        if (c.confirms || !message) {
            EXPECT_EQ(device.settings(), settings);
            EXPECT_EQ(device.last_axis_status(), status_before);
            if (held) held(device);
        }
        EXPECT_TRUE(device.line_buffer().empty());
        EXPECT_TRUE(rig.port.writes().empty());
    }
}

// Which line each of a run of idle polls wrote, by poll number (1-based). Each poll must be idle:
// no message, at most one line written.
template <class Rig, class Device>
std::map<int, std::string> idle_schedule(Rig& rig, Device& device, int polls) {
    std::map<int, std::string> written;
    for (int poll = 1; poll <= polls; ++poll) {
        const std::size_t before = rig.port.writes().size();
        auto result = device.poll();
        EXPECT_TRUE(result.has_value());
        EXPECT_FALSE(result.has_value() && result->has_value());
        const auto writes = rig.port.writes();
        if (writes.size() > before) {
            EXPECT_EQ(writes.size(), before + 1) << "poll " << poll;
            written[poll] = writes.back();
        }
    }
    return written;
}

}  // namespace qorv_hardware::testing

#include "device_rows.hpp"  // IWYU pragma: export
