#include "link/line_buffer.hpp"

#include <algorithm>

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

std::string_view LineBuffer::unfinished() const {
    return view().substr(static_cast<std::size_t>(unfinished_start() - front()));
}

void LineBuffer::line_ended(std::uint64_t end) {
    line_start_ = end;
    if (!rule_.ended_blank()) complete_.push_back({end, rule_.reading_end().byte});
}

void LineBuffer::set_reading_end(ReadingEnd end) {
    if (end == rule_.reading_end()) return;
    if (dropping_long_line_) {
        // The dropped line's bytes are gone, but not what the rule knows of them: when the new
        // rule would have ended the line already, the drop ends here.
        if (rule_.set_reading_end(end)) {
            dropping_long_line_ = false;
            line_start_ = back();
        }
        return;
    }
    // The unfinished line, read again from its start: it may now end, or end sooner, more than
    // once. Only blanks of it can have been consumed, and they do not change how it is read.
    rule_ = LineEndRule(rule_.line_ends(), end);
    std::string_view rest = unfinished();
    std::uint64_t at = back() - rest.size();
    for (std::size_t found = rule_.find_end(rest); found != std::string_view::npos; found = rule_.find_end(rest)) {
        at += found + 1;
        rest.remove_prefix(found + 1);
        line_ended(at);
    }
    keep_waiting_lines_within_budget();
}

void LineBuffer::line_paused() {
    if (!dropping_long_line_ && rule_.line_begun() && back() > unfinished_start()) {
        complete_.push_back({back(), rule_.reading_end().byte});
    }
    dropping_long_line_ = false;
    line_start_ = back();
    rule_.restart();
    keep_waiting_lines_within_budget();
}

void LineBuffer::start_dropping() {
    bytes_.resize(static_cast<std::size_t>(unfinished_start() - base_));
    line_start_ = back();
    ++long_lines_dropped_;
    spdlog::warn("qorv_hardware::devices: dropped a line from the device longer than {} bytes", MAX_LINE_LENGTH);
}

void LineBuffer::append(std::string_view bytes) {
    appended_total_ += bytes.size();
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
    keep_waiting_lines_within_budget();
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
            break;
        }
        cut = complete_.front().end;
        complete_.pop_front();
        while (cut < line_start_ && is_blank(held[static_cast<std::size_t>(cut - front())])) ++cut;
    }
    const auto count = static_cast<std::size_t>(cut - front());
    drop_front(count);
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
    complete_.clear();
    dropping_long_line_ = false;
    overflowing_ = false;
    rule_.restart();
}

std::optional<LineBuffer::Line> LineBuffer::next_line() const {
    if (complete_.empty()) return std::nullopt;
    return Line{view().substr(0, static_cast<std::size_t>(complete_.front().end - front())),
                complete_.front().reading_end};
}

bool LineBuffer::line_waiting(ReadingEnd end) const {
    if (!complete_.empty()) return true;
    if (end == rule_.reading_end() || dropping_long_line_) return false;
    LineEndRule probe(rule_.line_ends(), end);
    std::string_view rest = unfinished();
    for (std::size_t found = probe.find_end(rest); found != std::string_view::npos; found = probe.find_end(rest)) {
        if (!probe.ended_blank()) return true;
        rest.remove_prefix(found + 1);
    }
    return false;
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
    drop_front(std::min(count, size()));
    while (!complete_.empty() && complete_.front().end <= front()) complete_.pop_front();
    if (line_start_ <= front()) {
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
