// Start-up: the context thread, the setup hook and the failure paths that end with status 101.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "startup/lib.hpp"

extern char** environ;

namespace {

// Each test starts from these hooks and replaces only the member it is about: logging installs
// without error, every dispatched command is answered with a JSON null success, the embedded asset
// set is empty, and the context is built from whatever assets the builder is handed.
app_lib::StartupHooks quiet_hooks() {
    app_lib::StartupHooks hooks;
    hooks.install_logging = [] { return std::expected<void, std::string>{}; };
    hooks.dispatch = [](std::string_view, nlohmann::json, app_lib::ipc::ReplyFn reply) {
        reply(app_lib::ipc::CommandReply::success(app_lib::ipc::JsonText::null()));
    };
    hooks.embedded_assets = [] { return app_config::EmbeddedAssetSet{}; };
    hooks.build_context = [](app_config::EmbeddedAssetSet assets) {
        return app_config::build_app_context(std::move(assets));
    };
    return hooks;
}

// build_context_on_thread returns the context the callback built, so by the time it returns the
// callback has run and the by-reference captures `stack` and `other_thread` are filled in.
TEST(ShellStartup, BuildsTheContextOnAThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    const auto context = app_lib::build_context_on_thread({}, [&](app_config::EmbeddedAssetSet assets) {
        pthread_attr_t attributes;
        // pthread_getattr_np reports the attributes of the running thread, so the stack size read
        // here is the one the context thread actually got; the check below accepts any size at
        // least CONTEXT_THREAD_STACK_BYTES.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        // pthread_equal returns zero when the two ids differ, so this is true only when the
        // callback ran off the calling thread.
        other_thread = pthread_equal(caller, pthread_self()) == 0;
        return app_config::build_app_context(std::move(assets));
    });
    ASSERT_TRUE(context) << context.error();
    EXPECT_TRUE(other_thread);
    EXPECT_GE(stack, app_lib::CONTEXT_THREAD_STACK_BYTES);
    EXPECT_EQ(context->main_window().label, "main");
}

// The polling task emits one event through the emitter it is given; that event can land in
// `emitted` only if setup_app passed on the emitter it received, and `started` shows the task ran
// exactly once.
TEST(ShellStartup, TheSetupHookStartsThePollingTaskWithTheShellsEmitter) {
    auto hooks = quiet_hooks();
    std::vector<std::string> emitted;
    int started = 0;
    hooks.start_poll_task = [&](const app_lib::ipc::EventEmitter& emit) {
        ++started;
        emit("device-message-received", R"({"message":{}})");
    };
    // Joins the event name and payload with a space, so one string comparison checks both.
    const app_lib::ipc::EventEmitter emitter = [&](std::string_view event, std::string payload) {
        emitted.push_back(std::string(event) + " " + payload);
    };
    EXPECT_TRUE(app_lib::setup_app(emitter, hooks));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(emitted, std::vector<std::string>{R"(device-message-received {"message":{}})"});
}

using ShellStartupDeathTest = ::testing::Test;

// Takes the place of install_logging; its message must appear after the fixed prefix in the single
// line start-up prints.
std::expected<void, std::string> logger_already_installed() {
    return std::unexpected(std::string("a logger is already installed"));
}

// The regex is anchored at both ends and includes the newline, so standard error must hold exactly
// that one line and nothing more.
TEST_F(ShellStartupDeathTest, AFailedContextBuildEndsWithOneLineAndStatus101) {
    // The "threadsafe" style re-runs the test binary for the child instead of only forking, which
    // Google Test advises once threads exist, and start-up creates the context thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto hooks = quiet_hooks();
            hooks.build_context = [](app_config::EmbeddedAssetSet) -> app_config::AppContext {
                throw std::runtime_error("context");
            };
            app_lib::run_with(std::move(hooks));
        },
        ::testing::ExitedWithCode(101), "^failed to create the generated application context\n$");
}

TEST_F(ShellStartupDeathTest, ALoggerThatCannotBeInstalledEndsStartUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto hooks = quiet_hooks();
            hooks.install_logging = logger_already_installed;
            app_lib::run_with(std::move(hooks));
        },
        ::testing::ExitedWithCode(101), "^failed to set global default subscriber: a logger is already installed\n$");
}

// A status of -1 means the child did not exit normally, or the pipes or the fork could not be set
// up.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads until end of file or a read error, then closes `fd`; end of file arrives only after every
// write end is closed, which is why the parent closes its write ends before reading.
std::string read_all(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

// The program itself, started as `argv0` with `args` where there is no display.
Outcome run_program(const std::vector<std::string>& args, const char* argv0) {
    int out_pipe[2];
    int err_pipe[2];
    // On failure the default Outcome comes back with status -1, which never matches a case and so
    // fails the test with its output attached.
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
    const pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        close(out_pipe[0]);
        close(err_pipe[0]);
        // With none of these set the program has no display to open, so running it without
        // arguments takes the no-display error path.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("GDK_BACKEND");
        // Exit code 126 keeps a failed chdir apart from a failed exec (127); no case expects
        // either.
        if (chdir("/") != 0) _exit(126);  // where a relative program path is resolved
        // argv[0] is the path the case says the program was started as, while execv always runs
        // QORV_PROGRAM, so the program's messages echo a name other than the real path.
        std::vector<char*> argv{const_cast<char*>(argv0)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(QORV_PROGRAM, argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    Outcome outcome;
    // Small outputs: one pipe after the other cannot fill up and stall the child.
    outcome.out = read_all(out_pipe[0]);
    outcome.err = read_all(err_pipe[0]);
    int status = 0;
    // If the child was killed by a signal, WIFEXITED is false and the status stays -1.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    return outcome;
}

TEST(ShellStartup, TheProgramsCommandLine) {
    const struct {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> out;      // each must appear in standard output
        std::string err;                   // must appear in standard error; empty: nothing there
        const char* argv0 = QORV_PROGRAM;  // the path it is started as
    } cases[] = {
        {{"--help"},
         0,
         {"tarvexon-config (Tarvexon Configurator) 0.1.1\n", "usage: tarvexon-config [--help | --version]",
          "SPDLOG_LEVEL", "NO_COLOR", "xvfb-run -a", "dialout"},
         ""},
        {{"-h"}, 0, {"usage: tarvexon-config"}, ""},
        {{"--version"}, 0, {"tarvexon-config (Tarvexon Configurator) 0.1.1\n"}, ""},
        {{"--verbose"},
         2,
         {},
         "tarvexon-config: unknown argument '--verbose'\nusage: tarvexon-config [--help | --version]\n"},
        {{"/dev/ttyUSB0"}, 2, {}, "unknown argument '/dev/ttyUSB0'"},
        {{"--help", "--version"}, 2, {}, "unknown argument '--version'"},
        {{""}, 2, {}, "unknown argument ''"},
        // No display: a message naming the way out and status 101, no window. The command names
        // the program as it was started, so that it works before the program is installed.
        {{},
         101,
         {},
         "error while running the application: cannot open the display (no graphical session to show "
         "the window in); without one, start it on a virtual display: xvfb-run -a tarvexon-config\n",
         "tarvexon-config"},
        {{}, 101, {}, "start it on a virtual display: xvfb-run -a /tarvexon-config\n", "./tarvexon-config"},
        {{}, 101, {}, "virtual display: xvfb-run -a '/opt/my apps/tarvexon-config'\n", "/opt/my apps/tarvexon-config"},
        {{"--help"},
         0,
         {"virtual display: xvfb-run -a /build/default/app/src/shell/tarvexon-config\n"},
         "",
         "build/default/app/src/shell/tarvexon-config"},
    };
    // Since the child runs in "/", a relative argv0 resolves against it: "./tarvexon-config" turns
    // into "/tarvexon-config" in the suggested command, and the build path turns into
    // "/build/default/...". A path with a space is shown single-quoted so it can be pasted into a
    // shell.
    for (const auto& c : cases) {
        std::string name = c.argv0;
        // Builds a readable label such as `PROGRAM '--help'` for the failure messages.
        for (const std::string& arg : c.args) name += " '" + arg + "'";
        const Outcome outcome = run_program(c.args, c.argv0);
        EXPECT_EQ(outcome.status, c.status) << name << "\n" << outcome.out << outcome.err;
        for (const std::string& part : c.out) {
            EXPECT_NE(outcome.out.find(part), std::string::npos) << name << ": " << part << "\n" << outcome.out;
        }
        // A usage error (status 2) must write nothing to standard output.
        if (c.status == 2) {
            EXPECT_EQ(outcome.out, "") << name;
        }
        // An empty expectation means standard error must be empty as well.
        if (c.err.empty()) {
            EXPECT_EQ(outcome.err, "") << name;
        } else {
            EXPECT_NE(outcome.err.find(c.err), std::string::npos) << name << "\n" << outcome.err;
        }
    }
}

}  // namespace
