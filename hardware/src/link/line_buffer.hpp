#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "link/line_rule.hpp"

namespace qorv_hardware::devices {

[[nodiscard]] std::string_view trim_start_blanks(std::string_view bytes);
[[nodiscard]] std::string_view trim_end_blanks(std::string_view bytes);
// Trims blanks at both ends; a line of blanks only becomes empty.
[[nodiscard]] std::string_view trim_blanks(std::string_view bytes);

// Bytes read from a port and not consumed yet. Reads append at the end; lines are taken from
// the front only, and the rest stays for the next exchange or poll.
//
// The buffer alone decides where the poll's lines end (LineEndRule, with the model's own line
// ends and the reading end in force), once, as the bytes arrive: it keeps where each complete
// line ends and the reading end it ended under, and the poll asks it for the next one
// (next_line). A new reading end acts on the unfinished line, read once more from its start, and
// on what follows; lines already ended keep their ends. The exchanges of connect look for their
// own terminator in the bytes (first_line).
//
// Memory stays bounded whatever a device sends:
// - a line longer than MAX_LINE_LENGTH (terminator not counted) is dropped whole, through the end
//   the rule in force gives it (or a pause), however the reads cut it: nothing of it is ever
//   passed on as a line. Its bytes count from the end of the line before it, those already
//   consumed included (leading blanks taken away with the line before it);
// - complete lines waiting to be taken are held to WAITING_LINES_BUDGET bytes, after every read
//   and every change of the reading end: past it the oldest are dropped, whole lines with the
//   blanks behind them, so what is left starts where a line starts; one warning in the log for
//   each overflow (an overflow ends once every waiting line has been taken).
class LineBuffer {
public:
    static constexpr std::size_t MAX_LINE_LENGTH = 64 * 1024;
    static constexpr std::size_t WAITING_LINES_BUDGET = 256 * 1024;

    // A complete line at the front: its bytes through its end (leading blanks included), and the
    // reading-end byte in force when it ended ('\0' for none), which the poll leaves out of a
    // reading that ends in it.
    struct Line {
        std::string_view bytes;
        char reading_end = '\0';
    };

    LineBuffer() = default;
    explicit LineBuffer(std::string_view line_ends) : rule_(line_ends, {}) {}

    void append(std::string_view bytes);
    // Every byte ever appended, dropped ones included: tells a read that brought nothing.
    [[nodiscard]] std::uint64_t appended_total() const { return appended_total_; }
    [[nodiscard]] std::string_view line_ends() const { return rule_.line_ends(); }

    // What also ends a reading (";" or "*", at which occurrence), from the unfinished line on: a
    // device that ends its readings in it alone is not taken for one over-long line; a line that
    // begins with a letter still runs to its line end. Costs at most one pass over the unfinished
    // line.
    void set_reading_end(ReadingEnd end);
    [[nodiscard]] ReadingEnd reading_end() const { return rule_.reading_end(); }

    // The device has paused (no byte for a whole poll): the line it was sending ends here, taken
    // as it is or, when over-long, as its drop's end; the next byte starts a new line.
    void line_paused();

    // The first complete line, or nothing while none is. The view lives until the buffer next
    // changes.
    [[nodiscard]] std::optional<Line> next_line() const;
    // Whether a complete line would wait under `end`: with the reading end in force, whether
    // next_line gives one; with another, whether one would once it is set.
    [[nodiscard]] bool line_waiting(ReadingEnd end) const;

    [[nodiscard]] std::string_view view() const { return std::string_view(bytes_).substr(head_); }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] std::size_t size() const { return bytes_.size() - head_; }
    void clear();

    // The bytes from the front through the first `terminator`, or nothing when there is none.
    // The view lives until the buffer next changes.
    [[nodiscard]] std::optional<std::string_view> first_line(char terminator) const;

    // Removes `count` bytes from the front (at most what is there).
    void consume(std::size_t count);
    // Removes the blanks at the front, up to the first byte that is not one.
    void consume_blanks();

    // What the limits have dropped so far.
    [[nodiscard]] std::size_t long_lines_dropped() const { return long_lines_dropped_; }
    [[nodiscard]] std::uint64_t waiting_bytes_dropped() const { return waiting_bytes_dropped_; }
    [[nodiscard]] std::size_t overflows() const { return overflows_; }

private:
    // Where a complete line that holds more than blanks ends, in the byte count of the stream
    // kept (a line of blanks only is passed over with the blanks before the next one).
    struct LineEnd {
        std::uint64_t end;
        char reading_end;
    };

    // Positions count every byte ever kept; `base_` is the position of bytes_[0].
    [[nodiscard]] std::uint64_t front() const { return base_ + head_; }
    [[nodiscard]] std::uint64_t back() const { return base_ + bytes_.size(); }
    // Where the unfinished line's held bytes begin (blanks of it may have been consumed).
    [[nodiscard]] std::uint64_t unfinished_start() const { return std::max(line_start_, front()); }
    [[nodiscard]] std::string_view unfinished() const;
    // The rule has just ended a line at `end` (the position after its last byte).
    void line_ended(std::uint64_t end);
    void start_dropping();
    void keep_waiting_lines_within_budget();
    // Drops `count` bytes from the front; the storage is moved up only now and then.
    void drop_front(std::size_t count);

    LineEndRule rule_;  // the model's line ends and the reading end; reads the unfinished line
    std::string bytes_;
    std::size_t head_{};            // bytes before it are gone
    std::uint64_t base_{};          // position of bytes_[0]
    std::uint64_t line_start_{};    // position where the unfinished line starts
    std::deque<LineEnd> complete_;  // the complete lines held, oldest first
    std::uint64_t appended_total_{};
    bool dropping_long_line_ = false;  // the rest of an over-long line is being dropped
    bool overflowing_ = false;
    std::size_t long_lines_dropped_{};
    std::uint64_t waiting_bytes_dropped_{};
    std::size_t overflows_{};
};

}  // namespace qorv_hardware::devices
