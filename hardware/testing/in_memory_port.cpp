/*
 * A scripted serial port whose whole behaviour lives in one State behind a mutex. InMemoryPort and
 * every Handle made by handle() forward each SerialPort call to that State, so they share one
 * script, log, clock and responder. Reads take script entries from the front, and writes are
 * logged and, with a responder set, cut into CR- or LF-ended lines whose answers join the back of
 * the script. Each knob and log query runs its own step under the same lock, and handle counts
 * decide closed().
 */
#include "testing/in_memory_port.hpp"

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>
#include <variant>

namespace qorv_hardware::testing {

using devices::SerialError;

namespace {
// A script entry standing for one quiet window of SERIAL_TIMEOUT.
struct Timeout {};
}  // namespace

struct InMemoryPort::State {
    using Entry = std::variant<std::string, Timeout, SerialError>;

    // Mutable so the const queries can lock it too.
    mutable std::mutex mutex;
    std::deque<Entry> script;
    // Served only while the script is empty, and never consumed: every such read copies from the
    // stream's first byte again.
    std::string endless;
    Responder responder;
    // Kept across write_all calls, so a line written in several pieces reaches the responder once,
    // when its CR or LF arrives.
    std::string partial_line;  // written bytes not yet ended by CR or LF
    // One entry fails one write. all_writes_fail is checked before these and is never cleared.
    std::deque<SerialError> write_failures;
    std::optional<SerialError> all_writes_fail;
    std::deque<SerialError> flush_failures;
    // Only writes, flushes and discards that succeeded are logged.
    std::vector<Event> events;
    // Every read_within call counts, including the ones that fail.
    std::size_t reads{};
    // Time-out entries taken plus whole windows of silence served.
    std::size_t timeouts{};
    std::size_t handles_made{};
    std::size_t handles_alive{};
    // Starts at the clock's epoch and moves only through reads and advance().
    Clock::time_point clock{};
    // Zero by default, so reads that hand out bytes take no time.
    Clock::duration read_step{};

    Clock::time_point now() const {
        const std::lock_guard lock(mutex);
        return clock;
    }

    // Runs `change` on the state under its lock: what each knob and each question does.
    template <class Change>
    decltype(auto) locked(Change&& change) {
        const std::lock_guard lock(mutex);
        return std::forward<Change>(change)(*this);
    }

    // A time-out entry is one quiet window; a read that may wait longer takes as many of them in
    // a row as fit its wait, and an empty script is silence for the whole wait.
    std::expected<std::size_t, SerialError> read_within(std::span<char> out, Clock::duration wait) {
        const std::lock_guard lock(mutex);
        ++reads;
        // A read that does not wait takes what has arrived: a chunk at the front, else it ends at
        // once, taking the time-out entry there (the end of what had arrived) but no time.
        const bool quiet_next = script.empty() ? endless.empty() : std::holds_alternative<Timeout>(script.front());
        // A zero-wait read on a quiet line takes at most one time-out entry and leaves the clock
        // alone.
        if (wait <= Clock::duration::zero() && quiet_next) {
            if (!script.empty()) {
                script.pop_front();
                ++timeouts;
            }
            return std::unexpected(devices::timed_out("in-memory port: nothing has arrived"));
        }
        // `waited` adds up the time-out entries taken in a row, so one long wait can take several
        // of them.
        for (Clock::duration waited{};;) {
            if (script.empty()) {
                // An empty span gets no stream bytes and falls through to silence.
                if (!endless.empty() && !out.empty()) {
                    const std::size_t count = std::min(out.size(), endless.size());
                    std::copy_n(endless.begin(), count, out.begin());
                    clock += read_step;
                    return count;
                }
                // The rest of the wait, but at least one window. A wait of three windows after one
                // time-out entry moves the clock two more windows and counts two time-outs. An
                // empty span with the stream set still costs one window.
                const Clock::duration rest = std::max(wait - waited, Clock::duration(devices::SERIAL_TIMEOUT));
                // Whole windows only: a rest of 2.5 windows counts as 2.
                timeouts += static_cast<std::size_t>(rest / devices::SERIAL_TIMEOUT);
                clock += rest;
                return std::unexpected(devices::timed_out("in-memory port: nothing scripted"));
            }
            Entry& front = script.front();
            // Chunks are never empty when queued, so a chunk read hands out at least one byte
            // unless the span is empty.
            if (auto* chunk = std::get_if<std::string>(&front)) {
                const std::size_t count = std::min(out.size(), chunk->size());
                std::copy_n(chunk->begin(), count, out.begin());
                // The unread tail stays at the front for the next read.
                chunk->erase(0, count);
                if (chunk->empty()) {
                    script.pop_front();
                }
                clock += read_step;
                return count;
            }
            if (std::holds_alternative<Timeout>(front)) {
                script.pop_front();
                ++timeouts;
                clock += devices::SERIAL_TIMEOUT;
                waited += devices::SERIAL_TIMEOUT;
                // A chunk queued behind these time-outs is still served in the same call while the
                // wait is not yet used up. The windows taken stay on the clock.
                if (waited >= wait) {
                    return std::unexpected(devices::timed_out("in-memory port: scripted time-out"));
                }
                continue;
            }
            // An error entry fails one read and is consumed. Any time already waited stays on the
            // clock.
            SerialError error = std::get<SerialError>(std::move(front));
            script.pop_front();
            return std::unexpected(std::move(error));
        }
    }

    std::expected<void, SerialError> write_all(std::string_view bytes) {
        Responder respond;
        std::vector<std::pair<std::string, char>> lines;
        {
            const std::lock_guard lock(mutex);
            // A failed write is not logged, reaches no responder and leaves partial_line as it
            // was.
            if (all_writes_fail) {
                return std::unexpected(*all_writes_fail);
            }
            if (!write_failures.empty()) {
                SerialError error = std::move(write_failures.front());
                write_failures.pop_front();
                return std::unexpected(std::move(error));
            }
            // Logged even when no responder is set.
            events.push_back(Event{EventKind::Write, std::string(bytes)});
            if (!responder) {
                return {};
            }
            // Each CR or LF ends a line, so "a\r\n" gives ("a", '\r') and then ("", '\n').
            for (const char byte : bytes) {
                if (byte == '\r' || byte == '\n') {
                    lines.emplace_back(std::exchange(partial_line, {}), byte);
                } else {
                    partial_line.push_back(byte);
                }
            }
            // A copy is taken under the lock, so the call below can run unlocked.
            respond = responder;
        }
        // The responder runs unlocked so it may script the port itself.
        for (const auto& [line, terminator] : lines) {
            // Replies are appended in line order, each after anything the responder queued itself
            // during its call. An empty reply adds no entry.
            std::string reply = respond(line, terminator);
            if (!reply.empty()) {
                const std::lock_guard lock(mutex);
                script.emplace_back(std::move(reply));
            }
        }
        return {};
    }

    std::expected<void, SerialError> flush() {
        const std::lock_guard lock(mutex);
        // A failed flush is not logged.
        if (!flush_failures.empty()) {
            SerialError error = std::move(flush_failures.front());
            flush_failures.pop_front();
            return std::unexpected(std::move(error));
        }
        events.push_back(Event{EventKind::Flush, {}});
        return {};
    }

    std::expected<void, SerialError> discard_input() {
        const std::lock_guard lock(mutex);
        events.push_back(Event{EventKind::Discard, {}});
        // Drops every chunk still scripted, including one that is partly read. Time-out and error
        // entries, the endless stream and partial_line stay.
        std::erase_if(script, [](const Entry& entry) { return std::holds_alternative<std::string>(entry); });
        return {};
    }
};

namespace {

// An owning SerialPort that shares the State through shared_ptr, so the State outlives the
// InMemoryPort while a handle is alive.
class Handle final : public devices::SerialPort {
public:
    explicit Handle(std::shared_ptr<InMemoryPort::State> state) : state_(std::move(state)) {}
    // Lets closed() see when the last handle is gone.
    ~Handle() override {
        const std::lock_guard lock(state_->mutex);
        --state_->handles_alive;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    [[nodiscard]] Clock::time_point now() const override { return state_->now(); }
    std::expected<std::size_t, SerialError> read_within(std::span<char> out, std::chrono::milliseconds wait) override {
        return state_->read_within(out, wait);
    }
    std::expected<void, SerialError> write_all(std::string_view bytes) override { return state_->write_all(bytes); }
    std::expected<void, SerialError> flush() override { return state_->flush(); }
    std::expected<void, SerialError> discard_input() override { return state_->discard_input(); }

private:
    std::shared_ptr<InMemoryPort::State> state_;
};

}  // namespace

InMemoryPort::InMemoryPort() : state_(std::make_shared<State>()) {}

void InMemoryPort::queue_chunk(std::string bytes) {
    // Empty chunks are dropped, so every chunk entry has a byte to hand out.
    if (bytes.empty()) {
        return;
    }
    const std::lock_guard lock(state_->mutex);
    state_->script.emplace_back(std::move(bytes));
}

void InMemoryPort::queue_timeout(std::size_t count) {
    const std::lock_guard lock(state_->mutex);
    for (std::size_t i = 0; i < count; ++i) {
        state_->script.emplace_back(Timeout{});
    }
}

void InMemoryPort::queue_read_error(SerialError error) {
    state_->locked([&](State& s) { s.script.emplace_back(std::move(error)); });
}

// An empty chunk is skipped, but its time-out is still queued.
void InMemoryPort::queue_passes(const std::vector<std::string>& chunks) {
    for (const std::string& chunk : chunks) {
        queue_chunk(chunk);
        queue_timeout();
    }
}

void InMemoryPort::set_endless_stream(std::string bytes) {
    state_->locked([&](State& s) { s.endless = std::move(bytes); });
}

void InMemoryPort::set_responder(Responder responder) {
    state_->locked([&](State& s) { s.responder = std::move(responder); });
}

void InMemoryPort::fail_next_write(SerialError error) {
    state_->locked([&](State& s) { s.write_failures.push_back(std::move(error)); });
}

// Sticky: every later write fails with this error.
void InMemoryPort::fail_all_writes(SerialError error) {
    state_->locked([&](State& s) { s.all_writes_fail = std::move(error); });
}

void InMemoryPort::fail_next_flush(SerialError error) {
    state_->locked([&](State& s) { s.flush_failures.push_back(std::move(error)); });
}

void InMemoryPort::advance(Clock::duration step) {
    state_->locked([&](State& s) { s.clock += step; });
}

void InMemoryPort::set_read_step(Clock::duration step) {
    state_->locked([&](State& s) { s.read_step = step; });
}

std::vector<InMemoryPort::Event> InMemoryPort::events() const {
    return state_->locked([&](State& s) { return s.events; });
}

// Write payloads in the order they were written.
std::vector<std::string> InMemoryPort::writes() const {
    const std::lock_guard lock(state_->mutex);
    std::vector<std::string> out;
    for (const Event& event : state_->events) {
        if (event.kind == EventKind::Write) {
            out.push_back(event.bytes);
        }
    }
    return out;
}

// Takes the lock through writes().
std::string InMemoryPort::written() const {
    std::string out;
    for (const std::string& write : writes()) {
        out += write;
    }
    return out;
}

std::size_t InMemoryPort::flush_count() const {
    const std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(std::ranges::count(state_->events, EventKind::Flush, &Event::kind));
}

std::size_t InMemoryPort::read_count() const {
    return state_->locked([&](State& s) { return s.reads; });
}

std::size_t InMemoryPort::timeouts_served() const {
    return state_->locked([&](State& s) { return s.timeouts; });
}

std::size_t InMemoryPort::pending_script_entries() const {
    return state_->locked([&](State& s) { return s.script.size(); });
}

bool InMemoryPort::closed() const {
    // False before any handle exists, even with nothing open.
    return state_->locked([&](State& s) { return s.handles_made > 0 && state_->handles_alive == 0; });
}

// Clears only the log and counters. The script, clock, handle counts and partial_line are kept.
void InMemoryPort::clear_log() {
    const std::lock_guard lock(state_->mutex);
    state_->events.clear();
    state_->reads = 0;
    state_->timeouts = 0;
}

// Counted before the handle exists, so closed() cannot become true between the two steps.
std::unique_ptr<devices::SerialPort> InMemoryPort::handle() const {
    {
        const std::lock_guard lock(state_->mutex);
        ++state_->handles_made;
        ++state_->handles_alive;
    }
    return std::make_unique<Handle>(state_);
}

// The port itself serves the same State but is not counted as a handle.
devices::SerialPort::Clock::time_point InMemoryPort::now() const { return state_->now(); }
std::expected<std::size_t, SerialError> InMemoryPort::read_within(std::span<char> out, std::chrono::milliseconds wait) {
    return state_->read_within(out, wait);
}
std::expected<void, SerialError> InMemoryPort::write_all(std::string_view bytes) { return state_->write_all(bytes); }
std::expected<void, SerialError> InMemoryPort::flush() { return state_->flush(); }
std::expected<void, SerialError> InMemoryPort::discard_input() { return state_->discard_input(); }

}  // namespace qorv_hardware::testing
