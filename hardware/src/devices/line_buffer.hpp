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
// The buffer knows the model's own line ends (`line_ends`); the polls cut lines at them.
//
// A device that never ends a line must not grow the buffer without bound: once the bytes behind
// the last line end exceed MAX_UNTERMINATED, those bytes are dropped (with no line end in the
// buffer at all, that empties it). Complete lines in front are kept.
class LineBuffer {
public:
    static constexpr std::size_t MAX_UNTERMINATED = 64 * 1024;

    LineBuffer() = default;
    explicit LineBuffer(std::string_view line_ends) : line_ends_(line_ends) {}

    void append(std::string_view bytes);
    // Every byte ever appended, dropped ones included: tells a read that brought nothing.
    [[nodiscard]] std::uint64_t appended_total() const { return appended_total_; }
    [[nodiscard]] std::string_view line_ends() const { return line_ends_; }

    [[nodiscard]] std::string_view view() const { return bytes_; }
    [[nodiscard]] bool empty() const { return bytes_.empty(); }
    [[nodiscard]] std::size_t size() const { return bytes_.size(); }
    void clear();

    // The bytes from the front through the first `terminator`, or nothing when there is none.
    // The view lives until the buffer next changes.
    [[nodiscard]] std::optional<std::string_view> first_line(char terminator) const;
    // The same, ending at the first of the model's own line ends.
    [[nodiscard]] std::optional<std::string_view> first_own_line() const;

    // Removes `count` bytes from the front (at most what is there).
    void consume(std::size_t count);

private:
    std::string_view line_ends_ = CR_OR_LF;
    std::string bytes_;
    std::size_t unterminated_{};  // bytes behind the last line end
    std::uint64_t appended_total_{};
};

}  // namespace qorv_hardware::devices
