/*
 * Implements the bench helpers. Core puts the real command handler and a polling task around one
 * AppState and records each emitted event with its time under one mutex. A single condition
 * variable wakes every waiter, and call turns the handler's callback reply into a blocking result.
 * The free functions poll a simulated device's received log and sum this process's thread CPU time
 * from /proc. StdoutCapture sends standard output to an unlinked temporary file and keeps a
 * duplicate of the real output for the tables.
 */
#include "bench_core.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace bench {

using namespace std::chrono_literals;

// Fractional milliseconds, so 1500 µs gives 1.5.
double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

Core::Core(bool count_passes) {
    registry_ = std::make_shared<const app_lib::commands::CommandRegistry>(app_lib::commands::command_table());
    handler_ = app_lib::commands::make_command_handler(registry_, state_);
    // Readings are counted by substring match on the payload, outside the lock since the counter
    // is atomic; the event is appended under the lock and waiters are notified after it is
    // released.
    app_lib::ipc::EventEmitter emitter = [this](std::string_view, std::string payload) {
        if (payload.find(R"("type":"axisReading")") != std::string::npos) ++readings_;
        {
            std::scoped_lock lock(mutex_);
            events_.push_back({Clock::now(), std::move(payload)});
        }
        changed_.notify_all();
    };
    // With counting, each pass first bumps passes_ and then runs the program's poll_pass at the
    // program's POLL_PAUSE.
    if (!count_passes) {
        app_lib::state::device_poll_task(state_, std::move(emitter));
        return;
    }
    state_.start_poll_loop(
        [this, emitter] {
            ++passes_;
            return app_lib::state::poll_pass(state_.device(), emitter);
        },
        app_lib::state::POLL_PAUSE);
}

app_lib::ipc::CommandReply Core::call(std::string_view command, std::string args) {
    std::promise<app_lib::ipc::CommandReply> promise;
    auto answer = promise.get_future();
    // args must be valid JSON, since parse throws otherwise; the reply may arrive from another
    // thread, and the future carries it back.
    handler_(command, nlohmann::json::parse(args),
             [&promise](app_lib::ipc::CommandReply reply) { promise.set_value(reply); });
    // With no reply within 30 seconds, the result is a failure reading "no answer".
    if (answer.wait_for(30s) != std::future_status::ready) return app_lib::ipc::CommandReply::failure("no answer");
    return answer.get();
}

std::size_t Core::event_count() {
    std::scoped_lock lock(mutex_);
    return events_.size();
}

std::optional<Clock::time_point> Core::wait_event(std::size_t index, Clock::duration timeout) {
    std::unique_lock lock(mutex_);
    // Gives nullopt when fewer than index + 1 events exist at the timeout.
    if (!changed_.wait_for(lock, timeout, [&] { return events_.size() > index; })) return std::nullopt;
    return events_[index].at;
}

std::optional<Clock::time_point> Core::wait_event_holding(std::size_t from, std::string_view text,
                                                          Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    std::optional<Clock::time_point> found;
    // The scan position survives wake-ups, so each event is checked once; the first match at or
    // after `from` wins, and nullopt means none before the deadline.
    std::size_t looked = from;
    changed_.wait_until(lock, deadline, [&] {
        for (; looked < events_.size(); ++looked) {
            if (events_[looked].payload.find(text) != std::string::npos) {
                found = events_[looked].at;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::uint64_t Core::wait_readings(std::uint64_t count, Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return readings_ >= count; });
    // The count when the wait ended, which is below `count` if the deadline passed.
    return readings_;
}

std::string port_args(std::string_view type, const std::string& path, std::string_view baud) {
    // Doubled braces are fmt escapes; ("kestoV4", "/dev/pts/3", "b9600") gives
    // {"port":{"type":"kestoV4","comPort":"/dev/pts/3","baudRate":"b9600","fwVersion":"bench"}}.
    return fmt::format(R"({{"port":{{"type":"{}","comPort":"{}","baudRate":"{}","fwVersion":"bench"}}}})", type, path,
                       baud);
}

bool wait_received(const qorv_hardware::testing::PtyHarness& sim, std::string_view line, std::size_t from,
                   Clock::duration timeout, Clock::time_point* when) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        // Each round copies the whole log and scans from `from`; the deadline is checked after the
        // scan, so even a zero timeout scans once.
        const auto log = sim.received_log();
        for (std::size_t i = from; i < log.size(); ++i) {
            if (log[i].text == line) {
                if (when != nullptr) *when = log[i].at;
                return true;
            }
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
}

std::vector<int> thread_ids() {
    std::vector<int> tids;
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) return tids;
    while (const dirent* entry = ::readdir(dir)) {
        // "." and ".." parse as 0 and are skipped.
        const int tid = std::atoi(entry->d_name);
        if (tid > 0) tids.push_back(tid);
    }
    ::closedir(dir);
    return tids;
}

double threads_cpu_seconds(const std::vector<int>& tids) {
    // Clock ticks per second, read once.
    static const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    double seconds = 0;
    for (const int tid : tids) {
        std::ifstream stat(fmt::format("/proc/self/task/{}/stat", tid));
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The last ')' closes the thread name, which may itself hold spaces or parentheses; +2
        // skips ") ". A thread that has ended leaves an empty read and is skipped.
        const auto name_end = text.rfind(')');
        if (name_end == std::string::npos) continue;
        // After the name: state (field 3) ... utime (14), stime (15).
        std::istringstream fields(text.substr(name_end + 2));
        std::string field;
        double utime = 0;
        double stime = 0;
        for (int number = 3; number <= 15 && fields >> field; ++number) {
            if (number == 14) utime = std::atof(field.c_str());
            if (number == 15) stime = std::atof(field.c_str());
        }
        seconds += (utime + stime) / ticks;
    }
    return seconds;
}

StdoutCapture::StdoutCapture() {
    std::fflush(stdout);
    // Flushing first sends pending output to the real stdout before the duplicate is taken for the
    // tables.
    out_ = ::fdopen(::dup(STDOUT_FILENO), "w");
    char name[] = "/tmp/poll_bench_stdout_XXXXXX";
    // mkstemp fills the XXXXXX; the unlinked file lives only as long as its descriptor; on failure
    // stdout stays unredirected.
    file_ = ::mkstemp(name);
    if (file_ >= 0) {
        ::unlink(name);
        ::dup2(file_, STDOUT_FILENO);
    }
    // If the duplicate could not be opened, the tables go to stdout itself.
    if (out_ == nullptr) out_ = stdout;
}

StdoutCapture::~StdoutCapture() {
    std::fflush(stdout);
    if (out_ != stdout) {
        std::fflush(out_);
        ::dup2(::fileno(out_), STDOUT_FILENO);
        std::fclose(out_);
    }
    if (file_ >= 0) ::close(file_);
}

long StdoutCapture::mark() const {
    std::fflush(stdout);
    // The file's end is the byte count printed so far, after a flush; 0 without a file.
    return file_ < 0 ? 0 : static_cast<long>(::lseek(file_, 0, SEEK_END));
}

std::string StdoutCapture::since(long from) const {
    const long end = mark();
    // The length is end minus from, clamped at 0; pread reads at `from` without moving the file
    // offset, and a short read trims the text.
    std::string text(static_cast<std::size_t>(std::max(0L, end - from)), '\0');
    if (file_ < 0 || text.empty()) return {};
    const ssize_t got = ::pread(file_, text.data(), text.size(), from);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return text;
}

}  // namespace bench
