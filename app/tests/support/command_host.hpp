#pragma once

// The application core without a window: the real command table, dispatcher, state and polling
// task, with the port lister injected. A test calls commands by name with JSON, gets their
// answers, and sees every event the polling task emits.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/registry.hpp"
#include "core/device_connection.hpp"
#include "core/ipc.hpp"
#include "core/state.hpp"
#include "link/serial_port.hpp"

namespace app_test {

struct Event {
    std::string name;
    std::string payload;
};

// The argument value that the shell would hand over for `text`; text that is not JSON gives
// null, which has no keys, so every argument of a command counts as missing.
nlohmann::json arguments_from_text(std::string_view text);

class CommandHost {
public:
    struct Options {
        // Ports that get_available_ports scans; none: no port at all.
        std::shared_ptr<qorv_hardware::devices::PortLister> port_lister;
        // How the scan opens them; empty: the termios port.
        qorv_hardware::devices::PortOpener port_opener;
        // Shorter than the program's pause so that tests of queued lines run quickly.
        std::chrono::nanoseconds poll_pause = std::chrono::milliseconds(2);
        bool start_polling = true;
        // Off where a long stream of events would grow the record (a bench): events are then
        // only forwarded, and events() stays empty.
        bool keep_events = true;
    };

    static constexpr std::chrono::seconds ANSWER_TIMEOUT{30};

    CommandHost();
    explicit CommandHost(Options options);
    ~CommandHost();
    CommandHost(const CommandHost&) = delete;
    CommandHost& operator=(const CommandHost&) = delete;

    // Calls the command with the arguments written as JSON text and waits for its answer. A call left unanswered within
    // ANSWER_TIMEOUT gives {false, "no answer"}.
    app_lib::ipc::CommandReply call(std::string_view command, std::string args_json = "{}");
    std::future<app_lib::ipc::CommandReply> call_async(std::string_view command, std::string args_json = "{}");

    // Hands every later event on to `sink` as well (a window's or a process's own output), from
    // the thread that emitted it.
    void forward_events(app_lib::ipc::EventEmitter sink);

    // Events in the order they were emitted.
    std::vector<Event> events() const;
    std::size_t event_count() const;
    // Waits until at least `count` events have come; false on time-out.
    bool wait_for_events(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Waits until `done` holds for the events seen so far; false on time-out.
    bool wait_for(const std::function<bool(const std::vector<Event>&)>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Runs `f` on the device strand (under the device lock) with the slot and waits for it.
    template <class F>
    auto with_device(F f) -> decltype(f(std::declval<std::optional<app_lib::state::DeviceConnection>&>())) {
        using R = decltype(f(std::declval<std::optional<app_lib::state::DeviceConnection>&>()));
        std::packaged_task<R()> task([this, &f] { return f(state_->device()); });
        auto result = task.get_future();
        run_on_device_strand([&task] { task(); });
        return result.get();
    }

    app_lib::state::AppState& state() { return *state_; }
    const app_lib::commands::CommandRegistry& registry() const { return *registry_; }
    const app_lib::ipc::CommandHandler& handler() const { return handler_; }

private:
    void run_on_device_strand(std::function<void()> f);
    void record_event(std::string_view name, std::string payload);

    std::unique_ptr<app_lib::state::AppState> state_;
    std::shared_ptr<const app_lib::commands::CommandRegistry> registry_;
    app_lib::ipc::CommandHandler handler_;

    mutable std::mutex events_mutex_;
    std::condition_variable events_changed_;
    std::vector<Event> events_;
    bool keep_events_ = true;
    app_lib::ipc::EventEmitter sink_;
};

}  // namespace app_test
