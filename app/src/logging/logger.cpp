// The process-wide logger: installing it once, filtering and writing records.

#include <utility>

#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>

#include "logging/logging.hpp"
#include "logging/registry.hpp"

namespace app_lib::logging {

namespace {

// Level::Off, and any value outside the enum, falls through to spdlog's off level, so such a
// record is never written.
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

}  // namespace

// Function-local static initialisation builds the registry exactly once, even when the first calls
// race on several threads.
detail::Registry& detail::registry() {
    static auto* instance = new Registry();
    return *instance;
}

LoggingConfig LoggingConfig::from_env() {
    LoggingConfig config;
    config.filter = LogFilter::from_env();
    config.color = color_from_env();
    return config;
}

std::expected<void, std::string> install(LoggingConfig config) {
    auto& reg = detail::registry();
    {
        std::scoped_lock lock(reg.mutex);
        // The flag is checked and set under the same lock, so of two racing calls only one
        // installs. The refusal returns before `config` is read, so nothing changes.
        if (reg.installed) {
            return std::unexpected(std::string("a global default logger has already been set"));
        }
        auto sinks = std::move(config.sinks);
        // With no sinks given, the record goes to standard output, coloured according to
        // `config.color`.
        if (sinks.empty()) {
            sinks.push_back(make_console_sink(stdout, config.color));
        }
        for (auto& sink : sinks) {
            // Each sink gets its own formatter, because set_formatter takes ownership of a
            // unique_ptr.
            sink->set_formatter(detail::make_formatter());
        }
        auto logger = std::make_shared<spdlog::logger>("app", sinks.begin(), sinks.end());
        // The spdlog level is trace because `reg.filter` does all filtering in `log` before the
        // logger is reached. spdlog never drops a record the filter admitted.
        logger->set_level(spdlog::level::trace);
        // Warnings and errors reach the sinks at once; lower levels wait for `flush` or the sinks'
        // own buffering.
        logger->flush_on(spdlog::level::warn);
        reg.logger = logger;
        reg.filter = std::move(config.filter);
        reg.installed = true;
        // Direct spdlog calls reach the same sinks, but they do not pass through `reg.filter`.
        spdlog::set_default_logger(std::move(logger));
    }
    return {};
}

void set_filter(LogFilter filter) {
    auto& reg = detail::registry();
    std::scoped_lock lock(reg.mutex);
    // Both the assignment and `log`'s read happen under the mutex, so a concurrent record sees
    // either the old filter or the new one whole.
    reg.filter = std::move(filter);
}

bool enabled(Level level, std::string_view target) {
    auto& reg = detail::registry();
    std::scoped_lock lock(reg.mutex);
    return reg.filter.enabled(level, target);
}

void log(Level level, std::string_view target, std::string_view message) {
    std::shared_ptr<spdlog::logger> logger;
    {
        auto& reg = detail::registry();
        std::scoped_lock lock(reg.mutex);
        // Until `install` runs there is no logger, so records are dropped even when the filter
        // admits them.
        if (!reg.logger || !reg.filter.enabled(level, target)) {
            return;
        }
        // Only the shared_ptr is copied under the lock. Formatting and sink output run after the
        // lock is released, so slow sinks never hold the registry mutex.
        logger = reg.logger;
    }
    // Span "connect{port=3}", target "app_lib::state" and message "ready" give "connect{port=3}:
    // app_lib::state: ready".
    std::string line = detail::span_context();
    line += target;
    line += ": ";
    line += message;
    logger->log(to_spdlog(level), std::string_view(line));
}

void flush() {
    std::shared_ptr<spdlog::logger> logger;
    {
        auto& reg = detail::registry();
        std::scoped_lock lock(reg.mutex);
        logger = reg.logger;
    }
    if (logger) {
        logger->flush();
    }
}

}  // namespace app_lib::logging
