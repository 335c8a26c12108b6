/*
 * Measures how a simulated device streaming readings over a pty affects the program, for each
 * model, reading terminator setting, baud and rate: whether every reading is taken, how soon a
 * settings call reaches the device and is confirmed, and how much CPU the program's threads spend.
 * print_stream_table walks the chosen combinations and calls measure_row for each. measure_row
 * connects through Core, runs a thread that sends readings at the asked pace, makes the settings
 * call one second in, then waits until one second past the stream's end for the readings, the
 * setting line and its confirmation event. verdict reduces each row to "met" or the targets it
 * missed.
 */
#include "stream_table.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "testing/dravik_v3_simulator.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"

namespace bench {
namespace {

using namespace std::chrono_literals;
using qorv_hardware::devices::SerialBaudRate;
namespace testing = qorv_hardware::testing;

// The reading terminator settings in the devices' order (the index is the setting's digit), with
// the bytes that end a reading under each.
struct ReadingEnd {
    std::string_view json_name;
    std::string_view shown;
    std::string_view bytes;
};
// The index is the number passed around as `end`, and device_at casts that same number to the
// model's terminator enum, so this order must match the devices' own order.
constexpr std::array<ReadingEnd, 6> READING_ENDS{{
    {"crLf", "CR LF", "\r\n"},
    {"cr", "CR", "\r"},
    {"lfCr", "LF CR", "\n\r"},
    {"crCr", "CR CR", "\r\r"},
    {"semicolon", ";", ";"},
    {"asterisk", "*", "*"},
}};

// Readings of axis (or slot) 1 as the devices' factory output settings lay them out (position,
// units, axis; comma between; three decimals in millimetres), without their terminator.
constexpr std::array<std::string_view, 4> READINGS{"12.500,MM,1", "12.505,MM,1", "-0.125,MM,1", "103.250,MM,1"};

// One entry per model: how to build its simulator, the line that marks connect's requests as sent,
// and a settings call with the line the device must receive and the event text that confirms it.
struct StreamModel {
    std::string_view name;
    std::string_view type;
    // A simulated device at `baud` whose readings end as terminator setting `end` says.
    std::function<std::unique_ptr<testing::PtyHarness>(SerialBaudRate baud, std::uint8_t end)> make;
    std::string_view last_reading_request;  // the last line queued at connect
    std::string_view setting_command;
    std::string_view setting_args;
    std::string_view setting_line;  // as the device receives it, without its line end
    std::string_view confirmation;  // in the payload of the confirmation's event
};

template <class Simulator, class Terminator>
std::unique_ptr<testing::PtyHarness> device_at(SerialBaudRate baud, std::uint8_t end) {
    auto sim = std::make_unique<Simulator>(typename Simulator::Options{.baud_rate = baud});
    auto settings = sim->behaviour().settings();
    // Picks serial_terminator_char where the model's settings have it and terminator_char
    // otherwise; a settings type with neither field does not compile.
    if constexpr (requires { settings.serial_terminator_char; }) {
        settings.serial_terminator_char = static_cast<Terminator>(end);
    } else {
        settings.terminator_char = static_cast<Terminator>(end);
    }
    sim->behaviour().set_settings(settings);
    sim->set_paced(true);
    return sim;
}

const std::array<StreamModel, 3>& stream_models() {
    using namespace qorv_hardware::devices;
    static const std::array<StreamModel, 3> models{{
        {"Kesto V4", "kestoV4", device_at<testing::KestoV4Simulator, kesto_v4::KestoV4SerialTerminatorMode>, "r 8",
         "kesto_v4_set_serial_echo", R"({"mode":"disabled"})", "E 0", R"("type":"serialEchoModeSet")"},
        {"Dravik V3", "dravikV3", device_at<testing::DravikV3Simulator, dravik_v3::DravikV3SerialTerminatorMode>, "r 3",
         "dravik_v3_set_serial_echo", R"({"mode":"disabled"})", "E 0", R"("type":"serialEchoModeSet")"},
        {"Kesto V3", "kestoV3", device_at<testing::KestoV3Simulator, kesto_v3::KestoV3TerminatorChar>, "r 8",
         "kesto_v3_set_echo_mode", R"({"mode":"disabled"})", "E 0", R"("type":"echoSet")"},
    }};
    return models;
}

constexpr auto FULL_RATE_GAP = std::chrono::microseconds(50);

// Any baud other than 115200 runs at 9600, so a 57600 in the options is run at 9600 but printed as
// 57600.
SerialBaudRate baud_rate(int baud) { return baud == 115200 ? SerialBaudRate::B115200 : SerialBaudRate::B9600; }

struct StreamRow {
    std::string failure;  // set when the row has no figures: the device was lost, or no connect
    double seconds = 0;   // the stream's length as sent
    std::size_t sent = 0;
    std::uint64_t taken = 0;  // readings emitted by one second after the stream's end
    std::optional<double> to_device_ms;
    std::optional<double> confirmed_ms;
    bool setting_refused = false;
    double cpu_percent = 0;  // the program's threads over the stream
};

StreamRow measure_row(const StreamModel& model, std::uint8_t end, int baud, double rate, double seconds,
                      const StdoutCapture& capture) {
    StreamRow row;
    Core core;
    // Taken before the simulator is made, so threads it starts afterwards are not in the snapshot
    // and the CPU figure covers only the program's threads.
    std::vector<int> program_threads = thread_ids();
    std::erase(program_threads, static_cast<int>(::getpid()));  // the bench's own main thread
    auto sim = model.make(baud_rate(baud), end);
    if (!sim->valid()) {
        row.failure = "no pty: " + sim->error();
        return row;
    }
    const auto connected =
        core.call("connect_device", port_args(model.type, sim->slave_path(), fmt::format("b{}", baud)));
    if (!connected.ok) {
        row.failure = "connect failed";
        return row;
    }
    // The reading requests queued at connect go out first (where the program lets them).
    (void)wait_received(*sim, model.last_reading_request, 0, 15s);
    // Adds a second after connect's requests, so their traffic falls before the baselines taken
    // below.
    std::this_thread::sleep_for(1s);

    // Only output printed after this mark is searched for read errors at the end.
    const long printed = capture.mark();
    const std::string ending(READING_ENDS[end].bytes);
    const auto length = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // Rate 25 gives a 40 ms period; rate 0 gives zero, which means no scheduled sleep and
    // FULL_RATE_GAP after each send instead.
    const auto period = rate > 0
                            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate))
                            : Clock::duration::zero();
    const std::uint64_t readings_before = core.readings();
    const double cpu_before = threads_cpu_seconds(program_threads);
    std::atomic<bool> unsent{false};
    Clock::time_point stream_end;
    const auto start = Clock::now();
    std::thread device([&] {
        for (std::size_t i = 0;; ++i) {
            // Each send is scheduled from start, not from the previous send, so a slow send does
            // not push the later ones back: at 25 a second, reading 10 is due at 400 ms.
            if (period > Clock::duration::zero()) std::this_thread::sleep_until(start + period * static_cast<long>(i));
            // Checked after the sleep, so no reading goes out at or after the stream's requested
            // end.
            if (Clock::now() >= start + length) break;
            if (!sim->send_raw(std::string(READINGS[i % READINGS.size()]) + ending)) {
                unsent = true;
                break;
            }
            // Written only by the device thread; the main thread reads it after join.
            ++row.sent;
            // At full rate, leave the line free a moment after each reading: the simulator's write
            // lock is not fair, and its replies would otherwise wait for the stream's end.
            if (period == Clock::duration::zero()) std::this_thread::sleep_for(FULL_RATE_GAP);
        }
        stream_end = Clock::now();
    });

    std::this_thread::sleep_until(start + 1s);
    // Both baselines are taken just before the call, so the waits below only find the setting line
    // and confirmation that came after it.
    const std::size_t lines_from = sim->received_log().size();
    const std::size_t events_from = core.event_count();
    const auto called = Clock::now();
    row.setting_refused = !core.call(model.setting_command, std::string(model.setting_args)).ok;
    device.join();
    // Read after join, so the figure covers the whole stream, including the settings call.
    const double cpu_after = threads_cpu_seconds(program_threads);
    // Uses the stream's real end, which is earlier than asked if a send failed; for example, 1.2
    // CPU seconds over a 5 s stream gives 24%.
    row.seconds = std::chrono::duration<double>(stream_end - start).count();
    row.cpu_percent = 100.0 * (cpu_after - cpu_before) / row.seconds;

    // One deadline shared by the three waits; each gets only what remains of it.
    const auto settled = stream_end + 1s;
    // The target is every reading sent; the result counts those emitted by the deadline, measured
    // from the baseline.
    row.taken = core.wait_readings(readings_before + row.sent, settled) - readings_before;
    Clock::time_point arrived;
    if (wait_received(*sim, model.setting_line, lines_from, settled - Clock::now(), &arrived)) {
        row.to_device_ms = ms(arrived - called);
    }
    if (const auto confirmed = core.wait_event_holding(events_from, model.confirmation, settled)) {
        row.confirmed_ms = ms(*confirmed - called);
    }
    // Lost before the teardown, whose own read errors do not count.
    if (unsent) row.failure = "device lost: the line stopped taking bytes";
    if (capture.since(printed).find("Read error") != std::string::npos) row.failure = "device lost: read error";
    (void)core.call("disconnect_device", "{}");
    return row;
}

// A figure that never arrived prints as "never" instead of a number.
std::string figure_ms(const std::optional<double>& value) {
    return value ? fmt::format("{:.0f}", *value) : std::string("never");
}

// The targets a row missed, or "met".
std::string verdict(const StreamRow& row, bool costed) {
    std::vector<std::string> missed;
    if (row.taken < row.sent) missed.emplace_back("taken");
    // "change" is missed on a refused call, a missing time, or a time over one second; for
    // example, a confirmation at 1200 ms misses.
    if (row.setting_refused || !row.to_device_ms || *row.to_device_ms > 1000.0 || !row.confirmed_ms ||
        *row.confirmed_ms > 1000.0) {
        missed.emplace_back("change");
    }
    // CPU is judged only when the caller says the row is costed, which is 115200 baud at full
    // rate.
    if (costed && row.cpu_percent >= 50.0) missed.emplace_back("CPU");
    if (missed.empty()) return "met";
    std::string text = "missed:";
    for (const std::string& which : missed) text += " " + which;
    return text;
}

// An empty list selects every name.
bool chosen(const std::vector<std::string>& list, std::string_view name) {
    return list.empty() || std::ranges::find(list, name) != list.end();
}

}  // namespace

void print_stream_table(const StreamOptions& options, const StdoutCapture& capture) {
    std::FILE* out = capture.out();
    fmt::print(out,
               "\nStreaming: a device sending readings for {:.0f} s (bytes paced as the line carries them), a "
               "settings call 1 s in\n"
               "Targets, every row: every line sent taken by 1 s after the stream ends (\"taken\"); the change at "
               "the device and its confirmation within 1 s of the call (\"change\"); at 115200 and full rate, under "
               "half a core (\"CPU\")\n",
               options.seconds);
    fmt::print(out, "{:<10} {:<6} {:>6} {:>5} {:>8} {:>10} {:>12} {:>10} {:>12} {:>6}  {}\n", "model", "end", "baud",
               "rate", "lines/s", "readings/s", "taken", "device ms", "confirmed ms", "CPU %", "targets");
    std::fflush(out);
    for (const StreamModel& model : stream_models()) {
        if (!chosen(options.models, model.type)) continue;
        for (std::uint8_t end = 0; end < READING_ENDS.size(); ++end) {
            if (!chosen(options.ends, READING_ENDS[end].json_name)) continue;
            for (const int baud : options.bauds) {
                for (const double rate : options.rates) {
                    const StreamRow row = measure_row(model, end, baud, rate, options.seconds, capture);
                    const std::string shown_rate = rate > 0 ? fmt::format("{:.0f}", rate) : std::string("full");
                    fmt::print(out, "{:<10} {:<6} {:>6} {:>5} ", model.name, READING_ENDS[end].shown, baud, shown_rate);
                    if (!row.failure.empty()) {
                        fmt::print(out, "{}\n", row.failure);
                    } else {
                        // Both rates are over the stream's real length: 125 readings sent over 5.0
                        // s prints 25.0 lines/s.
                        const double sent_rate = static_cast<double>(row.sent) / row.seconds;
                        const double taken_rate = static_cast<double>(row.taken) / row.seconds;
                        fmt::print(out, "{:>8.1f} {:>10.1f} {:>12} {:>10} {:>12} {:>6.1f}  {}{}\n", sent_rate,
                                   taken_rate, fmt::format("{}/{}", row.taken, row.sent), figure_ms(row.to_device_ms),
                                   figure_ms(row.confirmed_ms), row.cpu_percent,
                                   verdict(row, baud == 115200 && rate <= 0),
                                   row.setting_refused ? " (the settings call failed)" : "");
                    }
                    std::fflush(out);
                }
            }
        }
    }
}

}  // namespace bench
