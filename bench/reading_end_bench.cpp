// What a change of the reading end costs the poll while lines are held: a link over the in-memory
// port holds N KiB of waiting readings, and the poll takes them one a poll until none is left,
// passed another reading end on every poll (flipping) or always the same one (steady). Prints the
// process CPU time of the draining; asserts nothing.
//
//   reading_end_bench [--held LIST] [--repeat N]

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <ctime>
#include <expected>
#include <iterator>
#include <ranges>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "link/baud_rate.hpp"
#include "link/device_link.hpp"
#include "link/line_buffer.hpp"
#include "link/line_rule.hpp"
#include "protocol/poll_step.hpp"
#include "testing/command_line.hpp"
#include "testing/in_memory_port.hpp"

namespace {

namespace devices = qorv_hardware::devices;
namespace shared = devices::shared;
namespace testing = qorv_hardware::testing;

// One Kesto V4 reading with its line end: 13 bytes.
constexpr std::string_view READING_LINE = "12.500,MM,1\r\n";
// Each differs from the one before it, the first from the last too, so every poll changes it.
constexpr devices::ReadingEnd FLIPPING_ENDS[] = {{}, {';'}, {'*'}, {';', 3}};
constexpr devices::ReadingEnd STEADY_END{';'};
// More than the buffer keeps waiting would be dropped before the first poll.
constexpr std::size_t MAX_HELD_KIB = devices::LineBuffer::WAITING_LINES_BUDGET / 1024;

struct Drained {
    std::size_t polls = 0;
    std::size_t bytes = 0;
    double cpu_seconds = 0;
    bool every_poll_took_a_line = true;
    bool port_clock_still = true;  // no read waited, not even on the port's own clock
};

double process_cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Fills the buffer before the first poll, so every poll finds a line waiting and its read takes
// only what has arrived: nothing, at once, from the port's empty script.
Drained drain(std::size_t held_kib, bool flipping) {
    testing::InMemoryPort port;
    devices::DeviceLink link(port.handle(), "in-memory", devices::SerialBaudRate::B9600, "bench",
                             devices::LineBuffer(devices::CR_OR_LF));
    devices::LineBuffer& buffer = link.line_buffer();
    buffer.set_reading_end(flipping ? FLIPPING_ENDS[0] : STEADY_END);
    std::string held;
    while (held.size() + READING_LINE.size() <= held_kib * 1024) held += READING_LINE;
    buffer.append(held);
    const auto start_clock = port.now();

    shared::PollPacing pacing;
    Drained drained;
    const double start = process_cpu_seconds();
    while (!buffer.empty()) {
        const devices::ReadingEnd end =
            flipping ? FLIPPING_ENDS[(drained.polls + 1) % std::size(FLIPPING_ENDS)] : STEADY_END;
        const auto taken =
            shared::next_poll_line(link, pacing, /*status_query_allowed=*/false, shared::ReadErrors::Quiet, end);
        ++drained.polls;
        if (!taken || !*taken) {
            drained.every_poll_took_a_line = false;
            break;
        }
    }
    drained.cpu_seconds = process_cpu_seconds() - start;
    drained.bytes = held.size() - buffer.size();
    drained.port_clock_still = port.now() == start_clock;
    return drained;
}

// The run of median CPU time of `repeat` runs.
Drained median_drain(std::size_t held_kib, bool flipping, int repeat) {
    std::vector<Drained> runs;
    runs.reserve(static_cast<std::size_t>(repeat));
    for (int run = 0; run < repeat; ++run) runs.push_back(drain(held_kib, flipping));
    std::ranges::sort(runs, {}, &Drained::cpu_seconds);
    return runs[runs.size() / 2];
}

std::expected<void, std::string> take_held(std::string_view text, std::vector<std::size_t>& held) {
    held.clear();
    for (const auto piece : std::views::split(text, ',')) {
        const std::string_view item(piece.begin(), piece.end());
        std::size_t kib = 0;
        const auto [stopped, error] = std::from_chars(item.data(), item.data() + item.size(), kib);
        if (error != std::errc{} || stopped != item.data() + item.size() || kib == 0 || kib > MAX_HELD_KIB) {
            return std::unexpected(fmt::format("not a list of KiB from 1 to {}", MAX_HELD_KIB));
        }
        held.push_back(kib);
    }
    return {};
}

constexpr std::string_view USAGE = "usage: reading_end_bench [--held LIST] [--repeat N]\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> held = {16, 128};
    int repeat = 5;
    const testing::ToolOption flags[] = {
        {"--held", [&held](std::string_view value) { return take_held(value, held); }},
        {"--repeat", testing::into(repeat)},
    };
    const auto line = testing::parse_tool_line(argc, argv, flags, /*takes_operands=*/false);
    if (!line) return testing::refuse_tool_line("reading_end_bench", line.error(), USAGE);
    if (repeat < 1) return testing::refuse_tool_line("reading_end_bench", "--repeat takes 1 or more", USAGE);
    if (line->help) {
        fmt::print(
            "CPU time the poll takes to drain the readings a link holds, when each poll is passed another\n"
            "reading end (none, ';', '*', the third ';') and when it is always ';'.\n{}"
            "  --held LIST   KiB of waiting readings, such as 16,128 (default 16,128; at most {})\n"
            "  --repeat N    runs of each row; the median is printed (default {})\n",
            USAGE, MAX_HELD_KIB, repeat);
        return 0;
    }

    fmt::print("Draining held readings of {} bytes over the in-memory port, one a poll (median of {})\n",
               READING_LINE.size(), repeat);
    fmt::print("{:>8} {:<8} {:>7} {:>11} {:>9} {:>11}\n", "held KiB", "end", "polls", "bytes taken", "CPU s",
               "CPU s/MiB");
    bool sound = true;
    for (const std::size_t kib : held) {
        for (const bool flipping : {true, false}) {
            const Drained d = median_drain(kib, flipping, repeat);
            const double mib = static_cast<double>(d.bytes) / (1024.0 * 1024.0);
            fmt::print("{:>8} {:<8} {:>7} {:>11} {:>9.4f} {:>11.4f}\n", kib, flipping ? "flipping" : "steady", d.polls,
                       d.bytes, d.cpu_seconds, mib > 0 ? d.cpu_seconds / mib : 0.0);
            sound = sound && d.every_poll_took_a_line && d.port_clock_still;
        }
    }
    if (!sound) {
        fmt::print("note: a poll took no line or a read waited on the port's clock; the figures are not of the take\n");
    }
    return 0;
}
