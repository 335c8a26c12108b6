/*
 * Checks the exact command lines built for each Kesto V3 setting, then drives a device on a quiet
 * rig. Setters aimed at unlearned or out-of-range slots change neither the settings nor the queue.
 * Queued setting lines are written in call order after the eight reading requests.
 */
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device_rig.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/kesto_v3/setters.hpp"

namespace qorv_hardware::devices::kesto_v3 {
namespace {

using QuietDevice = qorv_hardware::testing::QuietDevice<qorv_hardware::testing::KestoV3Rig>;

TEST(KestoV3CommandLinesTest, LinesCarryTheDeviceDigitAndEndInCr) {
    // Slot arguments are 0-based but written as 1-based axis digits, so slot 2 becomes "U 3 1" and
    // slot 7 becomes "G 8 1". Every line ends in CR.
    const std::vector<std::pair<std::string, std::string>> lines{
        {KestoV3Device::setter_line<rows::OUTPUT_MODE>(KestoV3OutputMode::Position), "O 0\r"},
        {KestoV3Device::setter_line<rows::OUTPUT_MODE>(KestoV3OutputMode::PositionUnitsTxSignal), "O 4\r"},
        {delimiter_command(44), "D ,\r"},
        {delimiter_command(9), "D \t\r"},
        {delimiter_command(32), "D  \r"},
        {KestoV3Device::setter_line<rows::ECHO>(KestoV3EchoMode::Enabled), "E 1\r"},
        {KestoV3Device::setter_line<rows::ECHO>(KestoV3EchoMode::Disabled), "E 0\r"},
        {KestoV3Device::setter_line<rows::RECORD_MARKER>(KestoV3RecordMarkerMode::Enabled), "M 1\r"},
        {KestoV3Device::setter_line<rows::RECORD_MARKER>(KestoV3RecordMarkerMode::Disabled), "M 0\r"},
        {KestoV3Device::setter_line<rows::TERMINATOR>(KestoV3TerminatorChar::CrLf), "T 0\r"},
        {KestoV3Device::setter_line<rows::TERMINATOR>(KestoV3TerminatorChar::Asterisk), "T 5\r"},
        {rf_channel_command(0), "F  0\r"},
        {rf_channel_command(1), "F 1\r"},
        {rf_channel_command(10), "F 10\r"},
        {rf_channel_command(15), "F 15\r"},
        {KestoV3Device::setter_line<rows::UNITS_REPORTED>(2, KestoV3UnitsReported::Inches), "U 3 1\r"},
        {KestoV3Device::setter_line<rows::UNITS_REPORTED>(0, KestoV3UnitsReported::DroDefined), "U 1 2\r"},
        {KestoV3Device::setter_line<rows::SCALE_DIRECTION>(4, KestoV3ScaleDirectionMode::Reversed), "S 5 1\r"},
        {KestoV3Device::setter_line<rows::SCALE_DIRECTION>(7, KestoV3ScaleDirectionMode::Default), "S 8 0\r"},
        {KestoV3Device::setter_line<rows::LONG_SCALE>(7, KestoV3LongScaleUsageMode::Enabled), "G 8 1\r"},
        {KestoV3Device::setter_line<rows::LONG_SCALE>(0, KestoV3LongScaleUsageMode::Disabled), "G 1 0\r"},
    };
    for (const auto& [actual, expected] : lines) {
        // PrintToString shows the expected line with escapes, so a CR or tab is visible when a
        // case fails.
        EXPECT_EQ(actual, expected) << ::testing::PrintToString(expected);
    }
    // The length check pins the double blank in channel 0's line: "F", two spaces, "0" and CR make
    // five bytes, whereas channel 1 gives the four-byte "F 1\r".
    EXPECT_EQ(rf_channel_command(0).size(), 5U);
}

// A device with transmitters learned in slots 2 and 7 only.
struct LearnedDevice : QuietDevice {
    LearnedDevice() : QuietDevice(learned()) {}
    // Returns a Setup callback that learns an encoder transmitter into slot 2 and an SPC
    // transmitter into slot 7 on the rig's receiver. QuietDevice takes this callback at
    // construction.
    static QuietDevice::Setup learned() {
        return [](QuietDevice::Rig& rig) {
            rig.receiver.learn(2, KestoV3Transmitter::EncoderTransmitter);
            rig.receiver.learn(7, KestoV3Transmitter::SPCTransmitter);
        };
    }
};

TEST(KestoV3SettersTest, TransmitterSettersLeaveAnEmptySlotAlone) {
    LearnedDevice q;
    const KestoV3Settings before = q.device.settings();
    const auto queued = q.device.command_queue().lines();
    // Slots 0, 3 and 6 are empty, and 8 and 200 lie past the eight slots 0 to 7. None of the three
    // setters may touch either the settings or the queue for these slots.
    for (const std::size_t slot : {0U, 3U, 6U, 8U, 200U}) {
        q.device.set<rows::UNITS_REPORTED>(slot, KestoV3UnitsReported::Inches);
        q.device.set<rows::SCALE_DIRECTION>(slot, KestoV3ScaleDirectionMode::Reversed);
        q.device.set<rows::LONG_SCALE>(slot, KestoV3LongScaleUsageMode::Enabled);
    }
    EXPECT_EQ(q.device.settings(), before);
    EXPECT_EQ(q.device.command_queue().lines(), queued);
}

TEST(KestoV3SettersTest, QueuedLinesGoOutInCallOrderBehindTheReadingRequests) {
    QuietDevice q;
    q.device.set<rows::OUTPUT_MODE>(KestoV3OutputMode::PositionTx);
    q.device.set<rows::OUTPUT_MODE>(KestoV3OutputMode::Position);
    EXPECT_EQ(q.device.settings().output_mode, KestoV3OutputMode::Position);
    // Sixty polls, six per write, are enough to flush the ten writes checked next, and each poll
    // must succeed.
    for (int step = 0; step < 6 * 10; ++step) ASSERT_TRUE(q.device.poll().has_value());
    const auto writes = q.rig.port.writes();
    ASSERT_EQ(writes.size(), 10U);
    // The eight reading requests come first and end in LF, with "r 8" at index 7, while setting
    // lines end in CR.
    EXPECT_EQ(writes[7], "r 8\n");
    // Both output-mode lines are sent in call order, even though the stored setting keeps only the
    // last one, Position.
    EXPECT_EQ(writes[8], "O 2\r");
    EXPECT_EQ(writes[9], "O 0\r");
}

}  // namespace
}  // namespace qorv_hardware::devices::kesto_v3
