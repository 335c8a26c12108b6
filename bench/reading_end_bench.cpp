// What a change of the reading end costs the poll while lines are held, over the in-memory port.
// Prints the process CPU time of each run; asserts nothing. Two tables:
//
// - drain: a link holds N KiB of waiting readings, and the poll takes them one a poll until none
//   is left, passed another reading end on every poll (flipping) or always the same one (steady).
//   A new end ends every byte held again, so flipping costs one pass over what is held a poll.
// - confirmations: a Kesto V4 device object, connected over the port, is sent N KiB at once:
//   readings with the device's terminator confirmation every 4 KiB, alternating between ";" and
//   CR LF (each re-ends what is held behind it), or always the terminator already in force (no
//   change). Its poll() takes every line, as the program polls it; the time counts the reads too.
//
//   reading_end_bench [--tables LIST] [--held LIST] [--repeat N]

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <ctime>
#include <expected>
#include <iterator>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "link/baud_rate.hpp"
#include "link/device_link.hpp"
#include "link/errors.hpp"
#include "link/line_buffer.hpp"
#include "link/line_rule.hpp"
#include "link/serial_port.hpp"
#include "models/kesto_v4/device.hpp"
#include "protocol/poll_step.hpp"
#include "testing/command_line.hpp"
#include "testing/in_memory_port.hpp"
#include "testing/kesto_v4_simulator.hpp"

namespace {

namespace devices = qorv_hardware::devices;
namespace kesto_v4 = devices::kesto_v4;
namespace shared = devices::shared;
namespace testing = qorv_hardware::testing;

// One Kesto V4 reading with its line end: 13 bytes.
constexpr std::string_view READING_LINE = "12.500,MM,1\r\n";
// Each differs from the one before it, the first from the last too, so every poll changes it.
constexpr devices::ReadingEnd FLIPPING_ENDS[] = {{}, {';'}, {'*'}, {';', 3}};
constexpr devices::ReadingEnd STEADY_END{';'};
// More than the buffer keeps waiting would be dropped before the first poll.
constexpr std::size_t MAX_HELD_KIB = devices::LineBuffer::WAITING_LINES_BUDGET / 1024;

double process_cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double per_mib(double seconds, std::size_t bytes) {
    const double mib = static_cast<double>(bytes) / (1024.0 * 1024.0);
    return mib > 0 ? seconds / mib : 0.0;
}

// The run of median CPU time of `repeat` runs of `run`.
template <class Make>
std::invoke_result_t<const Make&> median_of(int repeat, const Make& make) {
    using Run = std::invoke_result_t<const Make&>;
    std::vector<Run> runs;
    runs.reserve(static_cast<std::size_t>(repeat));
    for (int at = 0; at < repeat; ++at) runs.push_back(make());
    std::ranges::sort(runs, {}, &Run::cpu_seconds);
    return runs[runs.size() / 2];
}

// --- drain: the line buffer alone, passed a reading end each poll ---

struct Drained {
    std::size_t polls = 0;
    std::size_t bytes = 0;
    double cpu_seconds = 0;
    bool every_poll_took_a_line = true;
    bool port_clock_still = true;  // no read waited, not even on the port's own clock
};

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
        buffer.set_reading_end(end);
        const auto taken =
            shared::next_poll_line(link, pacing, /*status_query_allowed=*/false, shared::ReadErrors::Quiet);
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

void print_drain_table(const std::vector<std::size_t>& held, int repeat) {
    fmt::print("Draining held readings of {} bytes over the in-memory port, one a poll (median of {})\n",
               READING_LINE.size(), repeat);
    fmt::print("{:>8} {:<8} {:>7} {:>11} {:>9} {:>11}\n", "held KiB", "end", "polls", "bytes taken", "CPU s",
               "CPU s/MiB");
    bool sound = true;
    for (const std::size_t kib : held) {
        for (const bool flipping : {true, false}) {
            const Drained d = median_of(repeat, [&] { return drain(kib, flipping); });
            fmt::print("{:>8} {:<8} {:>7} {:>11} {:>9.4f} {:>11.4f}\n", kib, flipping ? "flipping" : "steady", d.polls,
                       d.bytes, d.cpu_seconds, per_mib(d.cpu_seconds, d.bytes));
            sound = sound && d.every_poll_took_a_line && d.port_clock_still;
        }
    }
    if (!sound) {
        fmt::print("note: a poll took no line or a read waited on the port's clock; the figures are not of the take\n");
    }
}

// --- confirmations: a Kesto V4 device sent readings and terminator confirmations ---

// The receiver's readings (factory output settings: position, units, axis; comma) under each of
// the two terminators, and its confirmation of each, as it sends them.
constexpr std::string_view READING_CR_LF = "12.500,MM,1\r\n";
constexpr std::string_view READING_SEMICOLON = "12.500,MM,1;";
constexpr std::string_view CONFIRMS_CR_LF = "Terminator now set to <CR/LF>.\r\n";
constexpr std::string_view CONFIRMS_SEMICOLON = "Terminator now set to ;.\r\n";
// A confirmation ends each run of this many bytes of the stream.
constexpr std::size_t CONFIRMATION_EVERY = 4 * 1024;

enum class Confirmations : std::uint8_t { Alternating, KeptCrLf, KeptSemicolon };

struct ConfirmationsRow {
    Confirmations kind;
    std::string_view name;
};
constexpr ConfirmationsRow CONFIRMATIONS_ROWS[] = {
    {Confirmations::Alternating, "; and CR LF by turns"},
    {Confirmations::KeptCrLf, "CR LF kept"},
    {Confirmations::KeptSemicolon, "; kept"},
};

// What the device sends, at most `held_kib` KiB, and how many readings and confirmations it holds.
struct Stream {
    std::string bytes;
    std::size_t readings = 0;
    std::size_t confirmations = 0;
};

Stream stream_of(std::size_t held_kib, Confirmations kind) {
    const std::size_t limit = held_kib * 1024;
    bool semicolon = kind == Confirmations::KeptSemicolon;
    Stream stream;
    std::size_t run_start = 0;
    for (;;) {
        const std::string_view reading = semicolon ? READING_SEMICOLON : READING_CR_LF;
        const bool next_semicolon = kind == Confirmations::Alternating ? !semicolon : semicolon;
        const std::string_view confirmation = next_semicolon ? CONFIRMS_SEMICOLON : CONFIRMS_CR_LF;
        const std::size_t run = stream.bytes.size() - run_start;
        if (run + reading.size() + confirmation.size() > CONFIRMATION_EVERY) {
            if (stream.bytes.size() + confirmation.size() > limit) break;
            stream.bytes += confirmation;
            ++stream.confirmations;
            semicolon = next_semicolon;
            run_start = stream.bytes.size();
            continue;
        }
        if (stream.bytes.size() + reading.size() > limit) break;
        stream.bytes += reading;
        ++stream.readings;
    }
    return stream;
}

struct Taken {
    std::size_t polls = 0;
    std::size_t bytes = 0;
    std::size_t readings = 0;
    std::size_t confirmations = 0;
    std::size_t others = 0;  // any other message, and failed polls
    double cpu_seconds = 0;
    bool connected = true;
    bool all_taken = true;
};

// Connects a Kesto V4 over the in-memory port (the simulated receiver answers connect's queries,
// then goes quiet), sends it the whole stream in one chunk and polls until nothing is held: the
// first poll reads all of it, the others take a line each.
Taken take_stream(const Stream& stream, Confirmations kind) {
    testing::InMemoryPort port;
    testing::KestoV4Receiver receiver;
    auto settings = testing::KestoV4Receiver::factory_settings();
    settings.serial_terminator_char = kind == Confirmations::KeptSemicolon
                                          ? kesto_v4::KestoV4SerialTerminatorMode::Semicolon
                                          : kesto_v4::KestoV4SerialTerminatorMode::CrLf;
    receiver.set_settings(settings);
    port.set_responder([&receiver](std::string_view line, char) { return receiver.respond(line); });
    const devices::PortOpener opener = [&port](const std::string&, devices::SerialBaudRate)
        -> std::expected<std::unique_ptr<devices::SerialPort>, devices::SerialError> { return port.handle(); };
    auto connection = kesto_v4::KestoV4Device::connect("in-memory", devices::SerialBaudRate::B115200, opener);
    Taken taken;
    if (!connection) {
        taken.connected = false;
        return taken;
    }
    kesto_v4::KestoV4Device device = std::move(connection->device);
    port.set_responder({});
    port.queue_chunk(stream.bytes);

    using Message = kesto_v4::KestoV4Message;
    // Every line a poll, and a few polls more for a line a pause must end.
    const std::size_t poll_limit = stream.readings + stream.confirmations + 8;
    const double start = process_cpu_seconds();
    do {
        auto polled = device.poll();
        ++taken.polls;
        if (!polled) {
            ++taken.others;
        } else if (*polled) {
            const Message::Value& value = (*polled)->value;
            if (std::holds_alternative<Message::AxisReading>(value)) {
                ++taken.readings;
            } else if (std::holds_alternative<Message::SerialTerminatorModeSet>(value)) {
                ++taken.confirmations;
            } else {
                ++taken.others;
            }
        }
    } while (!device.line_buffer().empty() && taken.polls < poll_limit);
    taken.cpu_seconds = process_cpu_seconds() - start;
    taken.all_taken = device.line_buffer().empty() && port.pending_script_entries() == 0;
    taken.bytes = stream.bytes.size() - device.line_buffer().size();
    return taken;
}

void print_confirmations_table(const std::vector<std::size_t>& held, int repeat) {
    fmt::print(
        "A Kesto V4 over the in-memory port sent readings with a terminator confirmation every {} bytes,\n"
        "all of it at once; its poll() takes every line (median of {})\n",
        CONFIRMATION_EVERY, repeat);
    fmt::print("{:>8} {:<20} {:>7} {:>9} {:>8} {:>6} {:>6} {:>9} {:>11}\n", "held KiB", "confirmations", "polls",
               "bytes", "readings", "confs", "others", "CPU s", "CPU s/MiB");
    bool sound = true;
    for (const std::size_t kib : held) {
        for (const ConfirmationsRow& row : CONFIRMATIONS_ROWS) {
            const Stream stream = stream_of(kib, row.kind);
            const Taken t = median_of(repeat, [&] { return take_stream(stream, row.kind); });
            fmt::print("{:>8} {:<20} {:>7} {:>9} {:>8} {:>6} {:>6} {:>9.4f} {:>11.4f}\n", kib, row.name, t.polls,
                       t.bytes, t.readings, t.confirmations, t.others, t.cpu_seconds, per_mib(t.cpu_seconds, t.bytes));
            sound = sound && t.connected && t.all_taken && t.readings == stream.readings &&
                    t.confirmations == stream.confirmations && t.others == 0;
        }
    }
    if (!sound) {
        fmt::print(
            "note: a connect failed, bytes were left, or the messages differ from what was sent (the readings and\n"
            "confirmations of each stream); the figures are not of the device's messages\n");
    }
}

// --- the command line ---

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

struct Tables {
    bool drain = false;
    bool confirmations = false;
};

std::expected<void, std::string> take_tables(std::string_view text, Tables& tables) {
    tables = {};
    for (const auto piece : std::views::split(text, ',')) {
        const std::string_view item(piece.begin(), piece.end());
        if (item == "drain") {
            tables.drain = true;
        } else if (item == "confirmations") {
            tables.confirmations = true;
        } else {
            return std::unexpected("not a list of drain, confirmations");
        }
    }
    return {};
}

constexpr std::string_view USAGE = "usage: reading_end_bench [--tables LIST] [--held LIST] [--repeat N]\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> held = {16, 128};
    Tables tables{.drain = true, .confirmations = true};
    int repeat = 5;
    const testing::ToolOption flags[] = {
        {"--tables", [&tables](std::string_view value) { return take_tables(value, tables); }},
        {"--held", [&held](std::string_view value) { return take_held(value, held); }},
        {"--repeat", testing::into(repeat)},
    };
    const auto line = testing::parse_tool_line(argc, argv, flags, /*takes_operands=*/false);
    if (!line) return testing::refuse_tool_line("reading_end_bench", line.error(), USAGE);
    if (repeat < 1) return testing::refuse_tool_line("reading_end_bench", "--repeat takes 1 or more", USAGE);
    if (line->help) {
        fmt::print(
            "CPU time the poll takes to take the lines held, when the reading end changes under them.\n"
            "drain: a link's poll passed another reading end each poll (none, ';', '*', the third ';'), and\n"
            "always ';' (flipping at 128 KiB takes some seconds a run). confirmations: a Kesto V4 sent its\n"
            "terminator confirmation every {} bytes, changing it (';' and CR LF by turns) or not.\n{}"
            "  --tables LIST  drain, confirmations (default both)\n"
            "  --held LIST    KiB of readings held, such as 16,128 (default 16,128; at most {})\n"
            "  --repeat N     runs of each row; the median is printed (default {})\n",
            CONFIRMATION_EVERY, USAGE, MAX_HELD_KIB, repeat);
        return 0;
    }

    if (tables.drain) print_drain_table(held, repeat);
    if (tables.drain && tables.confirmations) fmt::print("\n");
    if (tables.confirmations) print_confirmations_table(held, repeat);
    return 0;
}
