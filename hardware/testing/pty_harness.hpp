#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "link/baud_rate.hpp"
#include "link/posix_io.hpp"

namespace qorv_hardware::testing {

enum class LineEnd { Lf, Cr, CrLf };

[[nodiscard]] std::string_view line_end_bytes(LineEnd end);

// A simulated device on the master side of a pseudo-terminal. The program under test opens
// slave_path() with the real termios port.
//
// Both sides are set raw right after creation (before anyone opens the slave), so nothing is
// echoed or translated. The harness keeps one slave descriptor of its own, to read the speed the
// program set: at any other rate than its own it stays silent, as a real device would.
//
// Incoming bytes are cut into lines at `line_terminator`; each line (without it) goes to
// on_line(), whose replies are written back, each followed by `reply_end`. The default on_line()
// asks the line handler, or else the reply table (keyed by the line with blanks trimmed).
//
// Model simulators derive from this class or hand it a handler. A subclass must call start() at
// the end of its constructor and stop() at the start of its destructor, so the thread never
// calls into a half-built or half-destroyed object. All knobs and send() are thread-safe.
//
// The harness's thread runs at a raised priority where the machine allows it, so that a busy
// machine does not starve the simulator; and starting a harness stretches the program's reply
// budget, since a process stopped as a whole stops its simulators too while the budget's wall
// time runs on. Two environment variables steer the rig: QORV_RIG_REPLY_DELAY_MS delays every
// answer, QORV_RIG_REPLY_ROUNDS sets the budget.
class PtyHarness {
public:
    using LineHandler = std::function<std::vector<std::string>(std::string_view line)>;
    using ReplyTable = std::map<std::string, std::vector<std::string>, std::less<>>;

    struct Options {
        devices::SerialBaudRate baud_rate = devices::SerialBaudRate::B9600;
        char line_terminator = '\n';
        LineEnd reply_end = LineEnd::CrLf;
        // Further bytes that also end an incoming line (e.g. "\n" for a CR device that also takes
        // LF-ended command lines). on_line() can ask which byte ended its line.
        std::string_view also_ending_lines{};
    };

    explicit PtyHarness(Options options);
    PtyHarness();
    virtual ~PtyHarness();
    PtyHarness(const PtyHarness&) = delete;
    PtyHarness& operator=(const PtyHarness&) = delete;

    // False when the pty could not be created; error() says why.
    [[nodiscard]] bool valid() const { return master_fd_.valid(); }
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] const std::string& slave_path() const { return slave_path_; }

    void start();
    void stop();

    void set_line_handler(LineHandler handler);
    void set_reply_table(ReplyTable table);
    void set_silent(bool silent);
    // Takes every line as usual (the device's state follows it) but sends no reply: a device
    // that stops confirming.
    void set_replies_muted(bool muted);
    void set_reply_delay(std::chrono::milliseconds delay);
    void set_reply_end(LineEnd end);
    void set_baud_rate(devices::SerialBaudRate rate);
    // Paces the bytes both ways as a serial line at the harness's baud rate would (10 bits a
    // byte): a received line is handled only once its last byte would have arrived, and output
    // leaves byte by byte at the line's speed (send() returns when the last byte is out).
    void set_paced(bool paced);

    // Bytes received from the program and sent to it, since the start or the last reset.
    [[nodiscard]] std::size_t bytes_received() const { return bytes_received_; }
    [[nodiscard]] std::size_t bytes_sent() const { return bytes_sent_; }
    void reset_byte_counts();

    // Unsolicited output: `line` plus the reply end, or bytes exactly as given. Returns false
    // when the bytes could not be written (unplugged, or nobody reads and the pty is full).
    bool send(std::string_view line);
    bool send_raw(std::string_view bytes);

    // Pulls the cable: stops the thread and closes the master (and the harness's slave), so the
    // program's port sees a hang-up.
    void unplug();

    struct ReceivedLine {
        std::string text;
        std::chrono::steady_clock::time_point at;
    };

    // Every complete line received, whatever the rate or silence.
    [[nodiscard]] std::vector<std::string> received_lines() const;
    // The same with the time each line was complete.
    [[nodiscard]] std::vector<ReceivedLine> received_log() const;
    // Lines answered (received at the right rate while not silent).
    [[nodiscard]] std::size_t answered_line_count() const;

protected:
    virtual std::vector<std::string> on_line(std::string_view line);
    // The byte that ended the line being handled; meaningful only inside on_line().
    [[nodiscard]] char ending_of_current_line() const { return current_ending_; }

private:
    void run();
    void handle_line(const std::string& line, std::chrono::steady_clock::time_point arrived);
    [[nodiscard]] bool slave_speed_matches() const;
    bool write_master(std::string_view bytes);

    Options options_;
    devices::posix::OwnedFd master_fd_;
    devices::posix::OwnedFd slave_fd_;
    devices::posix::OwnedFd wake_fd_;
    std::string slave_path_;
    std::string error_;

    mutable std::mutex mutex_;  // knobs, handler, table, logs
    LineHandler handler_;
    ReplyTable table_;
    bool silent_ = false;
    bool replies_muted_ = false;
    std::chrono::milliseconds reply_delay_{0};
    const std::chrono::milliseconds rig_reply_delay_;  // from the environment, for every answer
    std::vector<ReceivedLine> received_;
    std::size_t answered_ = 0;

    char current_ending_{};                                   // only touched on the harness thread
    std::chrono::steady_clock::time_point received_until_{};  // paced arrival of the last byte read

    std::atomic<bool> paced_{false};
    std::atomic<std::size_t> bytes_received_{0};
    std::atomic<std::size_t> bytes_sent_{0};
    std::chrono::steady_clock::time_point sent_until_{};  // under write_mutex_
    [[nodiscard]] std::chrono::nanoseconds byte_time() const;

    std::mutex write_mutex_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace qorv_hardware::testing
