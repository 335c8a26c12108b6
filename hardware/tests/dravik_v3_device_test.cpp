// What only the Dravik V3 device object does: its settings and status at connect, its line rules
// and its shared setters, on the in-memory port; then connect, a setting's round trip through
// echoes (glued or not) and streaming readings through the real termios port against a simulated
// multiplexer on a pseudo-terminal. What every model does is in device_contract_test.cpp and
// pty_contract_test.cpp. Polls are bounded by count; no test measures time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "device_rig.hpp"
#include "link/errors.hpp"
#include "models/dravik_v3/device.hpp"
#include "models/dravik_v3/setters.hpp"
#include "models/kesto_v4/device.hpp"
#include "models/kesto_v4/setters.hpp"
#include "poll_outcome.hpp"
#include "pty_rows.hpp"
#include "testing/dravik_v3_simulator.hpp"
#include "testing/in_memory_port.hpp"

using namespace qorv_hardware::devices;
using namespace qorv_hardware::devices::dravik_v3;
using namespace qorv_hardware::testing;

namespace {

using Rig = DeviceRig<DravikV3Rig>;

// Builds the message a reading line should yield. The axis is zero-based, so wire axis 3 becomes
// 2. The position is passed already scaled: millimetres times 0.001, or inches times 0.0254.
DravikV3Message reading(std::size_t axis, double position) {
    return DravikV3Message{DravikV3Message::AxisReading{axis, position}};
}

// Wraps a line that no parser claimed. The text is the line without its CR or LF, as in the
// "12.5,mm,3" case.
DravikV3Message unrecognized(std::string text) {
    return DravikV3Message{DravikV3Message::Unrecognized{std::move(text)}};
}

// Wraps a per-axis reply with its zero-based axis index, so a reply naming "Axis 3" is built with
// 2.
DravikV3Message axis_message(std::size_t axis, DravikV3AxisMessage::Value value) {
    return DravikV3Message{DravikV3Message::AxisMessage{axis, DravikV3AxisMessage{std::move(value)}}};
}

}  // namespace

// Connect must write exactly the rig's connect queries and nothing else. The settings it reads
// must be both returned and cached on the device. The status 5 must be cached, and no idle polls
// may be counted yet.
TEST(DravikV3Connect, ReadsEverySettingAndTheStatusInQueryOrder) {
    Rig rig;
    const auto settings = dravik_v3_varied_settings();
    rig.multiplexer.set_settings(settings);
    rig.multiplexer.set_axis_status(5);

    auto connection = rig.connect();
    ASSERT_TRUE(connection.has_value());
    EXPECT_EQ(rig.port.writes(), DravikV3Rig::connect_queries());
    EXPECT_EQ(connection->settings, settings);

    const DravikV3Device& device = connection->device;
    EXPECT_EQ(device.settings(), settings);
    EXPECT_EQ(device.last_axis_status(), DravikV3AxisStatus{5});
    EXPECT_EQ(device.idle_poll_count(), 0u);
}

// The overridden "es" reply names axis 3, yet every axis ends up with Sense1. So each value lands
// on the axis whose query was sent, not the axis the reply text names.
TEST(DravikV3Connect, StoresValuesByTheQueryNotByTheAxisTheReplyNames) {
    Rig rig;
    rig.multiplexer.override_reply("es", {"Axis 3 Sensitivity is 1."});
    auto connection = rig.connect();
    ASSERT_TRUE(connection.has_value());
    for (const auto& axis : connection->settings.per_axis_settings) {
        EXPECT_EQ(axis.encoder_sensitivity_mode, DravikV3EncoderSensitivityMode::Sense1);
    }
}

namespace {

// The multiplexer's settings at connect, the bytes that arrive, and what one poll makes of them.
using LineCase = LineInForce<DravikV3Multiplexer::Settings, DravikV3Message>;

// Every line arrives with the status 7 read at connect, and what leaves it alone keeps it.
void status_seven(DravikV3Multiplexer& multiplexer) { multiplexer.set_axis_status(7); }
// Passed to expect_each_line with status_seven, as the after-check for each line case.
void still_seven(const DravikV3Device& device) { EXPECT_EQ(device.last_axis_status(), DravikV3AxisStatus{7}); }

}  // namespace

// Each case gives settings at connect, one arriving line and the single poll result: a message, a
// DeviceError or nothing.
TEST(DravikV3Poll, OneLineBecomesAtMostOneMessage) {
    using O = DravikV3SerialOutputMode;
    using D = DravikV3SerialDelimiterMode;
    using M = DravikV3SerialRecordMarkerMode;
    using AxisMsg = DravikV3AxisMessage;
    // Keeps the connect settings as the rig's defaults, so the comma delimiter is in force.
    const auto none = [](auto&) {};
    // Readings are told by their shape: neither the output mode nor the record marker matters.
    const auto position_marker = [](auto& s) { set_output(s, O::Position, D::Comma, M::Enabled); };
    // The space delimiter is what lets "* -3.25 MM 2" split into marker, value, units and axis.
    const auto space = [](auto& s) { set_output(s, O::PositionUnitsTx, D::Space, M::Enabled); };
    // A tab delimiter with the record marker off; "1.5\t1" is then value and axis.
    const auto tab = [](auto& s) { set_output(s, O::PositionTx, D::Tab, M::Disabled); };
    // An expected monostate means the poll yields no message, as for an echo that is filtered out.
    const std::monostate nothing;
    // Metres per millimetre: 12.5 MM becomes 0.0125.
    constexpr double MM = 0.001;
    // Metres per inch: 12.5 IN becomes 0.3175.
    constexpr double IN = 0.0254;

    // Single-digit axis numbers outside 1 to 3 fail with "Invalid axis index", while the two-digit
    // "10" fails with "Invalid axis index string". In glued echoes the leading setting echo is
    // dropped and the rest is parsed. For example, "DR 1 2Axis 1 Resolution is 2." yields axis 0
    // at Dp2. The non-UTF-8 line fails with a from_utf8 error at offset 0.
    const std::vector<LineCase> cases{
        // readings, comma delimiter
        {"value and axis", none, "12.5,3\r\n", reading(2, 12.5 * MM)},
        {"marker, value and axis", none, "*,12.5,3\n", reading(2, 12.5 * MM)},
        {"millimetres", none, "12.5,MM,2\n", reading(1, 12.5 * MM)},
        {"inches", none, "12.5,IN,1\n", reading(0, 12.5 * IN)},
        {"marker, inches, a field behind", none, "*,12.5,IN,1,x\n", reading(0, 12.5 * IN)},
        {"settings are not consulted", position_marker, "12.5,3\n", reading(2, 12.5 * MM)},
        {"lower-case units are not a reading", none, "12.5,mm,3\n", unrecognized("12.5,mm,3")},
        {"axis 4", none, "12.5,4\n", DeviceError::parse("Invalid axis index")},
        {"axis 10", none, "12.5,10\n", DeviceError::parse("Invalid axis index string")},
        {"bad value", none, "1x,MM,2\n", DeviceError::parse("Invalid floating point number")},
        {"space delimiter", space, "* -3.25 MM 2\n", reading(1, -3.25 * MM)},
        {"tab delimiter", tab, "1.5\t1\n", reading(0, 1.5 * MM)},
        {"a reply with blanks is no reading at the space delimiter", space, "Echo Mode = on.\n",
         DravikV3Message{DravikV3Message::SerialEchoModeSet{DravikV3SerialEchoMode::Enabled}}},
        // echoes (the ones both LF models share are in device_contract_test.cpp)
        {"short setting echo", none, "DR 1 2\n", nothing},
        {"glued resolution echo", none, "DR 1 2Axis 1 Resolution is 2.\n",
         axis_message(0, AxisMsg::DisplayResolutionSet{DravikV3DisplayResolution::Dp2})},
        {"glued sensitivity echo after blanks", none, "  ES 3 1Axis 3 Sensitivity is 1.\r\n",
         axis_message(2, AxisMsg::EncoderSensitivityModeSet{DravikV3EncoderSensitivityMode::Sense1})},
        {"glued echo of blanks only", none, "DR 1 2       \n", nothing},
        // A whole multiplier echo is 13 bytes with its LF, so it loses its first 6 bytes too.
        {"multiplier echo", none, "LM 2 2.50000\n", unrecognized(".50000")},
        {"shorter multiplier echo", none, "LM 2 2.500\n", nothing},
        {"status echo ending in CR", none, "stat\r", nothing},
        {"status echo of four bytes", none, "status\n", nothing},
        {"sensitivity query echo", none, "es 1\n", nothing},
        // no notice filters, unlike the receiver
        {"a receiver's notice", none, "Axis 2 has not reported\n", unrecognized("Axis 2 has not reported")},
        // replies
        {"status", none, "Axis Status: 2\n", DravikV3Message{DravikV3Message::AxisStatusUpdate{DravikV3AxisStatus{2}}}},
        {"malformed status is an error", none, "Axis Status: x\n", DeviceError::parse("Invalid u8 in axis status")},
        {"malformed echo reply", none, "Echo Mode = maybe.\n", DeviceError::parse("Invalid echo mode")},
        {"output mode", none, "Output Mode now set to 1.\n",
         DravikV3Message{DravikV3Message::SerialOutputModeSet{DravikV3SerialOutputMode::PositionUnits}}},
        {"units of axis 3", none, "Axis 3 reports position in Inches\n",
         axis_message(2, AxisMsg::UnitsReportedSet{DravikV3UnitsReported::Inches})},
        {"multiplier", none, "Axis 2 linear multiplier value now 2.50000.\n",
         axis_message(1, AxisMsg::LinearMultiplierSet{DravikV3LinearMultiplier{2.5}})},
        {"long scale without ABS", none, "Long scale operation for axis 1 is Enabled.\n",
         unrecognized("Long scale operation for axis 1 is Enabled.")},
        {"not text", none, "\xff\xfe\n", DeviceError::from_utf8("\xff\xfe", 0)},
    };

    // The line is gone either way; only what followed its end is left.
    expect_each_line<DravikV3Rig>(cases, status_seven, still_seven);
}

// A confirmation that holds the delimiter in force splits into a reading's shape.
TEST(DravikV3Poll, ALineRefusedAsAReadingIsStillTheReplyThatClaimsIt) {
    using O = DravikV3SerialOutputMode;
    using D = DravikV3SerialDelimiterMode;
    using M = DravikV3SerialRecordMarkerMode;
    using Settings = DravikV3Multiplexer::Settings;
    // Comma is already the delimiter here, so a comma confirmation changes no setting.
    const auto comma = [](Settings& s) { set_output(s, O::PositionUnitsTx, D::Comma, M::Disabled); };
    // A different output mode with the record marker on; the comma confirmation must still be
    // claimed.
    const auto comma_position_marker = [](Settings& s) { set_output(s, O::Position, D::Comma, M::Enabled); };
    // Tab is in force here, so the comma confirmation has to change the cached delimiter.
    const auto tab = [](Settings& s) { set_output(s, O::PositionTx, D::Tab, M::Disabled); };
    // The after-line settings edit that expects the connect settings to stay as they were.
    const auto unchanged = [](Settings&) {};
    // At the comma delimiter, "Delimiter now set to ,." splits into fields like a reading and is
    // refused as one. This expected message shows the reply parser still claims it.
    const DravikV3Message comma_set{DravikV3Message::SerialDelimiterModeSet{D::Comma}};
    // The fifth field edits the connect settings into what the device should hold after the line.
    // Only "comma picked at tab" moves the delimiter. "Hello there,." is refused as a reading and
    // claimed by no reply, so its axis-index error stands.
    const std::vector<LineCase> cases{
        {"comma re-picked", comma, "Delimiter now set to ,.\n", comma_set, unchanged},
        {"comma re-picked, another output mode", comma_position_marker, "Delimiter now set to ,.\r\n", comma_set,
         unchanged},
        {"comma asked for", comma, "Delimiter = ,.\n", comma_set, unchanged},
        {"comma picked at tab", tab, "Delimiter now set to ,.\n", comma_set,
         [](Settings& s) { s.serial_delimiter_char = D::Comma; }},
        // Readings, and refused readings that no reply claims, are as they were.
        {"reading", comma, "12.5,3\n", reading(2, 12.5 * 0.001), unchanged},
        {"reading with units", comma_position_marker, "*,1.5,IN,1\n", reading(0, 1.5 * 0.0254), unchanged},
        {"axis 4", comma, "1.5,4\n", DeviceError::parse("Invalid axis index"), unchanged},
        {"no reply claims it", comma, "Hello there,.\n", DeviceError::parse("Invalid axis index"), unchanged},
    };
    // Same bounds as the test above: status 7 set at connect, and the same after-check on each
    // line.
    expect_each_line<DravikV3Rig>(cases, status_seven, still_seven);
}

// The setters this model shares with the Kesto V4 must yield byte-identical lines. The device
// default command must also be the same 13 bytes.
TEST(DravikV3Device, SharedSettersBuildTheReceiversLines) {
    namespace k4 = qorv_hardware::devices::kesto_v4;
    EXPECT_EQ(dravik_v3::device_default_command(), k4::device_default_command());
    EXPECT_EQ(dravik_v3::device_default_command().size(), 13u);
    // Echo and record marker each take the values 0 and 1; both are checked.
    for (const std::uint8_t i : std::vector<std::uint8_t>{0, 1}) {
        EXPECT_EQ(DravikV3Device::setter_line<dravik_v3::rows::SERIAL_ECHO>(DravikV3SerialEchoMode{i}),
                  k4::KestoV4Device::setter_line<k4::rows::SERIAL_ECHO>(k4::KestoV4SerialEchoMode{i}));
        EXPECT_EQ(DravikV3Device::setter_line<dravik_v3::rows::SERIAL_RECORD_MARKER>(DravikV3SerialRecordMarkerMode{i}),
                  k4::KestoV4Device::setter_line<k4::rows::SERIAL_RECORD_MARKER>(k4::KestoV4SerialRecordMarkerMode{i}));
    }
    // The delimiter takes three values, 0 to 2 (comma, space and tab in the cases above), so all
    // three are compared.
    for (const std::uint8_t i : std::vector<std::uint8_t>{0, 1, 2}) {
        EXPECT_EQ(DravikV3Device::setter_line<dravik_v3::rows::SERIAL_DELIMITER>(DravikV3SerialDelimiterMode{i}),
                  k4::KestoV4Device::setter_line<k4::rows::SERIAL_DELIMITER>(k4::KestoV4SerialDelimiterMode{i}));
    }
}

// ---- Through the termios port on a pseudo-terminal ------------------------------------------

namespace {

// One rate feeds the simulator, connect and the expected errors, which name the rate they were
// tried at.
constexpr SerialBaudRate RATE = SerialBaudRate::B19200;

// The version string given here is what connect must report as the firmware version in the test
// below.
DravikV3Simulator::Options sim_options(LineEnd end) { return {RATE, end, "3.0.2"}; }

}  // namespace

// Connect runs once per reply line end, each time against a fresh simulator and pseudo-terminal.
// The echo mode varies so both echoed and unechoed queries are read.
TEST(DravikV3Pty, ConnectReadsEverySetting) {
    struct ConnectCase {
        std::string name;
        LineEnd reply_end;
        DravikV3SerialEchoMode echo;
    };
    const std::vector<ConnectCase> cases{
        {"CR LF replies, echo on", LineEnd::CrLf, DravikV3SerialEchoMode::Enabled},
        {"LF replies, echo off", LineEnd::Lf, DravikV3SerialEchoMode::Disabled},
    };
    for (const ConnectCase& c : cases) {
        SCOPED_TRACE(c.name);
        DravikV3Simulator sim(sim_options(c.reply_end));
        // A simulator that failed to open its pseudo-terminal stops the case, and the test output
        // shows its error text.
        ASSERT_TRUE(sim.valid()) << sim.error();
        auto settings = dravik_v3_varied_settings();
        // Echo is varied on its own; every other setting comes from the varied set.
        settings.serial_echo = c.echo;
        sim.multiplexer().set_settings(settings);
        sim.multiplexer().set_axis_status(3);

        auto connection = DravikV3Device::connect(sim.slave_path(), RATE);
        ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
        EXPECT_EQ(connection->settings, settings);
        const DravikV3Device& device = connection->device;
        EXPECT_EQ(device.firmware_version(), "3.0.2");
        EXPECT_EQ(device.port_name(), sim.slave_path());
        EXPECT_EQ(device.baud_rate(), RATE);
        EXPECT_EQ(device.last_axis_status(), DravikV3AxisStatus{3});
        // After connect, the device's command queue must hold just the rig's reading requests.
        EXPECT_EQ(device.command_queue().lines(), DravikV3Rig::reading_requests());
    }
}

// Two failures, each on its own simulator. A silent port is "not recognized" at that path and
// rate. A reply that is answered but cannot be parsed is a communication failure carrying the
// parse error.
TEST(DravikV3Pty, SilenceAndAMalformedReplyFailToConnect) {
    {
        DravikV3Simulator sim(sim_options(LineEnd::CrLf));
        ASSERT_TRUE(sim.valid()) << sim.error();
        sim.set_silent(true);
        auto silent = DravikV3Device::connect(sim.slave_path(), RATE);
        ASSERT_FALSE(silent.has_value());
        EXPECT_EQ(silent.error(), ConnectError::not_recognized(sim.slave_path(), RATE));
    }
    DravikV3Simulator sim(sim_options(LineEnd::CrLf));
    ASSERT_TRUE(sim.valid()) << sim.error();
    // The overridden "lm" reply is said to be malformed, and connect fails with "Invalid Linear
    // Multiplier".
    sim.multiplexer().override_reply("lm", {"Axis 1 linear multiplier value is 9.00000."});
    auto malformed = DravikV3Device::connect(sim.slave_path(), RATE);
    ASSERT_FALSE(malformed.has_value());
    EXPECT_EQ(malformed.error(), ConnectError::communication_failed(
                                     sim.slave_path(), DeviceError::parse("Invalid Linear Multiplier"), RATE));
}

// A queued display-resolution change must go out as a command, have its echo filtered, and update
// the cache only once the multiplexer's reply arrives. This runs with the echo on its own line and
// again with it glued to the reply.
TEST(DravikV3Pty, AQueuedChangeIsConfirmedThroughEchoes) {
    struct RoundTripCase {
        std::string name;
        bool glued_echo;
    };
    for (const RoundTripCase& c : std::vector<RoundTripCase>{{"echo on its own line", false}, {"glued echo", true}}) {
        SCOPED_TRACE(c.name);
        DravikV3Simulator sim(sim_options(LineEnd::CrLf));
        ASSERT_TRUE(sim.valid()) << sim.error();
        auto settings = DravikV3Multiplexer::factory_settings();
        // Echo is on, so every command comes back echoed and the device has to drop those echoes.
        settings.serial_echo = DravikV3SerialEchoMode::Enabled;
        sim.multiplexer().set_settings(settings);
        // Axis 0 gets a 12.5 mm reading, so "r 1" yields 0.0125.
        sim.multiplexer().set_reading(0, 12.5);
        sim.multiplexer().set_glued_echo(c.glued_echo);
        auto connection = DravikV3Device::connect(sim.slave_path(), RATE);
        ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
        DravikV3Device device = std::move(connection->device);

        // The device takes a zero-based axis: axis 1 here goes out as "DR 2 1", one-based on the
        // wire.
        device.set<dravik_v3::rows::DISPLAY_RESOLUTION>(1, DravikV3DisplayResolution::Dp1);
        const DravikV3Message confirmation =
            axis_message(1, DravikV3AxisMessage::DisplayResolutionSet{DravikV3DisplayResolution::Dp1});

        // Polling is bounded at 400 polls and stops once two messages have arrived.
        const auto messages = poll_messages(device, 400, [&](const std::vector<DravikV3Message>& got) {
            // Until the multiplexer confirms, the cache holds what was read at connect.
            if (got.size() < 2) {
                // The connect value, Dp3, must still be cached while the change is unconfirmed.
                EXPECT_EQ(device.settings().per_axis_settings[1].display_resolution, DravikV3DisplayResolution::Dp3);
            }
            return got.size() >= 2;
        });
        // "r 1" is answered with a reading (axes 2 and 3 have none); every echo is filtered.
        EXPECT_EQ(messages, (std::vector<DravikV3Message>{reading(0, 12.5 * 0.001), confirmation}));
        // The confirmation, not the set call, is what moved the cache to Dp1.
        EXPECT_EQ(device.settings().per_axis_settings[1].display_resolution, DravikV3DisplayResolution::Dp1);

        // Connect's own queries come first, so only the last four received lines are compared. The
        // three reading requests come before the queued change.
        const auto lines = sim.received_lines();
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
                  (std::vector<std::string>{"r 1", "r 2", "r 3", "DR 2 1"}));
    }
}

// Twenty readings streamed on one axis must arrive as twenty readings, in send order and with
// their values intact.
TEST(DravikV3Pty, StreamedReadingsComeThroughInOrder) {
    DravikV3Simulator sim(sim_options(LineEnd::Lf));
    ASSERT_TRUE(sim.valid()) << sim.error();
    auto settings = DravikV3Multiplexer::factory_settings();
    // The record marker is on, so each streamed line starts with a marker field that the parser
    // must skip.
    settings.serial_record_marker = DravikV3SerialRecordMarkerMode::Enabled;
    // Axis index 2 reports in inches at four decimals, so each value goes through the inch
    // conversion.
    settings.per_axis_settings[2].units_reported = DravikV3UnitsReported::Inches;
    settings.per_axis_settings[2].display_resolution = DravikV3DisplayResolution::Dp4;
    sim.multiplexer().set_settings(settings);
    auto connection = DravikV3Device::connect(sim.slave_path(), RATE);
    ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
    DravikV3Device device = std::move(connection->device);

    // 2.54 mm steps are exact tenths of an inch at four decimals.
    constexpr std::size_t COUNT = 20;
    // Reading i is 2.54·i mm. For example, i = 3 is 7.62 mm, or 0.3000 in, which is expected as
    // 0.3·0.0254 m.
    for (std::size_t i = 0; i < COUNT; ++i) ASSERT_TRUE(sim.send_reading(2, 2.54 * static_cast<double>(i)));
    // At most 200 polls; the loop stops as soon as all twenty readings are in.
    const auto messages =
        poll_messages(device, 200, [](const std::vector<DravikV3Message>& got) { return got.size() >= COUNT; });
    // Exactly twenty messages: any extra message, such as a stray echo, fails the test.
    ASSERT_EQ(messages.size(), COUNT);
    for (std::size_t i = 0; i < COUNT; ++i) {
        // Every message must be an AxisReading; a null result means another kind arrived.
        const auto* got = std::get_if<DravikV3Message::AxisReading>(&messages[i].value);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->axis, 2u);
        // The 1e-12 tolerance absorbs floating-point rounding in the two scalings.
        EXPECT_NEAR(got->position, 0.1 * static_cast<double>(i) * 0.0254, 1e-12);
    }
}
