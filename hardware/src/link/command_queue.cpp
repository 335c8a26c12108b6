/*
 * Keeps a first-in, first-out queue of lines in one vector. pop advances head_ instead of erasing,
 * and the taken prefix is reclaimed only when the vector is full or has emptied, so pops stay
 * cheap and storage grows only for lines still waiting.
 */
#include "link/command_queue.hpp"

#include <utility>

namespace qorv_hardware::devices {

CommandQueue::CommandQueue() { lines_.reserve(COMMAND_QUEUE_CAPACITY); }

void CommandQueue::push(std::string line) {
    // Reclaim the taken front before the vector would grow.
    if (head_ > 0 && lines_.size() == lines_.capacity()) {
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    lines_.push_back(std::move(line));
}

std::optional<std::string> CommandQueue::pop() {
    if (empty()) {
        return std::nullopt;
    }
    std::string line = std::move(lines_[head_]);
    ++head_;
    ++taken_total_;
    // Once the last line is taken, the vector is reset to empty so that later pushes reuse its
    // storage from the start.
    if (head_ == lines_.size()) {
        lines_.clear();
        head_ = 0;
    }
    return line;
}

const std::string* CommandQueue::front() const { return empty() ? nullptr : &lines_[head_]; }

std::vector<std::string> CommandQueue::lines() const {
    return {lines_.begin() + static_cast<std::ptrdiff_t>(head_), lines_.end()};
}

void CommandQueue::clear() {
    taken_total_ += size();
    lines_.clear();
    head_ = 0;
}

}  // namespace qorv_hardware::devices
