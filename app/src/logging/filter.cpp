// Levels and the SPDLOG_LEVEL directive filter.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "logging/logging.hpp"

namespace app_lib::logging {

namespace {

// Read once per from_env call, not cached.
constexpr std::string_view FILTER_VARIABLE = "SPDLOG_LEVEL";

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only spaces and tabs are stripped; a trailing newline stays and fails the level lookup.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// The match is exact after ASCII lowering: "Warning" gives Warn, "ERR" gives Error, and "" or
// "warnx" give nullopt.
std::optional<Level> parse_level(std::string_view text) {
    std::string lower;
    lower.reserve(text.size());
    for (char c : text) {
        lower.push_back(ascii_lower(c));
    }
    static constexpr std::pair<std::string_view, Level> names[] = {
        {"trace", Level::Trace},  {"debug", Level::Debug}, {"info", Level::Info}, {"warn", Level::Warn},
        {"warning", Level::Warn}, {"error", Level::Error}, {"err", Level::Error}, {"off", Level::Off},
    };
    for (const auto& [name, level] : names) {
        if (lower == name) {
            return level;
        }
    }
    return std::nullopt;
}

// Empty targets are rejected, so "=info" fails parsing.
bool valid_target(std::string_view target) {
    if (target.empty()) {
        return false;
    }
    return std::ranges::all_of(target, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
               c == '-' || c == '.';
    });
}

}  // namespace

// Off, and any value outside the enum, names "OFF".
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

// A bare level sets the default, which starts at Error, and target=level adds a rule, a later rule
// for a target replacing the earlier one. Empty items between commas are skipped, yet input with
// no item at all fails with "no directive". The first bad item stops parsing with its own message.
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
    // Stable and longest first, so the most specific prefix wins: with "app=warn,app::net=debug",
    // target "app::net::tcp" gets debug.
    std::ranges::stable_sort(filter.directives_,
                             [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
    // The lowest level any rule allows, letting enabled() reject quieter records without a scan.
    filter.max_level_ = filter.default_level_;
    for (const auto& d : filter.directives_) {
        filter.max_level_ = std::min(filter.max_level_, d.level);
    }
    return filter;
}

// An unset or invalid variable yields the default-constructed filter, and the parse error is
// discarded.
LogFilter LogFilter::from_env() {
    const char* value = std::getenv(std::string(FILTER_VARIABLE).c_str());
    if (value == nullptr) {
        return LogFilter();
    }
    auto parsed = parse(value);
    return parsed ? *std::move(parsed) : LogFilter();
}

// Only the first directive whose target is a textual prefix decides, so "app" also matches
// "apply". An Off rule silences its targets, and an Off default silences all unmatched ones.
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

}  // namespace app_lib::logging
