/*
 * Implements blank trimming and LineBuffer's byte store. append tracks how many bytes follow the
 * last line end and drops that tail once it grows past MAX_UNTERMINATED; first_line,
 * first_own_line and consume take lines from the front.
 */
#include "devices/line_buffer.hpp"

#include <algorithm>

namespace qorv_hardware::devices {

std::string_view trim_start_blanks(std::string_view bytes) {
    std::size_t start = 0;
    while (start < bytes.size() && is_blank(bytes[start])) {
        ++start;
    }
    return bytes.substr(start);
}

std::string_view trim_end_blanks(std::string_view bytes) {
    std::size_t end = bytes.size();
    while (end > 0 && is_blank(bytes[end - 1])) {
        --end;
    }
    return bytes.substr(0, end);
}

// Example: " ab\r\n" becomes "ab", and input made only of blanks becomes empty.
std::string_view trim_blanks(std::string_view bytes) { return trim_end_blanks(trim_start_blanks(bytes)); }

void LineBuffer::append(std::string_view bytes) {
    appended_total_ += bytes.size();
    // Example: with 10 unterminated bytes, "ab\ncd" arrives; its last end is at 2, so the count
    // becomes 5 − 2 − 1 = 2. Without any end it would become 15.
    const std::size_t last_end = bytes.find_last_of(line_ends_);
    if (last_end == std::string_view::npos) {
        unterminated_ += bytes.size();
    } else {
        unterminated_ = bytes.size() - last_end - 1;
    }
    bytes_.append(bytes);
    // Only the unterminated tail is cut, so complete lines before it survive.
    if (unterminated_ > MAX_UNTERMINATED) {
        bytes_.resize(bytes_.size() - unterminated_);
        unterminated_ = 0;
    }
}

void LineBuffer::clear() {
    bytes_.clear();
    unterminated_ = 0;
}

std::optional<std::string_view> LineBuffer::first_line(char terminator) const {
    const std::size_t end = bytes_.find(terminator);
    if (end == std::string::npos) {
        return std::nullopt;
    }
    // The line includes its terminator, so consume(line->size()) removes the terminator too.
    return std::string_view(bytes_).substr(0, end + 1);
}

std::optional<std::string_view> LineBuffer::first_own_line() const {
    const std::size_t end = bytes_.find_first_of(line_ends_);
    if (end == std::string::npos) {
        return std::nullopt;
    }
    return std::string_view(bytes_).substr(0, end + 1);
}

void LineBuffer::consume(std::size_t count) {
    count = std::min(count, bytes_.size());
    bytes_.erase(0, count);
    // Keeps the tail count no larger than the buffer, so the later resize in append cannot
    // underflow.
    unterminated_ = std::min(unterminated_, bytes_.size());
}

}  // namespace qorv_hardware::devices
