#pragma once

#include <cstddef>
#include <cstdint>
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
    // How many lines have ever been pushed, and taken (popped, or cleared away).
    [[nodiscard]] std::uint64_t pushed_total() const { return taken_total_ + size(); }
    [[nodiscard]] std::uint64_t taken_total() const { return taken_total_; }
    // The queued lines, front first.
    [[nodiscard]] std::vector<std::string> lines() const;
    void clear();

private:
    std::vector<std::string> lines_;
    std::size_t head_{};  // lines before it have been taken
    std::uint64_t taken_total_{};
};

}  // namespace qorv_hardware::devices
