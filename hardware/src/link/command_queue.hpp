#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qorv_hardware::devices {

// Initial room of a device's command queue; it grows without limit.
inline constexpr std::size_t COMMAND_QUEUE_CAPACITY = 16;

// Complete command lines (terminator included) waiting to be written, first in, first out.
class CommandQueue {
public:
    CommandQueue();

    void push(std::string line);
    // Takes the line at the front, or nothing when the queue is empty.
    std::optional<std::string> pop();
    [[nodiscard]] const std::string* front() const;

    [[nodiscard]] bool empty() const { return head_ == lines_.size(); }
    [[nodiscard]] std::size_t size() const { return lines_.size() - head_; }
    [[nodiscard]] std::size_t capacity() const { return lines_.capacity(); }
    // The queued lines, front first.
    [[nodiscard]] std::vector<std::string> lines() const;
    void clear();

private:
    std::vector<std::string> lines_;
    std::size_t head_{};  // lines before it have been taken
};

}  // namespace qorv_hardware::devices
