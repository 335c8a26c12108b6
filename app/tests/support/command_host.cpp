/*
 * Wraps the application core for tests. The constructor builds the state with a port scan over the
 * injected or fake lister, the command table and its handler, and, if asked, starts the polling
 * task, whose events go through record_event. Each command runs through the handler with a reply
 * backed by a promise, and call waits for it up to ANSWER_TIMEOUT. Events are kept under
 * events_mutex_, and events_changed_ wakes anyone waiting on them; forward_events sets a sink that
 * record_event calls once the lock is released.
 */
#include "support/command_host.hpp"

#include <asio/post.hpp>

#include "models/detection.hpp"
#include "testing/fake_port_lister.hpp"

namespace app_test {

using app_lib::ipc::CommandReply;

nlohmann::json arguments_from_text(std::string_view text) {
    // With exceptions off, text that is not JSON parses to a discarded value, which is turned into
    // null here.
    auto parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    return parsed.is_discarded() ? nlohmann::json() : parsed;
}

CommandHost::CommandHost() : CommandHost(Options{}) {}

CommandHost::CommandHost(Options options) : keep_events_(options.keep_events) {
    // Without a lister the scan sees the fake lister, and without an opener it uses the system
    // port opener.
    auto lister =
        options.port_lister ? options.port_lister : std::make_shared<qorv_hardware::testing::FakePortLister>();
    auto opener = options.port_opener ? options.port_opener : qorv_hardware::devices::system_port_opener();
    app_lib::state::AppState::Options state_options;
    state_options.scan_ports = app_lib::state::scanner_logging_skipped_ports(
        [lister, opener](const qorv_hardware::devices::SkippedPortFn& skipped) {
            return qorv_hardware::devices::detect_device_ports(*lister, opener, skipped);
        });
    state_ = std::make_unique<app_lib::state::AppState>(std::move(state_options));
    registry_ = std::make_shared<const app_lib::commands::CommandRegistry>(app_lib::commands::command_table());
    handler_ = app_lib::commands::make_command_handler(registry_, *state_);
    if (options.start_polling) {
        // The callback captures this, so each polled event lands in record_event of this host.
        app_lib::state::device_poll_task(
            *state_, [this](std::string_view name, std::string payload) { record_event(name, std::move(payload)); },
            options.poll_pause);
    }
}

CommandHost::~CommandHost() {
    // Stops the pool before the event log goes.
    state_.reset();
}

std::future<CommandReply> CommandHost::call_async(std::string_view command, std::string args_json) {
    auto promise = std::make_shared<std::promise<CommandReply>>();
    auto future = promise->get_future();
    // The promise is shared with the reply callback, so an answer that comes after call has given
    // up still has a live promise to fill.
    handler_(command, arguments_from_text(args_json),
             [promise](CommandReply reply) { promise->set_value(std::move(reply)); });
    return future;
}

CommandReply CommandHost::call(std::string_view command, std::string args_json) {
    auto future = call_async(command, std::move(args_json));
    if (future.wait_for(ANSWER_TIMEOUT) != std::future_status::ready) {
        return CommandReply::failure("no answer");
    }
    return future.get();
}

std::vector<Event> CommandHost::events() const {
    std::scoped_lock lock(events_mutex_);
    return events_;
}

std::size_t CommandHost::event_count() const {
    std::scoped_lock lock(events_mutex_);
    return events_.size();
}

bool CommandHost::wait_for_events(std::size_t count, std::chrono::milliseconds timeout) {
    return wait_for([count](const std::vector<Event>& events) { return events.size() >= count; }, timeout);
}

bool CommandHost::wait_for(const std::function<bool(const std::vector<Event>&)>& done,
                           std::chrono::milliseconds timeout) {
    std::unique_lock lock(events_mutex_);
    // The predicate is checked under the lock before any wait, so a condition already met returns
    // true at once.
    return events_changed_.wait_for(lock, timeout, [&] { return done(events_); });
}

void CommandHost::run_on_device_strand(std::function<void()> f) { asio::post(state_->device_strand(), std::move(f)); }

void CommandHost::forward_events(app_lib::ipc::EventEmitter sink) {
    std::scoped_lock lock(events_mutex_);
    sink_ = std::move(sink);
}

void CommandHost::record_event(std::string_view name, std::string payload) {
    app_lib::ipc::EventEmitter sink;
    {
        std::scoped_lock lock(events_mutex_);
        if (keep_events_) events_.push_back({std::string(name), payload});
        // The sink is copied under the lock and called after it is released, so a sink that calls
        // back into the host does not block on this mutex.
        sink = sink_;
    }
    events_changed_.notify_all();
    if (sink) {
        sink(name, std::move(payload));
    }
}

}  // namespace app_test
