#pragma once

// GLib's structured log records (GTK, WebKit, GIO) go through the application's logger, under
// its filter and into its sinks, with the GLib domain as their target.

namespace app_lib::shell {

// Routes GLib's records into logging::log; once per process, before the toolkit starts (GLib
// takes its writer only before its first record).
void route_glib_log();

}  // namespace app_lib::shell
