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

// Every line the buffer holds, through its own line ends, and what is left.
Taken take_all(LineBuffer& buffer) {
    Taken taken;
    while (const auto line = buffer.first_own_line()) {
        taken.lines.emplace_back(*line);
        buffer.consume(line->size());
    }
    taken.rest = buffer.view();
    return taken;
}

constexpr Cut CUTS[] = {Cut::Whole, Cut::EveryByte, Cut::Random};

TEST(LineBufferTest, TakesLinesFromTheFrontThroughTheirTerminator) {
    LineBuffer buffer;
    buffer.append("one\r\ntwo");
    EXPECT_EQ(buffer.first_line(LF), "one\r\n");
    EXPECT_EQ(buffer.first_line(CR), "one\r");
    EXPECT_EQ(buffer.first_own_line(), "one\r");
    buffer.consume(4);
    EXPECT_EQ(buffer.view(), "\ntwo");
    buffer.consume(1);
    EXPECT_EQ(buffer.first_line(LF), std::nullopt);
    EXPECT_EQ(buffer.first_own_line(), std::nullopt);
    buffer.consume(100);
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(buffer.only_blanks());
    buffer.append("x\r\n \t\f");
    EXPECT_FALSE(buffer.only_blanks());
    buffer.consume(2);
    EXPECT_TRUE(buffer.only_blanks());

    LineBuffer cr_only(CR_ONLY);
    cr_only.append("a\nb\rc");
    EXPECT_EQ(cr_only.first_own_line(), "a\nb\r");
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
         {{"Echo Mode = on.\r", "\n", "\n", "Echo Mode = off.\r", "\n"}, ""}},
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
        EXPECT_EQ(taken.lines.back(), "\n");
        EXPECT_EQ(taken.rest, "partial");
        results.push_back(taken);

        // Once every waiting line has been taken, a new overflow is warned about again.
        append_cut(buffer, "\r\n" + stream, cut);
        EXPECT_EQ(log.warnings(), 2u);
        EXPECT_EQ(buffer.overflows(), 2u);
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
    // Line by line, the kept lines are the last ones sent (each reading split at its CR): the cut
    // never leaves the LF of a CR LF at the front.
    std::vector<std::string> expected;
    for (auto it = lines.end() - static_cast<std::ptrdiff_t>(results[0].lines.size() / 2); it != lines.end(); ++it) {
        expected.push_back(it->substr(0, it->size() - 1));
        expected.emplace_back("\n");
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
        for (std::size_t i = 0; i < taken.lines.size(); i += 2) {
            EXPECT_TRUE(taken.lines[i].starts_with("Axis 1") && taken.lines[i].ends_with(";c;d\r")) << taken.lines[i];
        }
        EXPECT_EQ(taken.rest, "Axis 9 a;b");
    }
}

TEST(LineBufferTest, ANewReadingEndReadsTheHeldBytesAgainSoTheLimitCountsTheLinesThePollWillTake) {
    const std::string reading = "1.000;";
    const std::string rest(LineBuffer::MAX_LINE_LENGTH - reading.size(), '#');
    CapturedLog log;
    {
        // The ";" no longer ends the reading: it and what follows are one line, at the limit, and
        // one byte more takes it over.
        LineBuffer buffer;
        buffer.set_reading_end({';'});
        buffer.append(reading + rest);
        buffer.set_reading_end({});
        buffer.append("#\r\nnext\r\n");
        EXPECT_EQ(buffer.long_lines_dropped(), 1u);
        EXPECT_EQ(take_all(buffer), (Taken{{"\n", "next\r", "\n"}, ""}));
    }
    {
        // The ";" now ends the reading: the line behind it starts there, and at the limit it is kept.
        LineBuffer buffer;
        buffer.append(reading + rest);
        buffer.set_reading_end({';'});
        buffer.append(std::string(reading.size(), '#') + "\r\n");
        EXPECT_EQ(buffer.long_lines_dropped(), 0u);
        EXPECT_EQ(take_all(buffer), (Taken{{reading + rest + std::string(reading.size(), '#') + "\r", "\n"}, ""}));
    }
    EXPECT_EQ(log.warnings(), 1u);
}

}  // namespace
