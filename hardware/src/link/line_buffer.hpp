#pragma once

#include <cstddef>
#include <cstdint>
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
// the front only, through their terminator, and the rest stays for the next exchange or poll.
// The buffer knows the model's own line ends (`line_ends`) and the reading end in force; its
// limits count lines by the poll's own rule (LineEndRule), so a line they drop or keep is a line
// the poll would take as one.
//
// Memory stays bounded whatever a device sends:
// - a line longer than MAX_LINE_LENGTH (terminator not counted) is dropped whole, through its
//   line end, however the reads cut it: nothing of it is ever passed on as a line. Its bytes
//   count from the last line end, those already consumed included (leading blanks taken away
//   with the line before it);
// - complete lines waiting to be taken are held to WAITING_LINES_BUDGET bytes: past it the
//   oldest are dropped, whole lines through their whole line end and the blanks behind it, so
//   what is left starts where a line starts; one warning in the log for each overflow (an
//   overflow ends once every waiting line has been taken).
class LineBuffer {
public:
    static constexpr std::size_t MAX_LINE_LENGTH = 64 * 1024;
    static constexpr std::size_t WAITING_LINES_BUDGET = 256 * 1024;

    LineBuffer() = default;
    explicit LineBuffer(std::string_view line_ends) : rule_(line_ends, {}) {}

    void append(std::string_view bytes);
    // Every byte ever appended, dropped ones included: tells a read that brought nothing.
    [[nodiscard]] std::uint64_t appended_total() const { return appended_total_; }
    [[nodiscard]] std::string_view line_ends() const { return rule_.line_ends(); }

    // What also ends a reading in the poll (";" or "*", at which occurrence). The limits count a
    // reading it ends as a line of its own, so a device that ends its readings in it alone is not
    // taken for one over-long line; a line that begins with a letter still runs to its line end.
    void set_reading_end(ReadingEnd end);

    // The device has paused (no byte for a whole poll): an over-long line being dropped ends
    // here, and the next byte starts a new line.
    void line_paused() {
        dropping_long_line_ = false;
        consumed_of_line_ = 0;
        rule_.restart();
    }

    [[nodiscard]] std::string_view view() const { return std::string_view(bytes_).substr(head_); }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] std::size_t size() const { return bytes_.size() - head_; }
    // Whether every byte held is a blank (also when none is): kept count, not scanned.
    [[nodiscard]] bool only_blanks() const { return non_blanks_ == 0; }
    void clear();

    // The bytes from the front through the first `terminator`, or nothing when there is none.
    // The view lives until the buffer next changes.
    [[nodiscard]] std::optional<std::string_view> first_line(char terminator) const;
    // The same, ending at the first of the model's own line ends.
    [[nodiscard]] std::optional<std::string_view> first_own_line() const;

    // Removes `count` bytes from the front (at most what is there).
    void consume(std::size_t count);
    // Removes the blanks at the front, up to the first byte that is not one.
    void consume_blanks();

    // What the limits have dropped so far.
    [[nodiscard]] std::size_t long_lines_dropped() const { return long_lines_dropped_; }
    [[nodiscard]] std::uint64_t waiting_bytes_dropped() const { return waiting_bytes_dropped_; }
    [[nodiscard]] std::size_t overflows() const { return overflows_; }

private:
    void keep_waiting_lines_within_budget();
    // Drops `count` bytes from the front; the storage is moved up only now and then.
    void drop_front(std::size_t count);
    void keep(std::string_view bytes);
    void drop_back(std::size_t count);

    LineEndRule rule_;  // the model's line ends and the reading end; stands in the line behind the last line end
    std::string bytes_;
    std::size_t head_{};              // bytes before it are gone
    std::size_t unterminated_{};      // bytes behind the last line end
    std::size_t consumed_of_line_{};  // bytes of that unfinished line already consumed
    std::size_t non_blanks_{};        // bytes held that are not blanks
    std::uint64_t appended_total_{};
    bool dropping_long_line_ = false;  // the rest of an over-long line is being dropped
    bool overflowing_ = false;
    std::size_t long_lines_dropped_{};
    std::uint64_t waiting_bytes_dropped_{};
    std::size_t overflows_{};
};

}  // namespace qorv_hardware::devices
