// The simulators' replies and readings, byte for byte as the devices send them. The simulators
// lay these out with their own code; pinning the texts here keeps a shared fault from passing
// both the program and its test double.

#include <gtest/gtest.h>

#include <string>

#include "testing/dravik_v3_simulator.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"

namespace {

using namespace qorv_hardware::devices;
using qorv_hardware::testing::DravikV3Multiplexer;
using qorv_hardware::testing::KestoV3Receiver;
using qorv_hardware::testing::KestoV4Receiver;

// Multipliers are reported with five decimals: a query reply says "is" and a set reply says "now",
// and the command is accepted in either case, so setting 2.5 echoes 2.50000.
TEST(SimulatorLines, KestoV4MultiplierRepliesAreTheWrittenText) {
    KestoV4Receiver receiver;
    EXPECT_EQ(receiver.respond("lm 1"), "Axis 1 linear multiplier value is 1.00000.\r\n");
    EXPECT_EQ(receiver.respond("LM 2 2.5"), "Axis 2 linear multiplier value now 2.50000.\r\n");
    EXPECT_EQ(receiver.respond("lm 2"), "Axis 2 linear multiplier value is 2.50000.\r\n");
    // Out of range: refused, and the kept value reported.
    EXPECT_EQ(receiver.respond("LM 2 5.0"), "Axis 2 Scaler value is 2.50000.\r\n");
    // Extra spaces around and between words are tolerated, and axis 8 still reports its untouched
    // default of 1.00000.
    EXPECT_EQ(receiver.respond("  lm   8 "), "Axis 8 linear multiplier value is 1.00000.\r\n");
}

TEST(SimulatorLines, DravikV3MultiplierRepliesAreTheWrittenText) {
    DravikV3Multiplexer multiplexer;
    EXPECT_EQ(multiplexer.respond("lm 3"), "Axis 3 linear multiplier value is 1.00000.\r\n");
    EXPECT_EQ(multiplexer.respond("LM 1 0.25"), "Axis 1 linear multiplier value now 0.25000.\r\n");
    // The version command answers with the model name and firmware text on one CR LF line.
    EXPECT_EQ(multiplexer.respond("v"), "Dravik 3 2.1\r\n");
}

TEST(SimulatorLines, KestoV4ReadingsAreTheWrittenText) {
    KestoV4Receiver receiver;
    // Axis index 0 is reported as axis 1. A default reading is the value to three decimals, the
    // unit and the one-based axis, separated by commas and ended with CR LF.
    EXPECT_EQ(receiver.reading_bytes(0, 12.5), "12.500,MM,1\r\n");

    auto settings = receiver.settings();
    settings.serial_delimiter_char = kesto_v4::KestoV4SerialDelimiterMode::Tab;
    settings.serial_record_marker = kesto_v4::KestoV4SerialRecordMarkerMode::Enabled;
    settings.serial_terminator_char = kesto_v4::KestoV4SerialTerminatorMode::Semicolon;
    settings.per_axis_settings[2].units_reported = kesto_v4::KestoV4UnitsReported::Inches;
    receiver.set_settings(settings);
    // With tab delimiters, a leading record marker and a semicolon terminator, 12.5 mm on index 2
    // reported in inches becomes 12.5 / 25.4 = 0.4921, written as 0.492, followed by IN and axis
    // 3.
    EXPECT_EQ(receiver.reading_bytes(2, 12.5), "*\t0.492\tIN\t3;");

    settings.serial_delimiter_char = kesto_v4::KestoV4SerialDelimiterMode::Space;
    settings.serial_output_mode = kesto_v4::KestoV4SerialOutputMode::Position;
    receiver.set_settings(settings);
    // Position output drops the unit and axis fields. Axis 0 was not switched to inches, so it
    // keeps its millimetre value.
    EXPECT_EQ(receiver.reading_bytes(0, -3.25), "* -3.250;");
}

TEST(SimulatorLines, DravikV3ReadingsAreTheWrittenText) {
    DravikV3Multiplexer multiplexer;
    // Dravik readings use the same default layout, with index 1 reported as axis 2.
    EXPECT_EQ(multiplexer.reading_bytes(1, 7.0), "7.000,MM,2\r\n");
}

TEST(SimulatorLines, KestoV3ReadingsAreTheWrittenText) {
    KestoV3Receiver receiver;
    // reading_line gives the KestoV3 reading without any terminator.
    EXPECT_EQ(receiver.reading_line(0, 1.5), "1.500,MM,1");
}

}  // namespace
