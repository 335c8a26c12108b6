#pragma once

// Where a line from a device ends: one rule for the line buffer's limits and the poll's take, so
// that what the buffer counts as one line is what the poll takes as one.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qorv_hardware::devices {

inline constexpr char LF = '\n';
inline constexpr char CR = '\r';

// The bytes TAB, LF, FF, CR and space. VT (11) is deliberately not a blank.
[[nodiscard]] constexpr bool is_blank(char byte) {
    return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

// The bytes that end a received line: CR or LF for the Kesto V4 and the Dravik V3, CR only for
// the Kesto V3.
inline constexpr std::string_view CR_OR_LF = "\r\n";
inline constexpr std::string_view CR_ONLY = "\r";

// What else ends a reading besides a line end: the receiver's reading terminator when it is a
// byte of its own (";" or "*"; '\0' for none), and which occurrence of that byte ends the reading
// (a later one when the receiver's delimiter is the same byte).
struct ReadingEnd {
    char byte = '\0';
    std::size_t occurrence = 1;

    friend bool operator==(const ReadingEnd&, const ReadingEnd&) = default;
};

// Reads a device's bytes one line at a time, from the first byte after the previous line's end.
// A line ends at the first of `line_ends`. With a reading end in force, a line whose first byte
// that is not a blank is not a letter is a reading, and it also ends at the `occurrence`-th
// reading-end byte, not counting a "*" that opens it (the record marker); a line that begins with
// a letter (a reply, echo or notice, which may hold that byte) runs to its line end. Blanks before
// the first other byte leave open which of the two the line is.
class LineEndRule {
public:
    LineEndRule() = default;
    LineEndRule(std::string_view line_ends, ReadingEnd end) : line_ends_(line_ends), end_(end) {}

    // Reads `bytes` as the continuation of the current line: the offset of the byte that ends the
    // line, after which the rule stands at the start of the next one, or npos when `bytes` does
    // not end it.
    [[nodiscard]] std::size_t find_end(std::string_view bytes);
    // The next byte starts a new line.
    void restart() {
        kind_ = Kind::Open;
        seen_ = 0;
    }
    // A new reading end for the rest of the current line and the lines after it.
    void set_reading_end(ReadingEnd end) { end_ = end; }

    [[nodiscard]] std::string_view line_ends() const { return line_ends_; }
    [[nodiscard]] ReadingEnd reading_end() const { return end_; }

private:
    enum class Kind : std::uint8_t { Open, Reading, Text };

    std::string_view line_ends_ = CR_OR_LF;
    ReadingEnd end_{};
    Kind kind_ = Kind::Open;
    std::size_t seen_ = 0;  // reading-end bytes of the current reading so far
};

}  // namespace qorv_hardware::devices
