// Bench-only (never a test): the real window with the real page and core, as the window-rig
// tests run it, connected to a simulated Kesto V4 at 115200 baud that streams readings at the
// line's full rate (its own process, so that its thread is not counted with the window's).
// Prints one row: the main process's memory growth over the last 90 s of the stream, whether a
// change made on the page 60 s in shows as confirmed within 1 s, and whether the page got one
// event a line. Run it on a display of its own: bench/stream_window_bench.sh.
//
//     stream_window_bench [--seconds S]   (default 120; at least 100)

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "shell/shell.hpp"
#include "shell/window_probe.hpp"
#include "testing/fake_port_lister.hpp"
#include "testing/kesto_v4_simulator.hpp"
#include "window_rig/window_driver.hpp"
#include "window_rig/window_session.hpp"

namespace {

using namespace std::chrono_literals;
using app_test::Target;
using app_test::WindowDriver;
using Clock = std::chrono::steady_clock;

// The device's factory output settings lay its readings out so: position, units, axis; CR LF.
constexpr std::array<std::string_view, 4> READINGS{"12.500,MM,1\r\n", "12.505,MM,1\r\n", "-0.125,MM,1\r\n",
                                                   "103.250,MM,1\r\n"};
constexpr auto MEMORY_WINDOW = 90s;
constexpr auto CHANGE_AT = 60s;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "stream_window_bench: %s\n", what.c_str());
    std::exit(1);
}

struct Device {
    std::string path;
    int start = -1;    // the stream's length (a double, in seconds) goes in here
    int answers = -1;  // the number of lines it sent (a long) comes back here
};

// The simulated device in a child process; it streams once it is told for how long, then answers
// how many lines it sent, and ends with this process.
Device start_device() {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) fail("no pipe");
    const pid_t child = fork();
    if (child < 0) fail("no fork");
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(to_child[1]);
        close(from_child[0]);
        qorv_hardware::testing::KestoV4Simulator sim({.baud_rate = qorv_hardware::devices::SerialBaudRate::B115200});
        sim.set_paced(true);
        const std::string line = sim.valid() ? sim.slave_path() + "\n" : "\n";
        if (write(from_child[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
        double seconds = 0;
        if (read(to_child[0], &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds)) _exit(1);
        const auto end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        long sent = 0;
        while (Clock::now() < end && sim.send_raw(READINGS[static_cast<std::size_t>(sent) % READINGS.size()])) {
            ++sent;
        }
        if (write(from_child[1], &sent, sizeof sent) != static_cast<ssize_t>(sizeof sent)) _exit(1);
        for (;;) pause();
    }
    close(to_child[0]);
    close(from_child[1]);
    Device device{{}, to_child[1], from_child[0]};
    char c = 0;
    while (read(device.answers, &c, 1) == 1 && c != '\n') device.path += c;
    if (device.path.empty()) fail("the simulated device did not start");
    return device;
}

// The main process's resident memory, in MiB.
double resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

std::string fmt_mib(double mib) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.1f", mib);
    return text.data();
}

// Runs the window's loop until `at`.
void run_until(Clock::time_point at) {
    (void)app_lib::shell::iterate_until([&] { return Clock::now() >= at; },
                                        std::chrono::duration_cast<std::chrono::milliseconds>(at - Clock::now()) + 1s);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 120;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: stream_window_bench [--seconds S]\n");
            return 2;
        }
    }
    if (seconds < 100) fail("--seconds must be at least 100 (the change is made at 60 s, memory taken over 90 s)");
    const Device device = start_device();
    if (auto ready = app_lib::shell::init_toolkit(); !ready) fail(ready.error());

    auto lister = std::make_shared<qorv_hardware::testing::FakePortLister>();
    lister->add(qorv_hardware::devices::PortInfo{device.path, qorv_hardware::devices::PortKind::Other, 0, 0});
    // Readings the core emitted, to tell the page falling behind from the core; declared first, it
    // outlives the session that counts into it.
    std::atomic<long> emitted{0};
    // The rig's own record of every event would grow with the stream; the page gets them all.
    auto opened = app_test::WindowSession::open(lister, /*keep_events=*/false);
    if (!opened) fail(opened.error());
    std::unique_ptr<app_test::WindowSession> session = std::move(*opened);
    session->host().forward_events(
        [&emitted, sink = session->window()->event_emitter()](std::string_view name, std::string payload) {
            if (payload.find(R"("type":"axisReading")") != std::string::npos) ++emitted;
            sink(name, std::move(payload));
        });
    WindowDriver page(session->window());

    if (!page.click(Target::role("button", "Connect"))) fail("no device listed on the card");
    if (!page.wait_for("document.body.innerText.includes('Connected to: ')") ||
        !page.wait_for("[...document.querySelectorAll('h2')].some((h) => h.textContent === 'Presets')")) {
        fail("the panel never showed");
    }
    page.eval(R"js(window.__readings = 0;
        window.__qorvIpc.listen("device-message-received", (p) => {
          if (p.message.type === "axisReading") window.__readings += 1;
        });
        return null;)js");

    // The stream runs for `seconds`; memory is taken 90 s before its end and at its end.
    if (write(device.start, &seconds, sizeof seconds) != static_cast<ssize_t>(sizeof seconds)) fail("no stream");
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    run_until(end - MEMORY_WINDOW);
    const double memory_before = resident_mib();

    run_until(start + CHANGE_AT);
    std::optional<double> confirmed_ms;
    if (page.pick(Target::role("combobox", "Serial Echo"), "Enabled")) {
        const auto picked = Clock::now();
        // The select shows the device's value again and takes changes once the confirmation is in.
        const std::string shown =
            "(() => { const el = [...document.querySelectorAll('[role=combobox]')].find("
            "(e) => document.querySelector(`label[for=\"${e.id}\"]`)?.textContent === 'Serial Echo');"
            " return el && !el.disabled && el.innerText.trim() === 'Enabled'; })()";
        if (page.wait_for(shown, 10s))
            confirmed_ms = std::chrono::duration<double, std::milli>(Clock::now() - picked).count();
    }

    run_until(end);
    const double memory_after = resident_mib();
    long sent = -1;
    pollfd answer{device.answers, POLLIN, 0};
    (void)app_lib::shell::iterate_until([&] { return ::poll(&answer, 1, 0) > 0; }, 10s);
    if (::poll(&answer, 1, 0) <= 0 || read(device.answers, &sent, sizeof sent) != static_cast<ssize_t>(sizeof sent)) {
        fail("the simulated device never said how many lines it sent");
    }
    // One second for the last lines to come through.
    run_until(Clock::now() + 1s);
    const auto on_page = page.evaluate("return window.__readings;");
    const long events = on_page && on_page->is_number() ? on_page->get<long>() : -1;
    const long from_core = emitted;

    const double growth = memory_after - memory_before;
    std::printf("Window: Kesto V4 at 115200 baud, full rate, %.0f s\n", seconds);
    std::printf(
        "Targets: memory grows less than 10 MiB over the last 90 s; a change made on the page shows as "
        "confirmed within 1 s\n");
    std::printf("%-10s %8s %8s %8s %14s %10s %12s  %s\n", "lines sent", "lines/s", "emitted", "on page", "memory MiB",
                "growth MiB", "confirmed ms", "targets");
    const std::string confirmed = confirmed_ms ? std::to_string(static_cast<long>(*confirmed_ms + 0.5)) : "not in 10 s";
    std::string missed;
    if (growth >= 10.0) missed += " memory";
    if (!confirmed_ms || *confirmed_ms > 1000.0) missed += " change";
    const std::string verdict = missed.empty() ? "met" : "missed:" + missed;
    const std::string memory = fmt_mib(memory_before) + "->" + fmt_mib(memory_after);
    std::printf("%-10ld %8.1f %8ld %8ld %14s %10.1f %12s  %s\n", sent, static_cast<double>(sent) / seconds, from_core,
                events, memory.c_str(), growth, confirmed.c_str(), verdict.c_str());
    if (events < from_core) {
        std::printf("The page did not keep up with one event a line: %ld of the %ld readings emitted reached it.\n",
                    events, from_core);
    }
    if (from_core < sent) {
        std::printf("The core emitted %ld readings of the %ld lines sent.\n", from_core, sent);
    }
    std::fflush(stdout);
    return 0;
}
