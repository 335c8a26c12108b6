// Bench-only (never a test): the real window with the real embedded page and core, as the
// window-rig tests run it, for the idle bench (bench/idle_bench.sh). A simulated Kesto V4 on a
// pseudo-terminal lives in a child process of its own, so that its thread's wake-ups are not
// counted with the window's.
//
//     window_bench [--loads N]
//
// Loads the page N times (default 20) and prints "paint <ms>" for each: the page's first
// contentful paint after the response's first byte (the load's commit), from the page's own
// performance entries, as bench/hello_webkit measures the bare window. Then connects the device
// from the selection card, waits for its panel, prints "ready" and stays idle (the device sends
// nothing unasked) until it is ended.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <glib.h>

#include "shell/shell.hpp"
#include "shell/window_probe.hpp"
#include "testing/fake_port_lister.hpp"
#include "testing/kesto_v4_simulator.hpp"
#include "window_rig/window_driver.hpp"
#include "window_rig/window_session.hpp"

namespace {

using app_test::Target;
using app_test::WindowDriver;

constexpr std::string_view PAINT_FIGURE = R"js(
    const paint = performance.getEntriesByName("first-contentful-paint")[0];
    const nav = performance.getEntriesByType("navigation")[0];
    return paint && nav ? paint.startTime - nav.responseStart : null;)js";

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "window_bench: %s\n", what.c_str());
    std::exit(1);
}

// Starts the simulated device in a child process and gives its port; the child ends with this
// process.
std::string start_device() {
    int fds[2];
    if (pipe(fds) != 0) fail("no pipe");
    const pid_t child = fork();
    if (child < 0) fail("no fork");
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        qorv_hardware::testing::KestoV4Simulator device;
        const std::string line = device.valid() ? device.slave_path() + "\n" : "\n";
        if (write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
        close(fds[1]);
        for (;;) pause();
    }
    close(fds[1]);
    std::string path;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') path += c;
    close(fds[0]);
    if (path.empty()) fail("the simulated device did not start");
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    int loads = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--loads" && i + 1 < argc) {
            loads = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: window_bench [--loads N]\n");
            return 2;
        }
    }
    const std::string port = start_device();
    if (auto ready = app_lib::shell::init_toolkit(); !ready) fail(ready.error());

    auto lister = std::make_shared<qorv_hardware::testing::FakePortLister>();
    lister->add(qorv_hardware::devices::PortInfo{port, qorv_hardware::devices::PortKind::Other, 0, 0});
    auto opened = app_test::WindowSession::open(lister);
    if (!opened) fail(opened.error());
    std::unique_ptr<app_test::WindowSession> session = std::move(*opened);
    WindowDriver page(session->window());
    app_lib::shell::WindowProbe probe(*session->window());

    for (int load = 0; load < loads; ++load) {
        if (load > 0) {
            const int before = probe.finished_loads();
            probe.navigate(probe.uri());
            if (!app_lib::shell::iterate_until([&] { return probe.finished_loads() > before; },
                                               WindowDriver::PATIENCE)) {
                fail("a reload never finished");
            }
        }
        const std::string painted = "(() => {" + std::string(PAINT_FIGURE) + "})() !== null";
        if (!page.wait_for(painted)) fail("the page never painted");
        auto figure = page.evaluate(PAINT_FIGURE);
        if (!figure || !figure->is_number()) fail("no paint figure");
        std::printf("paint %.3f\n", figure->get<double>());
        std::fflush(stdout);
    }

    if (!page.click(Target::role("button", "Connect"))) fail("no device listed on the card");
    if (!page.wait_for("document.body.innerText.includes('Connected to: ')") ||
        !page.wait_for("[...document.querySelectorAll('h2')].some((h) => h.textContent === 'Presets')")) {
        fail("the panel never showed");
    }
    std::printf("ready\n");
    std::fflush(stdout);
    // Idle: the main loop blocks until one of its sources has something.
    for (;;) g_main_context_iteration(nullptr, TRUE);
}
