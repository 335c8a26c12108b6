// GLib's structured log records (GTK, WebKit, GIO) go through the same filter and sinks.

#include <glib.h>

#include <mutex>
#include <string_view>

#include "logging/logging.hpp"
#include "shell/glib_log.hpp"

namespace app_lib::shell {

namespace {

// Fields with no value are skipped. A negative length means the value is NUL-terminated. A record
// with no `GLIB_DOMAIN` field is logged under the domain "glib".
GLogWriterOutput glib_writer(GLogLevelFlags flags, const GLogField* fields, gsize n_fields, gpointer) {
    std::string_view domain = "glib";
    std::string_view message;
    for (gsize i = 0; i < n_fields; ++i) {
        const GLogField& field = fields[i];
        if (field.value == nullptr) {
            continue;
        }
        const auto* text = static_cast<const char*>(field.value);
        std::string_view value =
            field.length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(field.length));
        std::string_view key = field.key;
        if (key == "GLIB_DOMAIN") {
            domain = value;
        } else if (key == "MESSAGE") {
            message = value;
        }
    }
    using logging::Level;
    Level level = Level::Info;
    // The checks run from most to least severe, so `G_LOG_LEVEL_CRITICAL` maps to Error. Message
    // and info records fall through to Info.
    if ((flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) != 0) {
        level = Level::Error;
    } else if ((flags & G_LOG_LEVEL_WARNING) != 0) {
        level = Level::Warn;
    } else if ((flags & G_LOG_LEVEL_DEBUG) != 0) {
        level = Level::Debug;
    }
    logging::log(level, domain, message);
    // The record counts as handled even when the filter drops it, so GLib never prints it itself
    // as well.
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

void route_glib_log() {
    static std::once_flag glib_bridge;
    // GLib accepts a writer only once, so later calls are harmless.
    std::call_once(glib_bridge, [] { g_log_set_writer_func(glib_writer, nullptr, nullptr); });
}

}  // namespace app_lib::shell
