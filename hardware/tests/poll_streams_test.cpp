// Devices that keep sending: readings keep coming once the line buffer's budget is full, each
// line costs one poll whatever its line end, an over-long line is dropped however the reads cut
// it, and a device that falls silent within the spacing of queued lines gets its idle schedule.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <spdlog/spdlog.h>

#include "device_rig.hpp"
#include "models/model_list.hpp"
#include "protocol/poll_step.hpp"
#include "typed_rows.hpp"

namespace {

using namespace qorv_hardware::devices;
using qorv_hardware::testing::DeviceRig;

// The case of each model of the list, stated beside the case.
template <class Device>
struct CaseOf;

struct KestoV4Case {
    using Model = qorv_hardware::testing::KestoV4Rig;
    // comma, positionUnitsTx, no record marker: the receiver's settings after connect
    static constexpr std::string_view READING = "100000.000,MM,1\r\n";
    static constexpr char LEADING_BLANK = ' ';
    static constexpr std::size_t REQUESTS = 8;  // queued at connect
};
template <>
struct CaseOf<kesto_v4::KestoV4Device> {
    using type = KestoV4Case;
};

struct DravikV3Case {
    using Model = qorv_hardware::testing::DravikV3Rig;
    static constexpr std::string_view READING = "0.5,MM,2\r\n";
    static constexpr char LEADING_BLANK = '\t';
    static constexpr std::size_t REQUESTS = 3;
};
template <>
struct CaseOf<dravik_v3::DravikV3Device> {
    using type = DravikV3Case;
};

// Lines end at CR only: the LF of a CR LF, and any LF, is a blank at the start of the next line.
struct KestoV3Case {
    using Model = qorv_hardware::testing::KestoV3Rig;
    static constexpr std::string_view READING = "1.0,MM,4\r\n";
    static constexpr char LEADING_BLANK = '\n';
    static constexpr std::size_t REQUESTS = 8;
};
template <>
struct CaseOf<kesto_v3::KestoV3Device> {
    using type = KestoV3Case;
};

enum class Cut { Whole, EveryByte, Random };

constexpr Cut CUTS[] = {Cut::Whole, Cut::EveryByte, Cut::Random};

const char* cut_name(Cut cut) { return cut == Cut::Whole ? "whole" : cut == Cut::EveryByte ? "every byte" : "random"; }

// `bytes` cut into pieces: one piece, one byte each, or pieces of random length.
std::vector<std::string> cut_into_pieces(std::string_view bytes, Cut cut, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> length(1, 700);
    std::vector<std::string> pieces;
    while (!bytes.empty()) {
        const std::size_t n = std::min(cut == Cut::Whole       ? bytes.size()
                                       : cut == Cut::EveryByte ? std::size_t{1}
                                                               : length(random),
                                       bytes.size());
        pieces.emplace_back(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
    return pieces;
}

// What one poll gave.
struct Polled {
    bool reading = false;
    bool error = false;
    std::optional<std::string> unrecognized;
    bool other = false;
};

template <class Device>
Polled poll_once(Device& device) {
    auto result = device.poll();
    Polled polled;
    if (!result) {
        polled.error = true;
    } else if (*result) {
        const auto& value = (*result)->value;
        if (std::holds_alternative<shared::AxisReading>(value)) {
            polled.reading = true;
        } else if (const auto* text = std::get_if<shared::Unrecognized>(&value)) {
            polled.unrecognized = text->message;
        } else {
            polled.other = true;
        }
    }
    return polled;
}

template <class Case>
class PollStreams : public ::testing::Test {
protected:
    using Rig = DeviceRig<typename Case::Model>;

    // The budget's and the long line's warnings are expected here.
    void SetUp() override { spdlog::set_level(spdlog::level::off); }
    void TearDown() override { spdlog::set_level(spdlog::level::info); }

    // One read pass of `bytes`, cut into reads as asked.
    void queue_pass(Rig& rig, std::string_view bytes, Cut cut) {
        for (std::string& piece : cut_into_pieces(bytes, cut, random_)) rig.port.queue_chunk(std::move(piece));
        rig.port.queue_timeout();
    }

    static std::string lines(std::size_t count) {
        std::string bytes;
        for (std::size_t i = 0; i < count; ++i) bytes += Case::READING;
        return bytes;
    }

    // `passes` read passes of `count` readings each, cut as asked, one poll after each: every
    // poll must take a reading. How many did.
    template <class Device>
    int poll_passes(Rig& rig, Device& device, std::size_t count, Cut cut, int passes) {
        const std::string pass = lines(count);
        int readings = 0;
        for (int i = 0; i < passes; ++i) {
            queue_pass(rig, pass, cut);
            const Polled polled = poll_once(device);
            EXPECT_TRUE(polled.reading) << "pass " << i + 1;
            readings += polled.reading ? 1 : 0;
        }
        return readings;
    }

    std::mt19937 random_{25};
};

using Cases = qorv_hardware::testing::ListRows<Models, CaseOf>::type;
TYPED_TEST_SUITE(PollStreams, Cases);

TYPED_TEST(PollStreams, ReadingsKeepComingOnceTheBudgetIsFull) {
    constexpr int PASSES = 40;  // the budget is full after about 16
    for (const Cut cut : CUTS) {
        SCOPED_TRACE(cut_name(cut));
        typename TestFixture::Rig rig;
        auto device = rig.quiet_connected();
        EXPECT_EQ(this->poll_passes(rig, device, 1000, cut, PASSES), PASSES);
        EXPECT_GE(device.line_buffer().overflows(), 1u);
        EXPECT_LE(device.line_buffer().size(), LineBuffer::WAITING_LINES_BUDGET);
    }
}

TYPED_TEST(PollStreams, EachLineCostsOnePollBehindABacklog) {
    constexpr int PASSES = 100;
    for (const Cut cut : CUTS) {
        SCOPED_TRACE(cut_name(cut));
        typename TestFixture::Rig rig;
        auto device = rig.quiet_connected();
        int readings = this->poll_passes(rig, device, 2, cut, PASSES);
        EXPECT_EQ(readings, PASSES);
        // The backlog is worked off at the same pace, and then the line is idle.
        for (int i = 0; i < PASSES; ++i) readings += poll_once(device).reading ? 1 : 0;
        EXPECT_EQ(readings, 2 * PASSES);
        EXPECT_TRUE(device.line_buffer().empty());
    }
}

TYPED_TEST(PollStreams, AnOverLongLineIsDroppedHoweverTheReadsCutIt) {
    // Three blanks and 65,535 bytes: one byte over the limit, the blanks counted.
    const std::string blanks(3, TypeParam::LEADING_BLANK);
    const std::string head = "abc\r\n" + blanks;
    const std::string bytes = head + std::string(65'535, 'x') + "\r\nafter\r\n";
    struct Delivery {
        std::string name;
        std::vector<std::string> pieces;  // one a pass
    };
    std::mt19937 random(3);
    std::vector<Delivery> deliveries{
        {"whole", {bytes}},
        {"cut after the blanks", {head, bytes.substr(head.size())}},
        {"random", cut_into_pieces(bytes, Cut::Random, random)},
    };
    // Cut in two at every byte where a line starts or ends (inside the x's nothing changes).
    for (std::size_t at = 1; at < bytes.size(); at = at == head.size() + 2 ? bytes.size() - 12 : at + 1) {
        deliveries.push_back({"cut at " + std::to_string(at), {bytes.substr(0, at), bytes.substr(at)}});
    }
    for (const Delivery& delivery : deliveries) {
        SCOPED_TRACE(delivery.name);
        typename TestFixture::Rig rig;
        auto device = rig.quiet_connected();
        rig.port.queue_passes(delivery.pieces);
        std::vector<std::string> texts;
        int others = 0;
        for (std::size_t i = 0; i < delivery.pieces.size() + 4; ++i) {
            const Polled polled = poll_once(device);
            if (polled.unrecognized) texts.push_back(*polled.unrecognized);
            others += polled.reading || polled.error || polled.other ? 1 : 0;
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"abc", "after"}));
        EXPECT_EQ(others, 0);
        EXPECT_EQ(device.line_buffer().long_lines_dropped(), 1u);
    }
}

TYPED_TEST(PollStreams, ADeviceThatFallsSilentWithinTheSpacingGetsTheIdleSchedule) {
    using namespace std::chrono_literals;
    // A partial line that keeps growing holds the line busy as whole lines do.
    for (const bool whole_lines : {true, false}) {
        SCOPED_TRACE(whole_lines ? "a line every poll" : "one partial line");
        typename TestFixture::Rig rig;
        auto device = rig.quiet_connected();
        const auto start = rig.port.now();
        int polls = 0;
        while (rig.port.now() + 30ms < start + TypeParam::Model::QUEUED_LINE_SPACING) {
            this->queue_pass(rig, whole_lines ? TypeParam::READING : "7", Cut::Whole);
            rig.port.advance(10ms);
            (void)poll_once(device);
            ++polls;
        }
        EXPECT_GE(polls, 10);
        EXPECT_TRUE(rig.port.writes().empty());
        if (!whole_lines) {
            rig.port.queue_chunk("\r");
            (void)poll_once(device);  // the partial line taken whole
            EXPECT_TRUE(rig.port.writes().empty());
        }
        // Falls silent: the queue goes on the idle schedule, as after connect.
        int idle_polls = 0;
        while (rig.port.writes().empty() && idle_polls < 100) {
            (void)poll_once(device);
            ++idle_polls;
        }
        EXPECT_EQ(idle_polls, TypeParam::Model::FIRST_WRITE_POLL);
        EXPECT_EQ(rig.port.writes(), std::vector<std::string>{"r 1\n"});
    }
}

}  // namespace
