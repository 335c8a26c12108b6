// Starts of the program under a display of their own: each start is a process with a window of
// its own, also where two starts share one session bus (a single-instance application would hand
// the second start to the first and end it); and where there is no session bus at all, the
// program opens its window and prints nothing about the buses it cannot find.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../support/virtual_display.hpp"

// Last: Xlib defines macros (None, Status, Bool) that clash with everything else.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// Generous: a loaded machine starts a web process slowly.
constexpr auto kPatience = 60s;
constexpr std::string_view kTitle = "Tarvexon Device Configuration";
constexpr std::string_view kApplicationId = "com.tarvexon.configurator";

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// One started process, its standard output and error read into `output`.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            std::vector<char*> vars;
            for (const auto& v : env) vars.push_back(const_cast<char*>(v.c_str()));
            vars.push_back(nullptr);
            execve(args[0], args.data(), vars.data());
            _exit(127);
        }
        close(fds[1]);
        fd_ = fds[0];
        fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& output() const { return output_; }

    // Takes what has arrived, waiting for at most `wait`.
    void read_for(std::chrono::milliseconds wait) {
        if (fd_ < 0) return;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
        char buf[4096];
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) output_.append(buf, static_cast<std::size_t>(n));
    }

    // Whether it still runs; once it has ended, `status` holds how.
    bool running() {
        if (status_) return false;
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return pid_ > 0 && !status_;
    }
    std::string ending() const {
        if (!status_) return "still running";
        if (WIFEXITED(*status_)) return "exited with status " + std::to_string(WEXITSTATUS(*status_));
        return "ended by signal " + std::to_string(WTERMSIG(*status_));
    }

    void stop() {
        if (running()) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            status_ = status;
        }
        if (fd_ >= 0) {
            fcntl(fd_, F_SETFL, 0);
            char buf[4096];
            for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) output_.append(buf, static_cast<std::size_t>(n));
            close(fd_);
            fd_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
    std::optional<int> status_;
};

// A session bus of the test's own, ended with the test.
class SessionBus {
public:
    SessionBus() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
            const std::string print = "--print-address=" + std::to_string(fds[1]);
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", print.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
        close(fds[0]);
    }
    ~SessionBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

struct TopLevel {
    std::string title;
    long pid = 0;
    std::string application_id;
};

// A window property as Xlib hands it back: its format (8, 16 or 32) and its items, where 32-bit
// items come in longs.
struct Property {
    int format = 0;
    std::vector<unsigned char> bytes;
    unsigned long count = 0;
};

Property read_property(Display* display, Window window, const char* name) {
    const Atom property = XInternAtom(display, name, False);
    Atom type = None;
    Property read;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &read.format, &read.count,
                           &remaining, &raw) == Success &&
        raw != nullptr) {
        const std::size_t item = read.format == 8 ? 1 : read.format == 16 ? sizeof(short) : sizeof(long);
        read.bytes.assign(raw, raw + read.count * item);
    }
    if (raw != nullptr) XFree(raw);
    return read;
}

std::string text_property(Display* display, Window window, const char* name) {
    const Property read = read_property(display, window, name);
    return read.format == 8 ? std::string(read.bytes.begin(), read.bytes.end()) : std::string();
}

long pid_property(Display* display, Window window) {
    const Property read = read_property(display, window, "_NET_WM_PID");
    long pid = 0;
    if (read.format == 32 && read.count == 1) std::memcpy(&pid, read.bytes.data(), sizeof pid);
    return pid;
}

// The windows shown on the display (there is no window manager: they are the root's children).
std::vector<TopLevel> shown_windows(Display* display) {
    XSync(display, False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<TopLevel> shown;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return shown;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) {
            continue;
        }
        shown.push_back({text_property(display, children[i], "_NET_WM_NAME"), pid_property(display, children[i]),
                         text_property(display, children[i], "_GTK_APPLICATION_ID")});
    }
    if (children != nullptr) XFree(children);
    return shown;
}

std::optional<TopLevel> window_of(Display* display, pid_t pid) {
    for (const TopLevel& window : shown_windows(display)) {
        if (window.pid == pid && window.title == kTitle) return window;
    }
    return std::nullopt;
}

// Reads the children's output until `done` holds, a child ends, or the patience runs out.
bool wait_for(const std::function<bool()>& done, const std::vector<Child*>& children) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        for (Child* child : children) {
            if (!child->running()) return false;
            child->read_for(50ms);
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
}

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr) << "no display";
        runtime_dir_ = std::filesystem::temp_directory_path() / ("second-start-" + std::to_string(getpid()));
        std::filesystem::create_directories(runtime_dir_);
        chmod(runtime_dir_.c_str(), 0700);
    }
    void TearDown() override {
        if (display_ != nullptr) XCloseDisplay(display_);
        std::filesystem::remove_all(runtime_dir_);
    }

    // What a desktop gives a program started on this display, with `extra` on top; no session
    // bus, no accessibility setting.
    std::vector<std::string> environment(const std::vector<std::string>& extra) const {
        std::vector<std::string> env{"DISPLAY=" + std::string(std::getenv("DISPLAY")), "GDK_BACKEND=x11",
                                     "XDG_RUNTIME_DIR=" + runtime_dir_.string()};
        for (const char* name : {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
        }
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    Display* display_ = nullptr;
    std::filesystem::path runtime_dir_;
};

TEST_F(ProgramStart, ASecondStartOnTheSameSessionBusOpensAWindowOfItsOwn) {
    if (!on_path("dbus-daemon")) GTEST_SKIP() << "dbus-daemon (Debian's dbus-daemon) is not installed";
    const SessionBus bus;
    ASSERT_FALSE(bus.address().empty()) << "the session bus did not start";
    // Accessibility stays out of this case: it is about the application alone.
    const auto env =
        environment({"DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "GTK_A11Y=none", "WEBKIT_A11Y_BUS_ADDRESS="});

    Child first({QORV_START_PROGRAM}, env);
    ASSERT_TRUE(wait_for([&] { return window_of(display_, first.pid()).has_value(); }, {&first}))
        << "first start: " << first.ending() << "\n"
        << first.output();
    Child second({QORV_START_PROGRAM}, env);
    ASSERT_TRUE(wait_for([&] { return window_of(display_, second.pid()).has_value(); }, {&first, &second}))
        << "second start: " << second.ending() << "\n"
        << second.output() << "\nfirst start: " << first.ending();

    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
    for (const Child* child : {&first, &second}) {
        const auto window = window_of(display_, child->pid());
        ASSERT_TRUE(window.has_value());
        EXPECT_EQ(window->application_id, kApplicationId);
    }
}

TEST_F(ProgramStart, WithoutASessionBusItOpensItsWindowAndSaysNothingOfTheMissingBuses) {
    // GLib would start a session bus for the display through dbus-launch where it is installed.
    if (on_path("dbus-launch")) GTEST_SKIP() << "dbus-launch is installed: the display gets a session bus";
    Child program({QORV_START_PROGRAM}, environment({}));
    ASSERT_TRUE(wait_for([&] { return window_of(display_, program.pid()).has_value(); }, {&program}))
        << program.ending() << "\n"
        << program.output();
    // The page's first calls: its web process runs.
    ASSERT_TRUE(
        wait_for([&] { return program.output().find("called get_connected_port\n") != std::string::npos; }, {&program}))
        << program.ending() << "\n"
        << program.output();
    program.stop();
    for (const char* warning : {"session bus", "accessibility bus", "a11y bus", "dbus-launch"}) {
        EXPECT_EQ(program.output().find(warning), std::string::npos) << warning << " in:\n" << program.output();
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new app_test::VirtualDisplay);
    return RUN_ALL_TESTS();
}
