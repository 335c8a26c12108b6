/*
 * Checks the exact text each Kesto V4 setting command is built as, the shape of the
 * factory-default command, and how the shared linear multiplier text rounds. The setter_line
 * templates and the free command functions are both compared against literal lines ending in a
 * newline.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "models/kesto_v4/device.hpp"
#include "models/kesto_v4/setters.hpp"
#include "protocol/common_setters.hpp"
#include "protocol/factory_default_code.hpp"

using namespace qorv_hardware::devices;
using namespace qorv_hardware::devices::kesto_v4;

// Axis and delimiter-slot indices are 0-based here and 1-based on the wire: axis 7 becomes 8 and
// slot 2 becomes 3. Slot 9 and the largest uint64 both come out as slot 1. Multipliers are written
// with five decimals, rounded: 0.987654 is sent as 0.98765 and 4.999999 as 5.00000.
TEST(KestoV4CommandLines, EveryLineItsBytes) {
    const std::vector<std::pair<std::string, std::string>> lines{
        {KestoV4Device::setter_line<rows::SERIAL_ECHO>(KestoV4SerialEchoMode::Enabled), "E 1\n"},
        {KestoV4Device::setter_line<rows::SERIAL_ECHO>(KestoV4SerialEchoMode::Disabled), "E 0\n"},
        {serial_output_mode_command(KestoV4SerialOutputMode::Position), "O 0\n"},
        {serial_output_mode_command(KestoV4SerialOutputMode::PositionUnitsTx), "O 3\n"},
        {keyboard_output_mode_command(KestoV4KeyboardOutputMode::PositionUnits), "KO 1\n"},
        {keyboard_output_mode_command(KestoV4KeyboardOutputMode::PositionTx), "KO 2\n"},
        {serial_delimiter_command(KestoV4SerialDelimiterMode::Tab), "D 0\n"},
        {serial_delimiter_command(KestoV4SerialDelimiterMode::Comma), "D 2\n"},
        {KestoV4Device::setter_line<rows::SERIAL_RECORD_MARKER>(KestoV4SerialRecordMarkerMode::Enabled), "M 1\n"},
        {KestoV4Device::setter_line<rows::SERIAL_RECORD_MARKER>(KestoV4SerialRecordMarkerMode::Disabled), "M 0\n"},
        {serial_terminator_command(KestoV4SerialTerminatorMode::CrLf), "T 0\n"},
        {serial_terminator_command(KestoV4SerialTerminatorMode::Asterisk), "T 5\n"},
        {KestoV4Device::setter_line<rows::UNITS_REPORTED>(0, KestoV4UnitsReported::Inches), "U 1 1\n"},
        {KestoV4Device::setter_line<rows::UNITS_REPORTED>(7, KestoV4UnitsReported::DroDefined), "U 8 2\n"},
        {KestoV4Device::setter_line<rows::SCALE_DIRECTION>(3, KestoV4ScaleDirectionMode::Reversed), "S 4 1\n"},
        {KestoV4Device::setter_line<rows::LONG_SCALE>(2, KestoV4LongScaleUsage::Disabled), "G 3 0\n"},
        {KestoV4Device::setter_line<rows::LONG_SCALE>(2, KestoV4LongScaleUsage::Enabled), "G 3 1\n"},
        {KestoV4Device::setter_line<rows::OUTPUT_PORTS>(5, KestoV4OutputPorts::KeyboardOnly), "OP 6 2\n"},
        {KestoV4Device::setter_line<rows::DISPLAY_RESOLUTION>(1, KestoV4DisplayResolution::Dp4), "DR 2 4\n"},
        {KestoV4Device::setter_line<rows::LINEAR_MULTIPLIER, double>(0, 1.5), "LM 1 1.50000\n"},
        {KestoV4Device::setter_line<rows::LINEAR_MULTIPLIER, double>(0, 0.987654), "LM 1 0.98765\n"},
        {KestoV4Device::setter_line<rows::LINEAR_MULTIPLIER, double>(4, 1.0), "LM 5 1.00000\n"},
        {KestoV4Device::setter_line<rows::LINEAR_MULTIPLIER, double>(4, 4.999999), "LM 5 5.00000\n"},
        {keyboard_delimiter_command(7, 2, KestoV4KeyboardDelimiter::ArrowDown), "KD 8 3 7\n"},
        {keyboard_delimiter_command(7, 9, KestoV4KeyboardDelimiter::ArrowDown), "KD 8 1 7\n"},
        {keyboard_delimiter_command(0, 0, KestoV4KeyboardDelimiter::Enter), "KD 1 1 8\n"},
        {keyboard_delimiter_command(0, 1, KestoV4KeyboardDelimiter::None), "KD 1 2 0\n"},
        {keyboard_delimiter_command(0, std::numeric_limits<std::uint64_t>::max(), KestoV4KeyboardDelimiter::Tab),
         "KD 1 1 1\n"},
    };
    for (const auto& [built, expected] : lines) EXPECT_EQ(built, expected);
}

// The line is "DEFAULT " (8 bytes), the configured code and a newline, 13 bytes in all, so the
// code is the four bytes from index 8, and each of them must be a digit.
TEST(KestoV4CommandLines, FactoryDefaultCarriesTheConfiguredCode) {
    const std::string line = device_default_command();
    EXPECT_EQ(line, std::string("DEFAULT ") + QORV_FACTORY_DEFAULT_CODE + "\n");
    ASSERT_EQ(line.size(), 13u);
    for (char c : line.substr(8, 4)) EXPECT_TRUE(c >= '0' && c <= '9');
}

// linear_multiplier_as_sent gives the number the five-decimal text reads as, so a cached value
// matches what the receiver got. For example, 0.1000051 is written 0.10001 and cached as 0.10001,
// and -0.000001 is written -0.00000 and compares equal to 0.0.
TEST(SharedSetters, MultiplierAsSentIsWhatTheFiveDecimalTextReads) {
    struct MultiplierCase {
        double given;
        std::string text;
        double sent;
    };
    const std::vector<MultiplierCase> cases{
        {1.5, "1.50000", 1.5},          {0.987654, "0.98765", 0.98765}, {4.999999, "5.00000", 5.0},
        {4.999994, "4.99999", 4.99999}, {0.100004, "0.10000", 0.1},     {0.1000051, "0.10001", 0.10001},
        {2.0, "2.00000", 2.0},          {-0.000001, "-0.00000", 0.0},   {123456.0, "123456.00000", 123456.0},
    };
    for (const MultiplierCase& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(shared::linear_multiplier_text(c.given), c.text);
        EXPECT_EQ(shared::linear_multiplier_as_sent(c.given), c.sent);
    }
    // NaN and infinity pass through unchanged; NaN needs isnan because it never compares equal.
    EXPECT_TRUE(std::isnan(shared::linear_multiplier_as_sent(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isinf(shared::linear_multiplier_as_sent(std::numeric_limits<double>::infinity())));
}
