/*
 * Drives the connection commands end to end through CommandHost, which takes a command name and
 * argument text and returns a CommandReply holding an ok flag and a JSON or error payload.
 * Simulated devices behind pseudo-terminals answer the serial traffic. A FakePortLister and,
 * optionally, a custom port opener control what a scan sees, and the events that the connected
 * device produces are collected on the host. The tests cover refused arguments, connect, replace
 * and disconnect state, the tracing span, the order of queued writes and confirmations, scanning
 * while the device strand is busy, UTF-8 error text, and logging each port a scan leaves out only
 * once.
 */
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <asio/post.hpp>
#include <nlohmann/json.hpp>

#include "core/device_settings.hpp"
#include "logging/logging.hpp"
#include "models/kesto_v4/setters.hpp"
#include "support/command_host.hpp"
#include "testing/fake_port_lister.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"

namespace {

using app_lib::commands::connection::DeviceSettings;
using app_lib::ipc::CommandReply;
using app_test::CommandHost;
using qorv_hardware::testing::KestoV3Simulator;
using qorv_hardware::testing::KestoV4Simulator;
namespace kesto_v4 = qorv_hardware::devices::kesto_v4;
using namespace std::chrono_literals;

// Builds the connect_device argument {"port": {...}}. Rate and version have defaults because the
// tests expect the version reported back to come from the device, not from this value.
std::string port_json(std::string_view type, const std::string& path, std::string_view baud = "b9600",
                      std::string_view version = "ignored") {
    nlohmann::json port = {{"type", type}, {"comPort", path}, {"baudRate", baud}, {"fwVersion", version}};
    return nlohmann::json{{"port", port}}.dump();
}

// Written by hand: the key order is part of the answer.
std::string connected_port_json(std::string_view type, const std::string& path, std::string_view version) {
    // For example, ("kestoV4", "/dev/pts/3", "4.2") gives
    // {"type":"kestoV4","comPort":"/dev/pts/3","baudRate":"b9600","fwVersion":"4.2"}. The rate is
    // fixed at b9600, the rate every expected answer built from it reports.
    return R"({"type":")" + std::string(type) + R"(","comPort":")" + path + R"(","baudRate":"b9600","fwVersion":")" +
           std::string(version) + R"("})";
}

// Waits until the simulator has received `line`; the harness reads on its own thread.
bool wait_for_line(const qorv_hardware::testing::PtyHarness& device, const std::string& line) {
    // Polls up to 2000 rounds of 5 ms, roughly 10 seconds, rescanning every received line each
    // round, because lines arrive on the harness thread at any time.
    for (int i = 0; i < 2000; ++i) {
        for (const auto& received : device.received_lines()) {
            if (received == line) {
                return true;
            }
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

std::string trimmed(std::string line) {
    // Strips any trailing CR and LF, so "r 1\r\n" becomes "r 1". A command as written to the wire
    // can then be compared with a received line.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

TEST(ConnectionCommandsTest, NothingConnectedAnswersNullWhateverTheArguments) {
    CommandHost host;
    for (const char* command : {"get_connected_port", "get_current_settings", "disconnect_device"}) {
        // The argument text ranges from valid JSON to malformed text and wrong shapes. With
        // nothing connected, each of the three commands still answers ok with null.
        for (const char* args : {"{}", "[1,2]", "{not json", R"({"port":7})"}) {
            const CommandReply reply = host.call(command, args);
            EXPECT_TRUE(reply.ok) << command << " " << args;
            EXPECT_EQ(reply.payload, "null") << command << " " << args;
        }
    }
    // Even a scan given garbage as arguments succeeds, and with no lister configured it is
    // expected to answer an empty list.
    const CommandReply ports = host.call("get_available_ports", "garbage");
    EXPECT_TRUE(ports.ok);
    EXPECT_EQ(ports.payload, "[]");
}

TEST(ConnectionCommandsTest, BadPortArgumentIsRefusedBeforeAnyConnect) {
    CommandHost host;
    struct Case {
        const char* args;
        const char* answer;
    } cases[] = {
        {"{}", "invalid args `port` for command `connect_device`: command connect_device missing required key port"},
        {R"({"port":null})",
         "invalid args `port` for command `connect_device`: invalid type: null, expected internally tagged enum "
         "DevicePort"},
        {R"({"port":"/dev/ttyUSB0"})",
         "invalid args `port` for command `connect_device`: invalid type: string \"/dev/ttyUSB0\", expected internally "
         "tagged enum DevicePort"},
        {R"({"port":{"type":"kestoV4","comPort":"/dev/ttyUSB0","baudRate":"b9600"}})",
         "invalid args `port` for command `connect_device`: missing field `fwVersion`"},
    };
    // Each bad port is refused with an error naming the key and the command, and the connected
    // port is still null afterwards, so no connection was made or kept.
    for (const auto& c : cases) {
        const CommandReply reply = host.call("connect_device", c.args);
        EXPECT_FALSE(reply.ok) << c.args;
        EXPECT_EQ(reply.payload, c.answer) << c.args;
    }
    EXPECT_EQ(host.call("get_connected_port").payload, "null");
}

// Records every span the logging layer reports. The mutex is held on each append and again when
// the test reads, so appends from other threads cannot race the read.
class SpanCollector : public app_lib::logging::SpanSink {
public:
    void on_new_span(const app_lib::logging::SpanRecord& span) override {
        std::scoped_lock lock(mutex);
        spans.push_back(span);
    }
    std::mutex mutex;
    std::vector<app_lib::logging::SpanRecord> spans;
};

TEST(ConnectionCommandsTest, SpanNamesTheCommandWithThePortInItsLogForm) {
    auto collector = std::make_shared<SpanCollector>();
    app_lib::logging::set_filter(app_lib::logging::LogFilter());
    app_lib::logging::add_span_sink(collector);
    CommandHost host;
    host.call("connect_device", "{}");  // refused before any span
    // This connect fails because the port does not exist, but unlike the refused one above it
    // still opens a span.
    host.call("connect_device", port_json("dravikV3", "/dev/no-such-port", "b115200", "3.1"));
    host.call("get_connected_port");
    app_lib::logging::remove_span_sink(collector);

    std::scoped_lock lock(collector->mutex);
    // Exactly two spans: the failed connect and get_connected_port. The refused connect_device {}
    // left none.
    ASSERT_EQ(collector->spans.size(), 2u);
    const auto& connect = collector->spans[0];
    EXPECT_EQ(connect.name, "connect_device");
    EXPECT_EQ(connect.target, "app_lib::commands::connection");
    ASSERT_EQ(connect.fields.size(), 1u);
    EXPECT_EQ(connect.fields[0].name, "port");
    // The field holds the port's log form, not the JSON sent: the variant name, snake_case fields
    // and the rate enumerator in upper case, so b115200 appears as B115200.
    EXPECT_EQ(std::get<std::string>(connect.fields[0].value),
              R"(DravikV3 { com_port: "/dev/no-such-port", baud_rate: B115200, fw_version: "3.1" })");
    EXPECT_EQ(collector->spans[1].name, "get_connected_port");
    EXPECT_TRUE(collector->spans[1].fields.empty());
}

TEST(ConnectionCommandsTest, ConnectReplaceFailAndDisconnect) {
    // Two simulators with different firmware versions make a replacement visible in
    // get_connected_port. A third one is set silent, so a connect to it opens the port but fails
    // identification.
    KestoV4Simulator first(KestoV4Simulator::Options{.firmware_version = "4.2"});
    KestoV4Simulator second(KestoV4Simulator::Options{.firmware_version = "4.7"});
    KestoV4Simulator silent;
    ASSERT_TRUE(first.valid() && second.valid() && silent.valid());
    silent.set_silent(true);
    CommandHost host;

    // Connect: the answer is the device's settings; the version sent is not used.
    const CommandReply connected = host.call("connect_device", port_json("kestoV4", first.slave_path()));
    ASSERT_TRUE(connected.ok) << connected.payload;
    // The reply must equal the simulator receiver's settings serialized through DeviceSettings,
    // beginning with the type tag followed by the settings object.
    EXPECT_EQ(connected.payload, DeviceSettings{first.receiver().settings()}.to_json());
    EXPECT_EQ(connected.payload.rfind(R"({"type":"kestoV4","settings":{)", 0), 0u) << connected.payload;
    EXPECT_EQ(host.call("get_current_settings").payload, connected.payload);
    // The version reported is 4.2 from the device, even though "ignored" was sent.
    EXPECT_EQ(host.call("get_connected_port").payload, connected_port_json("kestoV4", first.slave_path(), "4.2"));

    // A failed connect keeps the earlier device.
    const CommandReply not_there = host.call("connect_device", port_json("kestoV4", silent.slave_path()));
    // The silent port opens but does not identify, which gives a different text from a port that
    // cannot be opened at all. Both texts start with "Connection failed: ", and neither one
    // disturbs the current connection.
    EXPECT_FALSE(not_there.ok);
    EXPECT_EQ(not_there.payload,
              "Connection failed: Serial device at " + silent.slave_path() + ":9600 is not a Tarvexon device.");
    const CommandReply no_such_port = host.call("connect_device", port_json("kestoV4", "/dev/no-such-port"));
    EXPECT_EQ(no_such_port.payload, "Connection failed: Connection to serial device at /dev/no-such-port:9600 failed");
    EXPECT_EQ(host.call("get_connected_port").payload, connected_port_json("kestoV4", first.slave_path(), "4.2"));

    // The port the connected device holds cannot be opened a second time.
    const CommandReply same_port = host.call("connect_device", port_json("kestoV4", first.slave_path()));
    EXPECT_FALSE(same_port.ok);
    EXPECT_EQ(same_port.payload,
              "Connection failed: Connection to serial device at " + first.slave_path() + ":9600 failed");
    EXPECT_EQ(host.call("get_connected_port").payload, connected_port_json("kestoV4", first.slave_path(), "4.2"));

    // The whole connected-device object the page keeps is accepted; only type, port and rate count.
    nlohmann::json page_object = {{"type", "kestoV4"},  {"comPort", second.slave_path()}, {"baudRate", "b9600"},
                                  {"fwVersion", "0.0"}, {"settings", {{"x", 1}}},         {"isConnected", true}};
    const CommandReply replaced = host.call("connect_device", nlohmann::json{{"port", page_object}}.dump());
    ASSERT_TRUE(replaced.ok) << replaced.payload;
    // The reported version is 4.7, taken from the second device, although 0.0 was sent.
    EXPECT_EQ(host.call("get_connected_port").payload, connected_port_json("kestoV4", second.slave_path(), "4.7"));

    // The replaced device's port was closed: it can be connected again.
    ASSERT_TRUE(host.call("connect_device", port_json("kestoV4", first.slave_path())).ok);
    EXPECT_EQ(host.call("get_connected_port").payload, connected_port_json("kestoV4", first.slave_path(), "4.2"));

    // disconnect answers null and clears both the port and the settings. A second disconnect with
    // nothing connected still answers null.
    EXPECT_EQ(host.call("disconnect_device").payload, "null");
    EXPECT_EQ(host.call("get_connected_port").payload, "null");
    EXPECT_EQ(host.call("get_current_settings").payload, "null");
    EXPECT_EQ(host.call("disconnect_device").payload, "null");
}

TEST(ConnectionCommandsTest, ConnectRunsOnlyTheModelNamedAndCanSwitchModels) {
    KestoV4Simulator v4;
    KestoV3Simulator v3;
    ASSERT_TRUE(v4.valid() && v3.valid());
    CommandHost host;
    ASSERT_TRUE(host.call("connect_device", port_json("kestoV4", v4.slave_path())).ok);

    // A Kesto V4 on the port, but the page says Kesto V3: only the Kesto V3 connect runs.
    const CommandReply wrong_model = host.call("connect_device", port_json("kestoV3", v4.slave_path()));
    EXPECT_FALSE(wrong_model.ok);
    // Only the prefix is pinned; the rest of the failure text is not checked.
    EXPECT_EQ(wrong_model.payload.rfind("Connection failed: ", 0), 0u) << wrong_model.payload;

    const CommandReply v3_connected = host.call("connect_device", port_json("kestoV3", v3.slave_path()));
    ASSERT_TRUE(v3_connected.ok) << v3_connected.payload;
    EXPECT_EQ(v3_connected.payload.rfind(R"({"type":"kestoV3","settings":{)", 0), 0u) << v3_connected.payload;
    EXPECT_EQ(host.call("get_current_settings").payload, v3_connected.payload);
    // The V3 simulator built with default options reports 2.10 as its firmware version.
    EXPECT_EQ(host.call("get_connected_port").payload, connected_port_json("kestoV3", v3.slave_path(), "2.10"));
}

TEST(ConnectionCommandsTest, ChangeQueuedBeforeDisconnectStillReachesTheDevice) {
    KestoV4Simulator device;
    ASSERT_TRUE(device.valid());
    CommandHost::Options options;
    // With polling off, the host adds no reading requests beyond those queued at connect, so the
    // last nine lines the device receives are predictable.
    options.start_polling = false;
    CommandHost host(options);
    ASSERT_TRUE(host.call("connect_device", port_json("kestoV4", device.slave_path())).ok);
    // with_device runs the lambda against the connected slot. get_if selects the V4 device, and
    // device_default queues the reset, which disconnect_device must not discard.
    host.with_device([](auto& slot) { slot->template get_if<kesto_v4::KestoV4Device>()->device_default(); });
    EXPECT_EQ(host.call("disconnect_device").payload, "null");

    const std::string line = trimmed(kesto_v4::device_default_command());
    EXPECT_TRUE(wait_for_line(device, line)) << line;
    const auto received = device.received_lines();
    // The reading requests queued at connect go out first, in order, then the change.
    std::vector<std::string> tail(received.end() - 9, received.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"r 1", "r 2", "r 3", "r 4", "r 5", "r 6", "r 7", "r 8", line}));
}

TEST(ConnectionCommandsTest, OneEventPerConfirmationInOrder) {
    KestoV4Simulator device;
    ASSERT_TRUE(device.valid());
    CommandHost host;
    ASSERT_TRUE(host.call("connect_device", port_json("kestoV4", device.slave_path())).ok);
    // Echo is set twice, around an output mode change, so the test checks the order of the
    // confirmations and not just which ones arrived.
    host.with_device([](auto& slot) {
        auto* v4 = slot->template get_if<kesto_v4::KestoV4Device>();
        v4->template set<kesto_v4::rows::SERIAL_ECHO>(kesto_v4::KestoV4SerialEchoMode::Disabled);
        v4->template set<kesto_v4::rows::SERIAL_OUTPUT_MODE>(kesto_v4::KestoV4SerialOutputMode::PositionTx);
        v4->template set<kesto_v4::rows::SERIAL_ECHO>(kesto_v4::KestoV4SerialEchoMode::Enabled);
    });

    // Turns each serialEchoModeSet or serialOutputModeSet message into "type:value" and skips
    // other message types. Every event must be device-message-received, with a payload holding
    // only "message" whose first key is deviceType; ordered_json keeps the key order so that can
    // be checked.
    auto confirmations = [](const std::vector<app_test::Event>& events) {
        std::vector<std::string> found;
        for (const auto& event : events) {
            EXPECT_EQ(event.name, "device-message-received");
            auto payload = nlohmann::ordered_json::parse(event.payload);
            EXPECT_EQ(payload.size(), 1u) << event.payload;
            const auto& message = payload.at("message");
            EXPECT_EQ(message.begin().key(), "deviceType") << event.payload;
            const std::string type = message.at("type");
            if (type == "serialEchoModeSet") {
                found.push_back(type + ":" + message.at("echo_mode").get<std::string>());
            } else if (type == "serialOutputModeSet") {
                found.push_back(type + ":" + message.at("output_mode").get<std::string>());
            }
        }
        return found;
    };
    // Waits until all three confirmations have arrived, printing the event count on timeout to
    // show how far it got.
    ASSERT_TRUE(host.wait_for([&](const auto& events) { return confirmations(events).size() >= 3; }))
        << host.event_count() << " events";
    EXPECT_EQ(confirmations(host.events()),
              (std::vector<std::string>{"serialEchoModeSet:disabled", "serialOutputModeSet:positionTx",
                                        "serialEchoModeSet:enabled"}));

    // The cached settings follow the confirmations.
    auto expected = device.receiver().settings();
    EXPECT_EQ(expected.serial_output_mode, kesto_v4::KestoV4SerialOutputMode::PositionTx);
    EXPECT_EQ(host.call("get_current_settings").payload, DeviceSettings{expected}.to_json());
}

TEST(ConnectionCommandsTest, AvailablePortsScanOutsideTheDeviceLock) {
    KestoV4Simulator device(KestoV4Simulator::Options{.firmware_version = "4.2"});
    ASSERT_TRUE(device.valid());
    auto lister = std::make_shared<qorv_hardware::testing::FakePortLister>();
    lister->add_pty(device);
    CommandHost::Options options;
    options.port_lister = lister;
    CommandHost host(options);

    // Hold the device lock while the scan runs.
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    // The posted task occupies the device strand until release is set; held tells the test it has
    // started. If get_available_ports needed the strand it would wait forever, because release is
    // only set after that call returns.
    asio::post(host.state().device_strand(), [&] {
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock lock(mutex);
        // The 20 s bound makes a strand that never runs fail the test instead of hanging it.
        ASSERT_TRUE(changed.wait_for(lock, 20s, [&] { return held; }));
    }
    const CommandReply ports = host.call("get_available_ports");
    {
        std::scoped_lock lock(mutex);
        // release is set under the mutex and then notified, so the blocked task's wait predicate
        // sees the change.
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(ports.ok) << ports.payload;
    EXPECT_EQ(ports.payload, "[" + connected_port_json("kestoV4", device.slave_path(), "4.2") + "]");

    // With the lister failing, the reply is an error carrying the lister's message text.
    lister->fail_with({qorv_hardware::devices::SerialErrorKind::Other, "listing the ports failed"});
    const CommandReply failed = host.call("get_available_ports");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.payload, "listing the ports failed");
}

TEST(ConnectionCommandsTest, ScansAskedForTogetherBothFindTheDevice) {
    KestoV4Simulator device(KestoV4Simulator::Options{.firmware_version = "4.2"});
    ASSERT_TRUE(device.valid());
    auto lister = std::make_shared<qorv_hardware::testing::FakePortLister>();
    lister->add_pty(device);
    CommandHost::Options options;
    options.port_lister = lister;
    CommandHost host(options);

    // Each scan holds the port while it probes it; side by side, one would find it taken.
    auto first = host.call_async("get_available_ports", "{}");
    auto second = host.call_async("get_available_ports", "{}");
    const std::string found = "[" + connected_port_json("kestoV4", device.slave_path(), "4.2") + "]";
    for (auto* answer : {&first, &second}) {
        // Each answer gets up to 60 s, enough for serialized scans that each probe the port.
        ASSERT_EQ(answer->wait_for(60s), std::future_status::ready);
        const CommandReply ports = answer->get();
        ASSERT_TRUE(ports.ok) << ports.payload;
        EXPECT_EQ(ports.payload, found);
    }
}

// The lister's text comes from the operating system, in whatever encoding its locale has; the
// answer is UTF-8 whatever it holds.
TEST(ConnectionCommandsTest, AListingFailureIsAnsweredInUtf8) {
    // In each case the expected answer differs from the lister text only where the input bytes are
    // not valid UTF-8; the last case is already valid and passes through unchanged.
    const struct {
        std::string lister_text;
        std::string answer;
    } cases[] = {
        {"listing failed: \xff\xfe", "listing failed: \xef\xbf\xbd\xef\xbf\xbd"},
        {"cut short \xe2\x82", "cut short \xef\xbf\xbd\xef\xbf\xbd"},
        {"surrogate \xed\xa0\x80.", "surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd."},
        {"Zugriff verweigert: \xc3\xa9", "Zugriff verweigert: \xc3\xa9"},
    };
    auto lister = std::make_shared<qorv_hardware::testing::FakePortLister>();
    CommandHost::Options options;
    options.port_lister = lister;
    CommandHost host(options);
    for (const auto& c : cases) {
        lister->fail_with({qorv_hardware::devices::SerialErrorKind::Other, c.lister_text});
        const CommandReply failed = host.call("get_available_ports");
        EXPECT_FALSE(failed.ok);
        EXPECT_EQ(failed.payload, c.answer);
    }
}

std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    // Searching resumes after each whole match, so matches do not overlap: "aaa" holds "aa" once,
    // and "abab" holds "ab" twice.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// One port whose name is not UTF-8 used to turn the whole answer into invalid JSON; a port this
// user may not open, or one another holder has, used to be dropped without a word. Each is left
// out with one log line, not one per scan.
TEST(ConnectionCommandsTest, APortLeftOutOfTheListIsLoggedOnceWithItsReason) {
    std::ostringstream log;
    app_lib::logging::LoggingConfig config;
    // Color codes are turned off and an in-memory sink is added, so exact log lines can be
    // searched in plain text.
    config.color = false;
    config.sinks.push_back(std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
    ASSERT_TRUE(app_lib::logging::install(std::move(config)));

    KestoV4Simulator device(KestoV4Simulator::Options{.firmware_version = "4.2"});
    // Another program (here: this test) holds the second simulated device's port.
    KestoV4Simulator held(KestoV4Simulator::Options{.firmware_version = "4.2"});
    // Opening the second device's port here keeps it busy, so the scan's own open of that port
    // fails as held by another program.
    auto holder =
        qorv_hardware::devices::system_port_opener()(held.slave_path(), qorv_hardware::devices::SerialBaudRate::B9600);
    ASSERT_TRUE(holder.has_value()) << holder.error().message;

    auto lister = std::make_shared<qorv_hardware::testing::FakePortLister>();
    // Five ports are listed: a name with bytes that are not UTF-8, the working device, a name with
    // an embedded NUL, ttyS0, which the opener refuses, and the held port.
    lister->add({"/dev/tty\xff\xfe", qorv_hardware::devices::PortKind::Other, 0, 0});
    lister->add_pty(device);
    // The explicit length of 11 keeps the NUL and the characters after it in the name; a plain
    // literal would end at the NUL.
    lister->add({std::string("/dev/tty\0S1", 11), qorv_hardware::devices::PortKind::Other, 0, 0});
    lister->add({"/dev/ttyS0", qorv_hardware::devices::PortKind::Other, 0, 0});
    lister->add_pty(held);
    CommandHost::Options options;
    options.port_lister = lister;
    // Every other name reaches the one simulated device, so only the filter keeps the odd names
    // out. Tests run as root, whom a mode-000 port would not stop: ttyS0 refuses as the system
    // does for a user outside the port's group.
    int denied_opens = 0;
    options.port_opener = [path = device.slave_path(), held_path = held.slave_path(), &denied_opens](
                              const std::string& name, qorv_hardware::devices::SerialBaudRate rate)
        -> std::expected<std::unique_ptr<qorv_hardware::devices::SerialPort>, qorv_hardware::devices::SerialError> {
        if (name == "/dev/ttyS0") {
            ++denied_opens;
            return std::unexpected(qorv_hardware::devices::SerialError{
                qorv_hardware::devices::SerialErrorKind::PermissionDenied, "cannot open port: Permission denied"});
        }
        // Every other name, the odd ones included, opens the single working device. Any odd name
        // that got past the filter would therefore show up as an extra copy of that device in the
        // list.
        return qorv_hardware::devices::system_port_opener()(name == held_path ? held_path : path, rate);
    };
    CommandHost host(options);

    // Three scans, each of which must return valid JSON listing only the working device.
    for (int scan = 0; scan < 3; ++scan) {
        const CommandReply ports = host.call("get_available_ports");
        ASSERT_TRUE(ports.ok) << ports.payload;
        EXPECT_TRUE(nlohmann::json::accept(ports.payload)) << ports.payload;
        EXPECT_EQ(ports.payload, "[" + connected_port_json("kestoV4", device.slave_path(), "4.2") + "]");
    }
    EXPECT_EQ(denied_opens, 3);  // once a scan, not at every rate
    // Flushing before reading the stream ensures every warning written so far is in the text.
    app_lib::logging::flush();
    const std::string lines = log.str();
    const std::string expected[] = {
        R"(serial port "/dev/tty\xff\xfe" left out of the list: its name is not UTF-8)",
        R"(serial port "/dev/tty\x00S1" left out of the list: its name holds a NUL byte)",
        R"(serial port "/dev/ttyS0" left out of the list: this user may not open it (permission denied): add the )"
        R"(user to the group that owns the port, e.g. dialout, and log in again)",
        "serial port \"" + held.slave_path() +
            "\" left out of the list: another program holds it (a second instance of this one, for example): "
            "close that program",
    };
    for (const std::string& line : expected) {
        EXPECT_EQ(occurrences(lines, line), 1u) << line << "\n" << lines;
    }
    // Four warnings in all across the three scans: one per left-out port, none repeated.
    EXPECT_EQ(occurrences(lines, "WARN"), 4u) << lines;
}

// Scripted scans: what each leaves out, and what is logged after it.
TEST(ConnectionCommandsTest, ALeftOutPortIsLoggedAgainOnlyWhenItsReasonChangesOrItComesBack) {
    using Skipped = std::vector<std::pair<std::string, std::string>>;
    const struct {
        Skipped skipped;
        bool listing_fails;
        Skipped logged;
    } scans[] = {
        {{{"a", "busy"}, {"b", "denied"}}, false, {{"a", "busy"}, {"b", "denied"}}},
        {{{"a", "busy"}, {"b", "denied"}}, false, {}},
        {{{"a", "denied"}, {"b", "denied"}}, false, {{"a", "denied"}}},  // a's reason changed
        {{}, true, {}},                                                  // a failed listing forgets nothing
        {{{"a", "denied"}, {"b", "denied"}}, false, {}},
        {{{"b", "denied"}}, false, {}},                                  // a opened, or went away
        {{{"a", "denied"}, {"b", "denied"}}, false, {{"a", "denied"}}},  // and is refused anew
    };
    // next is shared with the lister lambda, which reads the scripted scan for the current round.
    std::size_t next = 0;
    Skipped logged;
    // The wrapped lister reports each skipped port through the callback. The scanner passes a port
    // on to the log callback only when it is new or its reason changed since the last successful
    // scan. A port missing from a successful scan is forgotten and logged again when it reappears,
    // while a failed listing leaves what was remembered unchanged.
    const app_lib::state::PortScanner scanner = app_lib::state::scanner_logging_skipped_ports(
        [&](const qorv_hardware::devices::SkippedPortFn& skipped)
            -> std::expected<std::vector<qorv_hardware::messages::DevicePort>, qorv_hardware::devices::SerialError> {
            const auto& scan = scans[next];
            if (scan.listing_fails) {
                return std::unexpected(
                    qorv_hardware::devices::SerialError{qorv_hardware::devices::SerialErrorKind::Other, "no listing"});
            }
            for (const auto& [name, reason] : scan.skipped) {
                skipped(qorv_hardware::devices::PortInfo{name, qorv_hardware::devices::PortKind::Other, 0, 0}, reason);
            }
            return std::vector<qorv_hardware::messages::DevicePort>{};
        },
        [&](const qorv_hardware::devices::PortInfo& port, std::string_view reason) {
            logged.emplace_back(port.name, reason);
        });
    for (next = 0; next < std::size(scans); ++next) {
        logged.clear();
        // logged is cleared first so it holds only this scan's log calls. The scanner's result
        // holds a value exactly when the scripted listing did not fail.
        EXPECT_EQ(scanner().has_value(), !scans[next].listing_fails) << "scan " << next;
        EXPECT_EQ(logged, scans[next].logged) << "scan " << next;
    }
}

}  // namespace
