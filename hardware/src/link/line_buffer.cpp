#include "link/line_buffer.hpp"

#include <algorithm>
#include <utility>

#include <spdlog/spdlog.h>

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

std::string_view trim_blanks(std::string_view bytes) { return trim_end_blanks(trim_start_blanks(bytes)); }

void LineBuffer::line_ended(std::uint64_t end) {
    line_start_ = end;
    if (!rule_.ended_blank()) complete_.push(end);
}

void LineBuffer::set_reading_end(ReadingEnd end) {
    if (end == rule_.reading_end()) return;
    end_again(end);
    keep_waiting_lines_within_budget();
}

void LineBuffer::end_again(ReadingEnd end) {
    // The held bytes are kept again, one piece between two breaks at a time, as if they were
    // arriving now: lines end under the new rule and a line it joins past the limit is dropped.
    const std::string held = std::exchange(bytes_, {});
    std::string_view rest = std::string_view(held).substr(head_);
    std::uint64_t at = front();  // where `rest` starts among the bytes held before
    const std::deque<std::uint64_t> breaks = std::exchange(breaks_, {});
    const bool dropping = dropping_long_line_;
    LineEndRule dropped = rule_;  // what the rule knows of a line being dropped, whose bytes are gone

    base_ = at;
    head_ = 0;
    bytes_.reserve(rest.size());
    complete_.clear(front_start_);
    line_start_ = front_start_;
    rule_ = LineEndRule(rule_.line_ends(), end);
    dropping_long_line_ = false;
    for (const std::uint64_t place : breaks) {
        const auto piece = static_cast<std::size_t>(place - at);
        feed(rest.substr(0, piece));
        rest.remove_prefix(piece);
        at = place;
        add_break(back());
        end_at_break();
    }
    feed(rest);
    if (dropping) {
        // Its break was the last: it goes on to its next end under the new rule.
        dropped.set_reading_end(end);
        rule_ = dropped;
        dropping_long_line_ = true;
    }
}

void LineBuffer::end_at_break() {
    if (!dropping_long_line_ && rule_.line_begun() && back() > unfinished_start()) complete_.push(back());
    dropping_long_line_ = false;
    line_start_ = back();
    rule_.restart();
}

void LineBuffer::add_break(std::uint64_t at) {
    if (at <= front()) {
        // Nothing held before it: the next line simply starts here.
        front_start_ = std::max(front_start_, at);
        return;
    }
    if (breaks_.empty() || breaks_.back() < at) breaks_.push_back(at);
}

void LineBuffer::line_paused() {
    add_break(back());
    end_at_break();
    keep_waiting_lines_within_budget();
}

void LineBuffer::start_dropping() {
    bytes_.resize(static_cast<std::size_t>(unfinished_start() - base_));
    line_start_ = back();
    add_break(back());
    ++long_lines_dropped_;
    spdlog::warn("qorv_hardware::devices: dropped a line from the device longer than {} bytes", MAX_LINE_LENGTH);
}

void LineBuffer::append(std::string_view bytes) {
    appended_total_ += bytes.size();
    feed(bytes);
    keep_waiting_lines_within_budget();
}

void LineBuffer::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = rule_.find_end(bytes);
        if (dropping_long_line_) {
            if (end == std::string_view::npos) break;
            dropping_long_line_ = false;  // its end goes with it
            bytes.remove_prefix(end + 1);
            continue;
        }
        const std::size_t run = end == std::string_view::npos ? bytes.size() : end;
        if (back() - line_start_ + run > MAX_LINE_LENGTH) {
            start_dropping();
            if (end == std::string_view::npos) {
                dropping_long_line_ = true;
                break;
            }
            bytes.remove_prefix(end + 1);  // the end goes with it
            continue;
        }
        if (end == std::string_view::npos) {
            bytes_.append(bytes);
            break;
        }
        bytes_.append(bytes.substr(0, end + 1));
        line_ended(back());
        bytes.remove_prefix(end + 1);
    }
}

std::uint64_t LineBuffer::after_blank_lines(std::uint64_t start, std::uint64_t to) const {
    const std::uint64_t from = std::max(start, front());
    if (to <= from) return start;
    const std::string_view blanks =
        view().substr(static_cast<std::size_t>(from - front()), static_cast<std::size_t>(to - from));
    const std::size_t last_end = blanks.find_last_of(rule_.line_ends());
    return last_end == std::string_view::npos ? start : from + last_end + 1;
}

void LineBuffer::forget_breaks_before_front() {
    while (!breaks_.empty() && breaks_.front() <= front()) {
        front_start_ = std::max(front_start_, breaks_.front());
        breaks_.pop_front();
    }
}

void LineBuffer::keep_waiting_lines_within_budget() {
    if (line_start_ <= front() || line_start_ - front() <= WAITING_LINES_BUDGET) return;
    // The oldest whole lines go, as few as make the rest fit. The blanks behind each cut go too:
    // the LF of a CR LF, or the CR of an LF CR, left at the front would be taken as the start of
    // the next line, and a cut made there again on the next read would leave nothing else.
    const std::string_view held = view();
    std::uint64_t cut = front();
    while (line_start_ - cut > WAITING_LINES_BUDGET) {
        if (complete_.empty()) {
            cut = line_start_;  // blanks only are left before the unfinished line
            front_start_ = line_start_;
            break;
        }
        cut = complete_.front();
        complete_.pop();
        front_start_ = cut;
        while (cut < line_start_ && is_blank(held[static_cast<std::size_t>(cut - front())])) ++cut;
        front_start_ = after_blank_lines(front_start_, cut);
    }
    const auto count = static_cast<std::size_t>(cut - front());
    drop_front(count);
    forget_breaks_before_front();
    waiting_bytes_dropped_ += count;
    if (!overflowing_) {
        overflowing_ = true;
        ++overflows_;
        spdlog::warn(
            "qorv_hardware::devices: the device sends lines faster than they are taken; dropping the oldest "
            "waiting lines to keep {} bytes",
            WAITING_LINES_BUDGET);
    }
}

void LineBuffer::drop_front(std::size_t count) {
    head_ += count;
    if (head_ == bytes_.size()) {
        base_ += bytes_.size();
        bytes_.clear();
        head_ = 0;
    } else if (head_ >= 4096 && head_ * 2 >= bytes_.size()) {
        bytes_.erase(0, head_);
        base_ += head_;
        head_ = 0;
    }
}

void LineBuffer::clear() {
    base_ += bytes_.size();
    bytes_.clear();
    head_ = 0;
    line_start_ = back();
    front_start_ = back();
    complete_.clear(back());
    breaks_.clear();
    dropping_long_line_ = false;
    overflowing_ = false;
    rule_.restart();
}

std::optional<LineBuffer::Line> LineBuffer::next_line() const {
    if (complete_.empty()) return std::nullopt;
    return Line{view().substr(0, static_cast<std::size_t>(complete_.front() - front())), rule_.reading_end().byte};
}

std::optional<std::string_view> LineBuffer::first_line(char terminator) const {
    const std::string_view held = view();
    const std::size_t end = held.find(terminator);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return held.substr(0, end + 1);
}

void LineBuffer::consume(std::size_t count) {
    count = std::min(count, size());
    const std::uint64_t to = front() + count;
    // The lines it takes whole, then what it takes of the line after them.
    std::uint64_t start = front_start_;
    while (!complete_.empty() && complete_.front() <= to) {
        start = complete_.front();
        complete_.pop();
    }
    const std::uint64_t from = std::max(start, front());
    const std::string_view taken =
        view().substr(static_cast<std::size_t>(from - front()), static_cast<std::size_t>(to - from));
    const bool inside_line = !trim_start_blanks(taken).empty();
    front_start_ = inside_line ? to : after_blank_lines(start, to);
    drop_front(count);
    forget_breaks_before_front();
    if (line_start_ <= front()) {
        overflowing_ = false;  // every waiting line has been taken
    }
    if (inside_line) {
        // The rest of that line is read from its new first byte, as a line of its own.
        end_again(rule_.reading_end());
        keep_waiting_lines_within_budget();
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
