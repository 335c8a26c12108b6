/*
 * Runs the shared front half of a poll: read what arrived, then either pace an idle write or hand
 * back one line. PollPacing's count persists across polls and advances only on polls that find the
 * buffer empty.
 */
#include "devices/shared/poll_step.hpp"

#include <cstdio>
#include <utility>

#include "devices/query.hpp"

namespace qorv_hardware::devices::shared {

PollPacing::Turn PollPacing::next_idle_poll() {
    ++idle_poll_count_;
    // This is checked before the modulo: at 110, itself a multiple of 10, the status query wins
    // and the count restarts, so the next QueuedLine comes at 10 again.
    if (idle_poll_count_ == STATUS_QUERY_INTERVAL) {
        idle_poll_count_ = 0;
        return Turn::StatusQuery;
    }
    if (idle_poll_count_ % QUEUED_COMMAND_INTERVAL == 0) {
        return Turn::QueuedLine;
    }
    return Turn::Nothing;
}

std::expected<void, DeviceError> read_for_poll(SerialPort& port, LineBuffer& buffer) {
    SerialError ended = read_to_end(port, buffer);
    if (ended.is_timeout()) {
        return {};
    }
    const std::string text = "Read error: " + ended.message + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return std::unexpected(DeviceError::io(std::move(ended)));
}

std::expected<void, DeviceError> write_on_idle_poll(SerialPort& port, CommandQueue& queue, PollPacing& pacing,
                                                    bool status_query_allowed) {
    switch (pacing.next_idle_poll()) {
        case PollPacing::Turn::StatusQuery:
            if (status_query_allowed) {
                return detail::write_and_flush(port, STATUS_QUERY);
            }
            return {};
        case PollPacing::Turn::QueuedLine:
            // An empty queue gives up this turn; the next chance comes ten idle polls later.
            if (auto line = queue.pop()) {
                return detail::write_and_flush(port, *line);
            }
            return {};
        case PollPacing::Turn::Nothing:
            return {};
    }
    return {};
}

std::optional<std::string> take_line_any_end(LineBuffer& buffer) {
    const auto line = buffer.first_line_any_end();
    if (!line) {
        return std::nullopt;
    }
    // Copied before consume, because the view into the buffer is not valid once bytes are erased.
    std::string taken(*line);
    buffer.consume(taken.size());
    return taken;
}

std::expected<std::optional<std::string>, DeviceError> next_poll_line(DeviceLink& link, PollPacing& pacing,
                                                                    bool status_query_allowed) {
    if (!link.is_open()) {
        return std::unexpected(DeviceError::io(SerialError{SerialErrorKind::Disconnected, "port closed"}));
    }
    LineBuffer& buffer = link.line_buffer();
    if (auto read = read_for_poll(link.port(), buffer); !read) {
        return std::unexpected(std::move(read).error());
    }
    // Only an empty buffer counts as idle; a partial line waiting for its end writes nothing and
    // returns no line.
    if (buffer.empty()) {
        auto written = write_on_idle_poll(link.port(), link.command_queue(), pacing, status_query_allowed);
        if (!written) return std::unexpected(std::move(written).error());
        return std::nullopt;
    }
    return take_line_any_end(buffer);
}

}  // namespace qorv_hardware::devices::shared
