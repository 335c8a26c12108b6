#pragma once

#include <cstddef>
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

// Bytes read from a port and not consumed yet. Reads append at the end; lines are taken from
// the front only, through their terminator, and the rest stays for the next exchange or poll.
//
// A device that never ends a line must not grow the buffer without bound: once the bytes behind
// the last line end (CR or LF) exceed MAX_UNTERMINATED, those bytes are dropped (with no line end
// in the buffer at all, that empties it). Complete lines in front are kept.
class LineBuffer {
public:
    static constexpr std::size_t MAX_UNTERMINATED = 64 * 1024;

    void append(std::string_view bytes);

    [[nodiscard]] std::string_view view() const { return bytes_; }
    [[nodiscard]] bool empty() const { return bytes_.empty(); }
    [[nodiscard]] std::size_t size() const { return bytes_.size(); }
    void clear();

    // The bytes from the front through the first `terminator`, or nothing when there is none.
    // The view lives until the buffer next changes.
    [[nodiscard]] std::optional<std::string_view> first_line(char terminator) const;
    // The same, ending at the first CR or LF, whichever comes first.
    [[nodiscard]] std::optional<std::string_view> first_line_any_end() const;

    // Removes `count` bytes from the front (at most what is there).
    void consume(std::size_t count);

private:
    std::string bytes_;
    std::size_t unterminated_{};  // bytes behind the last CR or LF
};

}  // namespace qorv_hardware::devices
