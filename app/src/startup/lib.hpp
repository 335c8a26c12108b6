#pragma once

// Start-up: `run` sets up logging, builds the command and event registries, builds the
// application context on a thread with an 8 MiB stack and hands the main thread to the window
// shell; `setup_app` is the shell's setup hook. Nothing here includes the toolkit.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/app_config.hpp"
#include "core/ipc.hpp"

namespace app_lib {

// Exit status of every start-up failure.
inline constexpr int STARTUP_FAILURE_STATUS = 101;
// Exit status of a command line the program does not take.
inline constexpr int USAGE_STATUS = 2;

// The texts of --help and --version, each ending in a newline. The help names `program`, the
// path the program was started as, in its virtual-display command.
std::string help_text(std::string_view program);
std::string version_text();

inline constexpr std::size_t CONTEXT_THREAD_STACK_BYTES = 8 * 1024 * 1024;

// What start-up takes from the application core; `default_startup_hooks` gives the real ones.
struct StartupHooks {
    std::function<std::expected<void, std::string>()> install_logging;
    std::function<void()> flush_logs;
    // Called after logging is installed: creates the state and the command and event registries
    // and sets `dispatch`, `start_poll_task` and `bindings` from them.
    std::function<void(StartupHooks&)> build_core;
    ipc::CommandHandler dispatch;
    // Starts the device polling task with the shell's event emitter; it runs for the process's life.
    std::function<void(const ipc::EventEmitter&)> start_poll_task;
    std::function<app_config::EmbeddedAssetSet()> embedded_assets;
    std::function<app_config::AppContext(app_config::EmbeddedAssetSet)> build_context;
    // The typed-bindings registry: held from its creation until the setup hook releases it.
    std::shared_ptr<const void> bindings;
};

StartupHooks default_startup_hooks();

// Runs the program; ends the process when the window closes, or with status 101 when start-up
// fails (the message on standard error, no window). The command line is read first (through the
// shell's GLib option parser): help and version end with status 0, anything else it does not
// take with USAGE_STATUS.
[[noreturn]] void run(int argc, char** argv);
// `program`: the path the program was started as, which the no-display message names.
[[noreturn]] void run_with(StartupHooks hooks, std::string_view program = "tarvexon-config");

// The setup hook: starts the polling task with the emitter, then releases the typed-bindings
// registry (the dispatcher keeps what it needs). Never fails.
std::expected<void, std::string> setup_app(const ipc::EventEmitter& emitter, StartupHooks& hooks);

// Runs `build` with `assets` on a new thread with an 8 MiB stack and waits for it. The error is
// the full line start-up prints.
std::expected<app_config::AppContext, std::string> build_context_on_thread(
    app_config::EmbeddedAssetSet assets,
    const std::function<app_config::AppContext(app_config::EmbeddedAssetSet)>& build);

}  // namespace app_lib
