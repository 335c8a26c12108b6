// Start-up: the context thread, the setup hook and the failure paths that end with status 101.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib.hpp"

extern char** environ;

namespace {

app_lib::StartupHooks quiet_hooks() {
    app_lib::StartupHooks hooks;
    hooks.install_logging = [] { return std::expected<void, std::string>{}; };
    hooks.dispatch = [](std::string_view, nlohmann::json, app_lib::ipc::ReplyFn reply) { reply({true, "null"}); };
    hooks.embedded_assets = [] { return app_config::EmbeddedAssetSet{}; };
    hooks.build_context = [](app_config::EmbeddedAssetSet assets) {
        return app_config::build_app_context(std::move(assets));
    };
    return hooks;
}

TEST(ShellStartup, BuildsTheContextOnAThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    const auto context = app_lib::build_context_on_thread({}, [&](app_config::EmbeddedAssetSet assets) {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        other_thread = pthread_equal(caller, pthread_self()) == 0;
        return app_config::build_app_context(std::move(assets));
    });
    ASSERT_TRUE(context) << context.error();
    EXPECT_TRUE(other_thread);
    EXPECT_GE(stack, app_lib::CONTEXT_THREAD_STACK_BYTES);
    EXPECT_EQ(context->main_window().label, "main");
}

TEST(ShellStartup, TheSetupHookStartsThePollingTaskWithTheShellsEmitter) {
    auto hooks = quiet_hooks();
    std::vector<std::string> emitted;
    int started = 0;
    hooks.start_poll_task = [&](const app_lib::ipc::EventEmitter& emit) {
        ++started;
        emit("device-message-received", R"({"message":{}})");
    };
    const app_lib::ipc::EventEmitter emitter = [&](std::string_view event, std::string payload) {
        emitted.push_back(std::string(event) + " " + payload);
    };
    EXPECT_TRUE(app_lib::setup_app(emitter, hooks));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(emitted, std::vector<std::string>{R"(device-message-received {"message":{}})"});
}

using ShellStartupDeathTest = ::testing::Test;

std::expected<void, std::string> logger_already_installed() {
    return std::unexpected(std::string("a logger is already installed"));
}

TEST_F(ShellStartupDeathTest, AFailedContextBuildEndsWithOneLineAndStatus101) {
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

// The program itself, started where there is no display: a message and status 101, no window.
TEST(ShellStartup, WithoutADisplayTheProgramExitsWith101) {
    int err_pipe[2];
    ASSERT_EQ(pipe(err_pipe), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(err_pipe[1], STDERR_FILENO);
        close(err_pipe[0]);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("GDK_BACKEND");
        execl(QORV_PROGRAM, QORV_PROGRAM, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(err_pipe[1]);
    std::string err;
    char buf[256];
    for (ssize_t n; (n = read(err_pipe[0], buf, sizeof buf)) > 0;) {
        err.append(buf, static_cast<std::size_t>(n));
    }
    close(err_pipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 101) << err;
    EXPECT_NE(err.find("error while running the application: cannot open the display"), std::string::npos) << err;
}

}  // namespace
