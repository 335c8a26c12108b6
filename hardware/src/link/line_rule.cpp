/*
 * Finds where the current line ends, one byte at a time, and keeps what it learns across calls:
 * how the line began and how many ";", "*" and other reading-end bytes it holds. A line split over
 * several reads therefore ends at the same byte as if it had come whole. A line-end byte always
 * ends the line, a letter-led line jumps straight to its next line end, and any other line also
 * ends at the reading-end byte once enough of them are seen.
 */
#include "link/line_rule.hpp"

namespace qorv_hardware::devices {

namespace {

bool is_letter(char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

}  // namespace

std::size_t LineEndRule::ends_seen() const {
    switch (end_.byte) {
        case ';': return semicolons_;
        case '*': return asterisks_;
        default: return others_;
    }
}

std::size_t LineEndRule::find_end(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char byte = bytes[at];
        if (line_ends_.find(byte) != std::string_view::npos) {
            end_line();
            return at;
        }
        if (lead_ == Lead::Letter) {
            // Only a line end ends it, under any reading end: one search for the rest.
            const std::size_t end = bytes.find_first_of(line_ends_, at);
            if (end == std::string_view::npos) return end;
            end_line();
            return end;
        }
        if (lead_ == Lead::None) {
            if (is_blank(byte)) continue;
            if (is_letter(byte)) {
                lead_ = Lead::Letter;
                continue;
            }
            // A leading "*" is the record marker: the continue skips the counting below, so it
            // never counts toward the occurrence.
            if (byte == '*') {
                lead_ = Lead::Marker;
                continue;
            }
            lead_ = Lead::Other;
        }
        if (byte == ';') {
            ++semicolons_;
        } else if (byte == '*') {
            ++asterisks_;
        } else if (byte == end_.byte) {
            ++others_;
        } else {
            continue;
        }
        // With end ';' and occurrence 2, "12;34;" counts one at offset 2 and two at offset 5, so
        // it returns 5.
        if (byte == end_.byte && is_reading() && ends_seen() >= end_.occurrence) {
            end_line();
            return at;
        }
    }
    return std::string_view::npos;
}

}  // namespace qorv_hardware::devices
