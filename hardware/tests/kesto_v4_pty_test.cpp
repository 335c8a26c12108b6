// The Kesto V4 device object through the real termios port against a simulated receiver on a
// pseudo-terminal: connect, a setting's round trip and streaming readings. What every model does
// there (another rate, unplugging, the queue written out on close) is in pty_contract_test.cpp. Polls are bounded by
// count; no test measures time.

#include <gtest/gtest.h>
#include <algorithm>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "models/kesto_v4/device.hpp"
#include "pty_rows.hpp"
#include "testing/kesto_v4_simulator.hpp"

using namespace qorv_hardware::devices;
using namespace qorv_hardware::devices::kesto_v4;
using qorv_hardware::testing::KestoV4Receiver;
using qorv_hardware::testing::KestoV4Simulator;
using qorv_hardware::testing::LineEnd;
using qorv_hardware::testing::poll_messages;

namespace {

// The simulator is opened at this rate and every connect asks for it too; the first test also
// checks that the device reports it back as its baud rate.
constexpr SerialBaudRate RATE = SerialBaudRate::B38400;

// The third field is the firmware version text the simulated receiver gives, which the first test
// expects back from firmware_version().
KestoV4Simulator::Options options(LineEnd end) { return {RATE, end, "4.7.1"}; }

// Changes the global fields and gives each axis different values, so a connect that filled an axis
// from the wrong reply or left a field at its factory value fails the equality checks. Axis 3, for
// example, gets MM, long scale Disabled, output ports value 0, multiplier 1.375 and third
// delimiter value 4. Multipliers step by 0.125, which the five-decimal text carries without
// rounding.
KestoV4Receiver::Settings varied_settings(KestoV4SerialEchoMode echo) {
    auto settings = KestoV4Receiver::factory_settings();
    settings.serial_echo = echo;
    settings.keyboard_output_mode = KestoV4KeyboardOutputMode::PositionTx;
    settings.serial_terminator_char = KestoV4SerialTerminatorMode::LfCr;
    for (std::size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        auto& a = settings.per_axis_settings[axis];
        a.units_reported = axis == 5 ? KestoV4UnitsReported::DroDefined : KestoV4UnitsReported::MM;
        a.long_scale_mode = axis % 2 == 0 ? KestoV4LongScaleUsage::Enabled : KestoV4LongScaleUsage::Disabled;
        a.output_ports = static_cast<KestoV4OutputPorts>(axis % 3);
        a.linear_multiplier = KestoV4LinearMultiplier{1.0 + 0.125 * static_cast<double>(axis)};
        a.keyboard_delimiters[2] = static_cast<KestoV4KeyboardDelimiter>(axis + 1);
    }
    return settings;
}

// One request per axis, numbered from 1; connect leaves these in the command queue, and the change
// test finds them, in this order, among the lines the simulator received.
std::vector<std::string> reading_requests() {
    std::vector<std::string> lines;
    for (int n = 1; n <= 8; ++n) lines.push_back("r " + std::to_string(n));
    return lines;
}

}  // namespace

// The two cases differ in reply line end, echo and whether the axis status query gets an answer,
// so one set of checks covers both reply forms and the optional status.
TEST(KestoV4Pty, ConnectReadsEverySetting) {
    struct ConnectCase {
        std::string name;
        LineEnd reply_end;
        KestoV4SerialEchoMode echo;
        bool status_answered;
    };
    const std::vector<ConnectCase> cases{
        {"CR LF replies, status answered", LineEnd::CrLf, KestoV4SerialEchoMode::Disabled, true},
        {"LF replies with echo, no status", LineEnd::Lf, KestoV4SerialEchoMode::Enabled, false},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.name);
        KestoV4Simulator sim(options(c.reply_end));
        ASSERT_TRUE(sim.valid()) << sim.error();
        const auto settings = varied_settings(c.echo);
        sim.receiver().set_settings(settings);
        // With nullopt the receiver leaves the status query unanswered; connect must still
        // succeed, with axis_status empty.
        sim.receiver().set_axis_status(c.status_answered ? std::optional(KestoV4AxisStatus{0x81, 0x01, 0x81})
                                                         : std::nullopt);

        auto connection = KestoV4Device::connect(sim.slave_path(), RATE);
        ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
        EXPECT_EQ(connection->settings, settings);
        EXPECT_EQ(connection->device.settings(), settings);
        EXPECT_EQ(connection->device.firmware_version(), "4.7.1");
        EXPECT_EQ(connection->device.port_name(), sim.slave_path());
        EXPECT_EQ(connection->device.baud_rate(), RATE);
        if (c.status_answered) {
            EXPECT_EQ(connection->axis_status, (KestoV4AxisStatus{0x81, 0x01, 0x81}));
        } else {
            EXPECT_FALSE(connection->axis_status.has_value());
        }
        std::vector<std::string> queued;
        // The queue holds each request with its newline, so the expected list appends one to each.
        for (const std::string& line : connection->device.command_queue().lines()) queued.push_back(line);
        std::vector<std::string> expected;
        for (const std::string& line : reading_requests()) expected.push_back(line + "\n");
        EXPECT_EQ(queued, expected);
    }
}

TEST(KestoV4Pty, AQueuedChangeIsConfirmedAndUpdatesTheCache) {
    KestoV4Simulator sim(options(LineEnd::CrLf));
    ASSERT_TRUE(sim.valid()) << sim.error();
    // Echo on: every line sent comes back first and must be filtered out.
    sim.receiver().set_settings(varied_settings(KestoV4SerialEchoMode::Enabled));
    // After connect, "r 1" brings axis 0's value back as the first message, scaled by 0.001: 12.5
    // becomes 0.0125.
    sim.receiver().set_reading(0, 12.5);
    auto connection = KestoV4Device::connect(sim.slave_path(), RATE);
    ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
    KestoV4Device device = std::move(connection->device);

    // Axis index 2 is the third axis, so this queues "U 3 1"; the cache keeps MM until the
    // receiver confirms.
    device.set<kesto_v4::rows::UNITS_REPORTED>(2, KestoV4UnitsReported::Inches);
    const KestoV4Message confirmation{KestoV4Message::AxisMessage{
        2, KestoV4AxisMessage{KestoV4AxisMessage::UnitsReportedSet{KestoV4UnitsReported::Inches}}}};

    // Polls at most 600 times, stopping once two messages have arrived: the reading and the
    // confirmation.
    const auto messages = poll_messages(device, 600, [&](const std::vector<KestoV4Message>& got) {
        // Until the receiver confirms, the cache holds what was read at connect.
        if (got.size() < 2) {
            EXPECT_EQ(device.settings().per_axis_settings[2].units_reported, KestoV4UnitsReported::MM);
        }
        return got.size() >= 2;
    });
    // "r 1" is answered with a reading; axes 2..8 have not reported, which is filtered.
    const std::vector<KestoV4Message> expected{
        KestoV4Message{KestoV4Message::AxisReading{0, 12.5 * 0.001}},
        confirmation,
    };
    EXPECT_EQ(messages, expected);
    // The confirmation updated both the device's cache and the simulated receiver's own settings.
    EXPECT_EQ(device.settings().per_axis_settings[2].units_reported, KestoV4UnitsReported::Inches);
    EXPECT_EQ(sim.receiver().settings().per_axis_settings[2].units_reported, KestoV4UnitsReported::Inches);

    // The queued lines went out in order after connect's queries: the reading requests, then the
    // change. (A status query may follow them, when the confirmation took over 20 idle polls.)
    auto lines = sim.received_lines();
    // Connect's queries come before the queued lines, so the comparison starts at the first
    // request; the assertion keeps the nine-line slice inside the vector.
    const auto first_request = std::ranges::find(lines, "r 1");
    ASSERT_GE(lines.end() - first_request, 9);
    const std::vector<std::string> queued(first_request, first_request + 9);
    auto sent = reading_requests();
    sent.emplace_back("U 3 1");
    EXPECT_EQ(queued, sent);
}

TEST(KestoV4Pty, StreamedReadingsComeThroughInOrder) {
    KestoV4Simulator sim(options(LineEnd::CrLf));
    ASSERT_TRUE(sim.valid()) << sim.error();
    auto connection = KestoV4Device::connect(sim.slave_path(), RATE);
    ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
    KestoV4Device device = std::move(connection->device);

    // stream_readings returns how many readings it wrote; all 20 must go out before polling.
    ASSERT_EQ(sim.stream_readings(3, 20), 20u);
    const auto messages =
        poll_messages(device, 200, [](const std::vector<KestoV4Message>& got) { return got.size() >= 20; });
    ASSERT_EQ(messages.size(), 20u);
    // Reading i is expected on axis 3 as i × 0.5 × 0.001, in sending order; the fifth (i = 4) is
    // 0.002.
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i],
                  (KestoV4Message{KestoV4Message::AxisReading{3, (static_cast<double>(i) * 0.5) * 0.001}}));
    }
}
