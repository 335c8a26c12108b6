// Project headers first: termios.h defines B1200 and friends as macros.
#include "testing/pty_harness.hpp"
#include "testing/simulator_text.hpp"

#include "link/posix_io.hpp"
#include "link/query.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace qorv_hardware::testing {

namespace {

namespace posix = devices::posix;

bool make_raw(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        return false;
    }
    ::cfmakeraw(&settings);
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

// A whole number from the environment, or `fallback` when unset or not a number.
long environment_number(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= 0 ? value : fallback;
}

// The simulator's thread runs ahead of every ordinary thread where the machine lets it, so a
// busy machine cannot starve it past the program's reply budget. It blocks on the pty and never
// spins, so it takes no time from anyone while it waits.
bool raise_priority(std::thread& thread) {
    sched_param param{};
    param.sched_priority = 1;
    return ::pthread_setschedparam(thread.native_handle(), SCHED_FIFO, &param) == 0;
}

// The rigs' own timing. A simulator thread raised ahead of the program answers at once, but a
// process stopped as a whole (a loaded machine's scheduler, a debugger, a job-control stop) stops
// the simulator with it while the program's reply budget, wall time, runs on: a stop that falls
// between a query and its answer would end the query. So the pty rigs always stretch the budget
// to STRETCHED_RIG_REPLY_ROUNDS passes; the budget's own tests run on the in-memory port's clock.
// QORV_RIG_REPLY_ROUNDS sets the budget for the whole process instead; QORV_RIG_REPLY_DELAY_MS
// delays every answer of every simulator, on top of a test's own delay: with it far past the real
// budget (e.g. 250 ms) and the budget stretched, the tiers show that no test depends on how fast a
// simulator is served.
constexpr long STRETCHED_RIG_REPLY_ROUNDS = 40;

void apply_rig_reply_budget() {
    const long rounds = environment_number("QORV_RIG_REPLY_ROUNDS", STRETCHED_RIG_REPLY_ROUNDS);
    devices::stretch_reply_budget(static_cast<int>(std::min(rounds, 100'000L)));
}

}  // namespace

std::string_view line_end_bytes(LineEnd end) {
    switch (end) {
        case LineEnd::Lf: return "\n";
        case LineEnd::Cr: return "\r";
        case LineEnd::CrLf: return "\r\n";
    }
    return "\n";
}

PtyHarness::PtyHarness() : PtyHarness(Options{}) {}

PtyHarness::PtyHarness(Options options)
    : options_(options),
      rig_reply_delay_(std::chrono::milliseconds(std::min(environment_number("QORV_RIG_REPLY_DELAY_MS", 0), 60'000L))) {
    master_fd_.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master_fd_.valid()) {
        error_ = posix::os_error(errno, "posix_openpt").message;
        return;
    }
    const int master = master_fd_.get();
    char name[128] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        error_ = posix::os_error(errno, "pty set-up").message;
        master_fd_.reset();
        return;
    }
    slave_path_ = name;
    // Raw on both sides before the program can open the slave: no echo, no CR/LF translation.
    slave_fd_.reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave_fd_.valid() || !make_raw(master) || !make_raw(slave_fd_.get())) {
        error_ = posix::os_error(errno, "pty raw mode").message;
        slave_fd_.reset();
        master_fd_.reset();
        return;
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    wake_fd_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

PtyHarness::~PtyHarness() {
    stop();
    slave_fd_.reset();
    master_fd_.reset();
    wake_fd_.reset();
}

void PtyHarness::start() {
    if (!valid() || thread_.joinable()) {
        return;
    }
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
    (void)raise_priority(thread_);  // where the machine does not allow it, the stretched budget still holds
    apply_rig_reply_budget();
}

void PtyHarness::stop() {
    if (!thread_.joinable()) {
        return;
    }
    stopping_ = true;
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_.get(), &one, sizeof one);
    thread_.join();
}

void PtyHarness::set_line_handler(LineHandler handler) {
    const std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void PtyHarness::set_reply_table(ReplyTable table) {
    const std::lock_guard lock(mutex_);
    table_ = std::move(table);
}

void PtyHarness::set_silent(bool silent) {
    const std::lock_guard lock(mutex_);
    silent_ = silent;
}

void PtyHarness::set_replies_muted(bool muted) {
    const std::lock_guard lock(mutex_);
    replies_muted_ = muted;
}

void PtyHarness::set_reply_delay(std::chrono::milliseconds delay) {
    const std::lock_guard lock(mutex_);
    reply_delay_ = delay;
}

void PtyHarness::set_reply_end(LineEnd end) {
    const std::lock_guard lock(mutex_);
    options_.reply_end = end;
}

void PtyHarness::set_baud_rate(devices::SerialBaudRate rate) {
    const std::lock_guard lock(mutex_);
    options_.baud_rate = rate;
}

void PtyHarness::set_paced(bool paced) { paced_ = paced; }

void PtyHarness::reset_byte_counts() {
    bytes_received_ = 0;
    bytes_sent_ = 0;
}

std::chrono::nanoseconds PtyHarness::byte_time() const {
    devices::SerialBaudRate rate{};
    {
        const std::lock_guard lock(mutex_);
        rate = options_.baud_rate;
    }
    return std::chrono::nanoseconds(10'000'000'000LL / static_cast<long long>(devices::baud_rate_value(rate)));
}

bool PtyHarness::send(std::string_view line) {
    LineEnd end{};
    {
        const std::lock_guard lock(mutex_);
        end = options_.reply_end;
    }
    std::string bytes(line);
    bytes += line_end_bytes(end);
    return write_master(bytes);
}

bool PtyHarness::send_raw(std::string_view bytes) { return write_master(bytes); }

void PtyHarness::unplug() {
    stop();
    const std::lock_guard lock(write_mutex_);
    slave_fd_.reset();
    master_fd_.reset();
}

std::vector<std::string> PtyHarness::received_lines() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> lines;
    lines.reserve(received_.size());
    for (const ReceivedLine& line : received_) {
        lines.push_back(line.text);
    }
    return lines;
}

std::vector<PtyHarness::ReceivedLine> PtyHarness::received_log() const {
    const std::lock_guard lock(mutex_);
    return received_;
}

std::size_t PtyHarness::answered_line_count() const {
    const std::lock_guard lock(mutex_);
    return answered_;
}

std::vector<std::string> PtyHarness::on_line(std::string_view line) {
    LineHandler handler;
    {
        const std::lock_guard lock(mutex_);
        if (!handler_) {
            const auto found = table_.find(sim_trim(line));
            return found == table_.end() ? std::vector<std::string>{} : found->second;
        }
        handler = handler_;
    }
    return handler(line);
}

bool PtyHarness::write_master(std::string_view bytes) {
    const bool paced = paced_;
    const std::chrono::nanoseconds per_byte = paced ? byte_time() : std::chrono::nanoseconds{0};
    const std::lock_guard lock(write_mutex_);
    bytes_sent_ += bytes.size();
    // Paced: byte i is out at start + (i + 1) byte times; what is due is written in one go, so
    // the sleeps' own lateness does not add up.
    const auto start = std::max(std::chrono::steady_clock::now(), sent_until_);
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (!master_fd_.valid()) {
            return false;
        }
        std::size_t due = bytes.size();
        if (paced) {
            const auto now = std::chrono::steady_clock::now();
            due = std::min(bytes.size(), static_cast<std::size_t>((now - start) / per_byte));
            if (due <= done) {
                std::this_thread::sleep_until(start + per_byte * static_cast<long long>(done + 1));
                continue;
            }
        }
        const ssize_t written = ::write(master_fd_.get(), bytes.data() + done, due - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN) {
            return false;
        }
        const auto revents = posix::poll_for(master_fd_.get(), POLLOUT, std::chrono::milliseconds(1000), "write");
        if (!revents || (*revents & POLLOUT) == 0) {
            return false;
        }
    }
    if (paced) {
        sent_until_ = start + per_byte * static_cast<long long>(bytes.size());
    }
    return true;
}

bool PtyHarness::slave_speed_matches() const {
    termios settings{};
    if (!slave_fd_.valid() || ::tcgetattr(slave_fd_.get(), &settings) != 0) {
        return false;
    }
    const auto wanted = posix::termios_speed(options_.baud_rate);
    return wanted && ::cfgetospeed(&settings) == *wanted && ::cfgetispeed(&settings) == *wanted;
}

void PtyHarness::handle_line(const std::string& line, std::chrono::steady_clock::time_point arrived) {
    std::chrono::milliseconds delay{};
    LineEnd end{};
    bool muted = false;
    {
        const std::lock_guard lock(mutex_);
        received_.push_back({line, std::chrono::steady_clock::now()});
        if (silent_ || !slave_speed_matches()) {
            return;
        }
        ++answered_;
        delay = reply_delay_ + rig_reply_delay_;
        end = options_.reply_end;
        muted = replies_muted_;
    }
    std::vector<std::string> replies = on_line(line);
    if (muted || replies.empty()) {
        return;
    }
    // The delay counts from the line's arrival, so answers to lines that came together are not
    // queued behind each other's delays.
    if (const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(arrived + delay - std::chrono::steady_clock::now());
        left.count() > 0) {
        (void)posix::poll_for(wake_fd_.get(), POLLIN, left, "reply delay");
        if (stopping_) {
            return;
        }
    }
    std::string bytes;
    for (const std::string& reply : replies) {
        bytes += reply;
        bytes += line_end_bytes(end);
    }
    (void)write_master(bytes);
}

void PtyHarness::run() {
    std::string pending;
    char chunk[512];
    while (!stopping_) {
        pollfd entries[2] = {{master_fd_.get(), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
        const int ready = ::poll(entries, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (stopping_ || (entries[1].revents & POLLIN) != 0) {
            return;
        }
        if ((entries[0].revents & POLLIN) == 0) {
            if ((entries[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                // Cannot happen while the harness holds its own slave open; avoid spinning anyway.
                (void)posix::poll_for(wake_fd_.get(), POLLIN, std::chrono::milliseconds(5), "wake");
            }
            continue;
        }
        const ssize_t got = ::read(master_fd_.get(), chunk, sizeof chunk);
        if (got <= 0) {
            continue;
        }
        const auto arrived = std::chrono::steady_clock::now();
        pending.append(chunk, static_cast<std::size_t>(got));
        bytes_received_ += static_cast<std::size_t>(got);
        const bool paced = paced_;
        if (paced) {
            // The program wrote these at once; on a line they would arrive one byte time apart.
            received_until_ =
                std::max(std::chrono::steady_clock::now(), received_until_) + byte_time() * static_cast<long long>(got);
        }
        std::string endings;
        {
            const std::lock_guard lock(mutex_);
            endings.push_back(options_.line_terminator);
            endings += options_.also_ending_lines;
        }
        for (std::size_t end = pending.find_first_of(endings); end != std::string::npos;
             end = pending.find_first_of(endings)) {
            const std::string line = pending.substr(0, end);
            current_ending_ = pending[end];
            pending.erase(0, end + 1);
            if (paced) {
                std::this_thread::sleep_until(received_until_);
            }
            handle_line(line, arrived);
        }
    }
}

}  // namespace qorv_hardware::testing
