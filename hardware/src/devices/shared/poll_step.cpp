#include "devices/shared/poll_step.hpp"

#include <cstdio>

#include "devices/query.hpp"

namespace qorv_hardware::devices::shared {

PollPacing::Turn PollPacing::next_idle_poll() {
    ++idle_poll_count_;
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
    std::string taken(*line);
    buffer.consume(taken.size());
    return taken;
}

}  // namespace qorv_hardware::devices::shared
