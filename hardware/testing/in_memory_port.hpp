#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "link/serial_port.hpp"

namespace qorv_hardware::testing {

// A scripted serial port for exact pass accounting.
//
// Reads serve the script in order: a chunk hands out its bytes (over several reads if the
// caller's span is small), a time-out entry is one quiet window (SERIAL_TIMEOUT without a byte),
// an error entry fails one read with that error. A read that may wait longer than one window
// takes as many time-out entries in a row as fit its wait before it times out. An empty script
// is a silent line: every read times out after its whole wait (or, with an endless stream set,
// hands out the stream bytes forever). So "chunk, time-out, chunk" is two read passes. A read
// that does not wait (a zero wait) hands out a chunk at the front, or else times out at once,
// taking a time-out entry at the front (the end of what had arrived) without moving the clock.
//
// Reactive mode: a responder sees every complete line written (ended by CR or LF, passed
// without it, along with the terminator) and its answer is appended to the script as a chunk.
//
// Time: the port keeps a clock of its own and never reads the machine's. A read that times out
// moves it on by SERIAL_TIMEOUT (the wait a real port makes), a read that hands out bytes by the
// read step (none unless set), and advance() moves it by hand. So the same script gives the same
// lines however long the machine takes between reads.
//
// The object itself is a SerialPort; handle() gives owning SerialPorts that share its script,
// log and clock, for code that takes ownership of the port (a device object, detection).
class InMemoryPort : public devices::SerialPort {
public:
    enum class EventKind { Write, Flush, Discard };
    struct Event {
        EventKind kind;
        std::string bytes;  // for writes
        friend bool operator==(const Event&, const Event&) = default;
    };
    using Responder = std::function<std::string(std::string_view line, char terminator)>;

    InMemoryPort();

    // Script.
    void queue_chunk(std::string bytes);
    void queue_timeout(std::size_t count = 1);
    void queue_read_error(devices::SerialError error);
    // Chunks separated by one time-out each: one chunk per read pass.
    void queue_passes(const std::vector<std::string>& chunks);
    void set_endless_stream(std::string bytes);
    void set_responder(Responder responder);

    // Injected faults: the next write or flush fails (once each call), or every write fails.
    void fail_next_write(devices::SerialError error);
    void fail_all_writes(devices::SerialError error);
    void fail_next_flush(devices::SerialError error);

    // Clock.
    void advance(Clock::duration step);
    void set_read_step(Clock::duration step);

    // Log.
    [[nodiscard]] std::vector<Event> events() const;
    [[nodiscard]] std::vector<std::string> writes() const;
    [[nodiscard]] std::string written() const;  // every byte written, in order
    [[nodiscard]] std::size_t flush_count() const;
    [[nodiscard]] std::size_t read_count() const;
    [[nodiscard]] std::size_t timeouts_served() const;
    [[nodiscard]] std::size_t pending_script_entries() const;
    // True once every handle has been destroyed (and at least one was made).
    [[nodiscard]] bool closed() const;
    void clear_log();

    std::unique_ptr<devices::SerialPort> handle() const;

    [[nodiscard]] Clock::time_point now() const override;
    std::expected<std::size_t, devices::SerialError> read_within(std::span<char> out,
                                                                 std::chrono::milliseconds wait) override;
    std::expected<void, devices::SerialError> write_all(std::string_view bytes) override;
    std::expected<void, devices::SerialError> flush() override;
    std::expected<void, devices::SerialError> discard_input() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace qorv_hardware::testing
