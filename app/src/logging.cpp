/*
 * Sets up process-wide logging over spdlog. A directive filter, read from SPDLOG_LEVEL, decides
 * which levels and targets pass; log() prefixes each line with the thread's entered spans and its
 * target; GLib's structured log output is routed into the same path. One leaked Registry, guarded
 * by one mutex, holds the filter, the logger, the span sinks and whether install has run. Each
 * call holds that mutex only to read or swap these, then calls spdlog or the sinks after releasing
 * it. Until install has run, log() drops every record.
 */
#include "logging.hpp"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/spdlog.h>

#include "json/writer.hpp"

namespace app_lib::logging {

namespace {

constexpr std::string_view FILTER_VARIABLE = "SPDLOG_LEVEL";

// Only A to Z are lowered; every other byte passes through unchanged, with no locale involved.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Strips spaces and tabs only: " debug\t" becomes "debug", but a trailing newline stays and makes
// the item fail to parse.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The match is exact after lowering: "WARNING" and "Warn" give Warn, "err" gives Error, while
// "warnx" or "" give nullopt.
std::optional<Level> parse_level(std::string_view text) {
    std::string lower;
    lower.reserve(text.size());
    for (char c : text) {
        lower.push_back(ascii_lower(c));
    }
    static constexpr std::pair<std::string_view, Level> names[] = {
        {"trace", Level::Trace}, {"debug", Level::Debug}, {"info", Level::Info},   {"warn", Level::Warn},
        {"warning", Level::Warn}, {"error", Level::Error}, {"err", Level::Error},  {"off", Level::Off},
    };
    for (const auto& [name, level] : names) {
        if (lower == name) {
            return level;
        }
    }
    return std::nullopt;
}

// An empty target is rejected, so the item "=debug" fails in parse.
bool valid_target(std::string_view target) {
    if (target.empty()) {
        return false;
    }
    return std::ranges::all_of(target, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
               c == '-' || c == '.';
    });
}

// Off, and any value outside the enum, falls through to spdlog's off.
spdlog::level::level_enum to_spdlog(Level level) {
    switch (level) {
        case Level::Trace: return spdlog::level::trace;
        case Level::Debug: return spdlog::level::debug;
        case Level::Info: return spdlog::level::info;
        case Level::Warn: return spdlog::level::warn;
        case Level::Error: return spdlog::level::err;
        case Level::Off: break;
    }
    return spdlog::level::off;
}

// Upper-case level names, padded to one width so that messages line up.
class LevelFlag final : public spdlog::custom_flag_formatter {
public:
    // INFO and WARN get a leading space to match the five-letter names; spdlog's critical and off
    // levels fall to "ERROR".
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        std::string_view name;
        switch (msg.level) {
            case spdlog::level::trace: name = "TRACE"; break;
            case spdlog::level::debug: name = "DEBUG"; break;
            case spdlog::level::info: name = " INFO"; break;
            case spdlog::level::warn: name = " WARN"; break;
            default: name = "ERROR"; break;
        }
        dest.append(name.data(), name.data() + name.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelFlag>(); }
};

// Gives a UTC timestamp ending in Z, then the padded level from the '*' flag inside the colour
// range %^…%$, then the message, with lines ending in "\n". add_flag must come before set_pattern
// so that the pattern can resolve '*'.
std::unique_ptr<spdlog::formatter> make_formatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc, "\n");
    formatter->add_flag<LevelFlag>('*');
    formatter->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %v");
    return formatter;
}

struct Registry {
    // Guards every other member.
    std::mutex mutex;
    LogFilter filter;
    std::shared_ptr<spdlog::logger> logger;
    std::vector<std::shared_ptr<SpanSink>> span_sinks;
    // Set by install and never cleared, so a second install fails.
    bool installed = false;
};

Registry& registry() {
    // Never destroyed: records may arrive from pool threads while the process ends.
    static auto* instance = new Registry();
    return *instance;
}

// Starts at 1, so no span gets id 0; relaxed order is enough because only uniqueness matters.
std::atomic<std::uint64_t> next_span_id{1};

// This thread's stack of entered spans, innermost last. It holds shared owners, so an entered span
// keeps its record alive until its Entered ends, even after the Span closes.
thread_local std::vector<std::shared_ptr<const SpanRecord>> entered_spans;

// Copies the list under the lock so that sinks are called without it; a sink may then log or add
// sinks without deadlocking, and a sink removed meanwhile may still get this one call.
std::vector<std::shared_ptr<SpanSink>> span_sinks_snapshot() {
    auto& reg = registry();
    std::scoped_lock lock(reg.mutex);
    return reg.span_sinks;
}

// Builds the prefix from the outermost span inward: "conn" with field port=/dev/ttyUSB0, then
// "poll", gives "conn{port=/dev/ttyUSB0}: poll: ". A span without fields shows only its name.
std::string span_context() {
    std::string context;
    for (const auto& span : entered_spans) {
        context += span->name;
        if (!span->fields.empty()) {
            context += '{';
            bool first = true;
            for (const auto& field : span->fields) {
                if (!first) {
                    context += ' ';
                }
                first = false;
                context += field.name;
                context += '=';
                context += format_field_value(field.value);
            }
            context += '}';
        }
        context += ": ";
    }
    return context;
}

// Fields with a null value are skipped. A negative length marks a NUL-terminated string, and a
// record without GLIB_DOMAIN logs under target "glib".
GLogWriterOutput glib_writer(GLogLevelFlags flags, const GLogField* fields, gsize n_fields, gpointer) {
    std::string_view domain = "glib";
    std::string_view message;
    for (gsize i = 0; i < n_fields; ++i) {
        const GLogField& field = fields[i];
        if (field.value == nullptr) {
            continue;
        }
        const auto* text = static_cast<const char*>(field.value);
        std::string_view value = field.length < 0 ? std::string_view(text)
                                                  : std::string_view(text, static_cast<std::size_t>(field.length));
        std::string_view key = field.key;
        if (key == "GLIB_DOMAIN") {
            domain = value;
        } else if (key == "MESSAGE") {
            message = value;
        }
    }
    // ERROR or CRITICAL map to Error, WARNING to Warn, DEBUG to Debug, and anything else, such as
    // MESSAGE or INFO, to Info. Answering handled keeps GLib from printing the record itself.
    Level level = Level::Info;
    if ((flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) != 0) {
        level = Level::Error;
    } else if ((flags & G_LOG_LEVEL_WARNING) != 0) {
        level = Level::Warn;
    } else if ((flags & G_LOG_LEVEL_DEBUG) != 0) {
        level = Level::Debug;
    }
    log(level, domain, message);
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Trace: return "TRACE";
        case Level::Debug: return "DEBUG";
        case Level::Info: return "INFO";
        case Level::Warn: return "WARN";
        case Level::Error: return "ERROR";
        case Level::Off: break;
    }
    return "OFF";
}

LogFilter::LogFilter() = default;

// Directives are separated by commas. A bare level sets the default, and target=level sets a level
// for one target; a later rule for the same target replaces the earlier one. Without a bare level
// the default stays Error. Empty items are skipped, but input with none, such as "" or " , ", is
// an error, and the first bad item ends parsing.
std::expected<LogFilter, std::string> LogFilter::parse(std::string_view directives) {
    LogFilter filter;
    filter.default_level_ = Level::Error;
    bool any = false;
    while (true) {
        auto comma = directives.find(',');
        std::string_view item = trim(directives.substr(0, comma));
        if (!item.empty()) {
            any = true;
            auto equals = item.find('=');
            if (equals == std::string_view::npos) {
                auto level = parse_level(item);
                if (!level) {
                    return std::unexpected(fmt::format("unknown level `{}`", item));
                }
                filter.default_level_ = *level;
            } else {
                std::string_view target = trim(item.substr(0, equals));
                auto level = parse_level(trim(item.substr(equals + 1)));
                if (!valid_target(target)) {
                    return std::unexpected(fmt::format("invalid target `{}`", target));
                }
                if (!level) {
                    return std::unexpected(fmt::format("unknown level in `{}`", item));
                }
                std::erase_if(filter.directives_, [&](const Directive& d) { return d.target == target; });
                filter.directives_.push_back({std::string(target), *level});
            }
        }
        if (comma == std::string_view::npos) {
            break;
        }
        directives.remove_prefix(comma + 1);
    }
    if (!any) {
        return std::unexpected(std::string("no directive"));
    }
    // Longest target first, so enabled() meets the most specific prefix first. With
    // "app=info,app::link=trace", target "app::link::port" matches app::link (trace) before app.
    std::ranges::stable_sort(filter.directives_,
                             [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
    // The lowest level any rule lets through, so enabled() can reject a level below it without
    // scanning the directives.
    filter.max_level_ = filter.default_level_;
    for (const auto& d : filter.directives_) {
        filter.max_level_ = std::min(filter.max_level_, d.level);
    }
    return filter;
}

// When SPDLOG_LEVEL is unset or fails to parse, the default-constructed filter is used and the
// parse error is dropped.
LogFilter LogFilter::from_env() {
    const char* value = std::getenv(std::string(FILTER_VARIABLE).c_str());
    if (value == nullptr) {
        return LogFilter();
    }
    auto parsed = parse(value);
    return parsed ? *std::move(parsed) : LogFilter();
}

// The first directive whose target is a textual prefix of the given target decides alone, so "app"
// also covers "apple". A rule set to Off silences its targets.
bool LogFilter::enabled(Level level, std::string_view target) const {
    if (level == Level::Off || level < max_level_) {
        return false;
    }
    for (const auto& d : directives_) {
        if (target.starts_with(d.target)) {
            return d.level != Level::Off && level >= d.level;
        }
    }
    return default_level_ != Level::Off && level >= default_level_;
}

// Null or "" gives colour; a valid UTF-8 value such as "1" turns it off.
bool color_from_no_color_value(const char* value) {
    if (value == nullptr || *value == '\0') {
        return true;
    }
    // Text that is not UTF-8 does not count as set.
    return g_utf8_validate(value, -1, nullptr) == FALSE;
}

bool color_from_env() { return color_from_no_color_value(std::getenv("NO_COLOR")); }

LoggingConfig LoggingConfig::from_env() {
    LoggingConfig config;
    config.filter = LogFilter::from_env();
    config.color = color_from_env();
    return config;
}

// install later gives every sink it receives its own fresh formatter, so the one set here is
// replaced there.
std::shared_ptr<spdlog::sinks::sink> make_console_sink(std::FILE* target, bool color) {
    auto sink = std::make_shared<spdlog::sinks::ansicolor_sink<spdlog::details::console_mutex>>(
        target, color ? spdlog::color_mode::always : spdlog::color_mode::never);
    sink->set_formatter(make_formatter());
    return sink;
}

// Fails once installed. With no sinks given it writes to stdout. The logger passes trace so that
// only the registry's filter decides, and warn and above flush at once. spdlog's default logger
// becomes this one too, so direct spdlog calls reach the same sinks without the directive filter.
// The GLib writer is set once per process.
std::expected<void, std::string> install(LoggingConfig config) {
    auto& reg = registry();
    {
        std::scoped_lock lock(reg.mutex);
        if (reg.installed) {
            return std::unexpected(std::string("a global default logger has already been set"));
        }
        auto sinks = std::move(config.sinks);
        if (sinks.empty()) {
            sinks.push_back(make_console_sink(stdout, config.color));
        }
        for (auto& sink : sinks) {
            sink->set_formatter(make_formatter());
        }
        auto logger = std::make_shared<spdlog::logger>("app", sinks.begin(), sinks.end());
        logger->set_level(spdlog::level::trace);
        logger->flush_on(spdlog::level::warn);
        reg.logger = logger;
        reg.filter = std::move(config.filter);
        reg.installed = true;
        spdlog::set_default_logger(std::move(logger));
    }
    static std::once_flag glib_bridge;
    std::call_once(glib_bridge, [] { g_log_set_writer_func(glib_writer, nullptr, nullptr); });
    return {};
}

// Takes effect for every later log() and enabled() call, even before install.
void set_filter(LogFilter filter) {
    auto& reg = registry();
    std::scoped_lock lock(reg.mutex);
    reg.filter = std::move(filter);
}

bool enabled(Level level, std::string_view target) {
    auto& reg = registry();
    std::scoped_lock lock(reg.mutex);
    return reg.filter.enabled(level, target);
}

// The filter is checked and the logger copied under the lock; building and writing the line happen
// after release, so a slow sink never holds the mutex. The result reads, for example, "conn:
// app::link: opened".
void log(Level level, std::string_view target, std::string_view message) {
    std::shared_ptr<spdlog::logger> logger;
    {
        auto& reg = registry();
        std::scoped_lock lock(reg.mutex);
        if (!reg.logger || !reg.filter.enabled(level, target)) {
            return;
        }
        logger = reg.logger;
    }
    std::string line = span_context();
    line += target;
    line += ": ";
    line += message;
    logger->log(to_spdlog(level), std::string_view(line));
}

// Does nothing before install, since no logger is set.
void flush() {
    std::shared_ptr<spdlog::logger> logger;
    {
        auto& reg = registry();
        std::scoped_lock lock(reg.mutex);
        logger = reg.logger;
    }
    if (logger) {
        logger->flush();
    }
}

// Strings go out raw, without quotes; doubles use the JSON writer's number form; every other
// alternative uses fmt's default.
std::string format_field_value(const FieldValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<V, double>) {
                std::string out;
                qorv_hardware::json::Writer writer(out);
                writer.floating(v);
                return out;
            } else {
                return fmt::format("{}", v);
            }
        },
        value);
}

void add_span_sink(std::shared_ptr<SpanSink> sink) {
    auto& reg = registry();
    std::scoped_lock lock(reg.mutex);
    reg.span_sinks.push_back(std::move(sink));
}

// Compares pointers, so every entry holding this same sink is removed, and a sink that was never
// added changes nothing.
void remove_span_sink(const std::shared_ptr<SpanSink>& sink) {
    auto& reg = registry();
    std::scoped_lock lock(reg.mutex);
    std::erase(reg.span_sinks, sink);
}

// When the filter rejects the level and target, nothing is created: the result is nullopt, no id
// is used and no sink is called. Otherwise the sinks hear of the new span before it is returned.
std::optional<Span> Span::open(Level level, std::string_view name, std::string_view target, std::source_location where,
                               std::vector<SpanField> fields) {
    if (!enabled(level, target)) {
        return std::nullopt;
    }
    auto record = std::make_shared<SpanRecord>();
    record->id = next_span_id.fetch_add(1, std::memory_order_relaxed);
    record->level = level;
    record->name = name;
    record->target = target;
    record->file = where.file_name();
    record->line = where.line();
    record->fields = std::move(fields);
    for (const auto& sink : span_sinks_snapshot()) {
        sink->on_new_span(*record);
    }
    return Span(std::move(record));
}

Span::Span(std::shared_ptr<const SpanRecord> record) : record_(std::move(record)) {}

Span::Span(Span&& other) noexcept : record_(std::move(other.record_)) {}

// Closes the span held here first, so assigning over a live span ends it at its sinks.
Span& Span::operator=(Span&& other) noexcept {
    if (this != &other) {
        close();
        record_ = std::move(other.record_);
    }
    return *this;
}

Span::~Span() { close(); }

// record_ is reset before the sinks are told, so a second close, or the destructor after an
// explicit close, does nothing.
void Span::close() noexcept {
    if (!record_) {
        return;
    }
    const std::uint64_t id = record_->id;
    record_.reset();
    try {
        for (const auto& sink : span_sinks_snapshot()) {
            sink->on_close(id);
        }
    } catch (...) {
        // A sink that fails to take the close loses it; the span is closed all the same.
    }
}

// The span must be open: record_ is dereferenced without a check, so a closed or moved-from Span
// cannot be entered.
Span::Entered::Entered(const Span& span) : id_(span.record_->id) {
    entered_spans.push_back(span.record_);
    for (const auto& sink : span_sinks_snapshot()) {
        sink->on_enter(id_);
    }
}

// Searches from the back and removes the innermost entry with this id, so guards that end out of
// order still remove their own entry; std::next(it).base() turns the reverse iterator into one on
// that element.
Span::Entered::~Entered() {
    auto it = std::find_if(entered_spans.rbegin(), entered_spans.rend(),
                           [this](const auto& record) { return record->id == id_; });
    if (it != entered_spans.rend()) {
        entered_spans.erase(std::next(it).base());
    }
    for (const auto& sink : span_sinks_snapshot()) {
        sink->on_exit(id_);
    }
}

}  // namespace app_lib::logging
