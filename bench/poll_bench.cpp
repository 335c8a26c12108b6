// Speed figures of the device link and the polling task, against simulated devices on
// pseudo-terminals paced as a serial line carries their bytes. Prints its tables; asserts nothing.
//
//   poll_bench [--lines N] [--settings N] [--idle-seconds S] [--stream-seconds S] [--stream-rate R]
//              [--tables LIST] [--models LIST] [--bauds LIST] [--ends LIST]

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/device_connection.hpp"
#include "models/dravik_v3/device.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/kesto_v4/device.hpp"
#include "testing/command_line.hpp"
#include "testing/dravik_v3_simulator.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"

#include "bench_core.hpp"
#include "stream_table.hpp"

namespace {

using namespace std::chrono_literals;
using bench::Clock;
using bench::Core;
using bench::ms;
using bench::wait_received;
using qorv_hardware::devices::SerialBaudRate;
namespace testing = qorv_hardware::testing;

// The one rate for the connect and poll tables; BYTES_PER_SECOND below and the "b9600" strings
// passed to connect_device must change along with it.
constexpr SerialBaudRate RATE = SerialBaudRate::B9600;
// 9600 / 10 = 960: each byte takes a start bit, eight data bits and a stop bit. A connect that
// moves 48 bytes has a floor of 48 / 960 = 0.05 s.
constexpr double BYTES_PER_SECOND = 960.0;  // 9600 baud, 10 bits a byte

// The flags write straight into these fields, and the help text prints these defaults, so a
// changed default shows in the help too.
struct Options {
    int lines = 1000;
    int settings = 20;
    double idle_seconds = 5.0;
    // Used only when --stream-rate appears among the flags seen. "--stream-rate 0" therefore keeps
    // just the full-rate row, while leaving the flag out keeps the stream table's own list of
    // rates.
    double stream_rate = 0.0;  // readings a second, when --stream-rate is given; 0: the line's full rate
};

// What the whole streaming table takes, about.
constexpr double STREAM_TABLE_MINUTES = 27;

// Nearest rank with rounding: index = p·(n−1) + 0.5, truncated. For 1000 values and p = 0.99 that
// is 989.51, so index 989. The vector is taken by value, so sorting leaves the caller's samples
// alone. An empty list gives 0, which is what a model prints when every line was lost.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::ranges::sort(values);
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    // The min keeps a p above 1 inside the vector.
    return values[std::min(at, values.size() - 1)];
}

// One simulated device of each model, with what the bench needs to drive it.
struct ModelCase {
    // The model column of every table, padded to ten characters.
    std::string name;
    std::string type;  // the JSON tag of its DevicePort
    // Builds a new simulator on each call, so each connect run and each poll measurement starts
    // from a device of its own.
    std::function<std::unique_ptr<testing::PtyHarness>()> make;
    // The cast is valid only because make in the same case builds that very simulator type. A
    // false return ends the poll loop for the model.
    std::function<bool(testing::PtyHarness&, double)> send_reading;
    // The poll and idle measurements wait, from the first received line, until this request has
    // reached the device, before any figure is taken.
    std::string last_reading_request;  // once received, the queue holds only what the bench adds
    std::string setting_command;
    std::string setting_args;
    // Matched against the simulator's received lines to time a settings call from the call to its
    // arrival.
    std::string setting_line;  // as the device receives it (without its line end)
};

// The order matters: the idle table drives models.front(), which is Kesto V4 here.
std::vector<ModelCase> model_cases() {
    std::vector<ModelCase> cases;
    cases.push_back({"Kesto V4", "kestoV4",
                     [] {
                         auto sim = std::make_unique<testing::KestoV4Simulator>();
                         // Every one of the eight axes holds a reading of 1.0 before any connect.
                         for (std::size_t axis = 0; axis < 8; ++axis) sim->receiver().set_reading(axis, 1.0);
                         return std::unique_ptr<testing::PtyHarness>(std::move(sim));
                     },
                     [](testing::PtyHarness& h, double mm) {
                         return static_cast<testing::KestoV4Simulator&>(h).send_reading(0, mm);
                     },
                     "r 8", "kesto_v4_set_serial_echo", R"({"mode":"disabled"})", "E 0"});
    cases.push_back({"Dravik V3", "dravikV3",
                     [] {
                         auto sim = std::make_unique<testing::DravikV3Simulator>();
                         for (std::size_t axis = 0; axis < 3; ++axis) sim->multiplexer().set_reading(axis, 1.0);
                         return std::unique_ptr<testing::PtyHarness>(std::move(sim));
                     },
                     [](testing::PtyHarness& h, double mm) {
                         return static_cast<testing::DravikV3Simulator&>(h).send_reading(0, mm);
                     },
                     "r 3", "dravik_v3_set_serial_echo", R"({"mode":"disabled"})", "E 0"});
    cases.push_back({"Kesto V3", "kestoV3",
                     [] {
                         auto sim = std::make_unique<testing::KestoV3Simulator>();
                         // Each Kesto V3 slot is learned as a transmitter before its reading is
                         // set; the other two models set readings directly.
                         for (std::size_t slot = 0; slot < 8; ++slot) {
                             sim->receiver().learn(
                                 slot, qorv_hardware::devices::kesto_v3::KestoV3Transmitter::SPCTransmitter);
                             sim->receiver().set_reading(slot, 1.0);
                         }
                         return std::unique_ptr<testing::PtyHarness>(std::move(sim));
                     },
                     [](testing::PtyHarness& h, double value) {
                         return static_cast<testing::KestoV3Simulator&>(h).send_reading(0, value);
                     },
                     "r 8", "kesto_v3_set_echo_mode", R"({"mode":"disabled"})", "E 0"});
    return cases;
}

// Connects straight through the model's connect, as connect_device does.
bool connect_directly(const ModelCase& model, const std::string& path) {
    using namespace qorv_hardware::devices;
    // Any type other than kestoV4 or dravikV3 falls through to Kesto V3, so a new model needs a
    // branch here. Only whether connect returned a device counts; the device is dropped at once.
    if (model.type == "kestoV4") return kesto_v4::KestoV4Device::connect(path, RATE).has_value();
    if (model.type == "dravikV3") return dravik_v3::DravikV3Device::connect(path, RATE).has_value();
    return kesto_v3::KestoV3Device::connect(path, RATE).has_value();
}

// Directions are the program's: bytes_out is what the simulator received, bytes_in what it sent.
struct ConnectFigures {
    double seconds = 0;
    double floor_seconds = 0;
    std::size_t bytes_out = 0;
    std::size_t bytes_in = 0;
    bool ok = true;
};

// Three runs, sorted by time; runs[1] is the median. Its ok flag is the only one reported, so a
// failed fastest or slowest run goes unseen.
ConnectFigures measure_connect(const ModelCase& model) {
    std::vector<ConnectFigures> runs;
    for (int run = 0; run < 3; ++run) {
        auto sim = model.make();
        // Pacing makes the bytes take line time, which is what lets the connect time be set
        // against the floor.
        sim->set_paced(true);
        // Counts start from zero just before the connect, so the floor covers that connect's
        // bytes.
        sim->reset_byte_counts();
        const auto start = Clock::now();
        const bool ok = connect_directly(model, sim->slave_path());
        const auto took = Clock::now() - start;
        ConnectFigures f;
        f.ok = ok;
        f.seconds = std::chrono::duration<double>(took).count();
        f.bytes_out = sim->bytes_received();
        f.bytes_in = sim->bytes_sent();
        // Time the bytes need at 960 bytes a second in both directions together; the ratio column
        // divides the measured seconds by this.
        f.floor_seconds = static_cast<double>(f.bytes_out + f.bytes_in) / BYTES_PER_SECOND;
        runs.push_back(f);
    }
    std::ranges::sort(runs, {}, &ConnectFigures::seconds);
    return runs[1];
}

struct PollFigures {
    std::vector<double> line_to_event_ms;
    std::vector<double> setting_to_device_ms;
    std::size_t lost = 0;
};

// A failed connect returns empty figures, which print as zeros with no lost lines.
PollFigures measure_poll(const ModelCase& model, const Options& options, std::mt19937& random) {
    PollFigures figures;
    Core core;
    auto sim = model.make();
    sim->set_paced(true);
    if (!core.call("connect_device", bench::port_args(model.type, sim->slave_path(), "b9600")).ok) {
        std::fprintf(stderr, "%s: connect failed\n", model.name.c_str());
        return figures;
    }
    // The reading requests queued at connect go out first; their readings come back as events.
    if (!wait_received(*sim, model.last_reading_request, 0, 30s)) {
        std::fprintf(stderr, "%s: reading requests did not go out\n", model.name.c_str());
    }
    // Gives the replies to the connect's requests time to land as events before event_count is
    // first read, so that a late one is not taken as the answer to the bench's first line.
    std::this_thread::sleep_for(300ms);

    // Spreads the sends over 0–50 ms, so that lines arrive at differing points of the polling
    // pass.
    std::uniform_int_distribution<int> phase_us(0, 50'000);
    for (int i = 0; i < options.lines; ++i) {
        // Taken before the send; wait_event then waits for an event beyond this count.
        const std::size_t index = core.event_count();
        if (!model.send_reading(*sim, 0.001 * i)) break;
        const auto sent = Clock::now();  // the paced send returns as the last byte is out
        const auto emitted = core.wait_event(index, 2s);
        // No event within 2 s counts as lost and adds no sample to the percentiles.
        if (!emitted) {
            ++figures.lost;
            continue;
        }
        figures.line_to_event_ms.push_back(ms(*emitted - sent));
        std::this_thread::sleep_for(std::chrono::microseconds(phase_us(random)));  // any phase of the pass
    }

    // Settings calls are spaced 0–500 ms apart, at random.
    std::uniform_int_distribution<int> gap_ms(0, 500);
    for (int i = 0; i < options.settings; ++i) {
        // Searching from here means an "E 0" received by an earlier call cannot satisfy this one.
        const std::size_t from = sim->received_lines().size();
        const std::size_t events = core.event_count();
        const auto start = Clock::now();
        // A refused call ends the settings loop for this model.
        if (!core.call(model.setting_command, model.setting_args).ok) break;
        Clock::time_point arrived;
        if (!wait_received(*sim, model.setting_line, from, 5s, &arrived)) {
            ++figures.lost;
            continue;
        }
        figures.setting_to_device_ms.push_back(ms(arrived - start));
        (void)core.wait_event(events, 2s);  // its confirmation
        std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms(random)));
    }
    return figures;
}

struct IdleFigures {
    // ru_nvcsw plus ru_nivcsw for the whole bench process, simulator threads included, so the
    // figure is not the core's alone.
    double wakeups_per_second = 0;  // context switches of the whole process
    double passes_per_second = 0;
    double cpu_percent = 0;
};

struct Usage {
    Clock::time_point at;
    double cpu_seconds;
    long switches;
};

// User plus system time: whole seconds, plus microseconds divided by 1e6.
Usage usage_now() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    const double cpu = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                       static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    return {Clock::now(), cpu, u.ru_nvcsw + u.ru_nivcsw};
}

// Rates divide by the wall time actually measured between the two snapshots, not by the seconds
// asked for, so an oversleep does not inflate them. For example, 50 switches over 5.0 s gives 10 a
// second.
IdleFigures measure_idle(Core& core, double seconds) {
    const Usage before = usage_now();
    const std::uint64_t passes_before = core.passes();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const Usage after = usage_now();
    const double wall = std::chrono::duration<double>(after.at - before.at).count();
    IdleFigures f;
    f.wakeups_per_second = static_cast<double>(after.switches - before.switches) / wall;
    f.passes_per_second = static_cast<double>(core.passes() - passes_before) / wall;
    f.cpu_percent = 100.0 * (after.cpu_seconds - before.cpu_seconds) / wall;
    return f;
}

constexpr std::string_view USAGE =
    "usage: poll_bench [--lines N] [--settings N] [--idle-seconds S] [--stream-seconds S] [--stream-rate R]\n"
    "                  [--tables LIST] [--models LIST] [--bauds LIST] [--ends LIST]\n";

// "a,b,c" as its items.
std::vector<std::string> items_of(const std::string& list) {
    // Empty items are skipped, so "a,,b" gives a and b, and "" gives no items. Tracing
    // "connect,idle": the comma at index 7 yields "connect"; from becomes 8, find returns npos and
    // is capped at 12, yielding "idle"; from becomes 13, which is past the size, so the loop
    // stops.
    std::vector<std::string> items;
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        if (comma > from) items.push_back(list.substr(from, comma - from));
        from = comma + 1;
    }
    return items;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bench::StreamOptions stream;
    std::string tables = "connect,poll,stream,idle";
    std::string models_chosen;
    std::string bauds = "9600,115200";
    std::string ends;
    const testing::ToolOption flags[] = {
        {"--lines", testing::into(options.lines)},
        {"--settings", testing::into(options.settings)},
        {"--idle-seconds", testing::into(options.idle_seconds)},
        {"--stream-seconds", testing::into(stream.seconds)},
        {"--stream-rate", testing::into(options.stream_rate)},
        {"--tables", testing::into(tables)},
        {"--models", testing::into(models_chosen)},
        {"--bauds", testing::into(bauds)},
        {"--ends", testing::into(ends)},
    };
    // No operands are taken, so any stray word is refused with the usage text.
    const auto line = testing::parse_tool_line(argc, argv, flags, /*takes_operands=*/false);
    if (!line) return testing::refuse_tool_line("poll_bench", line.error(), USAGE);
    if (line->help) {
        fmt::print(
            "Speed figures of the device link and the polling task against simulated devices on\n"
            "pseudo-terminals, their bytes paced as the line carries them (the streaming table alone takes\n"
            "about {:.0f} minutes; --lines, --stream-seconds and the lists shorten it).\n{}"
            "  --lines N          device lines per model (default {})\n"
            "  --settings N       settings calls per model (default {})\n"
            "  --idle-seconds S   length of each idle measurement (default {})\n"
            "  --stream-seconds S length of each streaming row (default {})\n"
            "  --stream-rate R    only this rate of readings a second in the streaming table; 0: the line's\n"
            "                     full rate (default: 10, 25, 50 and full)\n"
            "  --tables LIST      which tables, of connect,poll,stream,idle (default all)\n"
            "  --models LIST      streaming table: of kestoV4,dravikV3,kestoV3 (default all)\n"
            "  --bauds LIST       streaming table: of 9600,115200 (default both)\n"
            "  --ends LIST        streaming table: reading terminators, of crLf,cr,lfCr,crCr,semicolon,asterisk\n"
            "                     (default all)\n",
            STREAM_TABLE_MINUTES, USAGE, options.lines, options.settings, options.idle_seconds, stream.seconds);
        return 0;
    }
    // Names match exactly, so an unknown table name silently selects nothing.
    const std::vector<std::string> wanted_tables = items_of(tables);
    const auto wanted = [&](std::string_view table) {
        return std::ranges::find(wanted_tables, table) != wanted_tables.end();
    };
    if (std::ranges::find(line->flags_seen, std::string_view("--stream-rate")) != line->flags_seen.end()) {
        stream.rates = {options.stream_rate};
    }
    stream.models = items_of(models_chosen);
    stream.ends = items_of(ends);
    // Drops the stream table's own bauds before the list fills them, so "--bauds 115200" leaves
    // only 115200. Any other value refuses the whole command line before any table runs.
    stream.bauds.clear();
    for (const std::string& baud : items_of(bauds)) {
        if (baud != "9600" && baud != "115200") {
            return testing::refuse_tool_line("poll_bench", "--bauds takes 9600 and 115200", USAGE);
        }
        stream.bauds.push_back(std::stoi(baud));
    }

    const bench::StdoutCapture capture;
    std::FILE* out = capture.out();
    // A fixed seed repeats the same phases and gaps from run to run, so runs can be compared.
    std::mt19937 random(20261215);
    const auto models = model_cases();

    if (wanted("connect")) {
        fmt::print(out, "Connect over a pty paced at 9600 baud (median of 3)\n");
        fmt::print(out, "{:<10} {:>9} {:>8} {:>9} {:>9} {:>7}\n", "model", "bytes out", "bytes in", "floor s",
                   "connect s", "ratio");
        for (const ModelCase& model : models) {
            const ConnectFigures f = measure_connect(model);
            fmt::print(out, "{:<10} {:>9} {:>8} {:>9.3f} {:>9.3f} {:>6.3f}x{}\n", model.name, f.bytes_out, f.bytes_in,
                       f.floor_seconds, f.seconds, f.seconds / f.floor_seconds, f.ok ? "" : "  (connect failed)");
        }
        std::fflush(out);
    }

    if (wanted("poll")) {
        fmt::print(out,
                   "\nPolling at 9600 baud: device line -> emitted event over {} lines, settings call -> its line "
                   "at the device over {} calls (ms)\n",
                   options.lines, options.settings);
        fmt::print(out, "{:<10} {:>9} {:>9} {:>9} {:>11} {:>11} {:>11} {:>5}\n", "model", "line p50", "line p99",
                   "line max", "setting p50", "setting p99", "setting max", "lost");
        for (const ModelCase& model : models) {
            const PollFigures f = measure_poll(model, options, random);
            // An empty list gives 0, matching what percentile returns.
            const auto max_of = [](const std::vector<double>& v) {
                return v.empty() ? 0.0 : *std::ranges::max_element(v);
            };
            fmt::print(out, "{:<10} {:>9.1f} {:>9.1f} {:>9.1f} {:>11.1f} {:>11.1f} {:>11.1f} {:>5}\n", model.name,
                       percentile(f.line_to_event_ms, 0.5), percentile(f.line_to_event_ms, 0.99),
                       max_of(f.line_to_event_ms), percentile(f.setting_to_device_ms, 0.5),
                       percentile(f.setting_to_device_ms, 0.99), max_of(f.setting_to_device_ms), f.lost);
        }
        std::fflush(out);
    }

    if (wanted("stream")) bench::print_stream_table(stream, capture);

    if (wanted("idle")) {
        fmt::print(out, "\nIdle for {:.0f} s each (whole bench process: context switches, CPU)\n",
                   options.idle_seconds);
        fmt::print(out, "{:<28} {:>11} {:>9} {:>8}\n", "state", "wake-ups/s", "passes/s", "CPU %");
        // A Core of its own with pass counting on, given 200 ms before the first snapshot.
        Core core(/*count_passes=*/true);
        std::this_thread::sleep_for(200ms);
        const IdleFigures none = measure_idle(core, options.idle_seconds);
        fmt::print(out, "{:<28} {:>11.1f} {:>9.1f} {:>8.2f}\n", "no device", none.wakeups_per_second,
                   none.passes_per_second, none.cpu_percent);

        const ModelCase& model = models.front();
        auto sim = model.make();
        sim->set_paced(true);
        // If the connect fails, both the connected and the disconnected rows are left out without
        // a message.
        if (core.call("connect_device", bench::port_args(model.type, sim->slave_path(), "b9600")).ok) {
            (void)wait_received(*sim, model.last_reading_request, 0, 30s);
            std::this_thread::sleep_for(300ms);
            const IdleFigures connected = measure_idle(core, options.idle_seconds);
            fmt::print(out, "{:<28} {:>11.1f} {:>9.1f} {:>8.2f}\n", model.name + " connected, silent",
                       connected.wakeups_per_second, connected.passes_per_second, connected.cpu_percent);
            (void)core.call("disconnect_device", "{}");
            std::this_thread::sleep_for(200ms);
            const IdleFigures after = measure_idle(core, options.idle_seconds);
            fmt::print(out, "{:<28} {:>11.1f} {:>9.1f} {:>8.2f}\n", "disconnected again", after.wakeups_per_second,
                       after.passes_per_second, after.cpu_percent);
        }
        std::fflush(out);
    }
    return 0;
}
