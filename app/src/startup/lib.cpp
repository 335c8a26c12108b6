/*
 * Takes the process from argv to exit. The command line is parsed first; then run_with installs
 * logging, lets build_core fill the dispatch and polling hooks, builds the application context on
 * its own large-stack thread, and hands the main thread to shell::run. The hooks move into one
 * shared_ptr, so the shell's setup closure and the final log flush see the same object. Every
 * start-up failure prints one line to standard error and leaves through _Exit with
 * STARTUP_FAILURE_STATUS, and a normal end also uses _Exit, so static destructors never run.
 */
#include "startup/lib.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "commands/registry.hpp"
#include "core/state.hpp"
#include "logging/logging.hpp"
#include "shell/command_line.hpp"
#include "shell/glib_log.hpp"
#include "shell/shell.hpp"

namespace app_lib {

namespace {

// _Exit skips exit handlers and need not flush stdio, so the line is flushed first.
[[noreturn]] void fail(const std::string& message) {
    std::fputs(message.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::_Exit(STARTUP_FAILURE_STATUS);
}

// Lives on the waiting thread's stack; `build` is borrowed, and an empty `result` after the join
// means the build failed.
struct ContextJob {
    app_config::EmbeddedAssetSet assets;
    const std::function<app_config::AppContext(app_config::EmbeddedAssetSet)>* build = nullptr;
    std::optional<app_config::AppContext> result;
};

void* build_context_thread(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->result = (*job->build)(job->assets);
    } catch (...) {
        job->result.reset();  // reported by the waiting thread
    }
    return nullptr;
}

}  // namespace

std::expected<app_config::AppContext, std::string> build_context_on_thread(
    app_config::EmbeddedAssetSet assets,
    const std::function<app_config::AppContext(app_config::EmbeddedAssetSet)>& build) {
    // `job` outlives the worker because the join below comes before this frame ends.
    ContextJob job{assets, &build, std::nullopt};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // When the stack size cannot be set, the thread is not created and that same error code is
    // reported.
    int rc = pthread_attr_setstacksize(&attributes, CONTEXT_THREAD_STACK_BYTES);
    pthread_t thread{};
    if (rc == 0) {
        rc = pthread_create(&thread, &attributes, build_context_thread, &job);
    }
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        return std::unexpected("unable to create thread with 8MiB stack: " + std::string(std::strerror(rc)));
    }
    // Naming is only for debuggers and process listings; its result is not checked.
    pthread_setname_np(thread, "app-context");
    // The join orders the worker's write of `result` before the read below.
    pthread_join(thread, nullptr);
    if (!job.result) {
        return std::unexpected(std::string("failed to create the generated application context"));
    }
    return std::move(*job.result);
}

std::expected<void, std::string> setup_app(const ipc::EventEmitter& emitter, StartupHooks& hooks) {
    // The polling task starts before the bindings are dropped; a hook left unset is skipped.
    if (hooks.start_poll_task) {
        hooks.start_poll_task(emitter);
    }
    // Drops start-up's reference to the bindings registry.
    hooks.bindings.reset();
    return {};
}

void run_with(StartupHooks hooks, std::string_view program) {
    if (hooks.install_logging) {
        if (auto installed = hooks.install_logging(); !installed) {
            fail(std::string(logging::INSTALL_FAILURE_MESSAGE) + ": " + installed.error());
        }
    }

    if (hooks.build_core) {
        hooks.build_core(hooks);
    }

    // Without an embedded_assets hook the context is built from an empty asset set.
    auto assets = hooks.embedded_assets ? hooks.embedded_assets() : app_config::EmbeddedAssetSet{};
    auto context = build_context_on_thread(assets, hooks.build_context);
    if (!context) {
        fail(context.error());
    }

    // `dispatch` is copied into the handlers, and the setup closure shares ownership of the hooks
    // for as long as the shell keeps it.
    auto shared_hooks = std::make_shared<StartupHooks>(std::move(hooks));
    shell::ShellHandlers handlers;
    handlers.invoke = shared_hooks->dispatch;
    // setup_app always succeeds, so its result is dropped.
    handlers.setup = [shared_hooks](const ipc::EventEmitter& emitter) { (void)setup_app(emitter, *shared_hooks); };
    const auto status = shell::run(*context, std::move(handlers), program);
    if (!status) {
        fail("error while running the application: " + status.error());
    }

    // Detached pool work may still run: end here without running static destructors under it.
    if (shared_hooks->flush_logs) {
        // Logs are flushed by hand because _Exit below skips any flush done at exit.
        shared_hooks->flush_logs();
    }
    std::fflush(stdout);
    // The shell's status becomes the process exit status.
    std::_Exit(*status);
}

StartupHooks default_startup_hooks() {
    StartupHooks hooks;
    hooks.install_logging = [] {
        auto installed = logging::install(logging::LoggingConfig::from_env());
        if (installed) {
            shell::route_glib_log();
        }
        return installed;
    };
    hooks.flush_logs = [] { logging::flush(); };

    hooks.build_core = [](StartupHooks& core) {
        // One registry is shared by the bindings built from it and the command handler.
        auto registry = std::make_shared<const commands::CommandRegistry>(commands::command_table());
        core.bindings =
            std::make_shared<const commands::BindingsRegistry>(commands::build_bindings_registry(*registry));
        // One state for the whole process, never destroyed: the process ends without unwinding it.
        auto* state = new state::AppState();
        // The handler and the polling task both use this same state, through a reference and a raw
        // pointer, which stay valid because it is never deleted.
        core.dispatch = commands::make_command_handler(registry, *state);
        core.start_poll_task = [state](const ipc::EventEmitter& emitter) { state::device_poll_task(*state, emitter); };
    };

    hooks.embedded_assets = [] { return app_config::page_assets(); };
    hooks.build_context = [](app_config::EmbeddedAssetSet assets) { return app_config::build_app_context(assets); };
    return hooks;
}

std::string version_text() {
    const auto identity = app_config::app_identity();
    // The product name and version come from the generated identity, and the line ends in a
    // newline.
    return "tarvexon-config (" + identity.product_name + ") " + identity.version + "\n";
}

std::string help_text(std::string_view program) {
    return version_text() + std::string(app_config::app_description()) + R"(: finds the devices (Kesto V4, Kesto V3,
Dravik V3) on the serial ports, connects to one, shows all of its settings in a window and
sends each change to the device.

usage: tarvexon-config [--help | --version]

  -h, --help     show this text and exit
  --version      show the name and version and exit

Environment:
  SPDLOG_LEVEL   log filter on standard output: a level (trace, debug, info, warn, error, off)
                 or target=level directives, comma-separated, e.g. "app_lib::commands=debug,warn";
                 default info
  NO_COLOR       set (not empty): log lines without colour
  DISPLAY, WAYLAND_DISPLAY
                 the graphical session to open the window in; without one, start it on a
                 virtual display: )" +
           shell::virtual_display_command(program) + R"(

The serial ports are opened as the user who runs it: a port the user may not open is named in
the log; add the user to the group that owns it (e.g. dialout) and log in again.
)";
}

void run(int argc, char** argv) {
    // This span still includes argv[0]; it is skipped below.
    const std::span<const char* const> words(argv, static_cast<std::size_t>(argc));
    // When argv[0] is missing, the fixed program name is used in the help text instead.
    const std::string_view program = argc > 0 && argv[0] != nullptr ? argv[0] : "tarvexon-config";
    // With argc of 0 there is no program word to skip, so the whole, empty, span is parsed.
    const auto action = shell::parse_command_line(words.subspan(argc > 0 ? 1 : 0));
    if (!action) {
        std::fputs(action.error().c_str(), stderr);
        std::fputc('\n', stderr);
        // A word the parser does not take prints its message and exits with USAGE_STATUS, 2.
        std::exit(USAGE_STATUS);
    }
    if (*action != shell::CommandLineAction::Run) {
        const std::string text = *action == shell::CommandLineAction::Help ? help_text(program) : version_text();
        std::fputs(text.c_str(), stdout);
        // Help and version exit 0 only when stdout could be flushed, otherwise 1.
        std::exit(std::fflush(stdout) == 0 ? 0 : 1);
    }
    run_with(default_startup_hooks(), program);
}

}  // namespace app_lib
