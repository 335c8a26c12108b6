#pragma once

// The shared application state: the one connected device behind the device lock, the worker
// pool that runs every command, and the polling task.
//
// The device lock is an asio strand over the device lane, an event loop with one thread of its
// own: handlers posted to it run one at a time, in the order they were posted, and a handler
// waiting for its turn holds no thread. A command body, or one pass of the polling task, is one
// handler on it; `device()` may be touched only from inside such a handler. The lane's thread
// also waits out the pause between passes, so an idle pass wakes that one thread only (for the
// pause's end and the read's quiet window), with no hand-off between the pool's threads.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/thread_pool.hpp>

#include "core/device_message.hpp"
#include "core/ipc.hpp"
#include "link/errors.hpp"
#include "link/serial_port.hpp"
#include "models/detection.hpp"
#include "models/messages.hpp"

namespace app_lib::state {

class DeviceConnection;  // device_connection.hpp

// Scans the PC's serial ports for devices; a failed port listing is the error.
using PortScanner = std::function<
    std::expected<std::vector<qorv_hardware::messages::DevicePort>, qorv_hardware::devices::SerialError>()>;

// Logs a listed port that the scan leaves out (its name, or why it could not be opened): a
// warning, the name's bytes outside printable ASCII shown as \xNN:
//   serial port "/dev/tty\xff" left out of the list: its name is not UTF-8
void log_skipped_port(const qorv_hardware::devices::PortInfo& port, std::string_view reason);

// One scan that tells `skipped` of the ports it leaves out (detect_device_ports and its lister).
using SkippingScan =
    std::function<std::expected<std::vector<qorv_hardware::messages::DevicePort>, qorv_hardware::devices::SerialError>(
        const qorv_hardware::devices::SkippedPortFn& skipped)>;

// A scanner over `scan` that hands each left-out port to `log` once, not on every scan: again
// only when its reason changes, or when it is left out anew after a scan that did not leave it
// out. A failed listing forgets nothing. Scans may run on several threads at once.
PortScanner scanner_logging_skipped_ports(SkippingScan scan,
                                          qorv_hardware::devices::SkippedPortFn log = log_skipped_port);

// The pause between the end of one poll pass and the start of the next.
inline constexpr std::chrono::milliseconds POLL_PAUSE{50};

inline constexpr std::size_t MIN_WORKER_THREADS = 4;

// When the polling task runs its next pass: not until a connect wakes it (nothing to poll), after
// the pause, or without one (a complete line from the device is already waiting).
enum class NextPass : std::uint8_t { Sleep, AfterPause, AtOnce };

class AppState {
public:
    using Executor = asio::thread_pool::executor_type;
    using Strand = asio::strand<asio::io_context::executor_type>;

    struct Options {
        std::size_t worker_threads = MIN_WORKER_THREADS;  // raised to MIN_WORKER_THREADS if lower
        PortScanner scan_ports;                           // empty: the system's ports
    };

    AppState();
    explicit AppState(Options options);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;
    // Stops the pool and the device lane (pending work is dropped), waits for running handlers,
    // then drops the device.
    ~AppState();

    Executor pool() { return pool_.get_executor(); }
    Strand& device_strand() { return strand_; }

    // The device slot: empty while no device is connected. Only from a handler on device_strand().
    std::optional<DeviceConnection>& device();

    const PortScanner& scan_ports() const { return scan_ports_; }
    // Held while a scan probes the ports; a connect takes it too, so that it never opens a port
    // that a scan beside it holds: the page sends its connect without waiting for its scan.
    [[nodiscard]] std::unique_lock<std::mutex> hold_ports() { return std::unique_lock(*port_lock_); }

    // Runs `pass` on the device strand at once and then again as each pass answers, for as long
    // as this state lives: `pause` after a pass that answers AfterPause; after AtOnce as soon as
    // the handlers already waiting for the strand (commands) have run; after Sleep (nothing to
    // poll) not until wake_poll_loops(), without a timer. Nothing `pass` throws ends the loop; a
    // pass that throws counts as one that answered AfterPause.
    void start_poll_loop(std::function<NextPass()> pass, std::chrono::nanoseconds pause = POLL_PAUSE);

    // Wakes sleeping poll loops: their next pass runs as soon as the device strand is free.
    // Called when a device has been put into the slot; from any thread.
    void wake_poll_loops();

private:
    class PollLoop;

    asio::thread_pool pool_;
    asio::io_context lane_{1};
    asio::executor_work_guard<asio::io_context::executor_type> lane_work_;
    Strand strand_;
    std::thread lane_thread_;
    std::unique_ptr<std::optional<DeviceConnection>> device_;
    std::shared_ptr<std::mutex> port_lock_ = std::make_shared<std::mutex>();
    PortScanner scan_ports_;
    std::vector<std::unique_ptr<PollLoop>> poll_loops_;
};

// Emits the payload as compact JSON under DEVICE_MESSAGE_RECEIVED_EVENT (device_message.hpp). The emitter hands it
// off without blocking; a failing emitter loses this one message only.
void emit(const DeviceMessageReceived& payload, const ipc::EventEmitter& emitter);

// "Poll error: " and the error's text.
std::string poll_error_text(const qorv_hardware::devices::DeviceError& error);
// A failed poll is dropped; it shows at debug level only.
void report_poll_error(const qorv_hardware::devices::DeviceError& error);

// One pass over a device slot: poll the device once, if there is one, and emit the message the
// poll produced. A failed poll emits nothing and leaves the device in the slot. `Connection`
// is DeviceConnection, or a stand-in with the same poll() and line_waiting() in tests. Answers
// Sleep when there was no device to poll, AtOnce while a complete line waits for the next poll
// (a device that streams is taken as fast as its lines come), else AfterPause.
template <class Connection>
NextPass poll_pass(std::optional<Connection>& slot, const ipc::EventEmitter& emitter) {
    if (!slot) {
        return NextPass::Sleep;
    }
    auto polled = slot->poll();
    if (!polled) {
        report_poll_error(polled.error());
    } else if (*polled) {
        emit(DeviceMessageReceived{std::move(**polled)}, emitter);
    }
    return slot->line_waiting() ? NextPass::AtOnce : NextPass::AfterPause;
}

// Starts the polling task over the state's device slot; the task runs for the state's life.
// While the slot is empty it sleeps (no pass, no timer) until a connect wakes it; then it
// polls every `pause` again, and without the pause while lines wait. Tests may shorten the pause.
void device_poll_task(AppState& state, ipc::EventEmitter emitter, std::chrono::nanoseconds pause = POLL_PAUSE);

}  // namespace app_lib::state
