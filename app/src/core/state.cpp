#include "core/state.hpp"

#include <algorithm>
#include <cassert>
#include <map>
#include <mutex>
#include <string>

#include <asio/bind_executor.hpp>
#include <asio/post.hpp>

#include "core/device_connection.hpp"
#include "logging/logging.hpp"
#include "models/detection.hpp"

namespace app_lib::state {

namespace {

constexpr std::string_view MODULE = "app_lib::state";

}  // namespace

// One polling task: a pass on the strand, then a pause on the timer, then the next pass; or,
// while lines wait, the next pass posted to the strand behind the commands already waiting; or,
// after a pass with nothing to poll, no timer at all until wake() is posted to the strand.
class AppState::PollLoop {
public:
    PollLoop(AppState& state, std::function<NextPass()> pass, std::chrono::nanoseconds pause)
        : state_(state), pass_(std::move(pass)), pause_(pause), timer_(state.device_strand()) {}

    void start() { post_pass(); }

    // On the strand.
    void wake() {
        if (!asleep_) {
            return;
        }
        asleep_ = false;
        run_pass();
    }

private:
    void post_pass() {
        asio::post(state_.device_strand(), [this] { run_pass(); });
    }

    void run_pass() {
        NextPass next = NextPass::AfterPause;
        try {
            next = pass_();
        } catch (...) {
            // A pass that throws is dropped like a failed poll; the task goes on.
        }
        switch (next) {
            case NextPass::Sleep: asleep_ = true; return;
            case NextPass::AfterPause: arm_timer(); return;
            case NextPass::AtOnce: post_pass(); return;
        }
    }

    // Armed as the pass ends; the lock is released when this handler returns, a few
    // instructions later, so the pause is spent without it. The timer lives on the lane, whose
    // one thread wakes for it and runs the next pass itself.
    void arm_timer() {
        try {
            timer_.expires_after(pause_);
            timer_.async_wait(asio::bind_executor(state_.device_strand(), [this](const asio::error_code& error) {
                if (error) {
                    return;  // cancelled: the state is going away
                }
                run_pass();
            }));
        } catch (...) {
            // Nothing left to carry the task on; the process is out of memory.
        }
    }

    AppState& state_;
    std::function<NextPass()> pass_;
    std::chrono::nanoseconds pause_;
    asio::steady_timer timer_;
    bool asleep_ = false;  // only touched on the strand
};

void log_skipped_port(const qorv_hardware::devices::PortInfo& port, std::string_view reason) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string name;
    for (const char c : port.name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
            name += "\\x";
            name += hex[byte >> 4];
            name += hex[byte & 0x0f];
        } else {
            name += c;
        }
    }
    logging::log(logging::Level::Warn, MODULE,
                 "serial port \"" + name + "\" left out of the list: " + std::string(reason));
}

PortScanner scanner_logging_skipped_ports(SkippingScan scan, qorv_hardware::devices::SkippedPortFn log) {
    struct Logged {
        std::mutex mutex;
        std::map<std::string, std::string> reasons;  // what each port left out last time was logged with
    };
    return [scan = std::move(scan), log = std::move(log), logged = std::make_shared<Logged>()] {
        std::vector<std::pair<qorv_hardware::devices::PortInfo, std::string>> skipped;
        auto found = scan([&](const qorv_hardware::devices::PortInfo& port, std::string_view reason) {
            skipped.emplace_back(port, std::string(reason));
        });
        if (!found) {
            return found;
        }
        std::map<std::string, std::string> now;
        std::scoped_lock lock(logged->mutex);
        for (const auto& [port, reason] : skipped) {
            const auto before = logged->reasons.find(port.name);
            if ((before == logged->reasons.end() || before->second != reason) && log) {
                log(port, reason);
            }
            now.insert_or_assign(port.name, reason);
        }
        logged->reasons = std::move(now);
        return found;
    };
}

AppState::AppState() : AppState(Options{}) {}

AppState::AppState(Options options)
    : pool_(std::max(options.worker_threads, MIN_WORKER_THREADS)),
      lane_work_(asio::make_work_guard(lane_)),
      strand_(asio::make_strand(lane_.get_executor())),
      device_(std::make_unique<std::optional<DeviceConnection>>()),
      scan_ports_(std::move(options.scan_ports)) {
    lane_thread_ = std::thread([this] { lane_.run(); });
    if (!scan_ports_) {
        scan_ports_ = scanner_logging_skipped_ports([](const qorv_hardware::devices::SkippedPortFn& skipped) {
            return qorv_hardware::devices::detect_device_ports(skipped);
        });
    }
    // One scan at a time, and no connect beside a scan (hold_ports()): a scan holds each port while
    // it probes it, so a second scan beside it (a reload's, say) would find those ports taken and
    // leave their devices out, and a connect would fail to open its port.
    scan_ports_ = [scan = std::move(scan_ports_), one_at_a_time = port_lock_] {
        const std::scoped_lock lock(*one_at_a_time);
        return scan();
    };
}

AppState::~AppState() {
    pool_.stop();
    lane_.stop();
    pool_.join();
    lane_thread_.join();
    // The timers go while their pool still exists; pending handlers never run.
    poll_loops_.clear();
    device_.reset();
}

std::optional<DeviceConnection>& AppState::device() {
    assert(strand_.running_in_this_thread() && "the device slot is touched only under the device lock");
    return *device_;
}

void AppState::wake_poll_loops() {
    asio::post(strand_, [this] {
        for (const auto& loop : poll_loops_) {
            loop->wake();
        }
    });
}

void AppState::start_poll_loop(std::function<NextPass()> pass, std::chrono::nanoseconds pause) {
    auto loop = std::make_unique<PollLoop>(*this, std::move(pass), pause);
    PollLoop& started = *loop;
    poll_loops_.push_back(std::move(loop));
    started.start();
}

std::string poll_error_text(const qorv_hardware::devices::DeviceError& error) {
    return "Poll error: " + qorv_hardware::devices::to_string(error);
}

void report_poll_error(const qorv_hardware::devices::DeviceError& error) {
    if (logging::enabled(logging::Level::Debug, MODULE)) {
        logging::log(logging::Level::Debug, MODULE, poll_error_text(error));
    }
}

void emit(const DeviceMessageReceived& payload, const ipc::EventEmitter& emitter) {
    if (!emitter) {
        return;
    }
    try {
        emitter(DEVICE_MESSAGE_RECEIVED_EVENT, payload.to_json());
    } catch (...) {
        // A failed emission loses this message only.
    }
}

void device_poll_task(AppState& state, ipc::EventEmitter emitter, std::chrono::nanoseconds pause) {
    state.start_poll_loop([&state, emitter = std::move(emitter)] { return poll_pass(state.device(), emitter); }, pause);
}

}  // namespace app_lib::state
