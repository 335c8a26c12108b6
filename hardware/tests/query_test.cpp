/*
 * Tests the line helpers that the device code builds on: blank trimming, UTF-8 checking, splitting
 * into fields, the query-and-reply loop, the unbroken read pass and the firmware version query. An
 * InMemoryPort scripts chunks, whole read passes, time-outs and failures and records each write,
 * flush and read, so a test can check exactly what went out, how many passes waited for quiet and
 * what is left in the LineBuffer. A query is written as given and flushed, then read in passes
 * that each hand one complete trimmed line to the parser, for at most REPLY_READ_ROUNDS passes. A
 * claimed reply and every unclaimed line are taken out of the buffer; a parser error leaves its
 * line in place.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/query.hpp"
#include "models/dravik_v3/lines.hpp"
#include "models/kesto_v4/lines.hpp"
#include "testing/in_memory_port.hpp"

namespace {

using namespace qorv_hardware::devices;
using qorv_hardware::testing::InMemoryPort;
using Event = InMemoryPort::Event;
using EventKind = InMemoryPort::EventKind;

// A parser that claims "ANSWER <text>" and rejects "ANSWER!" with a Parse error; it records
// every line it was shown.
struct RecordingParser {
    // The vector belongs to the caller and must outlive the parser; the pointer lets the const
    // call operator record into it.
    std::vector<std::string>* seen;
    // Each line is recorded before it is judged, so a test can count how many lines a query
    // examined.
    ReplyOutcome<std::string> operator()(std::string_view line) const {
        seen->emplace_back(line);
        if (line == "ANSWER!") {
            return DeviceError::parse("Invalid answer");
        }
        if (line.starts_with("ANSWER ")) {
            // Drops the seven characters of "ANSWER ", so "ANSWER 7" yields "7".
            return std::string(line.substr(7));
        }
        // Not an error: the query drops this line and goes on to the next one.
        return NOT_THIS_REPLY;
    }
};

// Vertical tab is kept as text, so " \v " trims only the spaces and leaves "\v".
TEST(Trim, BlanksAreTabLfFfCrAndSpaceButNotVt) {
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {" \t\f\r\nabc \r\n", "abc"}, {"\t \t ", ""}, {"", ""},
        {"\va b\v", "\va b\v"},       {" \v ", "\v"}, {"a\tb", "a\tb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim_blanks(c.in), c.out) << testing::PrintToString(std::string(c.in));
    }
    // The one-sided forms trim only the front or only the back.
    EXPECT_EQ(trim_start_blanks("  x "), "x ");
    EXPECT_EQ(trim_end_blanks("  x "), "  x");
}

TEST(Utf8Text, RefusesInvalidBytesAndReportsWhereTheyStart) {
    // Valid text comes back unchanged.
    EXPECT_EQ(utf8_text("1.23 \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80").value(),
              "1.23 \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    const struct {
        std::string_view bytes;
        std::size_t valid_up_to;
    } bad[] = {
        {"\xff", 0},
        {"ab\x80", 2},
        {"ab\xc3", 2},            // truncated
        {"\xc0\xaf", 0},          // overlong
        {"x\xed\xa0\x80", 1},     // surrogate
        {"\xf4\x90\x80\x80", 0},  // past U+10FFFF
    };
    for (const auto& c : bad) {
        const auto text = utf8_text(c.bytes);
        ASSERT_FALSE(text.has_value());
        // The error carries the whole input and the offset of the first bad sequence, e.g. "x"
        // followed by a surrogate gives 1.
        const auto* cause = std::get_if<DeviceError::FromUtf8>(&text.error().cause);
        ASSERT_NE(cause, nullptr);
        EXPECT_EQ(cause->bytes, c.bytes);
        EXPECT_EQ(cause->valid_up_to, c.valid_up_to);
    }
}

// The query goes out exactly once with no ending added, followed by one flush; the claimed line is
// consumed.
TEST(SendAndAwaitReply, WritesTheQueryAsIsThenFlushes) {
    InMemoryPort port;
    port.queue_chunk("ANSWER 7\n");
    LineBuffer buffer;
    std::vector<std::string> seen;
    const auto reply = send_and_await_reply(port, buffer, "e\n", LF, RecordingParser{&seen});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "7");
    EXPECT_EQ(port.events(), (std::vector<Event>{{EventKind::Write, "e\n"}, {EventKind::Flush, ""}}));
    EXPECT_TRUE(buffer.empty());
}

// Each pass examines one line, so a reply behind n unrelated lines is reached on pass n+1; at n
// equal to REPLY_READ_ROUNDS the passes run out first.
TEST(SendAndAwaitReply, AReplyBehindUnrelatedLinesHasOnlyTheRemainingPasses) {
    for (int unrelated = 0; unrelated <= REPLY_READ_ROUNDS; ++unrelated) {
        InMemoryPort port;
        std::string chunk;
        for (int i = 0; i < unrelated; ++i) {
            chunk += "noise " + std::to_string(i) + "\n";
        }
        chunk += "ANSWER ok\n";
        port.queue_chunk(chunk);  // everything arrives in the first pass
        LineBuffer buffer;
        std::vector<std::string> seen;
        const auto reply = send_and_await_reply(port, buffer, "q\n", LF, RecordingParser{&seen});
        if (unrelated < REPLY_READ_ROUNDS) {
            ASSERT_TRUE(reply.has_value()) << unrelated;
            EXPECT_EQ(*reply, "ok");
            // Every noise line plus the reply.
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(unrelated) + 1);
            EXPECT_TRUE(buffer.empty());
        } else {
            ASSERT_FALSE(reply.has_value());
            EXPECT_TRUE(reply.error().is_timeout());
            // Only the noise lines, one per pass, were examined.
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(REPLY_READ_ROUNDS));
            EXPECT_EQ(buffer.view(), "ANSWER ok\n");  // the reply waits for the next exchange
        }
        // One line is examined per pass, but no pass waits for quiet while a line is complete.
        EXPECT_EQ(port.timeouts_served(), 0u);
    }
}

// A line left in the buffer from before the query is examined in the first pass, before anything
// read after the write.
TEST(SendAndAwaitReply, ALineAlreadyBufferedWaitsBehindTheOneBeforeIt) {
    InMemoryPort port;
    LineBuffer buffer;
    buffer.append("stale line\n");
    port.queue_passes({"ANSWER fresh\n"});
    std::vector<std::string> seen;
    const auto reply = send_and_await_reply(port, buffer, "q\n", LF, RecordingParser{&seen});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "fresh");
    EXPECT_EQ(seen, (std::vector<std::string>{"stale line", "ANSWER fresh"}));
}

TEST(SendAndAwaitReply, APartialLineIsCompletedByLaterPasses) {
    InMemoryPort port;
    // The line is complete only in the third pass; "trailing" has no ending yet.
    port.queue_passes({"ANS", "WER spl", "it\r\ntrailing"});
    LineBuffer buffer;
    std::vector<std::string> seen;
    const auto reply = send_and_await_reply(port, buffer, "q\n", LF, RecordingParser{&seen});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, "split");
    EXPECT_EQ(seen, std::vector<std::string>{"ANSWER split"});  // CR before LF trimmed away
    // The passes without a line end wait for quiet; the one that completes the line does not.
    EXPECT_EQ(port.timeouts_served(), 2u);
    // The unfinished tail stays for the next exchange.
    EXPECT_EQ(buffer.view(), "trailing");
}

// The parser fails on the first line, so "ANSWER late" is never reached and no pass waits.
TEST(SendAndAwaitReply, AParserErrorEndsAtOnceAndLeavesItsLine) {
    InMemoryPort port;
    port.queue_passes({"ANSWER!\nANSWER late\n"});
    LineBuffer buffer;
    std::vector<std::string> seen;
    const auto reply = send_and_await_reply(port, buffer, "q\n", LF, RecordingParser{&seen});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), DeviceError::parse("Invalid answer"));
    EXPECT_EQ(port.timeouts_served(), 0u);
    // Both lines stay, the failing one included.
    EXPECT_EQ(buffer.view(), "ANSWER!\nANSWER late\n");
}

// Each pass waits once for quiet and finds nothing, so the parser is never called.
TEST(SendAndAwaitReply, ASilentPortGivesUpWithATimeOutAfterTenPasses) {
    InMemoryPort port;
    LineBuffer buffer;
    std::vector<std::string> seen;
    const auto reply = send_and_await_reply(port, buffer, "q\n", LF, RecordingParser{&seen});
    ASSERT_FALSE(reply.has_value());
    EXPECT_TRUE(reply.error().is_timeout());
    EXPECT_EQ(port.timeouts_served(), static_cast<std::size_t>(REPLY_READ_ROUNDS));
    EXPECT_TRUE(seen.empty());
}

TEST(SendAndAwaitReply, ParsersSeeTrimmedLinesAndCrRepliesLeaveTheirLf) {
    InMemoryPort port;
    // The blank line trims to "", and the second keeps its vertical tabs, so it does not start
    // with "ANSWER " and no reply is claimed.
    port.queue_passes({" \t \n", "\vANSWER x\v \r\n"});
    LineBuffer buffer;
    std::vector<std::string> seen;
    const auto reply = send_and_await_reply(port, buffer, "q\n", LF, RecordingParser{&seen});
    EXPECT_FALSE(reply.has_value());
    EXPECT_EQ(seen, (std::vector<std::string>{"", "\vANSWER x\v"}));

    // With CR as the terminator the line ends at '\r', so the LF of the CRLF stays in the buffer
    // ahead of "next".
    InMemoryPort cr_port;
    cr_port.queue_chunk("ANSWER cr\r\nnext");
    LineBuffer cr_buffer;
    seen.clear();
    const auto cr_reply = send_and_await_reply(cr_port, cr_buffer, "q\r", CR, RecordingParser{&seen});
    ASSERT_TRUE(cr_reply.has_value());
    EXPECT_EQ(*cr_reply, "cr");
    EXPECT_EQ(cr_buffer.view(), "\nnext");
}

// Each case fails one stage; the error is the port's own error wrapped as I/O, not a time-out, and
// the stages after it never run.
TEST(SendAndAwaitReply, WriteFlushAndReadFailuresAreIoErrorsAtOnce) {
    const SerialError gone{SerialErrorKind::Disconnected, "gone"};
    const struct {
        std::string_view failing;
        std::function<void(InMemoryPort&)> arrange;
        std::function<void(const InMemoryPort&, const LineBuffer&)> after;
    } cases[] = {
        {"write", [&](InMemoryPort& port) { port.fail_next_write(gone); },
         [](const InMemoryPort& port, const LineBuffer&) {
             EXPECT_EQ(port.flush_count(), 0u);
             EXPECT_EQ(port.read_count(), 0u);
         }},
        {"flush", [&](InMemoryPort& port) { port.fail_next_flush(gone); },
         [](const InMemoryPort& port, const LineBuffer&) { EXPECT_EQ(port.read_count(), 0u); }},
        {"read",
         [&](InMemoryPort& port) {
             // A quiet pass and a partial line come before the read error, and the full reply
             // after it is never read.
             port.queue_timeout();
             port.queue_chunk("partial");
             port.queue_read_error(gone);
             port.queue_chunk("ANSWER never\n");
         },
         [](const InMemoryPort&, const LineBuffer& buffer) {
             EXPECT_EQ(buffer.view(), "partial");  // bytes read before the failure stay
         }},
    };
    // Shared across the cases: no case ever completes a line, so it stays empty.
    std::vector<std::string> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        InMemoryPort port;
        c.arrange(port);
        LineBuffer buffer;
        const auto reply = send_and_await_reply(port, buffer, "q\n", LF, RecordingParser{&seen});
        ASSERT_FALSE(reply.has_value());
        EXPECT_EQ(reply.error(), DeviceError::io(gone));
        EXPECT_FALSE(reply.error().is_timeout());
        c.after(port, buffer);
    }
    EXPECT_TRUE(seen.empty());
}

// The stream never pauses, so only the pass's own time limit can end it.
TEST(ReadToEnd, UnbrokenInputEndsThePassAfterItsTimeLimitAndStaysBounded) {
    InMemoryPort port;
    port.set_endless_stream(std::string(512, 'x'));
    port.set_read_step(std::chrono::milliseconds(1));  // a byte run that never pauses for 10 ms
    LineBuffer buffer;
    const auto started = port.now();
    const SerialError ended = read_to_end(port, buffer);
    EXPECT_TRUE(ended.is_timeout());
    // One read a millisecond: the pass ends at the first read that finds a second gone since the
    // first byte came.
    EXPECT_EQ(port.read_count(), 1001u);
    EXPECT_EQ(port.now() - started, std::chrono::milliseconds(1001));
    // The buffer stays within MAX_LINE_LENGTH even though the stream never ends a line.
    EXPECT_LE(buffer.size(), LineBuffer::MAX_LINE_LENGTH);
}

// Two bare terminators go out first, then "v" with the terminator, and a single flush after all
// three.
TEST(FirmwareQuery, SendsTwoBareTerminatorsThenTheFlushedQuery) {
    const struct {
        char terminator;
        std::string_view banner;
        std::string reply;
        std::vector<Event> events;
    } cases[] = {
        {LF,
         kesto_v4::KESTO_FIRMWARE_BANNER,
         "Tarvexon RF Receiver 4.07\r\n",
         {{EventKind::Write, "\n"}, {EventKind::Write, "\n"}, {EventKind::Write, "v\n"}, {EventKind::Flush, ""}}},
        {CR,
         kesto_v4::KESTO_FIRMWARE_BANNER,
         "Tarvexon RF Receiver 4.07\r\n",
         {{EventKind::Write, "\r"}, {EventKind::Write, "\r"}, {EventKind::Write, "v\r"}, {EventKind::Flush, ""}}},
        {LF,
         dravik_v3::DRAVIK_V3_FIRMWARE_BANNER,
         "Dravik 3 4.07\n",
         {{EventKind::Write, "\n"}, {EventKind::Write, "\n"}, {EventKind::Write, "v\n"}, {EventKind::Flush, ""}}},
    };
    for (const auto& c : cases) {
        InMemoryPort port;
        port.queue_passes({"stale bytes\n"});  // eaten by the first read pass and dropped
        port.queue_chunk(c.reply);
        LineBuffer buffer;
        // Bytes already in the buffer do not keep the banner line from being found.
        buffer.append("older bytes");
        const auto version = query_firmware_version(port, buffer, c.terminator, c.banner);
        ASSERT_TRUE(version.has_value());
        // The version is the text after the banner, with the line's blanks and CRLF trimmed.
        EXPECT_EQ(*version, "4.07");
        EXPECT_EQ(port.events(), c.events);
    }
}

// The first pass is quiet, then the banner arrives ending in CRLF.
TEST(FirmwareQuery, ACrBannerWithLfLeavesTheLfAtTheFront) {
    InMemoryPort port;
    port.queue_timeout();
    port.queue_chunk("Tarvexon RF Receiver 3.2\r\n");
    LineBuffer buffer;
    const auto version = query_firmware_version(port, buffer, CR, kesto_v4::KESTO_FIRMWARE_BANNER);
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(*version, "3.2");
    // The CR ends the line, so only the LF is left.
    EXPECT_EQ(buffer.view(), "\n");
}

// A read error in the first pass is not returned; the banner line read afterwards still gives the
// version.
TEST(FirmwareQuery, TheFirstReadNeverFailsTheQuery) {
    InMemoryPort port;
    port.queue_chunk("junk");
    port.queue_read_error(SerialError{SerialErrorKind::Other, "glitch"});
    port.queue_chunk("Dravik 3 1.0\n");
    LineBuffer buffer;
    EXPECT_EQ(query_firmware_version(port, buffer, LF, dravik_v3::DRAVIK_V3_FIRMWARE_BANNER).value(), "1.0");
}

TEST(FirmwareQuery, BannerCheckOutcomes) {
    InMemoryPort port;
    // A write that fails with a time-out is returned as a time-out, and no bytes count as written.
    port.fail_next_write(timed_out("stalled"));
    LineBuffer buffer;
    const auto write_failed = query_firmware_version(port, buffer, LF, kesto_v4::KESTO_FIRMWARE_BANNER);
    EXPECT_TRUE(write_failed.error().is_timeout());
    EXPECT_TRUE(port.writes().empty());

    // Everything after the banner is kept, inner spaces included.
    EXPECT_EQ(parse_banner_reply("Tarvexon RF Receiver 1.2 beta", kesto_v4::KESTO_FIRMWARE_BANNER).value(), "1.2 beta");
    // The banner alone, or a banner of another case or model, is not this reply, so the query
    // keeps reading.
    EXPECT_TRUE(parse_banner_reply("Tarvexon RF Receiver", kesto_v4::KESTO_FIRMWARE_BANNER).is_not_this_reply());
    EXPECT_TRUE(parse_banner_reply("tarvexon RF Receiver 1", kesto_v4::KESTO_FIRMWARE_BANNER).is_not_this_reply());
    EXPECT_TRUE(parse_banner_reply("Dravik 3 1.0", kesto_v4::KESTO_FIRMWARE_BANNER).is_not_this_reply());
    EXPECT_TRUE(parse_banner_reply("Dravik 3", dravik_v3::DRAVIK_V3_FIRMWARE_BANNER).is_not_this_reply());
    // Invalid UTF-8 after a matching banner is an error, not another reply.
    const auto bad = parse_banner_reply("Dravik 3 \xff", dravik_v3::DRAVIK_V3_FIRMWARE_BANNER);
    ASSERT_TRUE(bad.has_error());
    EXPECT_TRUE(std::holds_alternative<DeviceError::FromUtf8>(bad.error().cause));

    // A line of the banner alone, trimmed, is too short: nothing else comes, so a time-out.
    InMemoryPort banner_only;
    banner_only.queue_timeout();
    banner_only.queue_chunk("Tarvexon RF Receiver \r\n");
    LineBuffer other;
    EXPECT_TRUE(query_firmware_version(banner_only, other, LF, kesto_v4::KESTO_FIRMWARE_BANNER).error().is_timeout());
}

// n delimiters always give n+1 fields, so empty input gives one empty field and a trailing
// delimiter gives an empty last field; only the given character splits.
TEST(Split, CutsAtEveryDelimiterKeepingEmptyFields) {
    const struct {
        std::string_view line;
        char delimiter;
        std::vector<std::string_view> fields;
    } cases[] = {
        {"1.5,,2,", ',', {"1.5", "", "2", ""}},
        {"", ',', {""}},
        {",", ',', {"", ""}},
        {"a b\tc", ' ', {"a", "b\tc"}},
        {"a b\tc", '\t', {"a b", "c"}},
        {"no delimiter", ';', {"no delimiter"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_by_delimiter_char(c.line, c.delimiter), c.fields);
    }
}

TEST(Split, SerialDelimiterModesMapTabSpaceAndCommaByIndex) {
    // A local enum stands for any model's delimiter mode: only its index matters, with 0 tab, 1
    // space and 2 comma.
    enum class Mode : std::uint8_t { Tab, Space, Comma, Other };
    const std::string_view line = "1 2\t3,4";
    EXPECT_EQ(split_by_serial_delimiter(line, Mode::Tab), (std::vector<std::string_view>{"1 2", "3,4"}));
    EXPECT_EQ(split_by_serial_delimiter(line, Mode::Space), (std::vector<std::string_view>{"1", "2\t3,4"}));
    EXPECT_EQ(split_by_serial_delimiter(line, Mode::Comma), (std::vector<std::string_view>{"1 2\t3", "4"}));
    // An index past the three named ones splits at commas.
    EXPECT_EQ(split_by_serial_delimiter(line, Mode::Other), (std::vector<std::string_view>{"1 2\t3", "4"}));
}

}  // namespace
