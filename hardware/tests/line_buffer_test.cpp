// The line buffer's limits: an over-long line is dropped whole and waiting lines are held to a
// budget, whatever the model's line ends and however the reads cut the bytes.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include "link/line_buffer.hpp"

namespace {

using namespace qorv_hardware::devices;

// Counts the warnings that reach the default logger while it lives.
class WarningCounter : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::size_t warnings = 0;

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        if (msg.level == spdlog::level::warn) ++warnings;
    }
    void flush_() override {}
};

class CapturedLog {
public:
    CapturedLog() : sink_(std::make_shared<WarningCounter>()), previous_(spdlog::default_logger()) {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("captured", sink_));
    }
    ~CapturedLog() { spdlog::set_default_logger(previous_); }
    [[nodiscard]] std::size_t warnings() const { return sink_->warnings; }

private:
    std::shared_ptr<WarningCounter> sink_;
    std::shared_ptr<spdlog::logger> previous_;
};

enum class Cut { Whole, EveryByte, Random };

// The same bytes appended in one piece, one byte at a time, or in pieces of random length.
void append_cut(LineBuffer& buffer, std::string_view bytes, Cut cut, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> length(1, 700);
    while (!bytes.empty()) {
        const std::size_t n = cut == Cut::Whole ? bytes.size() : cut == Cut::EveryByte ? 1 : length(random);
        buffer.append(bytes.substr(0, std::min(n, bytes.size())));
        bytes.remove_prefix(std::min(n, bytes.size()));
    }
}

struct Taken {
    std::vector<std::string> lines;
    std::string rest;
    friend bool operator==(const Taken&, const Taken&) = default;
};

void PrintTo(const Taken& taken, std::ostream* out) {
    for (const std::string& line : taken.lines) {
        *out << "\n  " << (line.size() > 80 ? line.substr(0, 80) + "... (" + std::to_string(line.size()) + ")" : line);
    }
    *out << "\n  rest: " << taken.rest.substr(0, 80);
}

// Every complete line the buffer holds, taken as the poll takes them (the blanks on either side
// go with each), and what is left. A line that ended at a reading-end byte is marked with it.
Taken take_all(LineBuffer& buffer) {
    Taken taken;
    buffer.consume_blanks();
    while (const auto line = buffer.next_line()) {
        taken.lines.push_back(std::string(line->bytes) +
                              (line->reading_end == '\0' ? "" : std::string(" [") + line->reading_end + "]"));
        buffer.consume(line->bytes.size());
        buffer.consume_blanks();
    }
    taken.rest = buffer.view();
    return taken;
}

constexpr Cut CUTS[] = {Cut::Whole, Cut::EveryByte, Cut::Random};

TEST(LineBufferTest, ExchangesTakeThroughTheirTerminatorAndThePollThroughTheModelsLineEnds) {
    LineBuffer buffer;
    buffer.append("one\r\ntwo");
    EXPECT_EQ(buffer.first_line(LF), "one\r\n");
    EXPECT_EQ(buffer.first_line(CR), "one\r");
    ASSERT_TRUE(buffer.next_line());
    EXPECT_EQ(buffer.next_line()->bytes, "one\r");
    buffer.consume(4);
    EXPECT_EQ(buffer.view(), "\ntwo");
    EXPECT_FALSE(buffer.next_line());  // "two" has not ended, and the LF is no line of its own
    buffer.consume(1);
    EXPECT_EQ(buffer.first_line(LF), std::nullopt);
    buffer.consume(100);
    EXPECT_TRUE(buffer.empty());
    // An exchange that takes part of a line leaves the rest of it one line for the poll.
    buffer.append("Echo = on\nx\r");
    buffer.consume(5);
    ASSERT_TRUE(buffer.next_line());
    EXPECT_EQ(buffer.next_line()->bytes, "= on\n");

    LineBuffer cr_only(CR_ONLY);
    cr_only.append("a\nb\rc");
    ASSERT_TRUE(cr_only.next_line());
    EXPECT_EQ(cr_only.next_line()->bytes, "a\nb\r");
}

TEST(LineBufferTest, AnOverLongLineIsDroppedWholeHoweverTheReadsCutIt) {
    const std::string over(70'505, 'x');
    const std::string at_limit(LineBuffer::MAX_LINE_LENGTH, 'y');
    std::string lf_lines;  // 100 KiB of LF-ended readings: one line to a receiver that ends lines at CR
    while (lf_lines.size() < 100 * 1024) lf_lines += "1.000,MM,1\n";
    const struct {
        const char* name;
        std::string_view line_ends;
        std::string bytes;
        Taken expected;
    } cases[] = {
        {"over-long between two replies",
         CR_OR_LF,
         "Echo Mode = on.\r\n" + over + "\r\nEcho Mode = off.\r\n",
         {{"Echo Mode = on.\r", "Echo Mode = off.\r"}, ""}},
        {"exactly at the limit is kept", CR_OR_LF, at_limit + "\nnext", {{at_limit + "\n"}, "next"}},
        {"over-long and unterminated", CR_OR_LF, "ok\n" + over, {{"ok\n"}, ""}},
        {"LF does not end a CR-only line",
         CR_ONLY,
         lf_lines + "Echo Mode = on\rMarker Mode = off\r",
         {{"Marker Mode = off\r"}, ""}},
        {"the same bytes where LF ends lines",
         CR_OR_LF,
         "1.000,MM,1\n1.000,MM,1\nEcho Mode = on\r",
         {{"1.000,MM,1\n", "1.000,MM,1\n", "Echo Mode = on\r"}, ""}},
    };
    CapturedLog log;
    for (const auto& c : cases) {
        for (const Cut cut : CUTS) {
            SCOPED_TRACE(std::string(c.name) + ", cut " + std::to_string(static_cast<int>(cut)));
            LineBuffer buffer(c.line_ends);
            append_cut(buffer, c.bytes, cut);
            EXPECT_EQ(take_all(buffer), c.expected);
        }
    }
    EXPECT_EQ(log.warnings(), 9u);  // one for each over-long line
}

TEST(LineBufferTest, AnUnendingLineStaysBoundedAndEndsAtItsLineEndOrAPause) {
    const std::string block(4096, '\n');
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "the device pauses" : "the line ends");
        LineBuffer buffer(CR_ONLY);
        for (int i = 0; i < 2048; ++i) {  // 8 MiB without a CR
            buffer.append(block);
            ASSERT_LE(buffer.size(), LineBuffer::MAX_LINE_LENGTH);
        }
        EXPECT_EQ(buffer.long_lines_dropped(), 1u);
        if (paused) {
            buffer.line_paused();  // what comes next is a line of its own
            buffer.append("Echo Mode = on\r");
        } else {
            buffer.append("the line's tail\rEcho Mode = on\r");  // its tail goes with it
        }
        EXPECT_EQ(take_all(buffer), (Taken{{"Echo Mode = on\r"}, ""}));
    }
}

TEST(LineBufferTest, WaitingLinesAreHeldToTheBudgetByDroppingTheOldest) {
    std::string stream;
    std::vector<std::string> lines;
    for (int i = 0; stream.size() < 3 * LineBuffer::WAITING_LINES_BUDGET; ++i) {
        lines.push_back(std::to_string(1'000'000 + i) + ".5,MM,1\r\n");
        stream += lines.back();
    }
    std::vector<Taken> results;
    for (const Cut cut : CUTS) {
        SCOPED_TRACE(static_cast<int>(cut));
        CapturedLog log;
        LineBuffer buffer;
        append_cut(buffer, stream + "partial", cut);
        EXPECT_LE(buffer.size(), LineBuffer::WAITING_LINES_BUDGET + std::string_view("partial").size());
        EXPECT_GT(buffer.size(), LineBuffer::WAITING_LINES_BUDGET - lines.back().size());
        EXPECT_EQ(log.warnings(), 1u);  // one overflow, however many appends it took
        const Taken taken = take_all(buffer);
        // What is left is the newest lines, whole: each waiting line as it was sent.
        ASSERT_FALSE(taken.lines.empty());
        EXPECT_EQ(taken.lines.back(), lines.back().substr(0, lines.back().size() - 1));
        EXPECT_EQ(taken.rest, "partial");
        results.push_back(taken);

        // Once every waiting line has been taken, a new overflow is warned about again.
        append_cut(buffer, "\r\n" + stream, cut);
        EXPECT_EQ(log.warnings(), 2u);
        EXPECT_EQ(buffer.overflows(), 2u);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    // Line by line, the kept lines are the last ones sent (each through its CR): the cut never
    // leaves the LF of a CR LF at the front.
    std::vector<std::string> expected;
    for (auto it = lines.end() - static_cast<std::ptrdiff_t>(results[0].lines.size()); it != lines.end(); ++it) {
        expected.push_back(it->substr(0, it->size() - 1));
    }
    EXPECT_EQ(results[0].lines, expected);
}

TEST(LineBufferTest, UnderAReadingEndTheBudgetCutsWhereALineEndsNotAtThatByteInsideAReply) {
    // Replies that hold the reading end: a cut at one of their ";" would leave a reply's tail at the
    // front, to be taken as a line the device never sent.
    std::string stream;
    for (int i = 0; stream.size() < 2 * LineBuffer::WAITING_LINES_BUDGET; ++i) {
        stream += "Axis " + std::to_string(100'000 + i) + " a;" + std::string(static_cast<std::size_t>(i % 5), 'b') +
                  ";c;d\r\n";
    }
    stream += "Axis 9 a;b";
    for (const Cut cut : CUTS) {
        SCOPED_TRACE(static_cast<int>(cut));
        CapturedLog log;
        LineBuffer buffer;
        buffer.set_reading_end({';'});
        append_cut(buffer, stream, cut);
        ASSERT_EQ(buffer.overflows(), 1u);
        const Taken taken = take_all(buffer);
        ASSERT_GE(taken.lines.size(), 2u);
        for (std::size_t i = 0; i < taken.lines.size(); ++i) {
            EXPECT_TRUE(taken.lines[i].starts_with("Axis 1") && taken.lines[i].ends_with(";c;d\r [;]"))
                << taken.lines[i];
        }
        EXPECT_EQ(taken.rest, "Axis 9 a;b");
    }
}

TEST(LineBufferTest, ANewReadingEndEndsEveryHeldByteAgainFromTheFront) {
    const std::string reading = "1.000;";
    const std::string rest(LineBuffer::MAX_LINE_LENGTH - reading.size(), '#');
    const std::string junk(70'000, '#');
    std::string readings;  // 72,000 bytes of readings, each ended by its ";" alone
    for (int i = 0; i < 6'000; ++i) readings += "12.500,MM,1;";
    const struct {
        const char* name;
        std::string_view line_ends;
        ReadingEnd before;
        std::string held;
        ReadingEnd after;
        std::string then;
        Taken expected;
        std::size_t dropped;
    } cases[] = {
        // The reading that ended at ";" joins the bytes behind it: one line, over the limit once
        // its line end comes, and dropped whole.
        {"';' to none", CR_OR_LF, {';'}, reading + rest, {}, "#\r\nnext\r\n", {{"next\r"}, ""}, 1},
        {"none to ';'",
         CR_OR_LF,
         {},
         reading + rest,
         {';'},
         "######\r\n",
         {{reading + " [;]", rest + "######\r [;]"}, ""},
         0},
        {"';' to '*' with lines of both held",
         CR_OR_LF,
         {';'},
         "1;2*3;4*",
         {'*'},
         "5*\r\n",
         {{"1;2* [*]", "3;4* [*]", "5* [*]"}, ""},
         0},
        {"'*' to ';' with a marked reading",
         CR_OR_LF,
         {'*'},
         "*,1,1;*,2,2;",
         {';'},
         "",
         {{"*,1,1; [;]", "*,2,2; [;]"}, ""},
         0},
        {"'*' to ';' then a line end", CR_OR_LF, {'*'}, "1;2*3", {';'}, "\r\n", {{"1; [;]", "2*3\r [;]"}, ""}, 0},
        {"';' to none with readings of both", CR_OR_LF, {';'}, "1;2*3", {}, "\r\n", {{"1;2*3\r"}, ""}, 0},
        {"a reply holding ';' is still one line",
         CR_OR_LF,
         {},
         "Axis 1 a;b;",
         {';'},
         "c\r",
         {{"Axis 1 a;b;c\r [;]"}, ""},
         0},
        // Readings that a new end joins past the limit are dropped whole, with the warning.
        {"readings joined past the limit", CR_OR_LF, {';'}, readings, {}, "\r\n9\r\n", {{"9\r"}, ""}, 1},
        // Where a drop ended a line stays a line end: the bytes on either side never touch.
        {"none after a drop under ';'",
         CR_OR_LF,
         {';'},
         "7.25;" + std::string(70'000, '0') + ";51.250\r\n",
         {},
         "",
         {{"7.25;", "51.250\r"}, ""},
         1},
        // A drop under way goes on through its next end under the new rule: nothing of it comes out.
        {"a drop under none, then ';'", CR_OR_LF, {}, "7" + junk, {';'}, "##;12.5;", {{"12.5; [;]"}, ""}, 1},
        {"a drop under ';', then '*'",
         CR_OR_LF,
         {';'},
         "12.500,MM,1;7" + junk,
         {'*'},
         "###*12.500,MM,2*\r\n",
         {{"12.500,MM,1; [*]", "12.500,MM,2* [*]"}, ""},
         1},
        {"a drop under '*', then none", CR_OR_LF, {'*'}, "7" + junk, {}, "#*#\r\n9\r\n", {{"9\r"}, ""}, 1},
        {"a drop under CR LF, then ';' already seen in it",
         CR_OR_LF,
         {},
         "1;2" + junk,
         {';'},
         "###;12.500,MM,2;\r\n",
         {{"12.500,MM,2; [;]"}, ""},
         1},
        // The count of the receiver whose delimiter is its terminator is counted from the line's
        // start; a line being dropped that is already past the new count ends at its next ";".
        {"a count of 3 falls to 1 during a drop",
         CR_ONLY,
         {';', 3},
         "1;2" + junk,
         {';', 1},
         "##;12.5;12.5;",
         {{"12.5; [;]", "12.5; [;]"}, ""},
         1},
        {"a count of 1 rises to 3 during a drop",
         CR_ONLY,
         {';', 1},
         "1" + junk,
         {';', 3},
         "#;#;#;2;3;4;",
         {{"2;3;4; [;]"}, ""},
         1},
        {"a count of 3 falls to 1",
         CR_ONLY,
         {';', 3},
         "1;2;3",
         {';', 1},
         ";4;",
         {{"1; [;]", "2; [;]", "3; [;]", "4; [;]"}, ""},
         0},
        {"a count of 1 rises to 3", CR_ONLY, {';', 1}, "1;2;3", {';', 3}, ";4;5;", {{"1;2;3; [;]"}, "4;5;"}, 0},
    };
    for (const auto& c : cases) {
        for (const Cut cut : CUTS) {
            SCOPED_TRACE(std::string(c.name) + ", cut " + std::to_string(static_cast<int>(cut)));
            CapturedLog log;
            LineBuffer buffer(c.line_ends);
            buffer.set_reading_end(c.before);
            append_cut(buffer, c.held, cut);
            buffer.set_reading_end(c.after);
            EXPECT_LE(buffer.size(), LineBuffer::WAITING_LINES_BUDGET + LineBuffer::MAX_LINE_LENGTH);
            append_cut(buffer, c.then, cut);
            EXPECT_EQ(buffer.long_lines_dropped(), c.dropped);
            EXPECT_EQ(log.warnings(), c.dropped);
            EXPECT_EQ(take_all(buffer), c.expected);
        }
    }
}

TEST(LineBufferTest, APauseStaysALineEndWhenTheHeldBytesAreEndedAgain) {
    LineBuffer buffer;
    buffer.set_reading_end({';'});
    buffer.append("1;2");
    buffer.line_paused();
    buffer.append("3;4");
    buffer.set_reading_end({});
    buffer.append("5\r\n");
    EXPECT_EQ(take_all(buffer), (Taken{{"1;2", "3;45\r"}, ""}));

    // Ended again more than once, and after the lines in front of a pause have been taken.
    buffer.set_reading_end({';'});
    buffer.append("1;2");
    buffer.line_paused();
    buffer.append("3;4");
    buffer.set_reading_end({'*'});
    buffer.set_reading_end({});
    buffer.append("\r");
    EXPECT_EQ(take_all(buffer), (Taken{{"1;2", "3;4\r"}, ""}));
}

TEST(LineBufferTest, AConsumeEndingInsideALineLeavesTheRestToBeReadAsALine) {
    LineBuffer buffer;
    buffer.set_reading_end({';'});
    buffer.append("Axis 1;2;3\r\n4;");
    buffer.consume(4);  // "Axis": the rest no longer begins with a letter
    EXPECT_EQ(take_all(buffer), (Taken{{"1; [;]", "2; [;]", "3\r [;]", "4; [;]"}, ""}));

    // Through the unfinished line: what is left of it starts the next line.
    buffer.append("Axis 9;8");
    buffer.consume(5);
    buffer.append(";");
    EXPECT_EQ(take_all(buffer), (Taken{{"9; [;]", "8; [;]"}, ""}));
}

TEST(LineBufferTest, ABudgetOverflowAtAChangeDropsTheOldestLines) {
    std::string waiting;  // about 250 KB of short lines
    for (int i = 0; waiting.size() < 250'000; ++i) waiting += std::to_string(100'000 + i) + "\r\n";
    std::string pieces;
    while (pieces.size() < 60'000) pieces += "1.5;";
    CapturedLog log;
    LineBuffer buffer;
    buffer.append(waiting + pieces);
    EXPECT_EQ(buffer.overflows(), 0u);
    buffer.set_reading_end({';'});
    EXPECT_EQ(buffer.overflows(), 1u);
    EXPECT_EQ(log.warnings(), 1u);
    EXPECT_LE(buffer.size(), LineBuffer::WAITING_LINES_BUDGET);
    EXPECT_GT(buffer.size(), LineBuffer::WAITING_LINES_BUDGET - 8);
    EXPECT_EQ(buffer.waiting_bytes_dropped(), waiting.size() + pieces.size() - buffer.size());
    const Taken taken = take_all(buffer);
    ASSERT_GE(taken.lines.size(), 15'000u);
    EXPECT_EQ(taken.lines.back(), "1.5; [;]");
    EXPECT_EQ(taken.lines[taken.lines.size() - 15'001].substr(6),
              "\r [;]");  // whole lines of the waiting ones, ended again
}

TEST(LineBufferTest, APauseEndsTheLineBeingSentUnderTheReadingEndInForce) {
    LineBuffer buffer;
    buffer.set_reading_end({'*'});
    buffer.append("1.5*2.5");
    EXPECT_TRUE(buffer.next_line());
    buffer.line_paused();
    buffer.append("3.5*");
    EXPECT_EQ(take_all(buffer), (Taken{{"1.5* [*]", "2.5 [*]", "3.5* [*]"}, ""}));

    // A new reading end that ends a held line makes it wait at once.
    buffer.append("4.5;5");
    EXPECT_FALSE(buffer.next_line());
    buffer.set_reading_end({';'});
    EXPECT_TRUE(buffer.next_line());
    LineBuffer reply;
    reply.append("Axis 1 a;b");
    reply.set_reading_end({';'});
    EXPECT_FALSE(reply.next_line());
}

}  // namespace
