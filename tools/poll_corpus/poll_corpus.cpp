// Feeds one generated corpus of device lines to the polls of the three models, context by context
// (the settings that change how a poll reads a line), and prints what the polls make of it, one
// record a line: the lines fed, every message as JSON, every error's text, every line written to
// the port, and the settings and the poll's state after each chunk ("=" when unchanged since they
// were last printed). After every model's contexts come streams that change the reading end while
// bytes are held (a terminator confirmation among the lines, a Kesto V3 setter between reads),
// each on a device of its own. Two builds that print the same records read device lines alike
// (compare.sh). Asserts nothing.
//
//   poll_corpus [OUTPUT]      records to OUTPUT, or to standard output
//
// The records go to standard output (OUTPUT takes its place), where the library prints its own
// read-error lines, so those fall in among the records in order; the library's log lines are
// records too ("log"), and the counts go to standard error as well.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "corpus.hpp"
#include "corpus_adapter.hpp"

namespace poll_corpus {
namespace {

namespace kv4 = devices::kesto_v4;
namespace dv3 = devices::dravik_v3;
namespace kv3 = devices::kesto_v3;

constexpr std::uint64_t SEED = 0x5EED'C0'4BB5ULL;
// Polls of an idle line after each chunk: past one queued-line turn of every model.
constexpr int IDLE_POLLS_LF = 12;
constexpr int IDLE_POLLS_V3 = 7;
// Polls after the setters that put a device into its context: every queued line out and answered.
constexpr int SETTLE_POLLS = 400;
// A bound on the polls that work off one piece of input.
constexpr int DRAIN_LIMIT = 200'000;
// Chunks between two interleaved setter calls.
constexpr std::size_t SETTER_EVERY = 20;
// The chunk before which the next write fails, and the one before which a read fails.
constexpr std::size_t FAILED_WRITE_CHUNK = 37;
constexpr std::size_t FAILED_READ_CHUNK = 53;
// Variants of each line in a context that does not try every variant.
constexpr std::size_t FEW_VARIANTS = 2;

struct Counts {
    std::size_t lines_fed = 0;
    std::size_t messages = 0;
    std::size_t errors = 0;
    std::size_t written_lines = 0;
    std::size_t contexts = 0;
};

class Records {
public:
    explicit Records(std::FILE* out, LogCapture& log) : out_(out), log_(log) {}

    void put(std::string_view kind, std::string_view text) {
        std::fwrite(kind.data(), 1, kind.size(), out_);
        if (!text.empty()) {
            std::fputc(' ', out_);
            std::fwrite(text.data(), 1, text.size(), out_);
        }
        std::fputc('\n', out_);
    }
    // The library may print to standard output itself; what is ours goes out first.
    void flush() { std::fflush(out_); }

    // What the library logged since the last call.
    void put_log() {
        const std::string text = log_.take();
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos) end = text.size();
            put("log", std::string_view(text).substr(from, end - from));
            from = end + 1;
        }
    }

    Counts counts;

private:
    std::FILE* out_;
    LogCapture& log_;
};

// One settings context of model M.
template <class M>
struct Context {
    std::string name;
    std::function<void(typename M::Simulated&)> arrange;  // the simulator before the connect
    std::function<void(typename M::Device&)> setters;     // called after the connect (none: not called)
    std::string reply_end;                                // behind replies, the simulator's and the corpus's
    std::string connect_reply_end;                        // behind the simulator's replies at connect, if other
    std::string reading_end;                              // behind the corpus's readings
    char delimiter = ',';                                 // between a reading's fields
    std::vector<std::string> restore;                     // confirmations that put the settings back
    bool every_variant = false;                           // every variant of every line, not a few
};

// A setter call between two chunks, with its name for the record.
template <class M>
struct Call {
    std::string_view name;
    std::function<void(typename M::Device&)> call;
};

// One step of a stream that changes the reading end while bytes are held: bytes that arrive, one
// read pass for each piece, taken by `polls` polls (0: by as many as work them off); a setter
// call; or a pause of the device (the idle polls of the model).
template <class M>
struct Step {
    enum class Kind : std::uint8_t { Bytes, Call, Pause };
    Kind kind = Kind::Bytes;
    std::vector<std::string> passes;
    int polls = 0;
    Call<M> call;
};

template <class M>
Step<M> arrive(std::vector<std::string> passes, int polls = 0) {
    return {Step<M>::Kind::Bytes, std::move(passes), polls, {}};
}
template <class M>
Step<M> call_step(Call<M> call) {
    return {Step<M>::Kind::Call, {}, 0, std::move(call)};
}
template <class M>
Step<M> pause() {
    return {Step<M>::Kind::Pause, {}, 0, {}};
}
// The polls that take what is held, with no byte arriving.
template <class M>
Step<M> work_off() {
    return {Step<M>::Kind::Bytes, {}, 0, {}};
}

// A stream of steps on a device connected in `context` (its chunks are not fed).
template <class M>
struct HeldStream {
    Context<M> context;
    std::string name;
    std::vector<Step<M>> steps;
};

// What drives one model's device through its contexts.
template <class M>
struct ModelRun {
    std::vector<Context<M>> contexts;
    const std::vector<std::string_view>* lines;
    const std::vector<std::string_view>* echoes;
    std::vector<Call<M>> calls;
    int idle_polls;
    std::vector<HeldStream<M>> held;  // run after every model's contexts
};

template <class M>
class Driver {
public:
    using Device = typename M::Device;

    Driver(Records& records, const Context<M>& context) : records_(records), context_(context) {}

    bool connect() {
        context_.arrange(simulated_);
        reply_end_ = context_.connect_reply_end.empty() ? context_.reply_end : context_.connect_reply_end;
        port_.set_responder([this](std::string_view line, char) { return simulated_.respond(line, reply_end_); });
        auto connected = connect_on<M>(port_);
        reply_end_ = context_.reply_end;
        records_.put_log();
        put_events();
        if (!connected) {
            records_.put("connect failed", connected.error());
            return false;
        }
        device_.emplace(std::move(*connected));
        records_.put("connected", device_->firmware_version());
        put_settings();
        return true;
    }

    void settle(int polls) {
        for (int i = 0; i < polls; ++i) poll_once();
        put_settings();
    }

    void set_up(const std::function<void(Device&)>& setters) { setters(*device_); }

    void call(const Call<M>& c) {
        records_.put("call", c.name);
        c.call(*device_);
    }

    void feed(const Fed& fed) {
        records_.put("feed", escaped(fed.bytes + fed.second));
        ++records_.counts.lines_fed;
        if (fed.second.empty()) {
            port_.queue_chunk(fed.bytes);
        } else {
            records_.put("split", std::to_string(fed.bytes.size()));
            port_.queue_passes({fed.bytes, fed.second});
        }
        drain();
    }

    void fail_next_write() {
        records_.put("fail next write", "");
        port_.fail_next_write(unplugged());
    }

    void fail_next_read() {
        records_.put("fail next read", "");
        port_.queue_read_error(unplugged());
        drain();
    }

    // One step of a held-bytes stream, then the settings and the state it left.
    void step(const Step<M>& s, int idle_polls) {
        switch (s.kind) {
            case Step<M>::Kind::Bytes: arrive(s.passes, s.polls); break;
            case Step<M>::Kind::Call: call(s.call); break;
            case Step<M>::Kind::Pause:
                records_.put("pause", "");
                for (int i = 0; i < idle_polls; ++i) poll_once();
                break;
        }
        put_settings();
    }

    // The end of a chunk: a line left open is closed, the idle line gets its polls, and what the
    // device then holds is recorded.
    void end_chunk(int idle_polls) {
        if (!device_->line_buffer().empty()) {
            records_.put("close", escaped(context_.reply_end));
            port_.queue_chunk(context_.reply_end);
            drain();
        }
        for (int i = 0; i < idle_polls; ++i) poll_once();
        drain();
        put_settings();
    }

private:
    void arrive(const std::vector<std::string>& passes, int polls) {
        if (passes.empty()) {
            records_.put("work off", "");
            drain();
            return;
        }
        std::string bytes;
        for (const std::string& pass : passes) bytes += pass;
        records_.put("feed", escaped(bytes));
        ++records_.counts.lines_fed;
        if (passes.size() == 1) {
            port_.queue_chunk(passes.front());
        } else {
            records_.put("passes", std::to_string(passes.size()));
            port_.queue_passes(passes);
        }
        if (polls == 0) {
            drain();
            return;
        }
        records_.put("polls", std::to_string(polls));
        for (int i = 0; i < polls; ++i) poll_once();
    }

    void drain() {
        for (int i = 0; i < DRAIN_LIMIT && (port_.pending_script_entries() > 0 || device_->line_waiting()); ++i)
            poll_once();
    }

    void poll_once() {
        records_.flush();
        auto result = device_->poll();
        if (!result) {
            ++records_.counts.errors;
            records_.put("error", error_text(result.error()));
        } else if (*result) {
            ++records_.counts.messages;
            records_.put("message", json_of(**result));
        }
        records_.put_log();
        put_events();
    }

    void put_events() {
        for (const auto& event : port_.events()) {
            switch (event.kind) {
                case InMemoryPort::EventKind::Write:
                    ++records_.counts.written_lines;
                    records_.put("write", escaped(event.bytes));
                    break;
                case InMemoryPort::EventKind::Flush: records_.put("flush", ""); break;
                case InMemoryPort::EventKind::Discard: records_.put("discard", ""); break;
            }
        }
        port_.clear_log();
    }

    // The settings and the state, each printed when it differs from what was printed last.
    void put_settings() {
        std::string settings = json_of(device_->settings());
        std::string state = M::state_json(*device_);
        records_.put("settings", settings == last_settings_ ? std::string("=") : settings);
        records_.put("state", state == last_state_ ? std::string("=") : state);
        last_settings_ = std::move(settings);
        last_state_ = std::move(state);
    }

    Records& records_;
    const Context<M>& context_;
    InMemoryPort port_;
    typename M::Simulated simulated_;
    std::optional<Device> device_;
    std::string reply_end_;
    std::string last_settings_;
    std::string last_state_;
};

// Every reading of the corpus in a context: each shape with every value on axis 1 and with every
// axis at 12.5.
std::vector<std::string> readings_of(char delimiter) {
    std::vector<std::string> lines;
    for (const auto& shape : reading_shapes()) {
        for (const auto value : reading_values()) lines.push_back(reading_line(shape, delimiter, value, "1"));
        for (const auto axis : reading_axes()) lines.push_back(reading_line(shape, delimiter, "12.5", axis));
    }
    return lines;
}

template <class M>
void run_context(Records& records, const ModelRun<M>& run, const Context<M>& context, std::uint64_t seed) {
    records.put("context", std::string(M::NAME) + ": " + context.name);
    ++records.counts.contexts;
    Driver<M> driver(records, context);
    if (!driver.connect()) return;
    if (context.setters) {
        records.put("call", "the context's setters");
        driver.set_up(context.setters);
        driver.settle(SETTLE_POLLS);
    }

    Prng random(seed);
    std::size_t chunk = 0;
    std::size_t next_call = 0;
    const auto before_chunk = [&] {
        if (chunk == FAILED_WRITE_CHUNK) driver.fail_next_write();
        if (chunk == FAILED_READ_CHUNK) driver.fail_next_read();
        if (chunk % SETTER_EVERY == SETTER_EVERY - 1 && !run.calls.empty()) {
            driver.call(run.calls[next_call % run.calls.size()]);
            ++next_call;
        }
        ++chunk;
    };
    const auto chunk_of = [&](const std::vector<std::string_view>& lines, std::string_view end, bool restore,
                              std::size_t few) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            before_chunk();
            const std::string_view next = lines[(i + 1) % lines.size()];
            for (const Fed& fed : variants_of(lines[i], end, next, context.every_variant, few, random))
                driver.feed(fed);
            if (restore) {
                for (const auto& line : context.restore) driver.feed({line + context.reply_end, {}});
            }
            driver.end_chunk(run.idle_polls);
        }
    };

    const std::vector<std::string> readings = readings_of(context.delimiter);
    const std::vector<std::string_view> reading_views(readings.begin(), readings.end());
    chunk_of(reading_views, context.reading_end, false, 1);
    chunk_of(*run.echoes, context.reply_end, false, FEW_VARIANTS);
    chunk_of(*run.lines, context.reply_end, true, FEW_VARIANTS);

    // A stream of readings one after the other, then lines too long to keep.
    before_chunk();
    std::string stream;
    for (int i = 0; i < 40; ++i) stream += readings[static_cast<std::size_t>(i) % 3] + context.reading_end;
    driver.feed({stream, {}});
    driver.feed({std::string(64 * 1024 + 1, 'A') + context.reply_end, {}});
    driver.feed({std::string(64 * 1024 + 10, 'C') + ";" + std::string(300, 'C') + context.reply_end, {}});
    if (context.every_variant) driver.feed({std::string(64 * 1024, 'B') + context.reply_end, {}});
    driver.end_chunk(run.idle_polls);
}

// The rows the Kesto V4 and the Dravik V3 share: the device-wide settings by their member index,
// and the confirmation each sends when it holds the value.
struct IndexRow {
    std::uint8_t index;
    std::string_view name;
    std::string_view confirmation;
};
struct DelimiterRow {
    std::uint8_t index;
    std::string_view name;
    char byte;
    std::string_view confirmation;
};
struct TerminatorRow {
    std::uint8_t index;
    std::string_view name;
    std::string_view reading_end;
    std::string_view confirmation;
};

constexpr IndexRow LF_OUTPUT_MODES[] = {
    {0, "position", "Output Mode = 0."},
    {1, "positionUnits", "Output Mode = 1."},
    {2, "positionTx", "Output Mode = 2."},
    {3, "positionUnitsTx", "Output Mode = 3."},
};
constexpr DelimiterRow LF_DELIMITERS[] = {
    {0, "tab", '\t', "Delimiter = <tab>."},
    {1, "space", ' ', "Delimiter = <space>."},
    {2, "comma", ',', "Delimiter = ,."},
};
constexpr IndexRow LF_MARKERS[] = {
    {0, "marker on", "Serial Record Marker is on."},
    {1, "marker off", "Serial Record Marker is off."},
};
constexpr IndexRow LF_ECHOES[] = {
    {0, "echo on", "Echo Mode = on."},
    {1, "echo off", "Echo Mode = off."},
};
constexpr TerminatorRow TERMINATORS[] = {
    {0, "crLf", "\r\n", "Terminator = <CR/LF>."}, {1, "cr", "\r", "Terminator = <CR>."},
    {2, "lfCr", "\n\r", "Terminator = <LF/CR>."}, {3, "crCr", "\r\r", "Terminator = <CR/CR>."},
    {4, "semicolon", ";", "Terminator = ;."},     {5, "asterisk", "*", "Terminator = *."},
};

// One context of the Kesto V4 or the Dravik V3, its settings held by the simulator at connect.
template <class M>
Context<M> lf_context(const IndexRow& output, const DelimiterRow& delimiter, const IndexRow& marker,
                      const TerminatorRow& terminator, const IndexRow& echo, std::string_view reply_end) {
    using S = typename M::Settings;
    Context<M> c;
    c.name = std::string(output.name) + ", " + std::string(delimiter.name) + ", " + std::string(marker.name) + ", " +
             std::string(terminator.name) + ", " + std::string(echo.name) + ", replies end " + escaped(reply_end);
    c.arrange = [=](typename M::Simulated& simulated) {
        S s = M::factory_settings();
        s.serial_output_mode = static_cast<decltype(s.serial_output_mode)>(output.index);
        s.serial_delimiter_char = static_cast<decltype(s.serial_delimiter_char)>(delimiter.index);
        s.serial_record_marker = static_cast<decltype(s.serial_record_marker)>(marker.index);
        s.serial_terminator_char = static_cast<decltype(s.serial_terminator_char)>(terminator.index);
        s.serial_echo = static_cast<decltype(s.serial_echo)>(echo.index);
        simulated.set_settings(s);
    };
    c.reply_end = std::string(reply_end);
    c.reading_end = std::string(terminator.reading_end);
    c.delimiter = delimiter.byte;
    c.restore = {std::string(output.confirmation), std::string(delimiter.confirmation),
                 std::string(marker.confirmation), std::string(terminator.confirmation),
                 std::string(echo.confirmation)};
    return c;
}

// The contexts of the Kesto V4 or the Dravik V3: every reading layout, every terminator, the
// reply line ends, and a few reached through the setters after a connect at factory settings.
template <class M>
std::vector<Context<M>> lf_contexts(const std::function<void(typename M::Simulated&, std::size_t)>& extra) {
    std::vector<Context<M>> contexts;
    for (const auto& output : LF_OUTPUT_MODES) {
        for (const auto& delimiter : LF_DELIMITERS) {
            for (const auto& marker : LF_MARKERS) {
                const auto& echo = LF_ECHOES[contexts.size() % 2];
                contexts.push_back(lf_context<M>(output, delimiter, marker, TERMINATORS[0], echo, "\r\n"));
            }
        }
    }
    for (const auto& terminator : TERMINATORS) {
        contexts.push_back(
            lf_context<M>(LF_OUTPUT_MODES[3], LF_DELIMITERS[2], LF_MARKERS[1], terminator, LF_ECHOES[1], "\r\n"));
        contexts.push_back(
            lf_context<M>(LF_OUTPUT_MODES[2], LF_DELIMITERS[1], LF_MARKERS[0], terminator, LF_ECHOES[0], "\r\n"));
    }
    // Replies that end otherwise once connected (a connect waits for an LF).
    for (const std::string_view end : {"\n", "\r", "\n\r"}) {
        contexts.push_back(
            lf_context<M>(LF_OUTPUT_MODES[3], LF_DELIMITERS[2], LF_MARKERS[1], TERMINATORS[0], LF_ECHOES[1], end));
        contexts.back().connect_reply_end = "\r\n";
    }
    contexts.front().every_variant = true;
    contexts[25].every_variant = true;
    for (std::size_t i = 0; i < contexts.size(); ++i) {
        auto arrange = contexts[i].arrange;
        contexts[i].arrange = [arrange, extra, i](typename M::Simulated& simulated) {
            arrange(simulated);
            extra(simulated, i);
        };
    }
    return contexts;
}

// A context of the Kesto V4 or the Dravik V3 reached through the setters: the device connects at
// factory settings, then its named setters queue the context's lines (the echo's only when `echo`
// is given) and the simulator confirms them.
template <class M>
Context<M> through_setters(const IndexRow& output, const DelimiterRow& delimiter, const IndexRow& marker,
                           const TerminatorRow& terminator, const IndexRow* echo,
                           const std::function<void(typename M::Simulated&)>& at_connect) {
    using S = typename M::Settings;
    Context<M> target = lf_context<M>(output, delimiter, marker, terminator, echo ? *echo : LF_ECHOES[1], "\r\n");
    target.name += echo ? ", through the setters" : ", through the setters but the echo's";
    target.arrange = [at_connect](typename M::Simulated& simulated) {
        simulated.set_settings(M::factory_settings());
        at_connect(simulated);
    };
    target.setters = [=](typename M::Device& d) {
        d.set_serial_output_mode(static_cast<decltype(S::serial_output_mode)>(output.index));
        d.set_serial_delimiter_char(static_cast<decltype(S::serial_delimiter_char)>(delimiter.index));
        d.set_serial_record_marker(static_cast<decltype(S::serial_record_marker)>(marker.index));
        d.set_serial_terminator_char(static_cast<decltype(S::serial_terminator_char)>(terminator.index));
        if (echo) d.set_serial_echo(static_cast<decltype(S::serial_echo)>(echo->index));
    };
    return target;
}

// What the Kesto V4 and the Dravik V3 send when they take a new terminator, by its index, and the
// setter that asks for it.
constexpr std::string_view TERMINATOR_SET[] = {
    "Terminator now set to <CR/LF>.", "Terminator now set to <CR>.", "Terminator now set to <LF/CR>.",
    "Terminator now set to <CR/CR>.", "Terminator now set to ;.",    "Terminator now set to *.",
};
constexpr std::string_view TERMINATOR_CALLS[] = {
    "set_serial_terminator_char(crLf)", "set_serial_terminator_char(cr)",        "set_serial_terminator_char(lfCr)",
    "set_serial_terminator_char(crCr)", "set_serial_terminator_char(semicolon)", "set_serial_terminator_char(asterisk)",
};
// The terminators whose changes the held-bytes streams make: CR LF, ';' and '*'.
constexpr std::size_t HELD_TERMINATORS[] = {0, 4, 5};
// Readings of the Kesto V4 and the Dravik V3 in the held-bytes contexts (units and axis, commas).
constexpr std::string_view LF_READING_1 = "12.500,MM,1";
constexpr std::string_view LF_READING_2 = "12.500,MM,2";
// A run that makes the line it is in over-long.
constexpr std::size_t OVER_LONG_RUN = 70'000;

// Readings ended by ';', by '*' and by the line end, a letter-led line holding both bytes, and a
// reading ended by `end`: what a device sends on either side of a change of its reading end.
std::string around_change(std::string_view reading, std::string_view end, std::string_view line_end) {
    return joined({reading, ";", reading, "*", reading, line_end, "Hello; there* now", line_end, reading, end});
}

// The Kesto V4's or the Dravik V3's streams that change the reading end while bytes are held: from
// each of CR LF, ';' and '*' to each other, the confirmation among what the device sends (or, in
// the last, asked for by the setter), with complete lines waiting, a line unfinished, an over-long
// line being dropped, and lines near the length limit that hold ';' and '*'.
template <class M>
std::vector<HeldStream<M>> lf_held_streams() {
    using S = typename M::Settings;
    std::vector<HeldStream<M>> streams;
    const std::string run(OVER_LONG_RUN, '#');
    for (const std::size_t from : HELD_TERMINATORS) {
        for (const std::size_t to : HELD_TERMINATORS) {
            if (from == to) continue;
            Context<M> c = lf_context<M>(LF_OUTPUT_MODES[3], LF_DELIMITERS[2], LF_MARKERS[1], TERMINATORS[from],
                                         LF_ECHOES[1], "\r\n");
            c.name += ", to " + std::string(TERMINATORS[to].name);
            const std::string set = std::string(TERMINATOR_SET[to]) + "\r\n";
            const std::string old_end(TERMINATORS[from].reading_end);
            const std::string new_end(TERMINATORS[to].reading_end);
            const std::string before = around_change(LF_READING_1, old_end, "\r\n");
            const std::string after = around_change(LF_READING_2, new_end, "\r\n");
            const auto add = [&](std::string_view name, std::vector<Step<M>> steps) {
                streams.push_back({c, std::string(name), std::move(steps)});
            };
            add("complete lines wait", {arrive<M>({joined({before, set, after})}), pause<M>()});
            add("an unfinished reading held",
                {arrive<M>({joined({before, set, after, "7.25"}), ";51.250*\r\n" + after}), pause<M>()});
            add("an unfinished reply holding ; and * held",
                {arrive<M>({joined({set, after, "Axis 1 Res;olu*"}), "tion is 2.\r\n" + after}), pause<M>()});
            add("an over-long reading being dropped", {arrive<M>({joined({set, LF_READING_1, old_end, "7", run}),
                                                                  joined({"###*", LF_READING_2, "*\r\n", after})}),
                                                       pause<M>()});
            add("an over-long reading holding ; and * being dropped",
                {arrive<M>({set + line_holding_ends('7', OVER_LONG_RUN), "##;##*##\r\n" + after}), pause<M>()});
            add("an over-long reply holding ; and * being dropped",
                {arrive<M>({set + line_holding_ends('A', OVER_LONG_RUN), "##;##*##\r\n" + after}), pause<M>()});
            add("a reading of 65,536 bytes and a reply of 65,537 waiting, ; and * in them",
                {arrive<M>({joined(
                     {set, line_holding_ends('7', 65'536), "\r\n", line_holding_ends('A', 65'537), "\r\n", after})}),
                 pause<M>()});
            add("a reply of 65,536 bytes and a reading of 65,537 waiting, ; and * in them",
                {arrive<M>({joined(
                     {set, line_holding_ends('A', 65'536), "\r\n", line_holding_ends('7', 65'537), "\r\n", after})}),
                 pause<M>()});
            add("6,000 readings without a line end, then a pause",
                {arrive<M>({set + repeated(joined({LF_READING_1, old_end}), 6'000)}), pause<M>()});
            add("readings either side of an over-long run, in one read",
                {arrive<M>(
                     {joined({set, "7.25", old_end, std::string(OVER_LONG_RUN, '0'), old_end, "51.250\r\n", after})}),
                 pause<M>()});
            const Call<M> setter{TERMINATOR_CALLS[to], [to](typename M::Device& d) {
                                     d.set_serial_terminator_char(static_cast<decltype(S::serial_terminator_char)>(to));
                                 }};
            // The confirmation comes behind the readings that were on their way, and what follows
            // it arrives in the same read.
            add("the setter while readings stream, what follows the confirmation in its read",
                {arrive<M>({before}), call_step<M>(setter),
                 arrive<M>(std::vector<std::string>(200, std::string(LF_READING_1) + old_end), 100),
                 arrive<M>({after + "7.25"}), arrive<M>({";51.250*\r\n" + after}), pause<M>()});
        }
    }
    // Lines that end only in ';' once it is in force, held unfinished behind waiting lines that
    // nearly fill the budget: the change makes them complete lines past it.
    Context<M> c =
        lf_context<M>(LF_OUTPUT_MODES[3], LF_DELIMITERS[2], LF_MARKERS[1], TERMINATORS[0], LF_ECHOES[1], "\r\n");
    c.name += ", to semicolon";
    streams.push_back(
        {c,
         "waiting lines near the budget and readings ended by ; behind them",
         {arrive<M>({std::string(TERMINATOR_SET[4]) + "\r\n" + repeated(std::string(LF_READING_1) + "\r\n", 19'500) +
                     repeated(std::string(LF_READING_2) + ";", 5'000)}),
          pause<M>()}});
    return streams;
}

ModelRun<KestoV4> kesto_v4_run() {
    ModelRun<KestoV4> run;
    // Half the contexts with a receiver that reports its status, so the status query goes out.
    const auto status = [](KestoV4::Simulated& simulated, std::size_t i) {
        if (i % 2 == 0) simulated.set_axis_status(kv4::KestoV4AxisStatus{0x07, 0x00, 0xFF});
    };
    run.contexts = lf_contexts<KestoV4>(status);
    const auto with_status = [](KestoV4::Simulated& simulated) {
        simulated.set_axis_status(kv4::KestoV4AxisStatus{0x01, 0x02, 0x03});
    };
    run.contexts.push_back(through_setters<KestoV4>(LF_OUTPUT_MODES[3], LF_DELIMITERS[0], LF_MARKERS[0], TERMINATORS[4],
                                                    &LF_ECHOES[0], with_status));
    run.contexts.push_back(through_setters<KestoV4>(LF_OUTPUT_MODES[2], LF_DELIMITERS[2], LF_MARKERS[1], TERMINATORS[5],
                                                    &LF_ECHOES[1], [](KestoV4::Simulated&) {}));
    run.contexts.push_back(through_setters<KestoV4>(LF_OUTPUT_MODES[0], LF_DELIMITERS[1], LF_MARKERS[0], TERMINATORS[3],
                                                    nullptr, with_status));
    run.lines = &kesto_v4_lines();
    run.echoes = &kesto_v4_echoes();
    run.calls = {
        {"set_units_reported(1, inches)", [](auto& d) { d.set_units_reported(1, kv4::KestoV4UnitsReported::Inches); }},
        {"set_scale_direction(2, reversed)",
         [](auto& d) { d.set_scale_direction(2, kv4::KestoV4ScaleDirectionMode::Reversed); }},
        {"set_long_scale_mode(0, disabled)",
         [](auto& d) { d.set_long_scale_mode(0, kv4::KestoV4LongScaleUsage::Disabled); }},
        {"set_output_ports(7, serialOnly)",
         [](auto& d) { d.set_output_ports(7, kv4::KestoV4OutputPorts::SerialOnly); }},
        {"set_linear_multiplier(1, 1.25)", [](auto& d) { d.set_linear_multiplier(1, 1.25); }},
        {"set_display_resolution(3, dp3)",
         [](auto& d) { d.set_display_resolution(3, kv4::KestoV4DisplayResolution::Dp3); }},
        {"set_keyboard_delimiter(1, 1, enter)",
         [](auto& d) { d.set_keyboard_delimiter(1, 1, kv4::KestoV4KeyboardDelimiter::Enter); }},
        {"set_keyboard_output_mode(positionTx)",
         [](auto& d) { d.set_keyboard_output_mode(kv4::KestoV4KeyboardOutputMode::PositionTx); }},
        {"device_default()", [](auto& d) { d.device_default(); }},
        {"set_units_reported(1, mm)", [](auto& d) { d.set_units_reported(1, kv4::KestoV4UnitsReported::MM); }},
    };
    run.idle_polls = IDLE_POLLS_LF;
    // Streams seen to go wrong: the confirmation of a new terminator while readings ended by ';'
    // are held.
    Context<KestoV4> semicolon =
        lf_context<KestoV4>(LF_OUTPUT_MODES[3], LF_DELIMITERS[2], LF_MARKERS[1], TERMINATORS[4], LF_ECHOES[1], "\r\n");
    run.held.push_back({semicolon,
                        "to crLf, then 6,000 readings ended by ; and nothing more",
                        {arrive<KestoV4>({std::string(TERMINATOR_SET[0]) + "\r\n" + repeated("12.500,MM,1;", 6'000)}),
                         pause<KestoV4>()}});
    run.held.push_back({semicolon,
                        "to crLf, then two readings either side of 70,000 zeros, in one read",
                        {arrive<KestoV4>({std::string(TERMINATOR_SET[0]) + "\r\n" + "7.25;" +
                                          std::string(OVER_LONG_RUN, '0') + ";51.250\r\n"}),
                         pause<KestoV4>()}});
    run.held.push_back(
        {semicolon,
         "to asterisk, a reading, then 70,000 bytes and a reading ended by * in a second read",
         {arrive<KestoV4>({std::string(TERMINATOR_SET[5]) + "\r\n" + "12.500,MM,1;7" + std::string(OVER_LONG_RUN, '#'),
                           "###*12.500,MM,2*\r\n"}),
          pause<KestoV4>()}});
    std::vector<HeldStream<KestoV4>> streams = lf_held_streams<KestoV4>();
    run.held.insert(run.held.end(), streams.begin(), streams.end());
    return run;
}

ModelRun<DravikV3> dravik_v3_run() {
    ModelRun<DravikV3> run;
    // Every third context with echoes glued to the replies.
    const auto glued = [](DravikV3::Simulated& simulated, std::size_t i) {
        if (i % 3 == 1) simulated.set_glued_echo(true);
    };
    run.contexts = lf_contexts<DravikV3>(glued);
    run.contexts.push_back(
        through_setters<DravikV3>(LF_OUTPUT_MODES[3], LF_DELIMITERS[0], LF_MARKERS[0], TERMINATORS[4], &LF_ECHOES[0],
                                  [](DravikV3::Simulated& simulated) { simulated.set_glued_echo(true); }));
    run.contexts.push_back(through_setters<DravikV3>(LF_OUTPUT_MODES[1], LF_DELIMITERS[1], LF_MARKERS[1],
                                                     TERMINATORS[5], nullptr, [](DravikV3::Simulated&) {}));
    run.lines = &dravik_v3_lines();
    run.echoes = &dravik_v3_echoes();
    run.calls = {
        {"set_units_reported(0, inches)", [](auto& d) { d.set_units_reported(0, dv3::DravikV3UnitsReported::Inches); }},
        {"set_scale_direction(2, reversed)",
         [](auto& d) { d.set_scale_direction(2, dv3::DravikV3ScaleDirectionMode::Reversed); }},
        {"set_long_scale_mode(1, disabled)",
         [](auto& d) { d.set_long_scale_mode(1, dv3::DravikV3LongScaleUsage::Disabled); }},
        {"set_linear_multiplier(0, 0.75)", [](auto& d) { d.set_linear_multiplier(0, 0.75); }},
        {"set_display_resolution(2, dp1)",
         [](auto& d) { d.set_display_resolution(2, dv3::DravikV3DisplayResolution::Dp1); }},
        {"set_encoder_sensitivity_mode(1, sense2)",
         [](auto& d) { d.set_encoder_sensitivity_mode(1, dv3::DravikV3EncoderSensitivityMode::Sense2); }},
        {"device_default()", [](auto& d) { d.device_default(); }},
        {"set_units_reported(0, mm)", [](auto& d) { d.set_units_reported(0, dv3::DravikV3UnitsReported::MM); }},
    };
    run.idle_polls = IDLE_POLLS_LF;
    run.held = lf_held_streams<DravikV3>();
    return run;
}

// The Kesto V3's delimiter is any byte; these are the ones its readings are tried with.
struct ByteRow {
    char byte;
    std::string_view name;
};
constexpr ByteRow V3_DELIMITERS[] = {{',', "comma"},     {'\t', "tab"},     {' ', "space"},
                                     {';', "semicolon"}, {'*', "asterisk"}, {'=', "equals"}};
constexpr std::string_view V3_OUTPUT_MODES[] = {"position", "positionUnits", "positionTx", "positionUnitsTx",
                                                "positionUnitsTxSignal"};

// One context of the Kesto V3, its settings held by the receiver at connect; slots 1, 3 and 8
// hold transmitters.
Context<KestoV3> kesto_v3_context(std::uint8_t output, const ByteRow& delimiter, const TerminatorRow& terminator,
                                  bool echo, bool marker, bool learning, std::string_view reply_end) {
    Context<KestoV3> c;
    c.name = std::string(V3_OUTPUT_MODES[output]) + ", " + std::string(delimiter.name) + ", " +
             std::string(terminator.name) + (echo ? ", echo on" : ", echo off") +
             (marker ? ", marker on" : ", marker off") + (learning ? ", learning" : "") + ", replies end " +
             escaped(reply_end);
    c.arrange = [=](KestoV3::Simulated& simulated) {
        kv3::KestoV3Settings s = KestoV3::factory_settings();
        s.output_mode = static_cast<kv3::KestoV3OutputMode>(output);
        s.delimiter_char = kv3::KestoV3DelimiterChar{static_cast<std::uint8_t>(delimiter.byte)};
        s.terminator_char = static_cast<kv3::KestoV3TerminatorChar>(terminator.index);
        s.echo_mode = echo ? kv3::KestoV3EchoMode::Enabled : kv3::KestoV3EchoMode::Disabled;
        s.record_marker_mode = marker ? kv3::KestoV3RecordMarkerMode::Enabled : kv3::KestoV3RecordMarkerMode::Disabled;
        simulated.set_settings(s);
        simulated.learn(0, kv3::KestoV3Transmitter::EncoderTransmitter);
        simulated.learn(2, kv3::KestoV3Transmitter::SPCTransmitter);
        simulated.learn(7, kv3::KestoV3Transmitter::EncoderTransmitter);
        if (learning) simulated.set_association_mode(kv3::KestoV3TransmitterAssociationMode::Enabled);
    };
    c.reply_end = std::string(reply_end);
    c.reading_end = std::string(terminator.reading_end);
    c.delimiter = delimiter.byte;
    // The receiver's replies that put its settings back after lines that changed them: its lines
    // are read with the settings it has confirmed.
    constexpr std::string_view TERMINATOR_TEXTS[] = {"<CR/LF>", "<CR>", "<LF/CR>", "<CR/CR>", ";", "*"};
    const std::string delimiter_text = delimiter.byte == '\t'  ? std::string("<tab>")
                                       : delimiter.byte == ' ' ? std::string("<space>")
                                                               : std::string(1, delimiter.byte);
    c.restore = {"Output Mode = " + std::to_string(output), "Delimiter = " + delimiter_text,
                 std::string("Echo Mode = ") + (echo ? "on" : "off"),
                 std::string("Marker Mode = ") + (marker ? "on" : "off"),
                 "Terminator = " + std::string(TERMINATOR_TEXTS[terminator.index])};
    return c;
}

// The Kesto V3's settings that decide where a reading ends, on one side of a setter call.
struct V3Side {
    std::uint8_t output;
    ByteRow delimiter;
    std::size_t terminator;  // index into TERMINATORS
    bool marker;
};
// A setter that moves the Kesto V3's reading end, with the settings before and after it.
struct V3Change {
    V3Side from;
    V3Side to;
    std::string_view name;
    void (*call)(KestoV3::Device&);
};

constexpr V3Change V3_CHANGES[] = {
    {{3, V3_DELIMITERS[0], 1, false},
     {3, V3_DELIMITERS[0], 4, false},
     "set_terminator_char(semicolon)",
     [](KestoV3::Device& d) { d.set_terminator_char(kv3::KestoV3TerminatorChar::Semicolon); }},
    {{3, V3_DELIMITERS[0], 4, false},
     {3, V3_DELIMITERS[0], 1, false},
     "set_terminator_char(cr)",
     [](KestoV3::Device& d) { d.set_terminator_char(kv3::KestoV3TerminatorChar::Cr); }},
    {{3, V3_DELIMITERS[0], 4, false},
     {3, V3_DELIMITERS[0], 5, false},
     "set_terminator_char(asterisk)",
     [](KestoV3::Device& d) { d.set_terminator_char(kv3::KestoV3TerminatorChar::Asterisk); }},
    {{3, V3_DELIMITERS[0], 5, true},
     {3, V3_DELIMITERS[0], 4, true},
     "set_terminator_char(semicolon)",
     [](KestoV3::Device& d) { d.set_terminator_char(kv3::KestoV3TerminatorChar::Semicolon); }},
    {{3, V3_DELIMITERS[3], 4, false},
     {3, V3_DELIMITERS[0], 4, false},
     "set_delimiter_char(',')",
     [](KestoV3::Device& d) { d.set_delimiter_char(','); }},
    {{3, V3_DELIMITERS[0], 4, false},
     {3, V3_DELIMITERS[3], 4, false},
     "set_delimiter_char(';')",
     [](KestoV3::Device& d) { d.set_delimiter_char(';'); }},
    {{3, V3_DELIMITERS[3], 4, false},
     {0, V3_DELIMITERS[3], 4, false},
     "set_output_mode(position)",
     [](KestoV3::Device& d) { d.set_output_mode(kv3::KestoV3OutputMode::Position); }},
    {{0, V3_DELIMITERS[4], 5, false},
     {4, V3_DELIMITERS[4], 5, false},
     "set_output_mode(positionUnitsTxSignal)",
     [](KestoV3::Device& d) { d.set_output_mode(kv3::KestoV3OutputMode::PositionUnitsTxSignal); }},
    {{1, V3_DELIMITERS[4], 5, true},
     {1, V3_DELIMITERS[4], 5, false},
     "set_record_marker_mode(disabled)",
     [](KestoV3::Device& d) { d.set_record_marker_mode(kv3::KestoV3RecordMarkerMode::Disabled); }},
    {{1, V3_DELIMITERS[3], 4, false},
     {1, V3_DELIMITERS[3], 4, true},
     "set_record_marker_mode(enabled)",
     [](KestoV3::Device& d) { d.set_record_marker_mode(kv3::KestoV3RecordMarkerMode::Enabled); }},
};

// A Kesto V3 reading of slot `slot` as the side's output mode, record marker and delimiter lay it
// out (without its end).
std::string v3_reading(const V3Side& side, std::string_view slot) {
    static constexpr std::array<std::array<std::string_view, 4>, 5> FIELDS{{
        {"$V"},
        {"$V", "MM"},
        {"$V", "$A"},
        {"$V", "MM", "$A"},
        {"$V", "MM", "$A", "87"},
    }};
    std::vector<std::string_view> shape;
    if (side.marker) shape.emplace_back("*");
    for (const std::string_view field : FIELDS[side.output]) {
        if (!field.empty()) shape.push_back(field);
    }
    return reading_line(shape, side.delimiter.byte, "12.5", slot);
}

Context<KestoV3> v3_side_context(const V3Side& side) {
    return kesto_v3_context(side.output, side.delimiter, TERMINATORS[side.terminator], false, side.marker, false, "\r");
}

// The Kesto V3's streams that move the reading end by a setter while bytes are held: each change
// of V3_CHANGES with complete lines waiting, a line unfinished, an over-long line being dropped
// and lines near the length limit that hold ';' and '*'.
std::vector<HeldStream<KestoV3>> kesto_v3_held_streams() {
    using K = KestoV3;
    std::vector<HeldStream<K>> streams;
    const std::string run(OVER_LONG_RUN, '#');
    for (const V3Change& change : V3_CHANGES) {
        Context<K> c = v3_side_context(change.from);
        c.name += ", then " + std::string(change.name);
        const Call<K> call{change.name, change.call};
        const std::string old_end(TERMINATORS[change.from.terminator].reading_end);
        const std::string new_end(TERMINATORS[change.to.terminator].reading_end);
        const std::string before = around_change(v3_reading(change.from, "1"), old_end, "\r");
        const std::string after = around_change(v3_reading(change.to, "2"), new_end, "\r");
        const auto add = [&](std::string_view name, std::vector<Step<K>> steps) {
            streams.push_back({c, std::string(name), std::move(steps)});
        };
        add("complete lines wait", {arrive<K>({before + after}, 1), call_step<K>(call), work_off<K>(), pause<K>()});
        add("an unfinished reading held",
            {arrive<K>({before + "7.25"}), call_step<K>(call), arrive<K>({";51.250*\r" + after}), pause<K>()});
        add("an unfinished reply holding ; and * held",
            {arrive<K>({before + "Axis 1 unpro;gr*"}), call_step<K>(call), arrive<K>({"ammed\r" + after}), pause<K>()});
        add("an over-long reading being dropped, readings one a pass after the call",
            {arrive<K>({"1;2" + run}), call_step<K>(call),
             arrive<K>(std::vector<std::string>(60, v3_reading(change.to, "2") + new_end)), pause<K>(),
             arrive<K>({after}), pause<K>()});
        add("an over-long reading holding ; and * being dropped",
            {arrive<K>({line_holding_ends('7', OVER_LONG_RUN)}), call_step<K>(call), arrive<K>({"##;##*##\r" + after}),
             pause<K>()});
        add("a reading held, 65,536 bytes in all, ; and * in it",
            {arrive<K>({line_holding_ends('7', 65'530)}), call_step<K>(call), arrive<K>({"#;*###\r" + after}),
             pause<K>()});
        add("a reply held, 65,537 bytes in all, ; and * in it",
            {arrive<K>({line_holding_ends('A', 65'530)}), call_step<K>(call), arrive<K>({"#;*####\r" + after}),
             pause<K>()});
        add("6,000 readings without a line end, then a pause",
            {arrive<K>({repeated(v3_reading(change.from, "1") + old_end, 6'000)}, 1), call_step<K>(call), pause<K>()});
        add("readings either side of an over-long run",
            {arrive<K>({joined({"7.25", old_end, std::string(OVER_LONG_RUN, '0')})}), call_step<K>(call),
             arrive<K>({joined({new_end, "51.250\r", after})}), pause<K>()});
    }
    // Lines that end only in ';' once it is in force, held unfinished behind waiting lines that
    // nearly fill the budget: the call makes them complete lines past it.
    const V3Change& to_semicolon = V3_CHANGES[0];
    Context<K> c = v3_side_context(to_semicolon.from);
    c.name += ", then " + std::string(to_semicolon.name);
    streams.push_back({c,
                       "waiting lines near the budget and readings ended by ; behind them",
                       {arrive<K>({repeated("12.5,MM,1\r", 25'000) + repeated("12.5,MM,2;", 6'000)}, 1),
                        call_step<K>({to_semicolon.name, to_semicolon.call}), work_off<K>(), pause<K>()}});
    // Seen to go wrong: the reading end at the third ';' (its delimiter) while an over-long reading
    // is dropped, then at the first, and readings ended by it one a poll.
    const V3Change& to_first = V3_CHANGES[6];
    Context<K> third = v3_side_context(to_first.from);
    third.name += ", then " + std::string(to_first.name);
    streams.push_back({third,
                       "an over-long reading being dropped, then 600 readings ended by ; one a poll",
                       {arrive<K>({"1;2" + run}), call_step<K>({to_first.name, to_first.call}),
                        arrive<K>(std::vector<std::string>(600, "12.5;")), pause<K>()}});
    return streams;
}

ModelRun<KestoV3> kesto_v3_run() {
    ModelRun<KestoV3> run;
    auto& contexts = run.contexts;
    for (const auto& delimiter : V3_DELIMITERS) {
        for (const auto& terminator : {TERMINATORS[1], TERMINATORS[0]}) {
            const bool odd = contexts.size() % 2 == 1;
            contexts.push_back(kesto_v3_context(3, delimiter, terminator, odd, !odd, false, "\r"));
        }
    }
    // Readings that end in ';' or '*', the delimiter another byte or that same one, in every
    // output mode (with the delimiter the terminator's byte, the output mode says where it ends).
    for (const auto& terminator : {TERMINATORS[4], TERMINATORS[5]}) {
        for (const auto& delimiter : {V3_DELIMITERS[0], terminator.index == 4 ? V3_DELIMITERS[3] : V3_DELIMITERS[4]}) {
            for (std::uint8_t output = 0; output < 5; ++output) {
                const bool odd = contexts.size() % 2 == 1;
                contexts.push_back(kesto_v3_context(output, delimiter, terminator, !odd, odd, odd, "\r"));
            }
        }
    }
    contexts.push_back(kesto_v3_context(3, V3_DELIMITERS[0], TERMINATORS[2], false, false, false, "\r\n"));
    contexts.push_back(kesto_v3_context(1, V3_DELIMITERS[2], TERMINATORS[3], true, true, true, "\n\r"));
    contexts.front().every_variant = true;
    contexts[14].every_variant = true;
    // Through the setters, which hold the value at once.
    auto target = kesto_v3_context(4, V3_DELIMITERS[3], TERMINATORS[4], true, true, false, "\r");
    target.name += ", through the setters";
    target.arrange = [](KestoV3::Simulated& simulated) {
        simulated.learn(0, kv3::KestoV3Transmitter::EncoderTransmitter);
        simulated.learn(2, kv3::KestoV3Transmitter::SPCTransmitter);
    };
    target.setters = [](KestoV3::Device& d) {
        d.set_output_mode(kv3::KestoV3OutputMode::PositionUnitsTxSignal);
        d.set_delimiter_char(';');
        d.set_terminator_char(kv3::KestoV3TerminatorChar::Semicolon);
        d.set_echo_mode(kv3::KestoV3EchoMode::Enabled);
        d.set_record_marker_mode(kv3::KestoV3RecordMarkerMode::Enabled);
    };
    contexts.push_back(target);
    run.lines = &kesto_v3_lines();
    run.echoes = &kesto_v3_echoes();
    run.calls = {
        {"set_transmitter_units_reported(0, inches)",
         [](auto& d) { d.set_transmitter_units_reported(0, kv3::KestoV3UnitsReported::Inches); }},
        {"set_transmitter_scale_direction(2, reversed)",
         [](auto& d) { d.set_transmitter_scale_direction(2, kv3::KestoV3ScaleDirectionMode::Reversed); }},
        {"set_transmitter_long_scale_usage(7, disabled)",
         [](auto& d) { d.set_transmitter_long_scale_usage(7, kv3::KestoV3LongScaleUsageMode::Disabled); }},
        {"set_rf_channel_selection(5)", [](auto& d) { d.set_rf_channel_selection(5); }},
        {"set_transmitter_units_reported(1, mm)",
         [](auto& d) { d.set_transmitter_units_reported(1, kv3::KestoV3UnitsReported::MM); }},
        {"set_rf_channel_selection(12)", [](auto& d) { d.set_rf_channel_selection(12); }},
    };
    run.idle_polls = IDLE_POLLS_V3;
    run.held = kesto_v3_held_streams();
    return run;
}

template <class M>
void run_model(Records& records, const ModelRun<M>& run, std::uint64_t seed) {
    for (std::size_t i = 0; i < run.contexts.size(); ++i) run_context(records, run, run.contexts[i], seed + i);
}

// Each held-bytes stream on a device of its own, connected in the stream's context.
template <class M>
void run_held(Records& records, const ModelRun<M>& run) {
    for (const HeldStream<M>& stream : run.held) {
        records.put("context", std::string(M::NAME) + ": " + stream.context.name + ": " + stream.name);
        ++records.counts.contexts;
        Driver<M> driver(records, stream.context);
        if (!driver.connect()) continue;
        // The lines queued at connect out and answered first: what the stream sends comes next.
        records.put("settle", std::to_string(SETTLE_POLLS));
        driver.settle(SETTLE_POLLS);
        for (const Step<M>& step : stream.steps) driver.step(step, run.idle_polls);
        driver.end_chunk(run.idle_polls);
    }
}

}  // namespace
}  // namespace poll_corpus

int main(int argc, char** argv) {
    using namespace poll_corpus;
    if (argc > 2 || (argc == 2 && std::string_view(argv[1]).starts_with('-'))) {
        std::fputs("usage: poll_corpus [OUTPUT]\n", stderr);
        return 2;
    }
    if (argc == 2 && std::freopen(argv[1], "wb", stdout) == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    LogCapture log;
    Records records(stdout, log);
    const ModelRun<KestoV4> kesto_v4 = kesto_v4_run();
    const ModelRun<DravikV3> dravik_v3 = dravik_v3_run();
    const ModelRun<KestoV3> kesto_v3 = kesto_v3_run();
    run_model(records, kesto_v4, SEED);
    run_model(records, dravik_v3, SEED + 1000);
    run_model(records, kesto_v3, SEED + 2000);
    run_held(records, kesto_v4);
    run_held(records, dravik_v3);
    run_held(records, kesto_v3);
    const Counts& c = records.counts;
    const std::string counts = "contexts " + std::to_string(c.contexts) + ", device lines fed " +
                               std::to_string(c.lines_fed) + ", messages " + std::to_string(c.messages) + ", errors " +
                               std::to_string(c.errors) + ", written lines " + std::to_string(c.written_lines);
    records.put("counts", counts);
    std::fflush(stdout);
    std::fputs((counts + "\n").c_str(), stderr);
    return 0;
}
