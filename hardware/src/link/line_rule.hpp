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
//
// What the rule knows of the current line does not depend on the reading end in force (how it
// begins, and how many ";" and "*" it holds), so a line whose bytes are gone (one being dropped)
// can still be ended by a new reading end: at the next reading-end byte once it holds enough.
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
        lead_ = Lead::None;
        semicolons_ = 0;
        asterisks_ = 0;
        others_ = 0;
    }
    // A new reading end for the rest of the current line and the lines after it. The current line
    // does not end at a byte already read: it ends at its next end under `end`.
    void set_reading_end(ReadingEnd end) {
        if (end.byte != end_.byte) others_ = 0;
        end_ = end;
    }
    // Whether the current line holds a byte that is not a blank.
    [[nodiscard]] bool line_begun() const { return lead_ != Lead::None; }
    // Whether the line find_end last ended held blanks only.
    [[nodiscard]] bool ended_blank() const { return ended_blank_; }

    [[nodiscard]] std::string_view line_ends() const { return line_ends_; }
    [[nodiscard]] ReadingEnd reading_end() const { return end_; }

private:
    // How the current line begins: not yet (blanks only), with a letter, with the record marker
    // or with another byte.
    enum class Lead : std::uint8_t { None, Letter, Marker, Other };

    [[nodiscard]] bool is_reading() const {
        return end_.byte != '\0' && (lead_ == Lead::Marker || lead_ == Lead::Other);
    }
    // The reading-end bytes of the current line so far, the record marker not counted.
    [[nodiscard]] std::size_t ends_seen() const;
    void end_line() {
        ended_blank_ = lead_ == Lead::None;
        restart();
    }

    std::string_view line_ends_ = CR_OR_LF;
    ReadingEnd end_{};
    Lead lead_ = Lead::None;
    // ";" and "*" are counted whatever is in force; another reading-end byte from when it came
    // into force.
    std::size_t semicolons_ = 0;
    std::size_t asterisks_ = 0;
    std::size_t others_ = 0;
    bool ended_blank_ = false;
};

}  // namespace qorv_hardware::devices
