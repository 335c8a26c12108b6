#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "link/errors.hpp"
#include "link/expected_chain.hpp"
#include "link/line_buffer.hpp"
#include "link/serial_port.hpp"

namespace qorv_hardware::devices {

// Read passes send_and_await_reply makes before it gives up with a time-out.
inline constexpr int REPLY_READ_ROUNDS = 10;

// The reply budget in force: REPLY_READ_ROUNDS, unless a test rig has stretched it. Simulated
// devices that share a busy machine with the program may be starved past the real budget; the
// rigs stretch it for tests that are not about the budget (whose own tests keep the real one).
[[nodiscard]] int reply_read_rounds();
// Sets the budget for the whole process (at least REPLY_READ_ROUNDS). For test rigs only.
void stretch_reply_budget(int rounds);

// A read pass ends when the line has been quiet for SERIAL_TIMEOUT, or after this long of
// unbroken input, so a device that streams without pause cannot hold its caller forever.
inline constexpr std::chrono::milliseconds READ_PASS_LIMIT{1000};

// Banners the firmware query looks for (both end in a blank, so the version is never empty).
// The Kesto V3 and Kesto V4 share one; only the line terminator of the exchange tells them apart.
inline constexpr std::string_view KESTO_FIRMWARE_BANNER = "Tarvexon RF Receiver ";
inline constexpr std::string_view DRAVIK_V3_FIRMWARE_BANNER = "Dravik 3 ";

// "Not this reply": the parser does not claim the line.
struct NotThisReply {
    friend bool operator==(NotThisReply, NotThisReply) = default;
};
inline constexpr NotThisReply NOT_THIS_REPLY{};

// What a reply parser makes of one trimmed line: not this reply, a value, or a DeviceError.
// Every model's parsers return this; the constructors are implicit so a parser can write
// `return NOT_THIS_REPLY;`, `return value;` or `return DeviceError::parse("...");`.
// The value must own its data: the line it came from is removed right after.
template <class T>
class ReplyOutcome {
public:
    using value_type = T;

    ReplyOutcome(NotThisReply) : state_(std::in_place_index<0>) {}
    ReplyOutcome(T value) : state_(std::in_place_index<1>, std::move(value)) {}
    ReplyOutcome(DeviceError error) : state_(std::in_place_index<2>, std::move(error)) {}

    [[nodiscard]] bool is_not_this_reply() const { return state_.index() == 0; }
    [[nodiscard]] bool has_value() const { return state_.index() == 1; }
    [[nodiscard]] bool has_error() const { return state_.index() == 2; }

    [[nodiscard]] T& value() & { return std::get<1>(state_); }
    [[nodiscard]] const T& value() const& { return std::get<1>(state_); }
    [[nodiscard]] T&& value() && { return std::get<1>(std::move(state_)); }
    [[nodiscard]] DeviceError& error() & { return std::get<2>(state_); }
    [[nodiscard]] const DeviceError& error() const& { return std::get<2>(state_); }
    [[nodiscard]] DeviceError&& error() && { return std::get<2>(std::move(state_)); }

    friend bool operator==(const ReplyOutcome&, const ReplyOutcome&) = default;

private:
    std::variant<NotThisReply, T, DeviceError> state_;
};

// Converts device bytes to text; bytes that are not UTF-8 give DeviceError::FromUtf8.
[[nodiscard]] std::expected<std::string, DeviceError> utf8_text(std::string_view bytes);

// One read pass: reads again and again, appending to `buffer`, until a read fails, and returns
// that failure (normally the time-out, also when READ_PASS_LIMIT cut the pass short). Bytes read
// before a failure stay appended.
SerialError read_to_end(SerialPort& port, LineBuffer& buffer);

// Told each piece a read pass appends: whether the pass may end here (a line is complete).
using PassStop = std::function<bool(std::string_view piece)>;

// A read pass whose every read waits at most `wait` for its first byte (0: only what has
// arrived), ending at the first read that fails (normally the time-out), or at READ_PASS_LIMIT
// of unbroken input. Once `stop` answers true the reads stop waiting: the pass takes only what
// has arrived behind that piece (the LF of a CR LF, say) and ends.
SerialError read_pass(SerialPort& port, LineBuffer& buffer, std::chrono::milliseconds wait, const PassStop& stop);

// What awaiting a line cost: the read passes spent and how the last one ended (normally the
// time-out kind).
struct AwaitedPasses {
    int spent;
    SerialError ended;
};

// The read passes of an exchange that awaits a line, at most `passes_left` of them, up to the
// first that leaves a `terminator` in the buffer or brings anything at all. A pass is as
// read_to_end, but it also ends as soon as the buffer holds `terminator` (at once, without
// reading, when it already does), so an awaited reply costs its own line time, not the quiet
// behind it. Passes that bring nothing are waited in one: the thread sleeps on the port for as
// many quiet windows as they stand for, and the port's clock tells how many went by before the
// first byte came.
AwaitedPasses await_line(SerialPort& port, LineBuffer& buffer, char terminator, int passes_left);

namespace detail {
std::expected<void, DeviceError> write_and_flush(SerialPort& port, std::string_view bytes);
DeviceError reply_rounds_spent();

// One line's turn in a reply wait, the same for every model: the parser reads the trimmed line;
// its error ends the wait and leaves the line in the buffer, a value or not this reply removes
// the line. An empty optional means "not this reply, wait on".
template <class Parser>
auto take_reply_line(LineBuffer& buffer, std::string_view line, Parser& parser)
    -> std::expected<std::optional<typename std::invoke_result_t<Parser&, std::string_view>::value_type>, DeviceError> {
    const std::size_t line_size = line.size();
    auto outcome = std::invoke(parser, trim_blanks(line));
    if (outcome.has_error()) {
        return failure_of(std::move(outcome));
    }
    buffer.consume(line_size);
    if (outcome.has_value()) {
        return std::move(outcome).value();
    }
    return std::nullopt;
}
}  // namespace detail

// How an exchange waits for its reply: the line end it looks for, and what it may spend.
// - Without a line budget (the Kesto V4, the Dravik V3, the firmware query): at most
//   reply_read_rounds() read passes for the whole wait, one line looked at per pass; a spent
//   budget is DeviceError::Io of the time-out kind.
// - With one (the Kesto V3): each line that does not end the wait costs one unit of it, and the
//   read passes in a row without a complete line (reply_read_rounds()) start again after each
//   line; either spent fails with DeviceError::parse(`timeout_text`).
struct ReplyWait {
    char terminator = LF;
    std::optional<std::size_t> line_budget;
    std::string_view timeout_text;
};

namespace detail {
[[nodiscard]] DeviceError wait_timeout(const ReplyWait& wait);
}  // namespace detail

// The one reply wait: looks at one `wait.terminator`-ended line per pass and hands each value
// the parser claims to `claimed`, which answers whether the wait is over (the first claimed
// line, or all of a list). The parser's error ends the wait at once and leaves its line in the
// buffer; a value or not this reply removes the line.
template <class Parser, class Claimed>
std::expected<void, DeviceError> await_replies(SerialPort& port, LineBuffer& buffer, const ReplyWait& wait,
                                               Parser&& parser, Claimed&& claimed) {
    const int rounds = reply_read_rounds();
    std::size_t lines_left = wait.line_budget.value_or(std::numeric_limits<std::size_t>::max());
    for (int spent = 0;;) {
        if (lines_left == 0 || spent >= rounds) {
            return std::unexpected(detail::wait_timeout(wait));
        }
        AwaitedPasses passes = await_line(port, buffer, wait.terminator, rounds - spent);
        if (!passes.ended.is_timeout()) {
            return std::unexpected(DeviceError::io(std::move(passes.ended)));
        }
        const auto line = buffer.first_line(wait.terminator);
        // With a line budget only the passes in a row without a line count.
        spent = line && wait.line_budget ? 0 : spent + passes.spent;
        if (!line) {
            continue;
        }
        auto taken = detail::take_reply_line(buffer, *line, parser);
        if (!taken) {
            return failure_of(std::move(taken));
        }
        if (*taken && claimed(std::move(**taken))) {
            return {};
        }
        if (wait.line_budget) {
            --lines_left;
        }
    }
}

// Writes `query` (which already ends in the wait's terminator), flushes, and awaits the first
// line `parser` claims (see await_replies).
template <class Parser>
auto send_and_await_reply(SerialPort& port, LineBuffer& buffer, std::string_view query, const ReplyWait& wait,
                          Parser&& parser)
    -> std::expected<typename std::invoke_result_t<Parser&, std::string_view>::value_type, DeviceError> {
    using Value = typename std::invoke_result_t<Parser&, std::string_view>::value_type;
    std::optional<Value> reply;
    const auto first = [&reply](Value value) {
        reply = std::move(value);
        return true;
    };
    return transform(and_then(detail::write_and_flush(port, query),
                              [&] { return await_replies(port, buffer, wait, parser, first); }),
                     [&reply] { return std::move(*reply); });
}

// The same with the shared budget: at most reply_read_rounds() read passes looking at one
// `terminator`-ended line per pass; spent passes end in DeviceError::Io of the time-out kind.
template <class Parser>
auto send_and_await_reply(SerialPort& port, LineBuffer& buffer, std::string_view query, char terminator,
                          Parser&& parser) {
    return send_and_await_reply(port, buffer, query, ReplyWait{terminator, std::nullopt, {}},
                                std::forward<Parser>(parser));
}

// The banner check: a trimmed line that starts with `banner` and is longer than it is the
// firmware reply; the rest of the line is the version.
[[nodiscard]] ReplyOutcome<std::string> parse_banner_reply(std::string_view line, std::string_view banner);

// The firmware query that opens every connection and detection probe: a read pass whose outcome
// is dropped, the buffer emptied, the terminator written twice without a flush, then "v" plus the
// terminator through send_and_await_reply with the banner check.
[[nodiscard]] std::expected<std::string, DeviceError> query_firmware_version(SerialPort& port, LineBuffer& buffer,
                                                                             char terminator, std::string_view banner);

// Cuts `line` at every `delimiter`: N delimiters give N + 1 views into the line, empty ones
// included (an empty line gives one empty field). Fields are not trimmed.
[[nodiscard]] std::vector<std::string_view> split_by_delimiter_char(std::string_view line, char delimiter);

// The delimiter byte of a serial delimiter mode by its index: 0 TAB, 1 space, anything else comma.
[[nodiscard]] constexpr char serial_delimiter_byte(std::uint8_t mode_index) {
    switch (mode_index) {
        case 0: return '\t';
        case 1: return ' ';
        default: return ',';
    }
}

// Splits at the delimiter of a model's serial delimiter mode enumeration (tab, space, comma).
template <class Mode>
requires std::is_enum_v<Mode>
[[nodiscard]] std::vector<std::string_view> split_by_serial_delimiter(std::string_view line, Mode mode) {
    return split_by_delimiter_char(line, serial_delimiter_byte(static_cast<std::uint8_t>(mode)));
}

}  // namespace qorv_hardware::devices
