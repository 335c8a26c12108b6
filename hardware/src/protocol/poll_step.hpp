#pragma once

// Pieces of the polling step that the three models share: the read that opens a poll, taking
// one line from the buffer, and (Kesto V4 and Dravik V3) the pacing of what an idle poll may
// write. What a line means stays in each model.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "link/device_link.hpp"
#include "link/errors.hpp"
#include "link/expected_chain.hpp"
#include "link/line_buffer.hpp"
#include "link/line_rule.hpp"
#include "link/query.hpp"
#include "link/serial_port.hpp"

namespace qorv_hardware::devices::shared {

// A queued line may go out when the idle count is a multiple of this.
inline constexpr std::uint64_t QUEUED_COMMAND_INTERVAL = 10;
// When the idle count reaches this it starts again from 0 and the status query is due instead.
inline constexpr std::uint64_t STATUS_QUERY_INTERVAL = 110;

inline constexpr std::string_view STATUS_QUERY = "stat\n";

// The nominal time of one idle poll (the 50 ms pause and the 10 ms quiet window of its read) that
// the pacing counts with, not what a poll takes: queued lines are spaced this times queued_every.
inline constexpr std::chrono::milliseconds IDLE_POLL_TIME{60};

// When the idle polls of a model may write: a queued line every `queued_every` idle polls, the
// status query at `status_every` (0: never), after which the count starts again. With
// `restart_after_turn` the count instead starts again after each queued-line turn that did not
// fail (the Kesto V3: one line on every sixth idle poll, and at once again after a failed write).
struct PacingRule {
    std::uint64_t queued_every = QUEUED_COMMAND_INTERVAL;
    std::uint64_t status_every = STATUS_QUERY_INTERVAL;
    bool restart_after_turn = false;

    // What a silent device gets between two queued lines, in time.
    [[nodiscard]] constexpr std::chrono::milliseconds spacing() const {
        return IDLE_POLL_TIME * static_cast<std::int64_t>(queued_every);
    }
};

// Counts the polls that found the line buffer empty and says what each of them may write; by
// default, over one cycle of 110 idle polls, a queued line at 10, 20, ... 100 and the status
// query at 110. A device that keeps the line busy gets its queued lines by time instead, on the
// port's clock: the front line is due once the spacing has passed since the last queued line
// went out, or since the first poll (queued_line_due).
class PollPacing {
public:
    enum class Turn : std::uint8_t { Nothing, QueuedLine, StatusQuery };
    using Time = SerialPort::Clock::time_point;

    explicit PollPacing(PacingRule rule = {}) : rule_(rule) {}

    // Counts one idle poll.
    Turn next_idle_poll();
    // A queued-line turn was taken (a line written, or none queued).
    void turn_taken();

    // A poll began at `now`: the first one starts the spacing, as a queued line would.
    void poll_began(Time now);
    // Whether a busy poll at `now` writes the front queued line: the spacing has passed since the
    // last queued line went out (or the first poll).
    [[nodiscard]] bool queued_line_due(Time now) const;
    // A queued line went out at `now`, on an idle poll or a busy one.
    void queued_line_written(Time now);

    [[nodiscard]] std::uint64_t idle_poll_count() const { return idle_poll_count_; }
    // Idle polls still to pass before the next queued-line turn (with restart_after_turn).
    [[nodiscard]] std::uint64_t polls_before_turn() const {
        const std::uint64_t wait = rule_.queued_every - 1;
        return idle_poll_count_ >= wait ? 0 : wait - idle_poll_count_;
    }

private:
    PacingRule rule_;
    std::uint64_t idle_poll_count_ = 0;
    std::optional<Time> last_queued_write_;
};

// A reading terminator setting whose readings end in `byte` instead of a line end.
template <class Mode>
struct ReadingEndByte {
    Mode terminator;
    char byte;
};

// Where a reading ends under the terminator setting in force: at the byte `table` gives for it,
// or at the line end alone for a setting the table does not list.
template <class Mode, std::size_t N>
[[nodiscard]] constexpr ReadingEnd terminator_reading_end(Mode terminator, const ReadingEndByte<Mode> (&table)[N]) {
    for (const ReadingEndByte<Mode>& entry : table) {
        if (entry.terminator == terminator) return {entry.byte};
    }
    return {};
}

// Whether a failed read is also printed ("Read error: " + its text) on standard output, as the
// Kesto V4 and Dravik V3 polls do.
enum class ReadErrors : std::uint8_t { Print, Quiet };

// The read that opens every poll: appends what has arrived, each read waiting at most `wait`,
// until the quiet window, or as soon as `stop` says a line is complete. The time-out is the
// normal end of the read; any other failure is returned as DeviceError::Io (and printed when
// asked).
[[nodiscard]] std::expected<void, DeviceError> read_for_poll(SerialPort& port, LineBuffer& buffer,
                                                             ReadErrors read_errors,
                                                             std::chrono::milliseconds wait = SERIAL_TIMEOUT,
                                                             const PassStop& stop = {});

// What an idle poll writes: counts the poll, then writes and flushes the front queued line or,
// when `status_query_allowed`, the status query, as the pacing says. A line taken from the queue
// is not put back when the write fails, and the turn stays due.
[[nodiscard]] std::expected<void, DeviceError> write_on_idle_poll(SerialPort& port, CommandQueue& queue,
                                                                  PollPacing& pacing, bool status_query_allowed);

// A line the poll takes: its bytes from the first that is not a blank through its end, and the
// reading-end byte it ended under ('\0' for none).
struct PollLine {
    std::string text;
    char reading_end = '\0';
};

// Takes the line at the front of the buffer (LineBuffer::next_line). The blanks behind it go with
// it, whatever follows them, so a line end of two bytes (CR LF, LF CR, CR CR) costs one poll and
// never holds the line busy; blanks at the front (the rest of a line end that came in a later
// read) go first. Nothing while no line is complete.
[[nodiscard]] std::optional<PollLine> take_poll_line(LineBuffer& buffer);

// The reading fields of a trimmed line: a reading that ends in the reading-end byte it ended under
// (";" or "*") is taken whole, that byte included; the fields are read without it.
[[nodiscard]] std::string_view without_reading_terminator(std::string_view line, char reading_end);

// The part of every poll before the line is looked at: a closed link is DeviceError::Io of the
// disconnected kind; otherwise the read (under the reading end in force in the line buffer, which
// the device object keeps), then on an empty buffer the idle write of `pacing` (write_on_idle_poll), else the line
// take_poll_line gives. Gives the line to interpret, or nothing this poll (an idle poll, or a
// partial line that is still arriving). A read that brings nothing while no line waits is the
// device's pause: the line it was sending ends there (LineBuffer::line_paused).
//
// The read ends as soon as a line is complete; when one is already waiting it takes only what
// has arrived, without waiting. On a busy line the front queued line is written and flushed when
// the pacing says it is due, before the line is taken (a line taken from the queue is lost when
// the write fails); the idle count is not touched, so a device that falls silent gets the rest
// on its idle schedule.
[[nodiscard]] std::expected<std::optional<PollLine>, DeviceError> next_poll_line(
    DeviceLink& link, PollPacing& pacing, bool status_query_allowed, ReadErrors read_errors = ReadErrors::Print);

// Whether a complete line waits in the buffer of `link` for the next poll.
[[nodiscard]] bool poll_line_waiting(const DeviceLink& link);

// The poll's result from the line next_poll_line took: its failure, nothing, or what
// `interpret` makes of the line.
template <class Interpret>
[[nodiscard]] auto interpret_taken(std::expected<std::optional<PollLine>, DeviceError> taken, Interpret&& interpret)
    -> decltype(interpret(PollLine{})) {
    if (!taken) return failure_of(std::move(taken));
    if (!*taken) return std::nullopt;
    return interpret(**taken);
}

// What one poll of a model gives: a message, nothing, or the failure.
template <class Message>
using PollResult = std::expected<std::optional<Message>, DeviceError>;

// What a model's reply parsers make of a line: the outcome of the parser that claimed it (a
// message, no message, or its error), or nothing when none did.
template <class Message>
using ClaimedReply = std::optional<PollResult<Message>>;

// What a trimmed line that the poll keeps means. `reading` (given the line without a ";" or "*"
// reading terminator, see without_reading_terminator) gives nothing when the line has no
// reading's shape, else the reading or why it is refused; `reply` gives the outcome of the reply
// parser that claims the line, or nothing. A valid reading decides; then a claiming reply (for a
// refused reading, only one that gives a message), since a confirmation can hold the delimiter in
// force ("Delimiter now set to ," at the comma) and so have a reading's shape; then the refused
// reading's error; else Message::Unrecognized
// (DeviceError::FromUtf8 when the line is not UTF-8).
template <class Message, class Reading, class Reply>
[[nodiscard]] PollResult<Message> reading_or_reply(std::string_view trimmed, char reading_end, Reading&& reading,
                                                   Reply&& reply) {
    std::optional<std::expected<Message, DeviceError>> found =
        reading(without_reading_terminator(trimmed, reading_end));
    if (found && *found) return std::move(**found);
    if (auto claimed = reply(trimmed)) {
        // A refused reading gives way only to a reply that makes a message of the line; a reply
        // parser's error or a dropped line leaves the reading's error standing, as before.
        if (!found || (*claimed && **claimed)) return std::move(*claimed);
    }
    if (found) return std::unexpected(std::move(*found).error());
    auto text = utf8_text(trimmed);
    if (!text) return failure_of(std::move(text));
    return Message{typename Message::Unrecognized{std::move(*text)}};
}

}  // namespace qorv_hardware::devices::shared
