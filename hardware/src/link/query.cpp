#include "link/query.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>

namespace qorv_hardware::devices {

namespace {

std::atomic<int> reply_rounds_in_force{REPLY_READ_ROUNDS};

}  // namespace

int reply_read_rounds() { return reply_rounds_in_force.load(std::memory_order_relaxed); }

void stretch_reply_budget(int rounds) {
    reply_rounds_in_force.store(std::max(rounds, REPLY_READ_ROUNDS), std::memory_order_relaxed);
}

namespace {

// Length of the well-formed UTF-8 sequence starting at `at`, or 0 when it is not one
// (overlong forms, surrogates and code points past U+10FFFF are refused).
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto continuation = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return i < bytes.size() && byte(i) >= low && byte(i) <= high;
    };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return continuation(at + 1) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(at + 1, low, high) && continuation(at + 2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(at + 1, low, high) && continuation(at + 2) && continuation(at + 3) ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::expected<std::string, DeviceError> utf8_text(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = utf8_sequence_length(bytes, at);
        if (length == 0) {
            return std::unexpected(DeviceError::from_utf8(std::string(bytes), at));
        }
        at += length;
    }
    return std::string(bytes);
}

namespace {

// How a read pass ends once `stop` has said a line is complete: at once, or after taking what
// has already arrived behind it (reads that do not wait), such as the LF of a CR LF.
enum class AfterStop : std::uint8_t { End, TakeWhatHasArrived };

// The rest of a read pass once its first read has answered `got`: reads again and again, each
// read waiting at most `wait`, until a read fails (normally the quiet window), or as `after`
// says once `stop` says the piece just appended completed a line, or at the bound.
SerialError finish_pass(SerialPort& port, LineBuffer& buffer, const PassStop& stop, AfterStop after,
                        std::chrono::milliseconds wait, std::expected<std::size_t, SerialError> got,
                        std::span<char> chunk) {
    const auto deadline = port.now() + READ_PASS_LIMIT;
    bool stopped = false;
    for (;;) {
        if (!got) {
            return std::move(got).error();
        }
        const std::string_view piece(chunk.data(), *got);
        buffer.append(piece);
        if (!stopped && stop && stop(piece)) {
            if (after == AfterStop::End) return timed_out("line complete");
            stopped = true;
            wait = std::chrono::milliseconds{0};
        }
        if (port.now() >= deadline) {
            return timed_out("read pass cut short by unbroken input");
        }
        got = port.read_within(chunk, wait);
    }
}

}  // namespace

SerialError read_to_end(SerialPort& port, LineBuffer& buffer) { return read_pass(port, buffer, SERIAL_TIMEOUT, {}); }

SerialError read_pass(SerialPort& port, LineBuffer& buffer, std::chrono::milliseconds wait, const PassStop& stop) {
    std::array<char, 4096> chunk{};
    return finish_pass(port, buffer, stop, AfterStop::TakeWhatHasArrived, wait, port.read_within(chunk, wait), chunk);
}

AwaitedPasses await_line(SerialPort& port, LineBuffer& buffer, char terminator, int passes_left) {
    if (buffer.view().find(terminator) != std::string_view::npos) {
        return {1, timed_out("line complete")};
    }
    passes_left = std::max(passes_left, 1);
    std::array<char, 4096> chunk{};
    const auto start = port.now();
    auto got = port.read_within(chunk, SERIAL_TIMEOUT * passes_left);
    if (!got) {
        const bool quiet = got.error().is_timeout();
        return {quiet ? passes_left : 1, std::move(got).error()};
    }
    // Each whole quiet window before the first byte is a pass that brought nothing.
    const auto quiet_passes = static_cast<int>((port.now() - start) / SERIAL_TIMEOUT);
    const PassStop line_complete = [terminator](std::string_view piece) {
        return piece.find(terminator) != std::string_view::npos;
    };
    SerialError ended = finish_pass(port, buffer, line_complete, AfterStop::End, SERIAL_TIMEOUT, std::move(got), chunk);
    return {std::min(quiet_passes + 1, passes_left), std::move(ended)};
}

namespace detail {

std::expected<void, DeviceError> write_and_flush(SerialPort& port, std::string_view bytes) {
    if (auto written = port.write_all(bytes); !written) {
        return std::unexpected(DeviceError::io(std::move(written).error()));
    }
    if (auto flushed = port.flush(); !flushed) {
        return std::unexpected(DeviceError::io(std::move(flushed).error()));
    }
    return {};
}

DeviceError reply_rounds_spent() { return DeviceError::io(timed_out("no reply within the read passes")); }

DeviceError wait_timeout(const ReplyWait& wait) {
    if (wait.line_budget) return DeviceError::parse(std::string(wait.timeout_text));
    return reply_rounds_spent();
}

}  // namespace detail

ReplyOutcome<std::string> parse_banner_reply(std::string_view line, std::string_view banner) {
    if (line.size() <= banner.size() || !line.starts_with(banner)) {
        return NOT_THIS_REPLY;
    }
    auto version = utf8_text(line.substr(banner.size()));
    if (!version) {
        return std::move(version).error();
    }
    return std::move(*version);
}

std::expected<std::string, DeviceError> query_firmware_version(SerialPort& port, LineBuffer& buffer, char terminator,
                                                               std::string_view banner) {
    (void)read_to_end(port, buffer);
    buffer.clear();
    const std::string_view bare(&terminator, 1);
    for (int i = 0; i < 2; ++i) {
        if (auto written = port.write_all(bare); !written) {
            return std::unexpected(DeviceError::io(std::move(written).error()));
        }
    }
    const std::string query{'v', terminator};
    return send_and_await_reply(port, buffer, query, terminator,
                                [banner](std::string_view line) { return parse_banner_reply(line, banner); });
}

std::vector<std::string_view> split_by_delimiter_char(std::string_view line, char delimiter) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t cut = line.find(delimiter, start);
        if (cut == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, cut - start));
        start = cut + 1;
    }
}

}  // namespace qorv_hardware::devices
