/*
 * Checks that GLib and GTK log records, once route_glib_log is called, pass through the same level
 * filter as the program's own log. The test installs a logger at info level writing to a string
 * stream, then routes GLib and emits records at warning, debug and critical level, reading the
 * captured text. A per-domain override then silences one domain, and a record from it must not
 * appear.
 */
#include <glib.h>

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include "logging/logging.hpp"
#include "shell/glib_log.hpp"

namespace {

namespace logging = app_lib::logging;
using logging::LogFilter;

TEST(ShellGlibLog, GlibRecordsGoThroughTheSameFilter) {
    // The logger is the process's from here on: its stream lives as long.
    static std::ostringstream stream;
    logging::LoggingConfig config;
    config.filter = *LogFilter::parse("info");
    config.color = false;
    config.sinks.push_back(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream));
    ASSERT_TRUE(logging::install(std::move(config)).has_value());
    app_lib::shell::route_glib_log();
    // Flushes so every record has reached the stream, then empties it, so each read sees only what
    // was logged since the last.
    const auto take = [] {
        logging::flush();
        std::string text = stream.str();
        stream.str("");
        return text;
    };

    g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "MESSAGE", "a widget complained");
    g_log_structured("Gtk", G_LOG_LEVEL_DEBUG, "MESSAGE", "chatter");
    g_log("GLib-GIO", G_LOG_LEVEL_CRITICAL, "assertion failed: %s", "x != NULL");
    const std::string text = take();
    EXPECT_NE(text.find(" WARN Gtk: a widget complained"), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR GLib-GIO: assertion failed: x != NULL"), std::string::npos) << text;
    EXPECT_EQ(text.find("chatter"), std::string::npos) << text;

    logging::set_filter(*LogFilter::parse("info,Gtk=off"));
    g_log_structured("Gtk", G_LOG_LEVEL_WARNING, "MESSAGE", "silenced");
    // The filter is put back before reading; the silenced record must already have been dropped
    // when it was emitted.
    logging::set_filter(*LogFilter::parse("info"));
    EXPECT_EQ(take().find("silenced"), std::string::npos);
}

}  // namespace
