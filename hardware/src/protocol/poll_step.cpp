#include "protocol/poll_step.hpp"

#include <cstdio>
#include <utility>

#include "link/expected_chain.hpp"
#include "link/query.hpp"

namespace qorv_hardware::devices::shared {

PollPacing::Turn PollPacing::next_idle_poll() {
    ++idle_poll_count_;
    if (rule_.status_every != 0 && idle_poll_count_ == rule_.status_every) {
        idle_poll_count_ = 0;
        return Turn::StatusQuery;
    }
    const bool due =
        rule_.restart_after_turn ? idle_poll_count_ >= rule_.queued_every : idle_poll_count_ % rule_.queued_every == 0;
    return due ? Turn::QueuedLine : Turn::Nothing;
}

void PollPacing::turn_taken() {
    if (rule_.restart_after_turn) idle_poll_count_ = 0;
}

std::expected<void, DeviceError> read_for_poll(SerialPort& port, LineBuffer& buffer, ReadErrors read_errors) {
    SerialError ended = read_to_end(port, buffer);
    if (ended.is_timeout()) {
        return {};
    }
    if (read_errors == ReadErrors::Print) {
        const std::string text = "Read error: " + ended.message + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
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
        case PollPacing::Turn::QueuedLine: {
            auto line = queue.pop();
            if (!line) {
                pacing.turn_taken();
                return {};
            }
            return transform(detail::write_and_flush(port, *line), [&pacing] { pacing.turn_taken(); });
        }
        case PollPacing::Turn::Nothing: return {};
    }
    return {};
}

std::optional<std::string> take_poll_line(LineBuffer& buffer, bool quiet) {
    buffer.consume_blanks();
    std::string taken;
    if (const auto line = buffer.first_own_line()) {
        taken = *line;
    } else if (quiet && !buffer.empty()) {
        taken = buffer.view();
    } else {
        return std::nullopt;
    }
    buffer.consume(taken.size());
    buffer.consume_blanks();
    return taken;
}

std::string_view without_reading_terminator(std::string_view line, std::uint8_t terminator_index) {
    const char terminator = terminator_index == 4 ? ';' : terminator_index == 5 ? '*' : '\0';
    if (terminator != '\0' && line.ends_with(terminator)) {
        line.remove_suffix(1);
    }
    return line;
}

std::expected<std::optional<std::string>, DeviceError> next_poll_line(DeviceLink& link, ReadErrors read_errors,
                                                                      const IdleWrite& idle_write) {
    if (!link.is_open()) {
        return std::unexpected(DeviceError::io(SerialError{SerialErrorKind::Disconnected, "port closed"}));
    }
    LineBuffer& buffer = link.line_buffer();
    const std::uint64_t before = buffer.appended_total();
    if (auto read = read_for_poll(link.port(), buffer, read_errors); !read) {
        return failure_of(std::move(read));
    }
    const bool quiet = buffer.appended_total() == before;
    if (buffer.empty()) {
        if (quiet) buffer.line_paused();
        if (auto written = idle_write(); !written) return failure_of(std::move(written));
        return std::nullopt;
    }
    CommandQueue& queue = link.command_queue();
    if (queue.count_busy_poll() >= QUEUED_LINE_BUSY_POLL_LIMIT) {
        buffer.consume_blanks();
        if (buffer.first_own_line()) {
            if (auto written = detail::write_and_flush(link.port(), *queue.pop()); !written) {
                return failure_of(std::move(written));
            }
        }
    }
    auto taken = take_poll_line(buffer, quiet);
    if (quiet) buffer.line_paused();  // a line taken now or not, the next byte starts a new one
    return taken;
}

std::expected<std::optional<std::string>, DeviceError> next_poll_line(DeviceLink& link, PollPacing& pacing,
                                                                      bool status_query_allowed,
                                                                      ReadErrors read_errors) {
    return next_poll_line(link, read_errors, [&] {
        return write_on_idle_poll(link.port(), link.command_queue(), pacing, status_query_allowed);
    });
}

}  // namespace qorv_hardware::devices::shared
