// What only the Kesto V3 device object does, on the in-memory port: the slot queries of the
// learned transmitters, the CR line budgets of connect, its countdown pacing and its line rules.
// What every model does is in device_contract_test.cpp. Counted rather than timed.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "device_rig.hpp"
#include "link/errors.hpp"
#include "models/kesto_v3/device.hpp"
#include "testing/in_memory_port.hpp"
#include "testing/kesto_v3_simulator.hpp"

namespace qorv_hardware::devices::kesto_v3 {
namespace {

using testing::InMemoryPort;
using testing::KestoV3Receiver;
// The rig's port name and baud rate, which appear in the expected DevicePort and in the expected
// connect errors.
inline constexpr std::string_view PORT = qorv_hardware::testing::KestoV3Rig::PORT;
inline constexpr SerialBaudRate RATE = qorv_hardware::testing::KestoV3Rig::RATE;
using QuietDevice = qorv_hardware::testing::QuietDevice<qorv_hardware::testing::KestoV3Rig>;
using Rig = qorv_hardware::testing::DeviceRig<qorv_hardware::testing::KestoV3Rig>;

DeviceError parse_error(std::string_view text) { return DeviceError::parse(std::string(text)); }

// The two transmitter settings differ in all three fields, so a slot reply stored under the wrong
// slot, or a field mixed up, would show.
const KestoV3TransmitterSettings ENCODER_SETTINGS{KestoV3UnitsReported::MM, KestoV3ScaleDirectionMode::Default,
                                                  KestoV3LongScaleUsageMode::Disabled};
const KestoV3TransmitterSettings SPC_SETTINGS{KestoV3UnitsReported::Inches, KestoV3ScaleDirectionMode::Reversed,
                                              KestoV3LongScaleUsageMode::Enabled};

// The lines connect leaves in the device's command queue. Idle polls write them out one at a time
// in this order.
std::vector<std::string> reading_requests() { return qorv_hardware::testing::KestoV3Rig::reading_requests(); }

TEST(KestoV3ConnectTest, ReadsEverySettingAndOnlyTheLearnedSlots) {
    Rig rig;
    rig.receiver.learn(0, KestoV3Transmitter::EncoderTransmitter, ENCODER_SETTINGS);
    rig.receiver.learn(3, KestoV3Transmitter::SPCTransmitter, SPC_SETTINGS);
    rig.receiver.learn(7, KestoV3Transmitter::EncoderTransmitter, SPC_SETTINGS);
    // Every receiver-wide setting is moved off its default, so each query's reply has to be read
    // for the cached settings to match.
    auto wanted = KestoV3Receiver::default_settings();
    wanted.output_mode = KestoV3OutputMode::PositionUnitsTxSignal;
    wanted.delimiter_char = KestoV3DelimiterChar{'\t'};
    wanted.echo_mode = KestoV3EchoMode::Disabled;
    wanted.record_marker_mode = KestoV3RecordMarkerMode::Enabled;
    wanted.terminator_char = KestoV3TerminatorChar::Semicolon;
    wanted.rf_channel_selection = KestoV3RfChannelSelection{13};
    rig.receiver.set_settings(wanted);
    rig.receiver.set_association_mode(KestoV3TransmitterAssociationMode::Enabled);

    auto connection = rig.connect();
    ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
    const KestoV3Device& device = connection->device;

    EXPECT_EQ(connection->settings, rig.receiver.settings());
    EXPECT_EQ(device.settings(), connection->settings);
    EXPECT_EQ(device.settings().transmitters[3], SPC_SETTINGS);
    EXPECT_FALSE(device.settings().transmitters[1].has_value());
    EXPECT_EQ(device.transmitter_types(), rig.receiver.kinds());
    EXPECT_EQ(device.association_mode(), KestoV3TransmitterAssociationMode::Enabled);
    EXPECT_EQ(device.firmware_version(), "2.10");
    // The firmware version comes from the reply to the "v" query and is repeated in the
    // DevicePort.
    EXPECT_EQ(device.device_port(),
              (messages::DevicePort{messages::DeviceModel::KestoV3, std::string(PORT), RATE, "2.10"}));
    // After connect, the queue holds the reading requests and the countdown starts at the full
    // interval, so polling does not write at once.
    EXPECT_EQ(device.command_queue().lines(), reading_requests());
    EXPECT_EQ(device.command_countdown(), KESTO_V3_COMMAND_INTERVAL);

    // Connect sends two bare CRs first, then the receiver-wide queries, then u, s and g for each
    // learned slot, and "a" last. Slots are numbered from 1 on the wire: slots 0, 3 and 7 become
    // 1, 4 and 8. Unlearned slots are never queried, so transmitters[1] stays empty.
    const std::vector<std::string> queries{
        "\r",    "\r",    "v\r",   "o\r",   "d\r",   "e\r",   "m\r",   "t\r",   "f\r",   "l\r",
        "u 1\r", "s 1\r", "g 1\r", "u 4\r", "s 4\r", "g 4\r", "u 8\r", "s 8\r", "g 8\r", "a\r",
    };
    EXPECT_EQ(rig.port.writes(), queries);
}

TEST(KestoV3ConnectTest, NoLearnedTransmitterMeansNoSlotQueries) {
    Rig rig;
    auto connection = rig.connect();
    ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
    for (const auto& slot : connection->settings.transmitters) EXPECT_FALSE(slot.has_value());
    const auto writes = rig.port.writes();
    ASSERT_GE(writes.size(), 2U);
    // With nothing learned, no slot queries are sent, so the transmitter list query "l" is
    // followed directly by "a".
    EXPECT_EQ(writes[writes.size() - 2], "l\r");
    EXPECT_EQ(writes.back(), "a\r");
}

// Variations of the receiver's line layout that connect must read through.
TEST(KestoV3ConnectTest, ReadsThroughEchoesCrLfEndsAndSplitDeliveries) {
    struct Variant {
        std::string name;
        std::function<void(Rig&)> set_up;
    };
    // Each variant changes only how the replies arrive, and connect must still arrive at the
    // receiver's settings.
    const std::vector<Variant> variants{
        {"echo on: every query comes back first",
         [](Rig& rig) {
             auto s = rig.receiver.settings();
             s.echo_mode = KestoV3EchoMode::Enabled;
             rig.receiver.set_settings(s);
         }},
        {"replies end in CR LF", [](Rig& rig) { rig.reply_end = "\r\n"; }},
        {"transmitter list one line per read",
         [](Rig& rig) {
             // An empty override silences the simulator's own reply to "l", and the responder
             // instead queues each slot line as a separate read pass.
             rig.receiver.override_reply("l", {});
             rig.port.set_responder([&rig](std::string_view line, char) {
                 if (line == "l") {
                     std::vector<std::string> lines;
                     lines.reserve(8);
                     for (std::size_t slot = 0; slot < 8; ++slot)
                         lines.push_back(rig.receiver.learned_line(slot) + "\r");
                     rig.port.queue_passes(lines);
                     return std::string();
                 }
                 // Every other line is answered by the simulator, with the line end the variant
                 // chose.
                 return rig.receiver.respond(line, rig.reply_end);
             });
         }},
        {"four unrelated lines before a reply",
         [](Rig& rig) {
             // The overridden reply to "o" is preceded by lines shaped like replies to other
             // queries. Connect must skip them and take the last line, "Output Mode = 2", as the
             // answer.
             rig.receiver.override_reply("o",
                                         {"noise", "more noise", "Delimiter = ,", "Echo Mode = on", "Output Mode = 2"});
         }},
        {"a reply split over several reads",
         [](Rig& rig) {
             rig.receiver.override_reply("m", {});
             rig.port.set_responder([&rig](std::string_view line, char) {
                 if (line == "m") {
                     // The marker reply arrives in three pieces, and only the third ends in CR, so
                     // connect must join the reads before parsing.
                     rig.port.queue_passes({"Marker Mo", "de = o", "ff\r"});
                     return std::string();
                 }
                 return rig.receiver.respond(line, rig.reply_end);
             });
         }},
    };
    for (const auto& variant : variants) {
        SCOPED_TRACE(variant.name);
        Rig rig;
        rig.receiver.learn(2, KestoV3Transmitter::SPCTransmitter, SPC_SETTINGS);
        rig.receiver.learn(6, KestoV3Transmitter::EncoderTransmitter, ENCODER_SETTINGS);
        variant.set_up(rig);
        auto connection = rig.connect();
        ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
        auto expected = rig.receiver.settings();
        // Only the noise variant's reply to "o" departs from the simulator's own settings: "Output
        // Mode = 2" is read as PositionTx.
        if (variant.name.starts_with("four")) expected.output_mode = KestoV3OutputMode::PositionTx;
        EXPECT_EQ(connection->settings, expected);
        EXPECT_EQ(connection->device.transmitter_types()[2], KestoV3Transmitter::SPCTransmitter);
    }
}

// A pass is one read window. The query for "o" never gets a CR-terminated answer, so connect gives
// up after ten passes.
TEST(KestoV3ConnectTest, QueryGivesUpAfterTenPassesWithoutACompleteLine) {
    // Bytes without a CR cost no budget, but a query does not wait for them forever.
    for (const bool with_bytes : {false, true}) {
        SCOPED_TRACE(with_bytes ? "bytes without CR" : "silence");
        Rig rig;
        std::size_t reads_before = 0;
        SerialPort::Clock::time_point asked{};
        rig.port.set_responder([&](std::string_view line, char) {
            if (line == "o") {
                reads_before = rig.port.read_count();
                asked = rig.port.now();
                if (with_bytes) {
                    // Twenty chunks are queued, as many as the reads ten passes take when each
                    // pass reads bytes and then waits a quiet window. None of them ends in CR, so
                    // the line never completes.
                    for (int i = 0; i < 20; ++i) rig.port.queue_passes({"Output Mode = "});
                }
                return std::string();
            }
            return rig.receiver.respond(line);
        });
        auto connection = rig.connect();
        ASSERT_FALSE(connection.has_value());
        // The timeout is reported as a communication failure that carries the port, the rate and
        // the parse error.
        EXPECT_EQ(connection.error(), ConnectError::communication_failed(
                                          std::string(PORT), parse_error("Timeout waiting for response"), RATE));
        // Ten quiet windows either way: silence is waited in one read, trickling bytes take two
        // reads a pass (the bytes, then the quiet window).
        EXPECT_EQ(rig.port.now() - asked, std::chrono::milliseconds(100));
        EXPECT_EQ(rig.port.read_count() - reads_before, with_bytes ? 20U : 1U);
    }
}

TEST(KestoV3ConnectTest, TheTenPassesCountAgainForEachLine) {
    // Lines with nine quiet passes before each: far more than ten quiet passes in all, but never
    // ten in a row, so the reply is still taken.
    Rig rig;
    // Each of the three lines is preceded by nine timeouts, one short of the budget; only the
    // third line answers the query.
    rig.port.set_responder([&](std::string_view line, char) {
        if (line == "o") {
            for (const char* reply : {"noise\r", "more noise\r", "Output Mode = 1\r"}) {
                rig.port.queue_timeout(9);
                rig.port.queue_chunk(reply);
            }
            return std::string();
        }
        return rig.receiver.respond(line);
    });
    auto connection = rig.connect();
    ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
    // "Output Mode = 1" is read as PositionUnits.
    EXPECT_EQ(connection->settings.output_mode, KestoV3OutputMode::PositionUnits);
}

// The first case lists 7 slot lines, 24 noise lines and the completing eighth slot line, 32 in
// all, and succeeds. The second adds one more noise line, which makes the completing line the
// 33rd, so the query times out. Nothing is learned in the second case, so the failure comes from
// the list alone.
TEST(KestoV3ConnectTest, TransmitterListBudgetCountsEveryLineButTheCompletingOne) {
    // Seven slots, then unrelated lines: 32 lines may be examined in all.
    const auto list_with_noise = [](std::size_t noise, bool last_slot) {
        std::vector<std::string> lines;
        for (int n = 1; n <= 7; ++n) lines.push_back("Axis " + std::to_string(n) + " unprogrammed");
        // Lines that are not slot lines do not move the list toward completion; only the eighth
        // slot line ends it.
        for (std::size_t i = 0; i < noise; ++i) lines.push_back("Associate? " + std::to_string(i));
        if (last_slot) lines.emplace_back("Axis 8 SPC Type");
        return lines;
    };
    {
        Rig rig;
        // Slot 7 is learned, so after the list its u, s and g queries are answered and its
        // settings are cached.
        rig.receiver.learn(7, KestoV3Transmitter::SPCTransmitter, SPC_SETTINGS);
        rig.receiver.override_reply("l", list_with_noise(24, true));  // the 32nd line completes it
        auto connection = rig.connect();
        ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
        EXPECT_EQ(connection->device.transmitter_types()[7], KestoV3Transmitter::SPCTransmitter);
        EXPECT_EQ(connection->settings.transmitters[7], SPC_SETTINGS);
    }
    {
        Rig rig;
        rig.receiver.override_reply("l", list_with_noise(25, true));  // would be the 33rd
        auto connection = rig.connect();
        ASSERT_FALSE(connection.has_value());
        EXPECT_EQ(connection.error(), ConnectError::communication_failed(
                                          std::string(PORT), parse_error("Timeout waiting for response"), RATE));
    }
}

TEST(KestoV3ConnectTest, SlotRepliesAreStoredForTheSlotAsked) {
    Rig rig;
    rig.receiver.learn(1, KestoV3Transmitter::EncoderTransmitter, ENCODER_SETTINGS);
    // The reply to "u 2" names axis 3, yet it is stored under slot 1, the slot that was asked, and
    // slot 2 stays empty. Only the units are taken from the text.
    rig.receiver.override_reply("u", {"Axis 3 reports position in Inches."});
    auto connection = rig.connect();
    ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
    ASSERT_TRUE(connection->settings.transmitters[1].has_value());
    EXPECT_EQ(connection->settings.transmitters[1]->units_reported, KestoV3UnitsReported::Inches);
    EXPECT_FALSE(connection->settings.transmitters[2].has_value());
}

TEST(KestoV3ConnectTest, BytesBehindTheLastReplyStayForThePoll) {
    Rig rig;
    // The second line comes after the answer to "a", the last connect query, so connect leaves it
    // in the line buffer instead of consuming it.
    rig.receiver.override_reply("a", {"Associate Transmitters (Learning) is disabled.", "Axis 2 SPC Type"});
    KestoV3Device device = rig.connected();
    EXPECT_EQ(device.line_buffer().view(), "Axis 2 SPC Type\r");
    auto message = device.poll();
    ASSERT_TRUE(message.has_value());
    // "Axis 2" on the wire is slot 1, counted from 0.
    EXPECT_EQ(*message, (KestoV3Message{KestoV3Message::TransmitterLearned{1, KestoV3Transmitter::SPCTransmitter}}));
    // A learning report changes neither the kinds nor the settings.
    EXPECT_EQ(device.transmitter_types()[1], KestoV3Transmitter::None);
    EXPECT_FALSE(device.settings().transmitters[1].has_value());
}

// --- poll ---------------------------------------------------------------------------------

// Which poll writes is in the contract suite; here, that every line is flushed and how the
// countdown starts again.
TEST(KestoV3PollTest, QueuedLinesGoOutOnEverySixthIdlePoll) {
    // The countdown reaches 0 after five idle polls and the sixth writes one queued line, so 48
    // polls write all 8 requests. Each write is followed by its own flush.
    QuietDevice q;
    for (int step = 1; step <= 48; ++step) ASSERT_TRUE(q.device.poll().has_value());
    EXPECT_EQ(q.rig.port.writes(), reading_requests());
    EXPECT_EQ(q.rig.port.flush_count(), 8U);

    // Count down once more; with the queue empty at 0 the countdown starts again, so a line
    // queued now waits six idle polls.
    for (int step = 1; step <= 5; ++step) ASSERT_TRUE(q.device.poll().has_value());
    // The countdown reached 0 after the five polls.
    EXPECT_EQ(q.device.command_countdown(), 0U);
    ASSERT_TRUE(q.device.poll().has_value());
    // The sixth poll found the queue empty and started the countdown again without writing.
    EXPECT_EQ(q.device.command_countdown(), KESTO_V3_COMMAND_INTERVAL);
    // Setting echo mode queues the "E 1" command, which cannot go out before the countdown runs
    // down again.
    q.device.set<rows::ECHO>(KestoV3EchoMode::Enabled);
    for (int step = 1; step <= 5; ++step) ASSERT_TRUE(q.device.poll().has_value());
    // Five polls later the new line still waits.
    EXPECT_EQ(q.rig.port.writes().size(), 8U);
    ASSERT_TRUE(q.device.poll().has_value());
    EXPECT_EQ(q.rig.port.writes().back(), "E 1\r");
}

TEST(KestoV3PollTest, AFailedWriteLosesTheLineAndTheNextIdlePollWritesTheNext) {
    QuietDevice q;
    for (int step = 1; step <= 5; ++step) ASSERT_TRUE(q.device.poll().has_value());
    const SerialError gone{SerialErrorKind::Disconnected, "hang-up"};
    // The write fails on the poll where the countdown has reached 0; the first request is lost
    // rather than retried.
    q.rig.port.fail_next_write(gone);
    EXPECT_EQ(q.device.poll(), std::unexpected(DeviceError::io(gone)));
    // The countdown stays at 0 after a failed write, so the very next poll writes the next
    // request, r 2. Reading requests end in LF, and commands in CR.
    EXPECT_EQ(q.device.command_countdown(), 0U);
    ASSERT_TRUE(q.device.poll().has_value());
    EXPECT_EQ(q.rig.port.writes(), (std::vector<std::string>{"r 2\n"}));

    // A failed flush is a failed write too.
    for (int step = 1; step <= 5; ++step) ASSERT_TRUE(q.device.poll().has_value());
    // The flush after r 3 fails, so r 3 counts as lost and r 4 goes next.
    q.rig.port.fail_next_flush(gone);
    EXPECT_EQ(q.device.poll(), std::unexpected(DeviceError::io(gone)));
    ASSERT_TRUE(q.device.poll().has_value());
    EXPECT_EQ(q.rig.port.writes().back(), "r 4\n");
}

TEST(KestoV3PollTest, AReadFailureKeepsWhatArrivedAndTheDeviceStaysUsable) {
    QuietDevice q;
    const SerialError gone{SerialErrorKind::Disconnected, "hang-up"};
    // The bytes read before the error stay in the buffer, and the next chunk completes them into
    // "12.5,1\r", a reading of slot 0.
    q.rig.port.queue_chunk("12.5,");
    q.rig.port.queue_read_error(gone);
    EXPECT_EQ(q.device.poll(), std::unexpected(DeviceError::io(gone)));
    EXPECT_EQ(q.device.line_buffer().view(), "12.5,");
    q.rig.port.queue_chunk("1\r");
    auto message = q.device.poll();
    ASSERT_TRUE(message.has_value() && message->has_value());
    EXPECT_EQ(std::get<KestoV3Message::AxisReading>((*message)->value).axis, 0U);
}

TEST(KestoV3PollTest, OneLinePerPollAndNoWritesWhileLinesWait) {
    QuietDevice q;
    for (int step = 1; step <= 5; ++step) ASSERT_TRUE(q.device.poll().has_value());
    // The countdown is at 0: an idle poll would write now.
    q.rig.port.queue_chunk("Echo Mode = on\r\nMarker Mode = off\r\n1.0,");
    auto first = q.device.poll();
    ASSERT_TRUE(first.has_value() && first->has_value());
    EXPECT_EQ(**first, (KestoV3Message{KestoV3Message::EchoSet{KestoV3EchoMode::Enabled}}));
    auto second = q.device.poll();
    ASSERT_TRUE(second.has_value() && second->has_value());
    EXPECT_EQ(**second, (KestoV3Message{KestoV3Message::RecordMarkerSet{KestoV3RecordMarkerMode::Disabled}}));
    // Only a partial reading is left (the LF went with the line before it), completed by the
    // next read; still no write.
    EXPECT_TRUE(q.rig.port.writes().empty());
    q.rig.port.queue_chunk("4\r");
    auto reading = q.device.poll();
    ASSERT_TRUE(reading.has_value() && reading->has_value());
    // "1.0,4" names slot 4 on the wire, which is slot 3 counted from 0.
    EXPECT_EQ(std::get<KestoV3Message::AxisReading>((*reading)->value).axis, 3U);
    // The echo reply changed nothing in the cache.
    EXPECT_EQ(q.device.settings().echo_mode, KestoV3EchoMode::Disabled);
}

// One table row: the raw line, the delimiter in force, and the expected outcome.
struct LineCase {
    std::string line;  // as received, CR included
    char delimiter;
    // Exactly one of these: the message, the error, or nothing (dropped or blank).
    std::optional<KestoV3Message> message;
    std::optional<DeviceError> error;
};

// Builds an expected message; the delimiter defaults to a comma.
LineCase gives(std::string line, KestoV3Message::Value value, char delimiter = ',') {
    return {std::move(line), delimiter, KestoV3Message{std::move(value)}, std::nullopt};
}
LineCase fails(std::string line, DeviceError error, char delimiter = ',') {
    return {std::move(line), delimiter, std::nullopt, std::move(error)};
}
// A line expected to yield neither a message nor an error.
LineCase dropped(std::string line) { return {std::move(line), ',', std::nullopt, std::nullopt}; }

// Slots count from 0 and positions are in metres: for example, "12.5,1" is 12.5 mm on wire slot 1,
// giving slot 0 at 0.0125 m.
KestoV3Message::Value reading(std::size_t slot, double metres) { return KestoV3Message::AxisReading{slot, metres}; }
KestoV3Message::Value transmitter(std::size_t slot, KestoV3TransmitterMessage::Value value) {
    return KestoV3Message::TransmitterMessage{slot, KestoV3TransmitterMessage{value}};
}

// Readings may lead with "*", may name units MM or IN before the slot, and may carry a trailing
// field after the slot. For example, "1.5,IN,3" is 1.5 × 25.4 = 38.1 mm, which gives slot 2 at
// 0.0381 m. A slot beyond 8 is refused.
TEST(KestoV3PollTest, LinesBecomeMessagesErrorsOrNothing) {
    using M = KestoV3Message;
    using TM = KestoV3TransmitterMessage;
    // A reply whose text contains the delimiter in force is first tried as a reading. If that
    // fails, it is tried as a reply, and if that fails too, the reading's error is kept: "Echo
    // Mode = loud" gives "Invalid Echo mode" with a comma but the axis error with "=". Command
    // echoes, "No transmitter associated" lines and blank lines are dropped. Other printable text
    // becomes Unrecognized, trimmed of surrounding spaces and tabs, and bytes that are not UTF-8
    // are an error.
    const std::vector<LineCase> cases{
        gives("12.5,1\r", reading(0, 0.0125)),
        gives("1.5,IN,3\r", reading(2, 0.0381)),
        gives("*,2.0,MM,8\r", reading(7, 0.002)),
        gives("3,MM,2,77\r", reading(1, 0.003)),
        gives("*,5,6\r", reading(5, 0.005)),
        gives("-2,IN,5,77\r", reading(4, -0.0508)),
        gives("*,1,IN,4,77\r", reading(3, 0.0254)),
        gives("7;2\r", reading(1, 0.007), ';'),
        gives("\n12.5,1\r", reading(0, 0.0125)),  // the LF of a CR LF before it is a blank
        fails("1.5,MM,12\r", parse_error("Invalid Axis Index string")),
        fails("1.5,9\r", parse_error("Invalid Axis Index")),
        fails("abc,1\r", parse_error("Invalid floating point number")),
        fails("*,MM,3\r", parse_error("Invalid floating point number")),  // the MM shape is tried first
        gives("Echo Mode = on\r", M::EchoSet{KestoV3EchoMode::Enabled}),
        // Confirmations that hold the delimiter in force split into a reading's shape; refused
        // as readings, they are still the replies they are.
        gives("Echo Mode = on\r", M::EchoSet{KestoV3EchoMode::Enabled}, '='),
        gives("Delimiter now set to ,\r", M::DelimiterSet{KestoV3DelimiterChar{44}}),
        gives("Delimiter now set to ;\r", M::DelimiterSet{KestoV3DelimiterChar{59}}),
        gives("Delimiter now set to ;\r", M::DelimiterSet{KestoV3DelimiterChar{59}}, ';'),
        gives("Delimiter = 1\r", M::DelimiterSet{KestoV3DelimiterChar{49}}, '1'),
        gives("Output Mode = 3\r", M::OutputModeSet{KestoV3OutputMode::PositionUnitsTx}, '='),
        gives("RF channel selection is 5.\r", M::RfChannelSet{KestoV3RfChannelSelection{5}}, '.'),
        // ... and a refused reading that no reply makes a message of keeps the reading's error.
        fails("Echo Mode = loud\r", parse_error("Invalid Axis Index string"), '='),
        fails("12.5;9\r", parse_error("Invalid Axis Index"), ';'),
        fails("Hello = there\r", parse_error("Invalid Axis Index string"), '='),
        gives("7=2\r", reading(1, 0.007), '='),
        gives("Output Mode now set to 4.\r", M::OutputModeSet{KestoV3OutputMode::PositionUnitsTxSignal}),
        gives("Marker Mode = off\r", M::RecordMarkerSet{KestoV3RecordMarkerMode::Disabled}),
        gives("Terminator now set to *\r", M::TerminatorCharSet{KestoV3TerminatorChar::Asterisk}),
        gives("Associate Transmitters (Learning) is enabled.\r",
              M::TransmitterAssociationSet{KestoV3TransmitterAssociationMode::Enabled}),
        gives("New RF channel being set to 12.\r", M::RfChannelSet{KestoV3RfChannelSelection{12}}),
        gives("Axis 3 reports position in MM.\r", transmitter(2, TM::UnitsReportedSet{KestoV3UnitsReported::MM})),
        gives("Scale direction for axis 2 is 1\r",
              transmitter(1, TM::ScaleDirectionSet{KestoV3ScaleDirectionMode::Reversed})),
        gives("Long scale operation for axis 4 is Enabled\r",
              transmitter(3, TM::LongScaleUsageSet{KestoV3LongScaleUsageMode::Enabled})),
        gives("Axis 3 SPC Type\r", M::TransmitterLearned{2, KestoV3Transmitter::SPCTransmitter}),
        fails("Axis 3 is warm\r", parse_error("Invalid Transmitter Type")),
        fails("Echo Mode = loud\r", parse_error("Invalid Echo mode")),
        gives("  Hello there \t\r", M::Unrecognized{"Hello there"}),
        gives("Tarvexon RF Receiver 2.10\r", M::Unrecognized{"Tarvexon RF Receiver 2.10"}),
        fails("\xff\xfe\r", DeviceError::from_utf8("\xff\xfe", 0)),
        dropped("E 1\r"),
        dropped("o\r"),
        dropped("  r 3\r"),
        dropped("U 2 1\r"),
        dropped("   No transmitter associated with ID.\r"),
        dropped("No transmitter associated with ID. (slot 4)\r"),
        dropped("\r"),
        dropped(" \t\n\r"),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.line) + " delimiter " + std::string(1, c.delimiter));
        // The delimiter lines are read with is the one connect read from the receiver.
        QuietDevice q([&c](Rig& rig) {
            auto settings = rig.receiver.settings();
            settings.delimiter_char = KestoV3DelimiterChar{static_cast<std::uint8_t>(c.delimiter)};
            rig.receiver.set_settings(settings);
        });
        q.rig.port.queue_chunk(c.line);
        auto result = q.device.poll();
        // Whatever the outcome, the line is consumed; a line left in the buffer would be read
        // again on every later poll.
        EXPECT_TRUE(q.device.line_buffer().empty()) << "the line leaves the buffer whatever it was";
        if (c.error) {
            EXPECT_EQ(result, std::unexpected(*c.error)) << (result ? "no error" : to_string(result.error()));
            continue;
        }
        ASSERT_TRUE(result.has_value()) << to_string(result.error());
        if (!c.message) {
            EXPECT_FALSE(result->has_value());
            continue;
        }
        ASSERT_TRUE(result->has_value());
        // Readings are compared with a tolerance, since converting to metres (for example 1.5 ×
        // 25.4 / 1000) need not be exact. Other messages must be equal.
        if (const auto* expected = std::get_if<M::AxisReading>(&c.message->value)) {
            const auto* actual = std::get_if<M::AxisReading>(&(*result)->value);
            ASSERT_NE(actual, nullptr);
            EXPECT_EQ(actual->axis, expected->axis);
            EXPECT_DOUBLE_EQ(actual->position, expected->position);
        } else {
            EXPECT_EQ(**result, *c.message);
        }
    }
}

// Codes 33 to 126 cover every printable ASCII character except space.
TEST(KestoV3PollTest, EveryPrintableDelimiterIsInForceRightAfterItsConfirmation) {
    // The setter stores the delimiter in the cache at once, but the receiver sends its
    // confirmation, and every line before it, with the old delimiter: the lines after the
    // confirmation are split with the new one.
    for (int code = 33; code < 127; ++code) {
        const char delimiter = static_cast<char>(code);
        SCOPED_TRACE(std::string("delimiter ") + delimiter);
        // A reading of slot 2 at 7 mm, in digits the delimiter is not.
        const std::string position = delimiter == '7' ? "5" : "7";
        const std::string slot = delimiter == '2' ? "3" : "2";
        QuietDevice q;
        q.device.set_delimiter_char(static_cast<std::uint8_t>(code));
        // The first line still uses the comma, although set_delimiter_char has already changed the
        // cache.
        std::string lines = "7,2\rDelimiter now set to ";
        lines += delimiter;
        lines += "\r" + position;
        lines += delimiter;
        lines += slot + "\r";
        q.rig.port.queue_chunk(lines);
        std::vector<KestoV3Message> messages;
        for (int poll = 0; poll < 3; ++poll) {
            auto result = q.device.poll();
            ASSERT_TRUE(result.has_value()) << to_string(result.error());
            ASSERT_TRUE(result->has_value());
            messages.push_back(**result);
        }
        const auto* before = std::get_if<KestoV3Message::AxisReading>(&messages[0].value);
        ASSERT_NE(before, nullptr) << "the line before the confirmation is split with ','";
        EXPECT_EQ(before->axis, 1U);
        EXPECT_DOUBLE_EQ(before->position, 0.007);
        EXPECT_EQ(messages[1],
                  KestoV3Message{KestoV3Message::DelimiterSet{KestoV3DelimiterChar{static_cast<std::uint8_t>(code)}}});
        const auto* after = std::get_if<KestoV3Message::AxisReading>(&messages[2].value);
        ASSERT_NE(after, nullptr) << "the line after the confirmation is split with the new delimiter";
        // Wire slot 2 is slot 1, and wire slot 3 is slot 2.
        EXPECT_EQ(after->axis, slot == "2" ? 1U : 2U);
        EXPECT_DOUBLE_EQ(after->position, position == "7" ? 0.007 : 0.005);
        EXPECT_TRUE(q.device.line_buffer().empty());
    }
}

TEST(KestoV3PollTest, ANewDelimiterGoesOutAndItsConfirmationComesBack) {
    Rig rig;
    // The simulator answers each query as soon as it is written.
    KestoV3Device device = rig.connected();
    // The reading requests of connect go out first; the receiver answers each at once.
    device.set_delimiter_char(59);
    std::optional<KestoV3Message> confirmation;
    // The bound of 200 polls makes a missing confirmation fail the test instead of looping
    // forever.
    for (int step = 0; step < 200 && !confirmation; ++step) {
        auto result = device.poll();
        ASSERT_TRUE(result.has_value()) << to_string(result.error());
        if (*result && std::holds_alternative<KestoV3Message::DelimiterSet>((*result)->value)) confirmation = **result;
    }
    const auto& writes = rig.port.writes();
    EXPECT_NE(std::ranges::find(writes, std::string("D ;\r")), writes.end());
    ASSERT_TRUE(confirmation.has_value()) << "no confirmation came through";
    EXPECT_EQ(*confirmation, KestoV3Message{KestoV3Message::DelimiterSet{KestoV3DelimiterChar{59}}});
    // The cache holds the new delimiter, 59, which is the semicolon.
    EXPECT_EQ(device.settings().delimiter_char, KestoV3DelimiterChar{59});
}

}  // namespace
}  // namespace qorv_hardware::devices::kesto_v3
