// The line formatter, the console sink and when it uses colour.

#include <unistd.h>

#include <cstdlib>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>

#include "json/writer.hpp"
#include "logging/logging.hpp"
#include "logging/registry.hpp"

namespace app_lib::logging {

namespace {

// Upper-case level names, padded to one width so that messages line up.
class LevelFlag final : public spdlog::custom_flag_formatter {
public:
    // INFO and WARN are padded with a space to the width of the five-letter names; critical and
    // off print as "ERROR".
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

}  // namespace

namespace detail {

// The '*' flag is registered before set_pattern so the pattern can resolve it: a UTC timestamp
// with Z, then the level inside the colour range, then the message.
std::unique_ptr<spdlog::formatter> make_formatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc, "\n");
    formatter->add_flag<LevelFlag>('*');
    formatter->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%*%$ %v");
    return formatter;
}

}  // namespace detail

// A terminal is required first. After that, a null or empty NO_COLOR allows colour, and a UTF-8
// value such as "1" turns it off.
bool use_color(bool output_is_terminal, const char* no_color) {
    if (!output_is_terminal) {
        return false;
    }
    if (no_color == nullptr || *no_color == '\0') {
        return true;
    }
    // Text that is not UTF-8 does not count as set.
    return !qorv_hardware::json::is_utf8(no_color);
}

// Only stdout is tested, so a sink writing elsewhere gets stdout's answer.
bool color_from_env() { return use_color(isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR")); }

// The colour mode is fixed here, whatever the target turns out to be.
std::shared_ptr<spdlog::sinks::sink> make_console_sink(std::FILE* target, bool color) {
    auto sink = std::make_shared<spdlog::sinks::ansicolor_sink<spdlog::details::console_mutex>>(
        target, color ? spdlog::color_mode::always : spdlog::color_mode::never);
    sink->set_formatter(detail::make_formatter());
    return sink;
}

}  // namespace app_lib::logging
