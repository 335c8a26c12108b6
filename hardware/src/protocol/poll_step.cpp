/*
 * Implements the shared poll step. PollPacing counts idle polls and times queued lines on the
 * port's clock; read_for_poll fills the line buffer; next_poll_line ties them together. It writes
 * on an idle poll by count, or on a busy poll by elapsed time, then takes one line. poll_began
 * must run before queued_line_due can ever be true.
 */
#include "protocol/poll_step.hpp"

#include <cstdio>
#include <string>
#include <utility>

#include "link/expected_chain.hpp"
#include "link/query.hpp"

namespace qorv_hardware::devices::shared {

PollPacing::Turn PollPacing::next_idle_poll() {
    ++idle_poll_count_;
    // The status turn is checked first, so with the defaults the 110th idle poll sends the status
    // query instead of a queued line and restarts the count; status_every 0 never does.
    if (rule_.status_every != 0 && idle_poll_count_ == rule_.status_every) {
        idle_poll_count_ = 0;
        return Turn::StatusQuery;
    }
    // Without restart the count is taken modulo queued_every (10, 20 ... 100 by default). With
    // restart a turn is due once the count reaches queued_every and stays due until turn_taken
    // resets it, so a failed write is retried on the next idle poll.
    const bool due =
        rule_.restart_after_turn ? idle_poll_count_ >= rule_.queued_every : idle_poll_count_ % rule_.queued_every == 0;
    return due ? Turn::QueuedLine : Turn::Nothing;
}

void PollPacing::turn_taken() {
    if (rule_.restart_after_turn) idle_poll_count_ = 0;
}

void PollPacing::poll_began(Time now) {
    // The first poll comes just after connect, whose queries the device has just answered.
    if (!last_queued_write_) last_queued_write_ = now;
}

bool PollPacing::queued_line_due(Time now) const {
    return last_queued_write_ && now >= *last_queued_write_ + rule_.spacing();
}

void PollPacing::queued_line_written(Time now) { last_queued_write_ = now; }

std::expected<void, DeviceError> read_for_poll(SerialPort& port, LineBuffer& buffer, ReadErrors read_errors,
                                               std::chrono::milliseconds wait, const PassStop& stop) {
    SerialError ended = read_pass(port, buffer, wait, stop);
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
            // An empty queue still takes the turn, so with restart_after_turn the count starts
            // again instead of staying due.
            if (!line) {
                pacing.turn_taken();
                return {};
            }
            // The turn is taken and the spacing clock restarted only after the write succeeds.
            return transform(detail::write_and_flush(port, *line), [&pacing, &port] {
                pacing.turn_taken();
                pacing.queued_line_written(port.now());
            });
        }
        case PollPacing::Turn::Nothing: return {};
    }
    return {};
}

std::optional<PollLine> take_poll_line(LineBuffer& buffer) {
    buffer.consume_blanks();
    const auto line = buffer.next_line();
    if (!line) return std::nullopt;
    PollLine taken{std::string(line->bytes), line->reading_end};
    buffer.consume(taken.text.size());
    buffer.consume_blanks();
    return taken;
}

std::string_view without_reading_terminator(std::string_view line, char reading_end) {
    // '\0' means no reading-end byte, so nothing is stripped; at most one trailing byte is
    // removed.
    if (reading_end != '\0' && line.ends_with(reading_end)) {
        line.remove_suffix(1);
    }
    return line;
}

bool poll_line_waiting(const DeviceLink& link) { return link.line_buffer().next_line().has_value(); }

std::expected<std::optional<PollLine>, DeviceError> next_poll_line(DeviceLink& link, PollPacing& pacing,
                                                                   bool status_query_allowed, ReadErrors read_errors) {
    if (!link.is_open()) {
        return std::unexpected(DeviceError::io(SerialError{SerialErrorKind::Disconnected, "port closed"}));
    }
    SerialPort& port = link.port();
    LineBuffer& buffer = link.line_buffer();
    CommandQueue& queue = link.command_queue();
    pacing.poll_began(port.now());

    // With a line already waiting the read only takes what has arrived; otherwise it waits, and
    // ends as soon as a piece completes a line.
    const bool line_waiting = buffer.next_line().has_value();
    const PassStop line_complete = [&buffer](std::string_view) { return buffer.next_line().has_value(); };
    const std::uint64_t before = buffer.appended_total();
    if (auto read =
            read_for_poll(port, buffer, read_errors, line_waiting ? std::chrono::milliseconds{0} : SERIAL_TIMEOUT,
                          line_waiting ? PassStop{} : line_complete);
        !read) {
        return failure_of(std::move(read));
    }
    // A waiting read that brought no bytes marks the device's pause, which ends a line left
    // without a line end. With a line already waiting the read did not wait, so its bringing
    // nothing says nothing.
    if (!line_waiting && buffer.appended_total() == before) buffer.line_paused();
    if (buffer.empty()) {
        if (auto written = write_on_idle_poll(port, queue, pacing, status_query_allowed); !written) {
            return failure_of(std::move(written));
        }
        return std::nullopt;
    }
    // On a busy poll the queued line goes out by time and the idle count is left alone; pop is
    // dereferenced only after the queue was found non-empty.
    if (!queue.empty() && pacing.queued_line_due(port.now())) {
        if (auto written = detail::write_and_flush(port, *queue.pop()); !written) {
            return failure_of(std::move(written));
        }
        pacing.queued_line_written(port.now());
    }
    return take_poll_line(buffer);
}

}  // namespace qorv_hardware::devices::shared
