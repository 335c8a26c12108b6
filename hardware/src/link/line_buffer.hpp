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
// ends and the reading end in force), as the bytes arrive: it keeps where each complete line ends,
// and the poll asks it for the next one (next_line). A device changes a setting, then says so, and
// sends everything after under the new one: a new reading end, put in force once the line that
// confirms it has been taken, ends every byte held again, from the front. Where a pause or a drop
// ended a line, that place stays a line end; nothing is joined across it. The exchanges of connect
// look for their own terminator in the bytes (first_line).
//
// Memory stays bounded whatever a device sends:
// - a line longer than MAX_LINE_LENGTH (terminator not counted) is dropped whole, through the end
//   the rule in force gives it (or a pause), however the reads cut it: nothing of it is ever
//   passed on as a line, and its bytes are gone whatever reading end comes into force later. Its
//   bytes count from the end of the line before it, those already consumed included (leading
//   blanks taken away with the line before it). Lines that a new reading end joins past the limit
//   are dropped the same way;
// - complete lines waiting to be taken are held to WAITING_LINES_BUDGET bytes, after every read
//   and every change of the reading end: past it the oldest are dropped, whole lines with the
//   blanks behind them, so what is left starts where a line starts; one warning in the log for
//   each overflow (an overflow ends once every waiting line has been taken);
// - each complete line costs 4 bytes of bookkeeping besides its bytes: the budget held as
//   one-byte lines (";" under ";") is 262,144 lines, 1 MiB of line ends.
class LineBuffer {
public:
    static constexpr std::size_t MAX_LINE_LENGTH = 64 * 1024;
    static constexpr std::size_t WAITING_LINES_BUDGET = 256 * 1024;

    // A complete line at the front: its bytes through its end (leading blanks included), and the
    // reading-end byte it ended under ('\0' for none), which the poll leaves out of a reading that
    // ends in it.
    struct Line {
        std::string_view bytes;
        char reading_end = '\0';
    };

    LineBuffer() = default;
    explicit LineBuffer(std::string_view line_ends) : rule_(line_ends, {}) {}

    void append(std::string_view bytes);
    // Every byte ever appended, dropped ones included: tells a read that brought nothing.
    [[nodiscard]] std::uint64_t appended_total() const { return appended_total_; }

    // What also ends a reading (";" or "*", at which occurrence), for every byte held and every
    // byte after: a device that ends its readings in it alone is not taken for one over-long
    // line; a line that begins with a letter still runs to its line end. A new end costs one pass
    // over the bytes held; the end already in force costs nothing. A line being dropped stays
    // dropped through its next end under the new rule.
    void set_reading_end(ReadingEnd end);

    // The device has paused (no byte for a whole poll): the line it was sending ends here, taken
    // as it is or, when over-long, as its drop's end; the next byte starts a new line.
    void line_paused();

    // The first complete line, or nothing while none is. The view lives until the buffer next
    // changes.
    [[nodiscard]] std::optional<Line> next_line() const;

    [[nodiscard]] std::string_view view() const { return std::string_view(bytes_).substr(head_); }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] std::size_t size() const { return bytes_.size() - head_; }
    void clear();

    // The bytes from the front through the first `terminator`, or nothing when there is none.
    // The view lives until the buffer next changes.
    [[nodiscard]] std::optional<std::string_view> first_line(char terminator) const;

    // Removes `count` bytes from the front (at most what is there). Meant to end at a line end
    // (a line next_line gave, or an exchange's reply through its terminator, itself a line end)
    // or to take blanks only. One that ends inside a line leaves the rest of that line to be read
    // as a line of its own: the bytes held are ended again from there.
    void consume(std::size_t count);
    // Removes the blanks at the front, up to the first byte that is not one.
    void consume_blanks();

    // What the limits have dropped so far.
    [[nodiscard]] std::size_t long_lines_dropped() const { return long_lines_dropped_; }
    [[nodiscard]] std::uint64_t waiting_bytes_dropped() const { return waiting_bytes_dropped_; }
    [[nodiscard]] std::size_t overflows() const { return overflows_; }

private:
    // Where the complete lines held end (lines of blanks only have none: they are passed over
    // with the blanks before the next one), oldest first, in the byte count of the stream kept.
    // Each is stored as its distance from the end before it: the bytes held between two ends stay
    // far below 4 GiB (the budget, one line and one read).
    class LineEnds {
    public:
        [[nodiscard]] bool empty() const { return gaps_.empty(); }
        [[nodiscard]] std::uint64_t front() const { return front_base_ + gaps_.front(); }
        void push(std::uint64_t end) {
            gaps_.push_back(static_cast<std::uint32_t>(end - back_));
            back_ = end;
        }
        void pop() {
            front_base_ += gaps_.front();
            gaps_.pop_front();
        }
        // None held; the next end is at `at` or later.
        void clear(std::uint64_t at) {
            gaps_.clear();
            front_base_ = at;
            back_ = at;
        }

    private:
        std::deque<std::uint32_t> gaps_;
        std::uint64_t front_base_{};  // the end the front gap counts from
        std::uint64_t back_{};        // the newest end
    };

    // Positions count every byte ever kept; `base_` is the position of bytes_[0].
    [[nodiscard]] std::uint64_t front() const { return base_ + head_; }
    [[nodiscard]] std::uint64_t back() const { return base_ + bytes_.size(); }
    // Where the unfinished line's held bytes begin (blanks of it may have been consumed).
    [[nodiscard]] std::uint64_t unfinished_start() const { return std::max(line_start_, front()); }
    // Keeps `bytes` under the rule in force: lines end, over-long ones are dropped.
    void feed(std::string_view bytes);
    // The rule has just ended a line at `end` (the position after its last byte).
    void line_ended(std::uint64_t end);
    void start_dropping();
    // A pause or a drop ends the line being sent at the back.
    void end_at_break();
    // Remembers that a pause or a drop ended a line at `at`, for the next time the bytes held are
    // ended again.
    void add_break(std::uint64_t at);
    // Ends every byte held again, from the front, under `end`.
    void end_again(ReadingEnd end);
    // Where the line after `start` starts once the blanks up to `to` are gone: past the last line
    // end among them.
    [[nodiscard]] std::uint64_t after_blank_lines(std::uint64_t start, std::uint64_t to) const;
    // Drops the breaks that no longer lie between held bytes.
    void forget_breaks_before_front();
    void keep_waiting_lines_within_budget();
    // Drops `count` bytes from the front; the storage is moved up only now and then.
    void drop_front(std::size_t count);

    LineEndRule rule_;  // the model's line ends and the reading end; reads the unfinished line
    std::string bytes_;
    std::size_t head_{};                // bytes before it are gone
    std::uint64_t base_{};              // position of bytes_[0]
    std::uint64_t front_start_{};       // where the line at the front starts (the line before it ended)
    std::uint64_t line_start_{};        // position where the unfinished line starts
    LineEnds complete_;                 // the complete lines held
    std::deque<std::uint64_t> breaks_;  // where a pause or a drop ended a line, behind the front
    std::uint64_t appended_total_{};
    bool dropping_long_line_ = false;  // the rest of an over-long line is being dropped
    bool overflowing_ = false;
    std::size_t long_lines_dropped_{};
    std::uint64_t waiting_bytes_dropped_{};
    std::size_t overflows_{};
};

}  // namespace qorv_hardware::devices
