#pragma once

// What the bench tables share: the application core around one state, as the program runs it,
// and the ways of watching a simulated device.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/registry.hpp"
#include "core/device_connection.hpp"
#include "core/state.hpp"
#include "testing/pty_harness.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d);

// The real command handler and polling task around one state; events are time-stamped as they
// are emitted. With `count_passes` the task is the program's pass wrapped to count its passes;
// otherwise it is the program's own polling task.
class Core {
public:
    explicit Core(bool count_passes = false);

    app_lib::ipc::CommandReply call(std::string_view command, std::string args);

    std::size_t event_count();
    // The time of event number `index` (0-based), waiting for it up to `timeout`.
    std::optional<Clock::time_point> wait_event(std::size_t index, Clock::duration timeout);
    // The time of the first event from number `from` on whose payload holds `text`, waiting up to
    // `deadline`.
    std::optional<Clock::time_point> wait_event_holding(std::size_t from, std::string_view text,
                                                        Clock::time_point deadline);
    // Waits until `count` readings have been emitted or `deadline` passes; gives the readings.
    std::uint64_t wait_readings(std::uint64_t count, Clock::time_point deadline);

    std::uint64_t passes() const { return passes_; }
    std::uint64_t readings() const { return readings_; }

private:
    struct Event {
        Clock::time_point at;
        std::string payload;
    };

    app_lib::state::AppState state_;
    std::shared_ptr<const app_lib::commands::CommandRegistry> registry_;
    app_lib::ipc::CommandHandler handler_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
    std::atomic<std::uint64_t> passes_{0};
    std::atomic<std::uint64_t> readings_{0};
};

// The connect_device arguments for a device of JSON tag `type` on `path` at `baud` ("b9600").
std::string port_args(std::string_view type, const std::string& path, std::string_view baud);

// Waits until the device has received `line` as line number `from` or later; `when` gets the time
// the line was complete at the device.
bool wait_received(const qorv_hardware::testing::PtyHarness& sim, std::string_view line, std::size_t from,
                   Clock::duration timeout, Clock::time_point* when = nullptr);

// CPU seconds of the given threads of this process, from /proc (threads that have ended count 0).
double threads_cpu_seconds(const std::vector<int>& tids);
// The threads of this process now.
std::vector<int> thread_ids();

// The program's standard output goes to a file of its own, so that what it prints ("Read error"
// lines at a teardown) stays out of the tables; the tables go to `out()`.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    [[nodiscard]] std::FILE* out() const { return out_; }
    // How much the program has printed so far.
    [[nodiscard]] long mark() const;
    // What it printed since `from`.
    [[nodiscard]] std::string since(long from) const;

private:
    std::FILE* out_ = nullptr;
    int file_ = -1;
};

}  // namespace bench
