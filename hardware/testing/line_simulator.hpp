#pragma once

// The core every simulated model shares: a device that takes one command line at a time and
// answers it from its model's table, keeping the model's state behind one lock. A model is a
// table record: which rows answer which command words (queries with their reply forms, setting
// lines with the value they store and their confirmation), how it echoes, and its state. The
// same behaviour serves an in-memory port's responder (respond()) and a pseudo-terminal
// (LinePtySimulator).

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/pty_harness.hpp"
#include "testing/simulator_text.hpp"

namespace qorv_hardware::testing {

// What a line device sends back for one line.
struct LineAnswer {
    std::optional<std::string> echo;   // the echoed line, as it goes out (see LineEcho)
    std::vector<std::string> replies;  // without line ends, unless `reading`
    // The replies are readings, each already ended in the terminator the settings hold.
    bool reading = false;
};

// A row's answer: reply lines (none: no answer), or a reading's bytes.
struct LineReplies {
    LineReplies() = default;
    LineReplies(std::initializer_list<std::string> replies) : lines(replies) {}
    LineReplies(std::vector<std::string> replies) : lines(std::move(replies)) {}  // NOLINT: a row returns its lines
    static LineReplies reading_of(std::string bytes) {
        LineReplies replies{std::move(bytes)};
        replies.reading = true;
        return replies;
    }
    std::vector<std::string> lines;
    bool reading = false;
};

// How a model echoes a line while its echo is on.
enum class LineEcho {
    OwnLfLine,  // the line and an LF, ahead of the replies
    ReplyLine,  // the line as a reply line of its own, with the reply end
};

using LineWords = std::vector<std::string_view>;

// Lines whose first word is `word` and that have `words` words (0: any number) are this row's;
// the first row that matches answers. `line` is the received line from its first non-blank byte
// on.
template <class State>
struct LineRow {
    using Handler = std::function<LineReplies(State&, const LineWords& words, std::string_view line)>;
    std::string_view word;
    std::size_t words;
    Handler handler;
};

// A row whose handler serves any model's state: it becomes the row of the table it is put in.
template <class Handler>
struct AnyLineRow {
    std::string_view word;
    std::size_t words;
    Handler handler;

    template <class State>
    operator LineRow<State>() const {  // NOLINT: rows of the shared forms stand in any table
        return {word, words, handler};
    }
};

template <class State>
struct LineTable {
    using Words = LineWords;
    using Row = LineRow<State>;

    std::vector<Row> rows;
    LineEcho echo_form = LineEcho::OwnLfLine;
    std::function<bool(const State&)> echo_on;
    // Blank lines are echoed too (they get no answer either way).
    bool echoes_blank_lines = false;
    // With glued echoes on, the echo of these words begins the first reply line instead.
    std::vector<std::string_view> gluable_words;
};

template <class State>
class LineSimulator {
public:
    using Table = LineTable<State>;

    LineSimulator(Table table, State state) : table_(std::move(table)), state_(std::move(state)) {}

    [[nodiscard]] LineAnswer on_line(std::string_view line) {
        const std::vector<std::string_view> words = sim_words(line);
        const std::lock_guard lock(mutex_);
        // The echo reflects the setting in force when the line arrived.
        const bool echo = table_.echo_on && table_.echo_on(state_);
        LineAnswer result;
        if (words.empty()) {
            if (echo && table_.echoes_blank_lines) result.echo = echo_of(line);
            return result;
        }
        if (const auto found = overrides_.find(words.front()); found != overrides_.end()) {
            result.replies = found->second;
        } else {
            LineReplies replies = answer(words, sim_trim_start(line));
            result.replies = std::move(replies.lines);
            result.reading = replies.reading;
        }
        if (echo) {
            const bool gluable =
                glued_echo_ && std::ranges::find(table_.gluable_words, words.front()) != table_.gluable_words.end();
            if (gluable && !result.replies.empty()) {
                result.replies.front().insert(0, line);
            } else {
                result.echo = echo_of(line);
            }
        }
        return result;
    }

    // The echo and the replies as bytes, each reply followed by `reply_end`.
    [[nodiscard]] std::string respond(std::string_view line, std::string_view reply_end) {
        LineAnswer result = on_line(line);
        std::string bytes = result.echo.value_or("");
        if (result.echo && table_.echo_form == LineEcho::ReplyLine) bytes += reply_end;
        for (const std::string& reply : result.replies) {
            bytes += reply;
            if (!result.reading) bytes += reply_end;
        }
        return bytes;
    }

    // Lines whose first word is `word` get `replies` instead of the normal answer; no replies
    // means no answer. The state does not change for them.
    void override_reply(std::string word, std::vector<std::string> replies) {
        const std::lock_guard lock(mutex_);
        overrides_[std::move(word)] = std::move(replies);
    }
    void clear_override(const std::string& word) {
        const std::lock_guard lock(mutex_);
        overrides_.erase(word);
    }
    void set_glued_echo(bool glued) {
        const std::lock_guard lock(mutex_);
        glued_echo_ = glued;
    }

    [[nodiscard]] LineEcho echo_form() const { return table_.echo_form; }

    // Reads or changes the state under the lock.
    template <class F>
    decltype(auto) with_state(F&& f) const {
        const std::lock_guard lock(mutex_);
        return std::forward<F>(f)(std::as_const(state_));
    }
    template <class F>
    decltype(auto) change_state(F&& f) {
        const std::lock_guard lock(mutex_);
        return std::forward<F>(f)(state_);
    }

private:
    LineReplies answer(const std::vector<std::string_view>& words, std::string_view line) {
        for (const auto& row : table_.rows) {
            if (row.word == words.front() && (row.words == 0 || row.words == words.size())) {
                return row.handler(state_, words, line);
            }
        }
        return {};
    }

    std::string echo_of(std::string_view line) const {
        return table_.echo_form == LineEcho::OwnLfLine ? std::string(line) + "\n" : std::string(line);
    }

    mutable std::mutex mutex_;
    Table table_;
    State state_;
    std::map<std::string, std::vector<std::string>, std::less<>> overrides_;
    bool glued_echo_ = false;
};

// A line device on a pseudo-terminal: the program under test opens slave_path(). `Behaviour`
// is the model's simulator (a LineSimulator underneath) with reading_bytes(index, value).
template <class Behaviour>
class LinePtySimulator : public PtyHarness {
public:
    template <class... Args>
    explicit LinePtySimulator(const PtyHarness::Options& options, Args&&... args)
        : PtyHarness(options), behaviour_(std::forward<Args>(args)...) {
        start();
    }
    ~LinePtySimulator() override { stop(); }
    LinePtySimulator(const LinePtySimulator&) = delete;
    LinePtySimulator& operator=(const LinePtySimulator&) = delete;

    [[nodiscard]] Behaviour& behaviour() { return behaviour_; }

    // An unsolicited reading, as a device with a moving scale sends it.
    bool send_reading(std::size_t index, double value) { return send_raw(behaviour_.reading_bytes(index, value)); }
    // `count` readings of `index` in one burst (0, 0.5, 1, ...); returns how many went out.
    std::size_t stream_readings(std::size_t index, std::size_t count) {
        std::size_t sent = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!send_reading(index, static_cast<double>(i) * 0.5)) break;
            ++sent;
        }
        return sent;
    }

protected:
    std::vector<std::string> on_line(std::string_view line) override {
        LineAnswer result = behaviour_.on_line(line);
        const bool reply_line_echo = behaviour_.echo_form() == LineEcho::ReplyLine;
        if (result.reading) {
            // The echo first, then the readings with their own terminator.
            if (result.echo) (void)(reply_line_echo ? send(*result.echo) : send_raw(*result.echo));
            for (const std::string& reading : result.replies) (void)send_raw(reading);
            return {};
        }
        if (!result.echo) return std::move(result.replies);
        if (!reply_line_echo) {
            // The echo goes out before the replies, as the device sends it.
            (void)send_raw(*result.echo);
            return std::move(result.replies);
        }
        std::vector<std::string> replies{std::move(*result.echo)};
        for (std::string& reply : result.replies) replies.push_back(std::move(reply));
        return replies;
    }

private:
    Behaviour behaviour_;
};

// A model's line device on a pseudo-terminal with the options the tests give it: its command
// lines end in COMMAND_END, its reading requests also in REQUEST_END (0: none), its replies start
// with REPLY_END, and its firmware version is the behaviour's FIRMWARE unless the options say.
template <class Behaviour, LineEnd REPLY_END, char COMMAND_END, char REQUEST_END = '\0'>
class ModelPtySimulator : public LinePtySimulator<Behaviour> {
public:
    struct Options {
        devices::SerialBaudRate baud_rate = devices::SerialBaudRate::B9600;
        LineEnd reply_end = REPLY_END;
        std::string firmware_version{Behaviour::FIRMWARE};
    };

    explicit ModelPtySimulator(Options options)
        : LinePtySimulator<Behaviour>(
              PtyHarness::Options{options.baud_rate, COMMAND_END, options.reply_end, request_ends()},
              std::move(options.firmware_version)) {}
    ModelPtySimulator() : ModelPtySimulator(Options{}) {}

private:
    static constexpr std::string_view request_ends() {
        static constexpr char ENDS[] = {REQUEST_END, '\0'};
        return {ENDS, REQUEST_END == '\0' ? 0U : 1U};
    }
};

}  // namespace qorv_hardware::testing
