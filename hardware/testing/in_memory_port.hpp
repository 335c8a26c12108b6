#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "devices/serial_port.hpp"

namespace qorv_hardware::testing {

// A scripted serial port for exact pass accounting.
//
// Reads serve the script in order: a chunk hands out its bytes (over several reads if the
// caller's span is small), a time-out entry fails one read with the time-out kind, an error entry
// fails one read with that error. An empty script is a silent line: every read times out (or,
// with an endless stream set, hands out the stream bytes forever). So "chunk, time-out, chunk"
// is two read passes.
//
// Reactive mode: a responder sees every complete line written (ended by CR or LF, passed
// without it, along with the terminator) and its answer is appended to the script as a chunk.
//
// The object itself is a SerialPort; handle() gives owning SerialPorts that share its script and
// log, for code that takes ownership of the port (a device object, detection).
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

    std::expected<std::size_t, devices::SerialError> read(std::span<char> out) override;
    std::expected<void, devices::SerialError> write_all(std::string_view bytes) override;
    std::expected<void, devices::SerialError> flush() override;
    std::expected<void, devices::SerialError> discard_input() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace qorv_hardware::testing
