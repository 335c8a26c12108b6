// What every model's device object does on the in-memory port, answered by its simulator: connect
// reads every setting and maps its failures, the idle poll writes on its schedule, setters queue
// their lines, a read or write failure leaves the device usable, and closing writes what is
// queued. A model takes part with one row of traits in device_rig.hpp; what only one model does
// stays in its own test file. Polls are counted, never timed.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "device_rig.hpp"
#include "link/errors.hpp"
#include "typed_rows.hpp"

namespace qorv_hardware::testing {
namespace {

using devices::ConnectError;
using devices::DeviceError;
using devices::SerialBaudRate;

// Typed fixture, one instance per rig in Rigs. Tests reach Rig, Device and Message through
// TestFixture, because TypeParam is the model's trait row and not the fixture.
template <class Model>
class DeviceContract : public ::testing::Test {
protected:
    using Rig = DeviceRig<Model>;
    using Device = typename Model::Device;
    using Message = typename Model::Message;

    // Builds the write log expected when a device with setter rows applied is closed or replaced:
    // first the model's reading requests, which connect queues, then each row's line in row order.
    // Closing writes the whole queue front to back. For example, two reading requests and one
    // closing row give three lines.
    static std::vector<std::string> requests_and(const std::vector<SetterRow<Device, typename Model::Settings>>& rows) {
        auto lines = Model::reading_requests();
        for (const auto& row : rows) lines.push_back(row.line);
        return lines;
    }
};

// Every model of the list, and the made-up one.
using Rigs = qorv_hardware::testing::ListRows<qorv_hardware::devices::Models, RigOf, DemoRig>::type;
// Every test below runs once per rig type in Rigs, with the test name taken from RowName.
TYPED_TEST_SUITE(DeviceContract, Rigs, RowName);

// Connect must write exactly the model's connect queries, in order, and nothing more. The reading
// requests are only queued, which is why the queue at the end equals reading_requests() while the
// port log holds none of them.
TYPED_TEST(DeviceContract, ConnectAsksEveryQueryInOrderAndQueuesTheReadingRequests) {
    typename TestFixture::Rig rig;
    auto connection = rig.connect();
    ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
    EXPECT_EQ(rig.port.writes(), TypeParam::connect_queries());
    EXPECT_FALSE(rig.port.closed());

    const auto& device = connection->device;
    EXPECT_EQ(device.settings(), connection->settings);
    EXPECT_EQ(device.firmware_version(), TypeParam::FIRMWARE);
    // A found-port record names one of the product's models; a model made up for the tests has none.
    if constexpr (requires { TypeParam::MODEL; }) {
        // The found-port record is compared field by field in the order model, port name, rate,
        // firmware.
        EXPECT_EQ(device.device_port(), (messages::DevicePort{TypeParam::MODEL, std::string(TypeParam::PORT),
                                                              TypeParam::RATE, std::string(TypeParam::FIRMWARE)}));
    }
    EXPECT_EQ(device.command_queue().lines(), TypeParam::reading_requests());
}

// The opener refuses, so no port object is ever made and no rig is needed. Connect must carry the
// opener's SerialError unchanged, together with the port name and rate it was given. The text
// names the port and baud number but not the cause.
TYPED_TEST(DeviceContract, AFailedOpenIsAConnectionFailure) {
    const devices::SerialError refused{devices::SerialErrorKind::Busy, "port is held"};
    const devices::PortOpener opener =
        [&](const std::string&,
            SerialBaudRate) -> std::expected<std::unique_ptr<devices::SerialPort>, devices::SerialError> {
        return std::unexpected(refused);
    };
    auto connection = TypeParam::Device::connect("COM7", SerialBaudRate::B115200, opener);
    ASSERT_FALSE(connection.has_value());
    EXPECT_EQ(connection.error(), ConnectError::connection_failed("COM7", refused, SerialBaudRate::B115200));
    EXPECT_EQ(to_string(connection.error()), "Connection to serial device at COM7:115200 failed");
}

// Each row gets a fresh rig, so one row's arranged failure cannot carry into the next. On every
// failure the port must already be closed. A NotRecognized row checks the whole error and text and
// then skips the rest. Any other row must yield CommunicationFailed on the rig's port. When the
// row fixes the cause, the whole error is compared. With any_timeout, only the timeout kind is
// checked, because the timeout text varies.
TYPED_TEST(DeviceContract, ConnectFailuresCloseThePortAndSayWhatFailed) {
    using Row = ConnectFailureRow<typename TypeParam::Simulated>;
    const std::string port(TypeParam::PORT);
    for (const Row& row : TypeParam::connect_failures()) {
        SCOPED_TRACE(row.name);
        typename TestFixture::Rig rig;
        row.arrange(rig.simulated(), rig.port);
        auto connection = rig.connect();
        ASSERT_FALSE(connection.has_value());
        EXPECT_TRUE(rig.port.closed());
        const ConnectError& error = connection.error();
        if (row.outcome == Row::Outcome::NotRecognized) {
            EXPECT_EQ(error, ConnectError::not_recognized(port, TypeParam::RATE));
            EXPECT_EQ(to_string(error), TypeParam::NOT_RECOGNIZED);
            continue;
        }
        const auto* failed = std::get_if<ConnectError::CommunicationFailed>(&error.cause);
        ASSERT_NE(failed, nullptr) << to_string(error);
        EXPECT_EQ(failed->port_name, port);
        if (row.cause) {
            EXPECT_EQ(error, ConnectError::communication_failed(port, *row.cause, TypeParam::RATE));
        }
        if (row.any_timeout) {
            EXPECT_TRUE(failed->error.is_timeout());
        }
        EXPECT_EQ(to_string(error), TypeParam::COMMUNICATION_FAILED);
    }
}

// For each row: optional simulator setup, a quiet connect, an optional device step, then the
// counted polls. idle_schedule returns the line written at each poll number. For a model that
// writes every sixth idle poll and has eight reading requests, the expected map is polls 6, 12, …,
// 48. The queue must be empty afterwards, so each row's poll count must be enough to drain it.
TYPED_TEST(DeviceContract, IdlePollsWriteOnTheModelsSchedule) {
    for (const auto& row : TypeParam::idle_rows()) {
        SCOPED_TRACE(row.name);
        typename TestFixture::Rig rig;
        if (row.before_connect) row.before_connect(rig.simulated());
        auto device = rig.quiet_connected();
        if (row.after_connect) row.after_connect(device);
        EXPECT_EQ(idle_schedule(rig, device, row.polls), row.written);
        EXPECT_TRUE(device.command_queue().empty());
        if (row.after_polls) row.after_polls(device);
    }
}

// before_setters prepares the simulator where a model's setters need it, for example learned
// slots. Each setter must append exactly one line at the back of the queue. The cache may change
// only as the row's cached step says; a row without one leaves the cache untouched until a
// confirmation arrives. No poll runs here and the simulator is quiet, so the port log must stay
// empty.
TYPED_TEST(DeviceContract, EachSetterQueuesOneLineBehindTheReadingRequests) {
    typename TestFixture::Rig rig;
    TypeParam::before_setters(rig.simulated());
    auto device = rig.quiet_connected();
    auto expected_settings = device.settings();
    auto expected = TypeParam::reading_requests();
    for (const auto& row : TypeParam::setter_rows()) {
        SCOPED_TRACE(row.line);
        row.call(device);
        if (row.cached) row.cached(expected_settings);
        expected.push_back(row.line);
        EXPECT_EQ(device.command_queue().lines(), expected);
        EXPECT_EQ(device.settings(), expected_settings);
    }
    EXPECT_TRUE(rig.port.writes().empty()) << "a setter writes nothing itself";
}

// The polls before FIRST_WRITE_POLL are idle and write nothing. That poll takes the first reading
// request off the queue and its write fails. The error comes back as io. The line is not put back:
// the queue is the reading requests minus the first. The pacing shows the write cycle as spent,
// and the failed write is not logged.
TYPED_TEST(DeviceContract, AFailedWriteLosesTheLineTakenFromTheQueue) {
    typename TestFixture::Rig rig;
    auto device = rig.quiet_connected();
    for (int i = 1; i < TypeParam::FIRST_WRITE_POLL; ++i) ASSERT_TRUE(device.poll().has_value());
    rig.port.fail_next_write(unplugged_error());
    auto failed = device.poll();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), DeviceError::io(unplugged_error()));
    EXPECT_EQ(TypeParam::pacing(device), TypeParam::PACING_AT_FIRST_WRITE);
    auto rest = TypeParam::reading_requests();
    rest.erase(rest.begin());
    EXPECT_EQ(device.command_queue().lines(), rest);
    EXPECT_TRUE(rig.port.writes().empty());
}

// Stdout is captured around this one poll only, so the comparison covers just what the read error
// printed; some models print nothing. A failing poll is not counted as idle, so the pacing stays
// at rest. The next poll then parses a confirmation normally, which shows the device is still
// usable after the error.
TYPED_TEST(DeviceContract, AReadErrorIsPrintedAndReturnedAndTheDeviceStaysUsable) {
    typename TestFixture::Rig rig;
    auto device = rig.quiet_connected();
    rig.port.queue_read_error(unplugged_error());
    ::testing::internal::CaptureStdout();
    auto failed = device.poll();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), DeviceError::io(unplugged_error()));
    EXPECT_EQ(printed, TypeParam::READ_ERROR_PRINTED);
    EXPECT_EQ(TypeParam::pacing(device), TypeParam::PACING_AT_REST);

    rig.port.queue_chunk(std::string(TypeParam::CONFIRMATION));
    auto next = device.poll();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, TypeParam::confirmed());
}

// The thirty readings arrive as one chunk, but each poll hands back only one. Every poll therefore
// reads something, and the idle count never advances.
TYPED_TEST(DeviceContract, WhileTheDeviceKeepsSendingQueuedLinesGoOutByTheSpacingInTime) {
    typename TestFixture::Rig rig;
    auto device = rig.quiet_connected();
    constexpr int COUNT = 30;
    std::string burst;
    for (int i = 0; i < COUNT; ++i) burst += TypeParam::reading_line(i);
    rig.port.queue_chunk(burst);
    const auto requests = TypeParam::reading_requests();
    // The steps below index requests[1], so at least two reading requests are needed.
    ASSERT_GE(requests.size(), 2u);

    // One reading a poll; a LF behind a CR goes with its line. Every poll is busy, so the queue
    // goes by the port's clock: the first line once the spacing has passed since the first poll,
    // the next a spacing after it.
    int readings = 0;
    // The ASSERTs inside the lambda return only from the lambda, so a failed poll is reported and
    // the loop carries on.
    const auto poll_reading = [&](int i) {
        auto result = device.poll();
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->has_value()) << "poll " << i;
        EXPECT_TRUE(std::holds_alternative<typename TestFixture::Message::AxisReading>((*result)->value));
        ++readings;
    };
    // Each step advances the port clock and then polls. With a 600 ms spacing: nothing at 0 ms or
    // 599 ms, the first request at 600 ms, nothing more at 600 ms or 1199 ms, the second at 1200
    // ms.
    const auto spacing = TypeParam::QUEUED_LINE_SPACING;
    using std::chrono::milliseconds;
    const std::vector<std::pair<milliseconds, std::vector<std::string>>> steps{
        {milliseconds{0}, {}},
        {spacing - milliseconds{1}, {}},
        {milliseconds{1}, {requests[0]}},
        {milliseconds{0}, {requests[0]}},
        {spacing - milliseconds{1}, {requests[0]}},
        {milliseconds{1}, {requests[0], requests[1]}},
    };
    int i = 0;
    for (const auto& [advance, written] : steps) {
        rig.port.advance(advance);
        poll_reading(i++);
        EXPECT_EQ(rig.port.writes(), written) << "poll " << i;
    }
    while (i < COUNT) poll_reading(i++);
    EXPECT_EQ(readings, COUNT);
    EXPECT_EQ(rig.port.writes().size(), 2u) << "no time passed after the second line";
    EXPECT_EQ(TypeParam::pacing(device), TypeParam::PACING_AT_REST) << "a poll that reads is not idle";
    ASSERT_TRUE(device.poll().has_value());
    EXPECT_NE(TypeParam::pacing(device), TypeParam::PACING_AT_REST) << "an idle poll counts";
}

// A line split across two passes: the first poll succeeds without a message and keeps the head
// buffered, and the second completes the line, which updates the cache as partial_cached says.
// Then the head arrives alone. One poll reads it, and the next poll, with no bytes, releases it as
// Unrecognized and empties the buffer. The confirmation that follows must parse without the head
// in front of it. None of these polls is idle, so the pacing stays at rest.
TYPED_TEST(DeviceContract, APartialLineWaitsWhileItGrowsAndStandsAloneAfterAQuietPoll) {
    using ModelMessage = typename TypeParam::Message;
    typename TestFixture::Rig rig;
    auto device = rig.quiet_connected();
    auto expected = device.settings();
    TypeParam::partial_cached(expected);
    const std::string head(TypeParam::PARTIAL_HEAD);

    // Cut over two polls: the line is completed, nothing is written meanwhile.
    rig.port.queue_passes({head, std::string(TypeParam::PARTIAL_TAIL)});
    auto waiting = device.poll();
    ASSERT_TRUE(waiting.has_value());
    EXPECT_FALSE(waiting->has_value());
    EXPECT_EQ(device.line_buffer().view(), head);
    auto completed = device.poll();
    ASSERT_TRUE(completed.has_value());
    EXPECT_EQ(*completed, TypeParam::partial_completed());
    EXPECT_EQ(device.settings(), expected);

    // No byte for a whole poll: the bytes are a line of their own, and the reply behind is clean.
    rig.port.queue_chunk(head);
    ASSERT_TRUE(device.poll().has_value());
    auto alone = device.poll();
    ASSERT_TRUE(alone.has_value()) << to_string(alone.error());
    EXPECT_EQ(*alone, ModelMessage{typename ModelMessage::Unrecognized{head}});
    EXPECT_TRUE(device.line_buffer().empty());
    rig.port.queue_chunk(std::string(TypeParam::CONFIRMATION));
    auto reply = device.poll();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, TypeParam::confirmed());
    EXPECT_TRUE(rig.port.writes().empty());
    EXPECT_EQ(TypeParam::pacing(device), TypeParam::PACING_AT_REST);
}

// The device lives only in the inner scope. Its destruction must write the reading requests and
// then the closing rows' lines before closing the port.
TYPED_TEST(DeviceContract, QueuedLinesAreWrittenBeforeThePortCloses) {
    typename TestFixture::Rig rig;
    const auto rows = TypeParam::closing_rows();
    {
        auto device = rig.quiet_connected();
        for (const auto& row : rows) row.call(device);
    }
    EXPECT_EQ(rig.port.writes(), TestFixture::requests_and(rows));
    EXPECT_TRUE(rig.port.closed());
}

// Move-assigning a new device must first drain and close the old device's port, and leave the new
// port open. After an explicit close, a poll fails with an io error that is not a timeout.
TYPED_TEST(DeviceContract, ReplacingADeviceClosesTheOldPortAfterItsQueueAndAClosedDeviceFailsItsPoll) {
    typename TestFixture::Rig first;
    typename TestFixture::Rig second;
    const auto rows = TypeParam::closing_rows();
    auto device = first.quiet_connected();
    for (const auto& row : rows) row.call(device);
    device = second.quiet_connected();
    EXPECT_TRUE(first.port.closed());
    EXPECT_EQ(first.port.writes(), TestFixture::requests_and(rows));
    EXPECT_FALSE(second.port.closed());

    device.close();
    EXPECT_TRUE(second.port.closed());
    auto after_close = device.poll();
    ASSERT_FALSE(after_close.has_value());
    EXPECT_TRUE(std::holds_alternative<DeviceError::Io>(after_close.error().cause));
    EXPECT_FALSE(after_close.error().is_timeout());
}

// The line rules the LF models share: what one poll makes of an echo, a blank line or a line that
// is nobody's reply, and that only confirmations change the cache (each model's confirmations
// row). What differs between them stays in each model's device test.
template <class Model>
class LfLineRules : public ::testing::Test {};

using LfModels = ::testing::Types<KestoV4Rig, DravikV3Rig>;
TYPED_TEST_SUITE(LfLineRules, LfModels, RowName);

// Each case runs on a fresh device through expect_each_line. `none` changes no setting, and
// `nothing` means the poll gives no message. An echo must end in LF: "e\r" is not an echo and
// comes back as Unrecognized with its CR stripped. Leading blanks before an echo are ignored, and
// a line of only whitespace, including a CR, yields nothing.
TYPED_TEST(LfLineRules, EchoesAndBlankLinesAreNothingAndOtherLinesUnrecognized) {
    using Message = typename TypeParam::Message;
    const auto unrecognized = [](std::string text) { return Message{typename Message::Unrecognized{std::move(text)}}; };
    const auto none = [](typename TypeParam::Settings&) {};
    const std::monostate nothing;
    expect_each_line<TypeParam>({
        {"reading request echo", none, "r 1\n", nothing},
        {"reading request echo of axis 2", none, "r 2\n", nothing},
        {"setting echo after blanks", none, "  \tE 1\r\n", nothing},
        {"setting echo after a blank", none, " \tE 1\r\n", nothing},
        {"status query echo", none, "stat\n", nothing},
        {"query echo", none, "e\n", nothing},
        {"query echo wants LF", none, "e\r", unrecognized("e")},
        {"blank line", none, " \t\f\r", nothing},
        {"anything else", none, "Hello there\n", unrecognized("Hello there")},
    });
}

// The setters only queue lines, so the cache must be unchanged right after them. Each confirmation
// line then arrives on its own poll and must give a message. Only after all of them must the cache
// equal the starting settings with the row's cached step applied.
TYPED_TEST(LfLineRules, ConfirmationsUpdateTheCachedSettingsOnly) {
    const auto row = TypeParam::confirmations_row();
    DeviceRig<TypeParam> rig;
    if (row.before_connect) row.before_connect(rig.simulated());
    auto device = rig.quiet_connected();
    const auto before = device.settings();
    row.setters(device);
    EXPECT_EQ(device.settings(), before);

    rig.port.queue_passes(row.lines);
    for (const std::string& line : row.lines) {
        SCOPED_TRACE(line);
        auto result = device.poll();
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(result->has_value());
    }
    auto expected = before;
    row.cached(expected);
    EXPECT_EQ(device.settings(), expected);
    if (row.after) row.after(device);
}

}  // namespace
}  // namespace qorv_hardware::testing
