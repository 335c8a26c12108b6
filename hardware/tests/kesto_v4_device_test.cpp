// What only the Kesto V4 device object does, on the in-memory port: its settings and status at
// connect (a status reply is optional), the status queries a first status reply starts, and its
// line rules. What every model does is in device_contract_test.cpp.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "device_rig.hpp"
#include "link/errors.hpp"
#include "models/kesto_v4/device.hpp"
#include "poll_outcome.hpp"
#include "protocol/factory_default_code.hpp"
#include "testing/in_memory_port.hpp"
#include "testing/kesto_v4_simulator.hpp"

using namespace qorv_hardware::devices;
using namespace qorv_hardware::devices::kesto_v4;
using qorv_hardware::testing::InMemoryPort;
using qorv_hardware::testing::KestoV4Receiver;

using qorv_hardware::testing::DeviceRig;
using qorv_hardware::testing::KestoV4Rig;

namespace {

using Rig = DeviceRig<KestoV4Rig>;

KestoV4Receiver::Settings varied_settings() {
    auto settings = KestoV4Receiver::factory_settings();
    settings.serial_echo = KestoV4SerialEchoMode::Disabled;
    settings.serial_output_mode = KestoV4SerialOutputMode::PositionTx;
    settings.keyboard_output_mode = KestoV4KeyboardOutputMode::PositionUnits;
    settings.serial_delimiter_char = KestoV4SerialDelimiterMode::Space;
    settings.serial_record_marker = KestoV4SerialRecordMarkerMode::Enabled;
    settings.serial_terminator_char = KestoV4SerialTerminatorMode::Semicolon;
    for (std::size_t axis = 0; axis < AXIS_COUNT; ++axis) {
        auto& a = settings.per_axis_settings[axis];
        a.units_reported = static_cast<KestoV4UnitsReported>(axis % 3);
        a.scale_direction = static_cast<KestoV4ScaleDirectionMode>(axis % 2);
        a.long_scale_mode = static_cast<KestoV4LongScaleUsage>((axis + 1) % 2);
        a.output_ports = static_cast<KestoV4OutputPorts>((axis + 1) % 3);
        // The multiplier grows by 0.25 per axis, from 0.5 on axis 0 to 2.25 on axis 7, so every
        // axis holds a distinct value.
        a.linear_multiplier = KestoV4LinearMultiplier{0.5 + 0.25 * static_cast<double>(axis)};
        a.display_resolution = static_cast<KestoV4DisplayResolution>(axis % 5);
        a.keyboard_delimiters = {static_cast<KestoV4KeyboardDelimiter>(axis % 9),
                                 static_cast<KestoV4KeyboardDelimiter>((axis + 3) % 9),
                                 static_cast<KestoV4KeyboardDelimiter>((axis + 7) % 9)};
    }
    return settings;
}

}  // namespace

// At connect the device writes exactly the rig's query list, in that order. The connection and the
// device it carries both hold what the receiver reported, and the idle poll count starts from
// zero.
TEST(KestoV4Connect, ReadsEverySettingInQueryOrder) {
    Rig rig;
    const auto settings = varied_settings();
    rig.receiver.set_settings(settings);
    rig.receiver.set_axis_status(KestoV4AxisStatus{0x05, 0x01, 0x07});

    auto connection = rig.connect();
    ASSERT_TRUE(connection.has_value());
    // This compares the whole write sequence, so an extra, missing or reordered query fails here,
    // not just a wrong value.
    EXPECT_EQ(rig.port.writes(), KestoV4Rig::connect_queries());
    EXPECT_EQ(connection->settings, settings);
    EXPECT_EQ(connection->axis_status, (KestoV4AxisStatus{0x05, 0x01, 0x07}));

    const KestoV4Device& device = connection->device;
    EXPECT_EQ(device.settings(), settings);
    EXPECT_EQ(device.last_axis_status(), connection->axis_status);
    EXPECT_EQ(device.idle_poll_count(), 0u);
}

// Each reply is stored under the axis and delimiter slot of the query that asked for it, not under
// the axis the reply text names.
TEST(KestoV4Connect, StoresValuesByTheQueryNotByTheAxisTheReplyNames) {
    Rig rig;
    // Every units query is answered as if for axis 3; every kd query as delimiter 1 of axis 8.
    rig.receiver.override_reply("u", {"Axis 3 reports position in Inches"});
    rig.receiver.override_reply("kd", {"Keyboard Delimiter for axis 8, index: 1 is <ENTER>."});
    auto connection = rig.connect();
    ASSERT_TRUE(connection.has_value());
    for (const auto& axis : connection->settings.per_axis_settings) {
        EXPECT_EQ(axis.units_reported, KestoV4UnitsReported::Inches);
        EXPECT_EQ(axis.keyboard_delimiters,
                  (KestoV4KeyboardDelimiters{KestoV4KeyboardDelimiter::Enter, KestoV4KeyboardDelimiter::Enter,
                                             KestoV4KeyboardDelimiter::Enter}));
    }
}

// A receiver that never answers the status query must not fail the connect; the connection and the
// device then both have an empty status.
TEST(KestoV4Connect, WithoutStatusReplyConnectsWithoutStatus) {
    Rig rig;
    rig.receiver.set_axis_status(std::nullopt);
    auto connection = rig.connect();
    ASSERT_TRUE(connection.has_value());
    EXPECT_FALSE(connection->axis_status.has_value());
    EXPECT_FALSE(connection->device.last_axis_status().has_value());
}

// The status reply and a later line arrive together. Connect consumes only the status line and
// leaves the rest in the device's line buffer.
TEST(KestoV4Connect, BytesAfterTheStatusReplyStayForTheFirstPoll) {
    Rig rig;
    rig.receiver.override_reply("stat", {"Axis Status: 01 00 01", "Echo Mode = on."});
    auto connection = rig.connect();
    ASSERT_TRUE(connection.has_value());
    KestoV4Device device = std::move(connection->device);
    rig.go_quiet();
    // The held-over line keeps its CRLF line end, and the first poll parses it from the buffer.
    EXPECT_EQ(device.line_buffer().view(), "Echo Mode = on.\r\n");

    auto first = device.poll();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, (KestoV4Message{KestoV4Message::SerialEchoModeSet{KestoV4SerialEchoMode::Enabled}}));
    // A parsed echo confirmation also updates the cached settings, not just the returned message.
    EXPECT_EQ(device.settings().serial_echo, KestoV4SerialEchoMode::Enabled);
}

// Without a status at connect, the device runs its idle polls without a status value. The first
// status reply both returns an AxisStatusUpdated message and becomes the last status.
TEST(KestoV4Poll, AFirstStatusReplyStartsTheStatusQueries) {
    Rig rig;
    rig.receiver.set_axis_status(std::nullopt);
    KestoV4Device device = rig.quiet_connected();
    for (int i = 0; i < 110; ++i) ASSERT_TRUE(device.poll().has_value());
    // Each of the 110 idle polls must succeed. Clearing the log afterwards leaves only writes made
    // after the status reply.
    rig.port.clear_log();

    rig.port.queue_chunk("Axis Status: 03 00 03\n");
    auto status = device.poll();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, (KestoV4Message{KestoV4Message::AxisStatusUpdated{KestoV4AxisStatus{3, 0, 3}}}));
    EXPECT_EQ(device.last_axis_status(), (KestoV4AxisStatus{3, 0, 3}));

    const auto schedule = qorv_hardware::testing::idle_schedule(rig, device, 110);
    // The schedule holds a single entry, a stat query at idle poll 110. So the status queries
    // begin only once a status reply has been seen.
    EXPECT_EQ(schedule, (std::map<int, std::string>{{110, "stat\n"}}));
}

namespace {

// One poll's input and outcome. expected holds monostate when the line must yield no message and
// leave settings and status alone, a message when the poll must return it, and an error when the
// poll must fail.
struct LineCase {
    std::string name;
    std::function<void(KestoV4Receiver::Settings&)> settings;  // the receiver's settings at connect
    std::string bytes;                                         // what arrives
    std::variant<std::monostate, KestoV4Message, DeviceError> expected;
};

// These three serial fields decide how a line is split into a reading: which fields it carries,
// what separates them, and whether a leading marker field comes first.
void tweak_output(KestoV4Receiver::Settings& s, KestoV4SerialOutputMode mode, KestoV4SerialDelimiterMode delimiter,
                  KestoV4SerialRecordMarkerMode marker) {
    s.serial_output_mode = mode;
    s.serial_delimiter_char = delimiter;
    s.serial_record_marker = marker;
}

// Builds the reading expected for a zero-based axis index. Its position is the value times the
// unit factor, so "12.5,MM,3" gives reading(2, 0.0125).
KestoV4Message reading(std::size_t axis, double position) {
    return KestoV4Message{KestoV4Message::AxisReading{axis, position}};
}

// The text held is the line without its line end, as in the "e\r" case, which holds only "e".
KestoV4Message unrecognized(std::string text) { return KestoV4Message{KestoV4Message::Unrecognized{std::move(text)}}; }

}  // namespace

// Each line fed to one poll gives no message, one message or one error, and never a second
// message. Axis 9 fails as an out-of-range index, axis 10 fails as an index string, and lower-case
// units are refused. With the record marker enabled, the first field is taken as the marker, so
// "1.0,1" has no reading left. In position-only mode no line reads as a reading. A keyboard
// delimiter reply fills the other two slots from the cached settings, here Tab and None for axis
// 2.
TEST(KestoV4Poll, OneLineBecomesAtMostOneMessage) {
    using O = KestoV4SerialOutputMode;
    using D = KestoV4SerialDelimiterMode;
    using M = KestoV4SerialRecordMarkerMode;
    const auto units_tx_comma = [](auto& s) { tweak_output(s, O::PositionUnitsTx, D::Comma, M::Disabled); };
    const auto tx_marker = [](auto& s) { tweak_output(s, O::PositionTx, D::Comma, M::Enabled); };
    const auto position_only = [](auto& s) { tweak_output(s, O::Position, D::Comma, M::Disabled); };
    const auto none = [](auto&) {};
    // Marks cases where the line must be swallowed with no message and no change to the settings.
    const std::monostate nothing;

    const std::vector<LineCase> cases{
        // readings
        {"units and axis", units_tx_comma, "12.5,MM,3\r\n", reading(2, 12.5 * 0.001)},
        {"inches", units_tx_comma, "1.0,IN,1\n", reading(0, 1.0 * 0.0254)},
        {"lower-case units", units_tx_comma, "12.5,mm,3\n", DeviceError::parse("Invalid units in position message.")},
        {"axis 9", units_tx_comma, "12.5,MM,9\n", DeviceError::parse("Invalid axis index")},
        {"axis 10", units_tx_comma, "12.5,MM,10\n", DeviceError::parse("Invalid axis index string")},
        {"bad value", units_tx_comma, "1x,MM,2\n", DeviceError::parse("Invalid floating point number")},
        {"record marker dropped", tx_marker, "*,1.0,1\n", reading(0, 1.0 * 0.001)},
        {"marker takes a field", tx_marker, "1.0,1\n", unrecognized("1.0,1")},
        {"position mode has no readings", position_only, "12.5,3\n", unrecognized("12.5,3")},
        // echoes and notices
        {"reading request echo", none, "r 1\n", nothing},
        {"setting echo after blanks", none, "  \tE 1\r\n", nothing},
        {"status query echo", none, "stat\n", nothing},
        {"keyboard delimiter echo", none, "KD 1 1 1\n", nothing},
        {"query echo", none, "e\n", nothing},
        {"query echo wants LF", none, "e\r", unrecognized("e")},
        {"not yet reported", none, "Cannot complete command.  RF Axis has not yet reported.\r\n", nothing},
        {"axis 0 not reported", none, "Axis 0 has not reported\n", nothing},
        {"SPC transmitter", none, "Axis 5 is an SPC transmitter.  This command not allowed.\n", nothing},
        {"SPC notice of no axis", none, "Axis 9 is an SPC transmitter.  This command not allowed.\n",
         unrecognized("Axis 9 is an SPC transmitter.  This command not allowed.")},
        {"blank line", none, " \t\f\r", nothing},
        // replies
        {"echo confirmed, line ends at CR", position_only, "Echo Mode = on.\r\n",
         KestoV4Message{KestoV4Message::SerialEchoModeSet{KestoV4SerialEchoMode::Enabled}}},
        {"status", none, "Axis Status: 07 00 FF\n",
         KestoV4Message{KestoV4Message::AxisStatusUpdated{KestoV4AxisStatus{7, 0, 255}}}},
        {"malformed status is dropped", none, "Axis Status: zz\n", nothing},
        {"malformed echo reply", none, "Echo Mode = maybe.\n", DeviceError::parse("Invalid Echo mode")},
        {"units of axis 2", none, "Axis 2 reports position in Inches\n",
         KestoV4Message{KestoV4Message::AxisMessage{
             1, KestoV4AxisMessage{KestoV4AxisMessage::UnitsReportedSet{KestoV4UnitsReported::Inches}}}}},
        {"multiplier", none, "Axis 1 linear multiplier value now 2.50000.\n",
         KestoV4Message{KestoV4Message::AxisMessage{
             0, KestoV4AxisMessage{KestoV4AxisMessage::LinearMultiplierSet{KestoV4LinearMultiplier{2.5}}}}}},
        {"keyboard delimiter carries all three", none, "Keyboard Delimiter for axis 2, index: 3 is <ENTER>.\n",
         KestoV4Message{KestoV4Message::AxisMessage{
             1,
             KestoV4AxisMessage{KestoV4AxisMessage::KeyboardDelimitersSet{
                 {KestoV4KeyboardDelimiter::Tab, KestoV4KeyboardDelimiter::None, KestoV4KeyboardDelimiter::Enter}}}}}},
        {"anything else", none, "Hello there\n", unrecognized("Hello there")},
        {"not text", none, "\xff\xfe\n", DeviceError::from_utf8("\xff\xfe", 0)},
    };

    // Each case gets a fresh rig and device, so a setting confirmed in one case cannot leak into
    // the next.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto settings = KestoV4Receiver::factory_settings();
        // The same tweaked settings go to the receiver and serve as the expected cache, because a
        // quiet connect reads them back from the receiver.
        c.settings(settings);
        rig.receiver.set_settings(settings);
        KestoV4Device device = rig.quiet_connected();
        const auto status_before = device.last_axis_status();

        rig.port.queue_chunk(c.bytes);
        auto result = device.poll();
        // The result is an expected holding an optional message. A message case needs both layers
        // present; a swallowed line needs the outer layer only.
        if (const auto* message = std::get_if<KestoV4Message>(&c.expected)) {
            ASSERT_TRUE(result.has_value());
            ASSERT_TRUE(result->has_value());
            EXPECT_EQ(**result, *message);
        } else if (const auto* error = std::get_if<DeviceError>(&c.expected)) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), *error);
            EXPECT_EQ(device.settings(), settings);
        } else {
            ASSERT_TRUE(result.has_value());
            EXPECT_FALSE(result->has_value());
            EXPECT_EQ(device.settings(), settings);
            EXPECT_EQ(device.last_axis_status(), status_before);
        }
        // The line is gone either way, and the blanks left behind its end went with it.
        EXPECT_TRUE(device.line_buffer().empty());
        // One poll of one incoming line must never write to the port.
        EXPECT_TRUE(rig.port.writes().empty());
    }
}

// Confirmations that hold the delimiter in force split into a reading's shape.
TEST(KestoV4Poll, ALineRefusedAsAReadingIsStillTheReplyThatClaimsIt) {
    using O = KestoV4SerialOutputMode;
    using D = KestoV4SerialDelimiterMode;
    using M = KestoV4SerialRecordMarkerMode;
    using Settings = KestoV4Receiver::Settings;
    using AxisMsg = KestoV4AxisMessage;
    using KD = KestoV4KeyboardDelimiter;
    // Each lambda sets the reading shape in force at connect. With a comma or space delimiter, a
    // confirmation that contains that character splits like a reading.
    const auto tx_comma = [](Settings& s) { tweak_output(s, O::PositionTx, D::Comma, M::Disabled); };
    const auto units_tx_comma = [](Settings& s) { tweak_output(s, O::PositionUnitsTx, D::Comma, M::Disabled); };
    const auto tx_space_marker = [](Settings& s) { tweak_output(s, O::PositionTx, D::Space, M::Enabled); };
    const auto units_tx_space_marker = [](Settings& s) { tweak_output(s, O::PositionUnitsTx, D::Space, M::Enabled); };
    const auto unchanged = [](Settings&) {};
    // Builds a keyboard delimiter message for a zero-based axis carrying all three slots.
    const auto keyboard_delimiters = [](std::size_t axis, std::array<KD, 3> delimiters) {
        return KestoV4Message{
            KestoV4Message::AxisMessage{axis, KestoV4AxisMessage{AxisMsg::KeyboardDelimitersSet{delimiters}}}};
    };
    using Case = qorv_hardware::testing::LineInForce<Settings, KestoV4Message>;
    // Each case lists its name, the shape in force, the line, the outcome and the expected change
    // to the settings. "Axis 4 Keyboard Delimiter 2 is now: ,." goes to axis index 3, slot 1
    // becomes Comma, and slots 0 and 2 keep Tab and None. When a reply parser fails on the line,
    // or drops it, the error reported is the refused reading's "Invalid axis index string", not
    // the reply's own error.
    const std::vector<Case> cases{
        {"comma re-picked in positionTx", tx_comma, "Delimiter now set to ,.\n",
         KestoV4Message{KestoV4Message::SerialDelimiterModeSet{D::Comma}}, unchanged},
        {"comma picked at space with the marker", tx_space_marker, "Delimiter = ,.\n",
         KestoV4Message{KestoV4Message::SerialDelimiterModeSet{D::Comma}},
         [](Settings& s) { s.serial_delimiter_char = D::Comma; }},
        {"space re-picked with the marker", tx_space_marker, "Delimiter = <space>.\n",
         KestoV4Message{KestoV4Message::SerialDelimiterModeSet{D::Space}}, unchanged},
        {"terminator at space with the marker", tx_space_marker, "Terminator = <CR>.\n",
         KestoV4Message{KestoV4Message::SerialTerminatorModeSet{KestoV4SerialTerminatorMode::Cr}},
         [](Settings& s) { s.serial_terminator_char = KestoV4SerialTerminatorMode::Cr; }},
        {"echo at space with the marker", units_tx_space_marker, "Echo Mode = off.\n",
         KestoV4Message{KestoV4Message::SerialEchoModeSet{KestoV4SerialEchoMode::Disabled}},
         [](Settings& s) { s.serial_echo = KestoV4SerialEchoMode::Disabled; }},
        {"output mode at space with the marker", units_tx_space_marker, "Output Mode = 2.\n",
         KestoV4Message{KestoV4Message::SerialOutputModeSet{O::PositionTx}},
         [](Settings& s) { s.serial_output_mode = O::PositionTx; }},
        {"keyboard delimiter comma in positionTx", tx_comma, "Axis 4 Keyboard Delimiter 2 is now: ,.\n",
         keyboard_delimiters(3, {KD::Tab, KD::Comma, KD::None}),
         [](Settings& s) { s.per_axis_settings[3].keyboard_delimiters[1] = KD::Comma; }},
        {"keyboard delimiter comma in positionUnitsTx", units_tx_comma,
         "Keyboard Delimiter for axis 2, index: 3 is ,.\n", keyboard_delimiters(1, {KD::Tab, KD::None, KD::Comma}),
         [](Settings& s) { s.per_axis_settings[1].keyboard_delimiters[2] = KD::Comma; }},
        // A reply parser's error, or a line its reply drops, leaves the refused reading's error.
        {"a reply's error", units_tx_space_marker, "Echo Mode = maybe.\n",
         DeviceError::parse("Invalid axis index string"), unchanged},
        {"a malformed status", units_tx_space_marker, "Axis Status: 07 FF\n",
         DeviceError::parse("Invalid axis index string"), unchanged},
        // Readings, and refused readings that no reply claims, are as they were.
        {"reading in positionTx", tx_comma, "12.5,3\n", reading(2, 12.5 * 0.001), unchanged},
        {"reading at space with the marker", tx_space_marker, "* 1.5 1\n", reading(0, 1.5 * 0.001), unchanged},
        {"axis 9 in positionTx", tx_comma, "1.5,9\n", DeviceError::parse("Invalid axis index"), unchanged},
        {"no reply claims it", tx_space_marker, "Hello = there.\n", DeviceError::parse("Invalid axis index string"),
         unchanged},
    };

    // Each case gets a fresh rig with its own settings in force, so one confirmation cannot change
    // a later case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        auto settings = KestoV4Receiver::factory_settings();
        c.in_force(settings);
        rig.receiver.set_settings(settings);
        KestoV4Device device = rig.quiet_connected();
        const auto status_before = device.last_axis_status();

        qorv_hardware::testing::expect_line_in_force(c, settings, device, rig.port);
        // Beyond what the shared check covers, no line in these cases may change the last axis
        // status.
        EXPECT_EQ(device.last_axis_status(), status_before);
    }
}

// set only sends commands and leaves the cache alone. Only the confirmations read by later polls
// change it.
TEST(KestoV4Poll, ConfirmationsUpdateTheCachedSettingsOnly) {
    Rig rig;
    KestoV4Device device = rig.quiet_connected();
    const auto before = device.settings();

    // Neither set call changes settings() until the receiver's confirmation arrives.
    device.set<kesto_v4::rows::SERIAL_TERMINATOR>(KestoV4SerialTerminatorMode::Asterisk);
    device.set<kesto_v4::rows::DISPLAY_RESOLUTION>(4, KestoV4DisplayResolution::Dp1);
    EXPECT_EQ(device.settings(), before);

    // Nine confirmations queued as separate passes take nine polls, and each poll must return a
    // message.
    rig.port.queue_passes({"Terminator now set to *.\n", "Axis 5 Resolution is 1.\n",
                           "Long ABS scale operation for axis 8 is Enabled.\n", "Output Mode now set to 2.\n",
                           "Keyboard output mode is now 3.\n", "Delimiter now set to <tab>.\n",
                           "Serial Record Marker is now on.\n", "Scale direction for axis 1 is 1.\n",
                           "Axis 3 output port is: Keyboard Only.\n"});
    for (int i = 0; i < 9; ++i) {
        auto result = device.poll();
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->has_value());
    }
    // Axis numbers in confirmations are one-based, so "Axis 5 Resolution" lands in slot 4 and
    // "axis 8" in slot 7. "Output Mode now set to 2" becomes PositionTx and "Keyboard output mode
    // is now 3" becomes PositionUnitsTx.
    auto expected = before;
    expected.serial_terminator_char = KestoV4SerialTerminatorMode::Asterisk;
    expected.per_axis_settings[4].display_resolution = KestoV4DisplayResolution::Dp1;
    expected.per_axis_settings[7].long_scale_mode = KestoV4LongScaleUsage::Enabled;
    expected.serial_output_mode = KestoV4SerialOutputMode::PositionTx;
    expected.keyboard_output_mode = KestoV4KeyboardOutputMode::PositionUnitsTx;
    expected.serial_delimiter_char = KestoV4SerialDelimiterMode::Tab;
    expected.serial_record_marker = KestoV4SerialRecordMarkerMode::Enabled;
    expected.per_axis_settings[0].scale_direction = KestoV4ScaleDirectionMode::Reversed;
    expected.per_axis_settings[2].output_ports = KestoV4OutputPorts::KeyboardOnly;
    EXPECT_EQ(device.settings(), expected);
}
