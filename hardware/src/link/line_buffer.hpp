#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorv_hardware::devices {

inline constexpr char LF = '\n';
inline constexpr char CR = '\r';

// The bytes TAB, LF, FF, CR and space. VT (11) is deliberately not a blank.
[[nodiscard]] constexpr bool is_blank(char byte) {
    return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

[[nodiscard]] std::string_view trim_start_blanks(std::string_view bytes);
[[nodiscard]] std::string_view trim_end_blanks(std::string_view bytes);
// Trims blanks at both ends; a line of blanks only becomes empty.
[[nodiscard]] std::string_view trim_blanks(std::string_view bytes);

// The bytes that end a received line: CR or LF for the Kesto V4 and the Dravik V3, CR only for
// the Kesto V3.
inline constexpr std::string_view CR_OR_LF = "\r\n";
inline constexpr std::string_view CR_ONLY = "\r";

// Bytes read from a port and not consumed yet. Reads append at the end; lines are taken from
// the front only, through their terminator, and the rest stays for the next exchange or poll.
// The buffer knows the model's own line ends (`line_ends`); its limits count lines by them.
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
    explicit LineBuffer(std::string_view line_ends) : line_ends_(line_ends), limit_ends_(line_ends) {}

    void append(std::string_view bytes);
    // Every byte ever appended, dropped ones included: tells a read that brought nothing.
    [[nodiscard]] std::uint64_t appended_total() const { return appended_total_; }
    [[nodiscard]] std::string_view line_ends() const { return line_ends_; }

    // The byte that also ends a reading in the poll (";" or "*"), '\0' for none. The limits count
    // a reading it ends as a line of its own, so a device that ends its readings in it alone is
    // not taken for one over-long line; taking lines still goes by the line ends.
    void set_reading_end(char byte);

    // The device has paused (no byte for a whole poll): an over-long line being dropped ends
    // here, and the next byte starts a new line.
    void line_paused() {
        dropping_long_line_ = false;
        consumed_of_line_ = 0;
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

    std::string_view line_ends_ = CR_OR_LF;
    std::string limit_ends_{CR_OR_LF};  // the line ends and the reading end
    char reading_end_ = '\0';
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
