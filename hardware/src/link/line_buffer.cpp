#include "link/line_buffer.hpp"

#include <algorithm>

#include <spdlog/spdlog.h>

namespace qorv_hardware::devices {

namespace {

std::size_t count_non_blanks(std::string_view bytes) {
    return static_cast<std::size_t>(std::ranges::count_if(bytes, [](char byte) { return !is_blank(byte); }));
}

}  // namespace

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

std::string_view trim_blanks(std::string_view bytes) { return trim_end_blanks(trim_start_blanks(bytes)); }

void LineBuffer::set_reading_end(ReadingEnd end) {
    if (end == rule_.reading_end()) return;
    if (dropping_long_line_) {
        rule_.set_reading_end(end);  // the dropped line's bytes are gone: it goes on as it began
        return;
    }
    // What the held bytes hold as lines is read again under the new rule, from the front, where a
    // line starts: bytes behind the last line end may now end lines, and readings may now run on.
    rule_ = LineEndRule(rule_.line_ends(), end);
    const std::string_view held = view();
    std::size_t last_end = 0;
    for (std::size_t found = rule_.find_end(held); found != std::string_view::npos;
         found = rule_.find_end(held.substr(last_end))) {
        last_end += found + 1;
    }
    if (last_end > held.size() - unterminated_) consumed_of_line_ = 0;  // a new line has begun since
    unterminated_ = held.size() - last_end;
}

void LineBuffer::append(std::string_view bytes) {
    appended_total_ += bytes.size();
    while (!bytes.empty()) {
        const std::size_t end = rule_.find_end(bytes);
        if (dropping_long_line_) {
            if (end == std::string_view::npos) {
                return;
            }
            dropping_long_line_ = false;  // its line end goes with it
            bytes.remove_prefix(end + 1);
            continue;
        }
        const std::size_t run = end == std::string_view::npos ? bytes.size() : end;
        if (consumed_of_line_ + unterminated_ + run > MAX_LINE_LENGTH) {
            drop_back(unterminated_);
            unterminated_ = 0;
            consumed_of_line_ = 0;
            ++long_lines_dropped_;
            spdlog::warn("qorv_hardware::devices: dropped a line from the device longer than {} bytes",
                         MAX_LINE_LENGTH);
            if (end == std::string_view::npos) {
                dropping_long_line_ = true;
                return;
            }
            bytes.remove_prefix(end + 1);  // the line end goes with it
            continue;
        }
        if (end == std::string_view::npos) {
            keep(bytes);
            unterminated_ += bytes.size();
            break;
        }
        keep(bytes.substr(0, end + 1));
        unterminated_ = 0;
        consumed_of_line_ = 0;
        bytes.remove_prefix(end + 1);
    }
    keep_waiting_lines_within_budget();
}

void LineBuffer::keep_waiting_lines_within_budget() {
    const std::size_t waiting = size() - unterminated_;
    if (waiting <= WAITING_LINES_BUDGET) {
        return;
    }
    // The oldest whole lines go, as few as make the rest fit; the last waiting byte is a line
    // end, so one is always found. The blanks behind the cut go too: the LF of a CR LF, or the
    // CR of an LF CR, left at the front would be taken as a line of its own, and a cut made
    // there again on the next read would leave nothing else to take.
    const std::size_t must_go = waiting - WAITING_LINES_BUDGET;
    const std::string_view held = view();
    LineEndRule lines(rule_.line_ends(), rule_.reading_end());  // the front is where a line starts
    std::size_t cut = 0;
    while (cut < must_go) {
        const std::size_t found = lines.find_end(held.substr(cut, waiting - cut));
        if (found == std::string_view::npos) {
            cut = waiting;
            break;
        }
        cut += found + 1;
    }
    while (cut < waiting && is_blank(held[cut])) {
        ++cut;
    }
    drop_front(cut);
    waiting_bytes_dropped_ += cut;
    if (!overflowing_) {
        overflowing_ = true;
        ++overflows_;
        spdlog::warn(
            "qorv_hardware::devices: the device sends lines faster than they are taken; dropping the oldest "
            "waiting lines to keep {} bytes",
            WAITING_LINES_BUDGET);
    }
}

void LineBuffer::keep(std::string_view bytes) {
    bytes_.append(bytes);
    non_blanks_ += count_non_blanks(bytes);
}

void LineBuffer::drop_back(std::size_t count) {
    non_blanks_ -= count_non_blanks(std::string_view(bytes_).substr(bytes_.size() - count));
    bytes_.resize(bytes_.size() - count);
}

void LineBuffer::drop_front(std::size_t count) {
    non_blanks_ -= count_non_blanks(std::string_view(bytes_).substr(head_, count));
    head_ += count;
    if (head_ == bytes_.size()) {
        bytes_.clear();
        head_ = 0;
    } else if (head_ >= 4096 && head_ * 2 >= bytes_.size()) {
        bytes_.erase(0, head_);
        head_ = 0;
    }
}

void LineBuffer::clear() {
    bytes_.clear();
    head_ = 0;
    non_blanks_ = 0;
    unterminated_ = 0;
    consumed_of_line_ = 0;
    dropping_long_line_ = false;
    overflowing_ = false;
    rule_.restart();
}

std::optional<std::string_view> LineBuffer::first_line(char terminator) const {
    const std::string_view held = view();
    const std::size_t end = held.find(terminator);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return held.substr(0, end + 1);
}

std::optional<std::string_view> LineBuffer::first_own_line() const {
    const std::string_view held = view();
    const std::size_t end = held.find_first_of(rule_.line_ends());
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return held.substr(0, end + 1);
}

void LineBuffer::consume(std::size_t count) {
    count = std::min(count, size());
    const std::size_t waiting = size() - unterminated_;
    if (count > waiting) {
        // Part of the unfinished line goes: it still counts toward that line's length.
        consumed_of_line_ += count - waiting;
        unterminated_ -= count - waiting;
    }
    drop_front(count);
    if (size() == unterminated_) {
        overflowing_ = false;  // every waiting line has been taken
    }
}

void LineBuffer::consume_blanks() {
    const std::string_view held = view();
    std::size_t count = 0;
    while (count < held.size() && is_blank(held[count])) {
        ++count;
    }
    consume(count);
}

}  // namespace qorv_hardware::devices
