#pragma once

// Pieces of the polling step that the Kesto V4 and the Dravik V3 share: the read that opens a
// poll, the pacing of what an idle poll may write, and taking one line from the buffer.
// What a line means stays in each model.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "devices/command_queue.hpp"
#include "devices/errors.hpp"
#include "devices/line_buffer.hpp"
#include "devices/serial_port.hpp"

namespace qorv_hardware::devices::shared {

// A queued line may go out when the idle count is a multiple of this.
inline constexpr std::uint64_t QUEUED_COMMAND_INTERVAL = 10;
// When the idle count reaches this it starts again from 0 and the status query is due instead.
inline constexpr std::uint64_t STATUS_QUERY_INTERVAL = 110;

inline constexpr std::string_view STATUS_QUERY = "stat\n";

// Counts the polls that found the line buffer empty and says what each of them may write:
// over one cycle of 110 idle polls, a queued line at 10, 20, ... 100 and the status query at 110.
class PollPacing {
public:
    enum class Turn : std::uint8_t { Nothing, QueuedLine, StatusQuery };

    // Counts one idle poll.
    Turn next_idle_poll();

    [[nodiscard]] std::uint64_t idle_poll_count() const { return idle_poll_count_; }

private:
    std::uint64_t idle_poll_count_ = 0;
};

// The read that opens every poll: appends what has arrived. The time-out is the normal end of
// the read; any other failure prints "Read error: " + its text on standard output and is
// returned as DeviceError::Io.
[[nodiscard]] std::expected<void, DeviceError> read_for_poll(SerialPort& port, LineBuffer& buffer);

// What an idle poll writes: counts the poll, then writes and flushes the front queued line or,
// when `status_query_allowed`, the status query, as the pacing says. A line taken from the queue
// is not put back when the write fails.
[[nodiscard]] std::expected<void, DeviceError> write_on_idle_poll(SerialPort& port, CommandQueue& queue,
                                                                  PollPacing& pacing, bool status_query_allowed);

// Takes the line at the front of the buffer through its first CR or LF, or nothing while no
// line end has arrived (the partial line stays).
[[nodiscard]] std::optional<std::string> take_line_any_end(LineBuffer& buffer);

// The part of a poll before the line is looked at: a closed link is DeviceError::Io of the
// disconnected kind; otherwise the read, then on an empty buffer the idle-poll write, else the
// line taken through its first CR or LF. Gives the line to interpret, or nothing this poll (an
// idle poll, or a partial line that waits for its terminator).
[[nodiscard]] std::expected<std::optional<std::string>, DeviceError> next_poll_line(DeviceLink& link,
                                                                                   PollPacing& pacing,
                                                                                   bool status_query_allowed);

}  // namespace qorv_hardware::devices::shared
