#pragma once

// Process-wide logging: one filter, one line formatter on standard output, spans that give
// log records their context. (The shell routes GLib's own records into the same logger.)
//
// Filter directives come from SPDLOG_LEVEL, comma-separated, each either a bare level
// ("debug") or "target=level", where target is a module path prefix ("app_lib::commands=debug",
// "Gtk=warn"). The longest matching target wins; a target that no directive names falls back
// to the bare level, or to "error" when none is given. Levels: trace, debug, info, warn
// (warning), error (err), off; case does not matter. A missing or malformed value means "info".
//
// Use:
//     auto config = logging::LoggingConfig::from_env();
//     if (auto installed = logging::install(std::move(config)); !installed) { ... }
//     logging::log(logging::Level::Warn, "app_lib::state", "text");
//     if (auto span = logging::Span::open(Level::Info, "connect_device", MODULE, where, fields)) {
//         auto entered = span->enter();   // records logged now carry the span's context
//     }

#include <cstdint>
#include <cstdio>
#include <expected>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace spdlog::sinks {
class sink;
}

namespace app_lib::logging {

enum class Level : std::uint8_t { Trace, Debug, Info, Warn, Error, Off };

std::string_view level_name(Level level);  // "TRACE" .. "ERROR", "OFF"

class LogFilter {
public:
    // Admits information level and above for every target.
    LogFilter();

    // Parses a directive list; fails with a short reason on malformed text.
    static std::expected<LogFilter, std::string> parse(std::string_view directives);

    // The directives of SPDLOG_LEVEL, or "info" when it is unset or does not parse.
    static LogFilter from_env();

    bool enabled(Level level, std::string_view target) const;

    // The most verbose level any directive admits; records above it are rejected cheaply.
    Level max_level() const { return max_level_; }

private:
    struct Directive {
        std::string target;
        Level level;
    };
    Level default_level_ = Level::Info;
    std::vector<Directive> directives_;  // longest target first
    Level max_level_ = Level::Info;
};

// Colour only when the output is a terminal and NO_COLOR is not set to valid UTF-8 text that is not
// empty. `no_color` is NO_COLOR's raw value, null when unset.
bool use_color(bool output_is_terminal, const char* no_color);
bool color_from_env();  // the rule above for standard output and this process's NO_COLOR

struct LoggingConfig {
    LogFilter filter;
    bool color = true;
    // Where formatted lines go; empty means standard output (coloured when `color`). Each line:
    // UTC timestamp, level, span context, target, text; no thread, file or line.
    std::vector<std::shared_ptr<spdlog::sinks::sink>> sinks;

    static LoggingConfig from_env();
};

// A sink writing to `target` (standard output in the program), with ANSI colours for the level
// when `color` is true.
std::shared_ptr<spdlog::sinks::sink> make_console_sink(std::FILE* target, bool color);

// Printed by start-up before the cause when `install` fails.
inline constexpr std::string_view INSTALL_FAILURE_MESSAGE = "failed to set global default subscriber";

// Installs the process-wide logger. Succeeds once per process; later calls
// fail with the cause and change nothing.
std::expected<void, std::string> install(LoggingConfig config);

// Replaces the filter of the installed logger (or of the one to come).
void set_filter(LogFilter filter);

bool enabled(Level level, std::string_view target);

// Writes one record under the current spans of this thread, when the filter admits it.
void log(Level level, std::string_view target, std::string_view message);

void flush();

// --- Spans ---------------------------------------------------------------------------------

// Integers and floats stay numbers; everything else is recorded in its log form.
using FieldValue = std::variant<std::uint64_t, std::int64_t, double, std::string>;

struct SpanField {
    std::string name;
    FieldValue value;

    friend bool operator==(const SpanField&, const SpanField&) = default;
};

std::string format_field_value(const FieldValue& value);

struct SpanRecord {
    std::uint64_t id = 0;
    Level level = Level::Info;
    std::string name;
    std::string target;
    std::string file;
    std::uint32_t line = 0;
    std::vector<SpanField> fields;
};

// Receives span life-cycle events; used by tests and by anything that wants spans whole.
class SpanSink {
public:
    virtual ~SpanSink() = default;
    virtual void on_new_span(const SpanRecord& span) = 0;
    virtual void on_enter(std::uint64_t /*id*/) {}
    virtual void on_exit(std::uint64_t /*id*/) {}
    virtual void on_close(std::uint64_t /*id*/) {}
};

void add_span_sink(std::shared_ptr<SpanSink> sink);
void remove_span_sink(const std::shared_ptr<SpanSink>& sink);

class Span {
public:
    // An open span when the filter admits `level` for `target`, otherwise nothing. Callers that
    // build costly fields check `enabled` first.
    static std::optional<Span> open(Level level, std::string_view name, std::string_view target,
                                    std::source_location where, std::vector<SpanField> fields);

    Span(Span&& other) noexcept;
    Span& operator=(Span&& other) noexcept;  // closes this span first
    Span(const Span&) = delete;
    ~Span();  // closes the span

    // While alive, records logged on this thread carry the span as context.
    class Entered {
    public:
        explicit Entered(const Span& span);
        Entered(const Entered&) = delete;
        Entered& operator=(const Entered&) = delete;
        ~Entered();

    private:
        std::uint64_t id_;
    };

    Entered enter() const { return Entered(*this); }
    const SpanRecord& record() const { return *record_; }

private:
    explicit Span(std::shared_ptr<const SpanRecord> record);
    void close() noexcept;
    std::shared_ptr<const SpanRecord> record_;
};

}  // namespace app_lib::logging
