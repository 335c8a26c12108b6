// The Kesto V3 device object through the real termios port against a simulated receiver on a
// pseudo-terminal: connect, a setting's round trip, learning reports, streaming readings, and
// detection telling it from a Kesto V4. What every model does there (another rate, unplugging,
// the queue written out on close) is in pty_contract_test.cpp. Polls are bounded by count.

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "models/detection.hpp"
#include "models/kesto_v3/device.hpp"
#include "pty_rows.hpp"
#include "testing/fake_port_lister.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"

namespace qorv_hardware::devices::kesto_v3 {
namespace {

using testing::KestoV3Receiver;
using testing::KestoV3Simulator;
using testing::poll_messages;

constexpr SerialBaudRate RATE = SerialBaudRate::B57600;

const KestoV3TransmitterSettings ENCODER_SETTINGS{KestoV3UnitsReported::MM, KestoV3ScaleDirectionMode::Reversed,
                                                  KestoV3LongScaleUsageMode::Disabled};
const KestoV3TransmitterSettings SPC_SETTINGS{KestoV3UnitsReported::Inches, KestoV3ScaleDirectionMode::Default,
                                              KestoV3LongScaleUsageMode::Enabled};

// A simulator with an encoder transmitter in slot 0 and an SPC one in slot 4.
struct Bench {
    Bench() : simulator(KestoV3Simulator::Options{RATE, testing::LineEnd::Cr, "3.1.4"}) {
        simulator.receiver().learn(0, KestoV3Transmitter::EncoderTransmitter, ENCODER_SETTINGS);
        simulator.receiver().learn(4, KestoV3Transmitter::SPCTransmitter, SPC_SETTINGS);
    }

    KestoV3Device connected() {
        auto connection = KestoV3Device::connect(simulator.slave_path(), RATE);
        if (!connection) {
            ADD_FAILURE() << "connect failed: " << to_string(connection.error());
            std::abort();
        }
        return std::move(connection->device);
    }

    KestoV3Simulator simulator;
};

template <class Alternative>
std::size_t count_of(const std::vector<KestoV3Message>& messages) {
    std::size_t n = 0;
    for (const auto& m : messages) n += std::holds_alternative<Alternative>(m.value) ? 1 : 0;
    return n;
}

TEST(KestoV3PtyTest, ConnectReadsTheSimulatedReceiver) {
    Bench bench;
    ASSERT_TRUE(bench.simulator.valid()) << bench.simulator.error();
    auto connection = KestoV3Device::connect(bench.simulator.slave_path(), RATE);
    ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
    EXPECT_EQ(connection->settings, bench.simulator.receiver().settings());
    EXPECT_EQ(connection->device.transmitter_types(), bench.simulator.receiver().kinds());
    EXPECT_EQ(connection->device.device_port(),
              (messages::DevicePort{messages::DeviceModel::KestoV3, bench.simulator.slave_path(), RATE, "3.1.4"}));
}

TEST(KestoV3PtyTest, AnOpenPortIsRefused) {
    Bench bench;
    ASSERT_TRUE(bench.simulator.valid()) << bench.simulator.error();
    KestoV3Device device = bench.connected();
    const auto second = KestoV3Device::connect(bench.simulator.slave_path(), RATE);
    ASSERT_FALSE(second.has_value());
    EXPECT_TRUE(std::holds_alternative<ConnectError::ConnectionFailed>(second.error().cause));
}

TEST(KestoV3PtyTest, ASettingGoesOutBehindTheReadingRequestsAndIsConfirmed) {
    Bench bench;
    ASSERT_TRUE(bench.simulator.valid()) << bench.simulator.error();
    KestoV3Device device = bench.connected();
    device.set<rows::UNITS_REPORTED>(4, KestoV3UnitsReported::DroDefined);
    EXPECT_EQ(device.settings().transmitters[4]->units_reported, KestoV3UnitsReported::DroDefined);

    const KestoV3Message confirmation{KestoV3Message::TransmitterMessage{
        4, KestoV3TransmitterMessage{KestoV3TransmitterMessage::UnitsReportedSet{KestoV3UnitsReported::DroDefined}}}};
    // Nine queued lines, six idle polls each, plus the polls that take the replies.
    const auto messages = poll_messages(
        device, 200, [&](const auto& so_far) { return !so_far.empty() && so_far.back() == confirmation; });
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), confirmation);
    // The receiver answers the reading requests of the two learned slots with readings and
    // drops the others with its empty-slot notice, which the poll drops too.
    EXPECT_EQ(count_of<KestoV3Message::AxisReading>(messages), 2U);
    EXPECT_EQ(messages.size(), 3U);
    EXPECT_EQ(bench.simulator.receiver().settings().transmitters[4]->units_reported, KestoV3UnitsReported::DroDefined);
    const auto received = bench.simulator.received_lines();
    ASSERT_GE(received.size(), 9U);
    EXPECT_EQ(std::vector<std::string>(received.end() - 9, received.end()),
              (std::vector<std::string>{"r 1", "r 2", "r 3", "r 4", "r 5", "r 6", "r 7", "r 8", "U 5 2"}));
}

TEST(KestoV3PtyTest, LearningReportsAndReadingsArePassedOn) {
    Bench bench;
    ASSERT_TRUE(bench.simulator.valid()) << bench.simulator.error();
    KestoV3Device device = bench.connected();

    ASSERT_TRUE(bench.simulator.report_learned(6, KestoV3Transmitter::SPCTransmitter));
    auto learned = poll_messages(device, 50, [](const auto& so_far) { return !so_far.empty(); });
    ASSERT_EQ(learned.size(), 1U);
    EXPECT_EQ(learned[0], (KestoV3Message{KestoV3Message::TransmitterLearned{6, KestoV3Transmitter::SPCTransmitter}}));
    // Kinds and settings stay as connect read them.
    EXPECT_EQ(device.transmitter_types()[6], KestoV3Transmitter::None);
    EXPECT_FALSE(device.settings().transmitters[6].has_value());

    // A burst of readings comes out one per poll, and nothing is written meanwhile.
    const std::size_t lines_before = bench.simulator.received_lines().size();
    ASSERT_EQ(bench.simulator.stream_readings(4, 5), 5U);
    const auto readings = poll_messages(device, 50, [](const auto& so_far) { return so_far.size() == 5; });
    ASSERT_EQ(readings.size(), 5U);
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const auto* reading = std::get_if<KestoV3Message::AxisReading>(&readings[i].value);
        ASSERT_NE(reading, nullptr);
        EXPECT_EQ(reading->axis, 4U);
        EXPECT_NEAR(reading->position, static_cast<double>(i) * 0.5 * 0.0254, 1e-12);  // slot 4 reports inches
    }
    EXPECT_EQ(bench.simulator.received_lines().size(), lines_before);
}

TEST(KestoV3PtyTest, DetectionTellsTheKestoModelsApartByTheLineEnd) {
    // Both answer with the same banner; the Kesto V3 only on a CR exchange, the Kesto V4 only on LF.
    KestoV3Simulator kesto_v3(KestoV3Simulator::Options{SerialBaudRate::B9600, testing::LineEnd::Cr, "3.0"});
    testing::KestoV4Simulator kesto_v4(
        testing::KestoV4Simulator::Options{SerialBaudRate::B9600, testing::LineEnd::Lf, "3.0"});
    ASSERT_TRUE(kesto_v3.valid()) << kesto_v3.error();
    ASSERT_TRUE(kesto_v4.valid()) << kesto_v4.error();
    testing::FakePortLister lister;
    lister.add_pty(kesto_v4);
    lister.add_pty(kesto_v3);
    const auto found = detect_device_ports(lister, system_port_opener());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (std::vector<messages::DevicePort>{
                          {messages::DeviceModel::KestoV4, kesto_v4.slave_path(), SerialBaudRate::B9600, "3.0"},
                          {messages::DeviceModel::KestoV3, kesto_v3.slave_path(), SerialBaudRate::B9600, "3.0"},
                      }));
}

}  // namespace
}  // namespace qorv_hardware::devices::kesto_v3
