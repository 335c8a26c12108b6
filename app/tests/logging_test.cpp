/*
 * Tests for the logging library: parsing filter directives and matching them by target, the
 * fallback for SPDLOG_LEVEL, the colour decision from terminal and NO_COLOR, the console sink's
 * escapes, installing the process-wide logger, the line format with span context, and span sink
 * events. The logger is global, so CapturedLog installs it once for the whole test program. Tests
 * that change the global filter or span sinks put them back before they finish. Tests that change
 * environment variables save the old values and restore them.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>

#include "logging/logging.hpp"

namespace logging = app_lib::logging;
using logging::Level;
using logging::LogFilter;

namespace {

// One table row: the directive text, the level and target asked about, and whether the filter must
// let that line through.
struct FilterCase {
    const char* directives;
    Level level;
    const char* target;
    bool enabled;

    // The case as its test name reads (without it the name holds the struct's raw bytes, pointers
    // included, and differs from build to build).
    friend void PrintTo(const FilterCase& c, std::ostream* out) {
        *out << '[' << c.directives << "] " << logging::level_name(c.level) << ' ' << c.target;
    }
};

class FilterTest : public ::testing::TestWithParam<FilterCase> {};

// Every row's directives must parse; only then is `enabled` asked.
TEST_P(FilterTest, AdmitsByLongestMatchingTarget) {
    const auto& c = GetParam();
    auto filter = LogFilter::parse(c.directives);
    ASSERT_TRUE(filter.has_value()) << filter.error();
    EXPECT_EQ(filter->enabled(c.level, c.target), c.enabled)
        << c.directives << " / " << logging::level_name(c.level) << " / " << c.target;
}

// Trace of "app_lib=trace,app_lib::state=warn" at Debug: for app_lib::state the longest match is
// app_lib::state=warn, and Debug is below warn, so false. For app_lib::commands only app_lib=trace
// matches, so true. The last row shows that spaces around names and levels are allowed.
INSTANTIATE_TEST_SUITE_P(
    Directives, FilterTest,
    ::testing::Values(FilterCase{"info", Level::Info, "app_lib::commands::connection", true},
                      FilterCase{"info", Level::Debug, "app_lib::commands::connection", false},
                      FilterCase{"INFO", Level::Warn, "Gtk", true},
                      FilterCase{"warn", Level::Info, "app_lib::state", false},
                      FilterCase{"off", Level::Error, "app_lib::state", false},
                      FilterCase{"debug,app_lib::commands=off", Level::Info, "app_lib::commands::kesto_v4", false},
                      FilterCase{"debug,app_lib::commands=off", Level::Info, "app_lib::state", true},
                      FilterCase{"app_lib=trace,app_lib::state=warn", Level::Debug, "app_lib::state", false},
                      FilterCase{"app_lib=trace,app_lib::state=warn", Level::Debug, "app_lib::commands", true},
                      // A target that no directive names falls back to "error" without a bare level.
                      FilterCase{"app_lib=debug", Level::Warn, "Gtk", false},
                      FilterCase{"app_lib=debug", Level::Error, "Gtk", true},
                      FilterCase{" info , Gtk = error ", Level::Warn, "Gtk", false}));

// Each text must be refused: empty, blank, an unknown level, an empty target, an empty level, a
// target containing a space, and an unknown level after a target.
TEST(LogFilterTest, MalformedDirectivesAreRefused) {
    for (const char* text : {"", " ", "loud", "info,=debug", "app_lib=", "app lib=info", "info,app_lib=verbose"}) {
        EXPECT_FALSE(LogFilter::parse(text).has_value()) << '"' << text << '"';
    }
}

// Unset, unparsable and empty values must all yield an "info" filter rather than an error. The
// final "debug" check proves the variable is actually read.
TEST(LogFilterTest, EnvironmentFallsBackToInfoSilently) {
    const char* saved = std::getenv("SPDLOG_LEVEL");
    std::string saved_value = saved ? saved : "";

    // The cast makes the initializer list deduce const char*, since nullptr alone would not.
    for (const char* value : {static_cast<const char*>(nullptr), "not a level", ""}) {
        if (value == nullptr) {
            unsetenv("SPDLOG_LEVEL");
        } else {
            setenv("SPDLOG_LEVEL", value, 1);
        }
        const LogFilter filter = LogFilter::from_env();
        EXPECT_TRUE(filter.enabled(Level::Info, "app_lib::commands::connection")) << (value ? value : "(unset)");
        EXPECT_FALSE(filter.enabled(Level::Debug, "app_lib::commands::connection")) << (value ? value : "(unset)");
    }
    setenv("SPDLOG_LEVEL", "debug", 1);
    EXPECT_TRUE(LogFilter::from_env().enabled(Level::Debug, "app_lib::state"));

    if (saved) {
        setenv("SPDLOG_LEVEL", saved_value.c_str(), 1);
    } else {
        unsetenv("SPDLOG_LEVEL");
    }
}

// Colour needs a terminal and NO_COLOR that is unset, empty or not valid UTF-8. Any other value,
// even "no", turns colour off.
TEST(ColorTest, ColourOnlyOnATerminalAndWithoutNoColor) {
    const char invalid_utf8[] = {'\xff', '\xfe', '\0'};
    struct Case {
        bool terminal;
        const char* no_color;
        bool color;
    } cases[] = {
        {true, nullptr, true},      {true, "", true},   {true, "1", false},  {true, "no", false},
        {true, invalid_utf8, true},  // text that is not UTF-8 does not count as set
        {false, nullptr, false},    {false, "", false}, {false, "1", false}, {false, invalid_utf8, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logging::use_color(c.terminal, c.no_color), c.color)
            << (c.terminal ? "terminal" : "pipe") << ", NO_COLOR=" << (c.no_color ? c.no_color : "(unset)");
    }
}

// The program's own decision looks at standard output: a pseudo-terminal there means colour, a
// pipe means none.
TEST(ColorTest, StandardOutputDecides) {
    // NO_COLOR is removed so that only standard output decides. It is restored at the end only if
    // it was set.
    const char* saved = std::getenv("NO_COLOR");
    const std::string saved_value = saved ? saved : "";
    unsetenv("NO_COLOR");

    // A pseudo-terminal pair; the slave end opened through ptsname is the terminal placed on
    // standard output.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);

    // Buffered test output is flushed first so it is not written into the pseudo-terminal or the
    // pipe. The real standard output is kept in saved_stdout.
    std::fflush(stdout);
    const int saved_stdout = dup(STDOUT_FILENO);
    dup2(terminal, STDOUT_FILENO);
    const bool on_terminal = logging::color_from_env();
    dup2(pipe_fds[1], STDOUT_FILENO);
    const bool on_pipe = logging::color_from_env();
    // Standard output is restored and the descriptors are closed before the expectations run, so
    // gtest's report goes to the real output.
    dup2(saved_stdout, STDOUT_FILENO);
    for (int fd : {saved_stdout, terminal, master, pipe_fds[0], pipe_fds[1]}) {
        close(fd);
    }
    if (saved) {
        setenv("NO_COLOR", saved_value.c_str(), 1);
    }

    EXPECT_TRUE(on_terminal);
    EXPECT_FALSE(on_pipe);
}

// Flushes and rewinds so the sink's writes are read from the start, then reads in 512-byte chunks
// until fread returns 0.
std::string read_all(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    return text;
}

// WARN must appear in both modes, and an ESC '[' sequence only when colour is on. The inner block
// destroys the logger and sink before the file is read.
TEST(ConsoleSinkTest, ColourIsAnsiEscapesAroundTheLevel) {
    for (bool color : {true, false}) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        {
            auto sink = logging::make_console_sink(file, color);
            spdlog::logger logger("colour-test", sink);
            logger.warn("something");
            logger.flush();
        }
        const std::string text = read_all(file);
        std::fclose(file);
        EXPECT_NE(text.find("WARN"), std::string::npos) << text;
        EXPECT_EQ(text.find("\033[") != std::string::npos, color) << text;
    }
}

// The process-wide logger, installed once for the whole test program with a capturing sink.
class CapturedLog {
public:
    // A function-local static, so install runs once, on the first get(), whatever order the tests
    // run in.
    static CapturedLog& get() {
        static CapturedLog instance;
        return instance;
    }
    // Flushes the logger, then returns the captured text and empties the stream so the next test
    // starts clean.
    std::string take() {
        std::scoped_lock lock(mutex_);
        logging::flush();
        std::string text = stream_.str();
        stream_.str("");
        return text;
    }

private:
    CapturedLog() {
        logging::LoggingConfig config;
        // The dereference relies on "info" parsing, which FilterTest covers.
        config.filter = *LogFilter::parse("info");
        config.color = false;
        config.sinks.push_back(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_));
        auto installed = logging::install(std::move(config));
        EXPECT_TRUE(installed.has_value());
    }
    std::mutex mutex_;
    std::ostringstream stream_;
};

// The second install must fail with a message, and lines must still reach the first install's
// sink.
TEST(LoggerTest, SecondInstallFailsAndKeepsTheFirst) {
    CapturedLog::get();
    auto second = logging::install(logging::LoggingConfig{});
    ASSERT_FALSE(second.has_value());
    EXPECT_FALSE(second.error().empty());
    logging::log(Level::Warn, "app_lib::state", "still here");
    EXPECT_NE(CapturedLog::get().take().find("still here"), std::string::npos);
}

TEST(LoggerTest, LineHasTimestampLevelSpanContextAndTarget) {
    auto& captured = CapturedLog::get();
    // Discards output left by earlier tests.
    captured.take();
    {
        // Field values are printed raw: the string keeps its braces and quotes, and the unsigned 3
        // prints as 3.
        auto span = logging::Span::open(Level::Info, "connect_device", "app_lib::commands::connection",
                                        std::source_location::current(),
                                        {{"port", std::string("KestoV4 { com_port: \"COM3\" }")}, {"axis", 3ull}});
        ASSERT_TRUE(span.has_value());
        // While the guard lives, each line is prefixed with the span's name and fields.
        auto entered = span->enter();
        logging::log(Level::Warn, "app_lib::state", "inside");
    }
    logging::log(Level::Warn, "app_lib::state", "outside");
    logging::log(Level::Debug, "app_lib::state", "filtered out");
    const std::string text = captured.take();

    // The first line is the one logged inside the span, the rest the one logged after it.
    const auto first_end = text.find('\n');
    ASSERT_NE(first_end, std::string::npos) << text;
    const std::string inside = text.substr(0, first_end);
    const std::string outside = text.substr(first_end + 1);
    // 2024-05-01T12:34:56.123456Z  WARN connect_device{...}: app_lib::state: inside
    EXPECT_EQ(inside.find("Z  WARN connect_device{port=KestoV4 { com_port: \"COM3\" } axis=3}: app_lib::state: inside"),
              std::string("2024-05-01T12:34:56.123456").size())
        << inside;
    // Index 4 is the dash after the four-digit year.
    EXPECT_EQ(inside[4], '-');
    EXPECT_NE(outside.find(" WARN app_lib::state: outside"), std::string::npos) << outside;
    // Debug is below the installed "info" filter. The absence of ".cpp" shows that no source
    // location is printed.
    EXPECT_EQ(text.find("filtered out"), std::string::npos);
    EXPECT_EQ(text.find(".cpp"), std::string::npos) << "no source file in a line";
}

// Records each callback as a word so the whole event sequence can be compared.
class RecordingSpanSink : public logging::SpanSink {
public:
    void on_new_span(const logging::SpanRecord& span) override { events.push_back("new " + span.name); }
    void on_enter(std::uint64_t) override { events.push_back("enter"); }
    void on_exit(std::uint64_t) override { events.push_back("exit"); }
    void on_close(std::uint64_t) override { events.push_back("close"); }
    std::vector<std::string> events;
};

// Opening a span emits "new", each enter guard emits enter and then exit at scope end, and
// destroying the span emits close. Raising app_lib::commands to warn makes opening an Info span
// return no value and add no events. The filter and sink are restored because both are global.
TEST(SpanTest, LifeCycleAndFilter) {
    auto sink = std::make_shared<RecordingSpanSink>();
    logging::add_span_sink(sink);
    logging::set_filter(*LogFilter::parse("info"));
    {
        auto span = logging::Span::open(Level::Info, "disconnect_device", "app_lib::commands::connection",
                                        std::source_location::current(), {});
        ASSERT_TRUE(span.has_value());
        EXPECT_EQ(span->record().target, "app_lib::commands::connection");
        // The record keeps the line from std::source_location, so it is nonzero.
        EXPECT_NE(span->record().line, 0u);
        { auto entered = span->enter(); }
        { auto entered = span->enter(); }
    }
    logging::set_filter(*LogFilter::parse("info,app_lib::commands=warn"));
    EXPECT_FALSE(logging::Span::open(Level::Info, "disconnect_device", "app_lib::commands::connection",
                                     std::source_location::current(), {})
                     .has_value());
    logging::set_filter(*LogFilter::parse("info"));
    logging::remove_span_sink(sink);
    EXPECT_EQ(sink->events,
              (std::vector<std::string>{"new disconnect_device", "enter", "exit", "enter", "exit", "close"}));
}

// The largest uint64 keeps all 20 digits, the double 1.0 keeps its ".0", and strings are printed
// unquoted.
TEST(SpanTest, FieldValuesKeepNumbersAsNumbers) {
    EXPECT_EQ(logging::format_field_value(std::uint64_t{18446744073709551615ull}), "18446744073709551615");
    EXPECT_EQ(logging::format_field_value(1.0), "1.0");
    EXPECT_EQ(logging::format_field_value(std::string("Inches")), "Inches");
}

}  // namespace
