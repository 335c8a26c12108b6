#pragma once

// Internal to the logging module: the process-wide state its parts share.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <spdlog/formatter.h>
#include <spdlog/logger.h>

#include "logging/logging.hpp"

namespace app_lib::logging::detail {

struct Registry {
    std::mutex mutex;
    LogFilter filter;
    std::shared_ptr<spdlog::logger> logger;
    std::vector<std::shared_ptr<SpanSink>> span_sinks;
    bool installed = false;
};

// Never destroyed: records may arrive from pool threads while the process ends.
Registry& registry();

// The line layout of every sink: UTC timestamp, padded level, then the record's text.
std::unique_ptr<spdlog::formatter> make_formatter();

// "name{field=value ...}: " for each span entered on this thread, outermost first.
std::string span_context();

}  // namespace app_lib::logging::detail
