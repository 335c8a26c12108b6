// Bench-only (never a test): the real window with the real embedded page and core over this
// machine's ports, as the window-rig tests run it, for the idle bench (bench/idle_bench.sh).
// Each run is one fresh process and one first load: it waits for the page's first contentful
// paint, prints one line and ends.
//
//     window_bench
//     paint <ms after navigation start> <epoch ms>
//
// Read from the page's own performance entries, the same script as the bench's floor window
// (bench/floor_window.c). The navigation start is the zero: the asset scheme's responseStart is 0.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "link/serialport_lister.hpp"
#include "shell/shell.hpp"
#include "window_rig/window_driver.hpp"
#include "window_rig/window_session.hpp"

namespace {

constexpr std::string_view PAINT_LINE = R"js(
    const paint = performance.getEntriesByName("first-contentful-paint")[0];
    if (!paint) return null;
    return `paint ${paint.startTime.toFixed(3)} ${(performance.timeOrigin + paint.startTime).toFixed(3)}`;)js";

int fail(const std::string& what) {
    std::fprintf(stderr, "window_bench: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    (void)argv;
    if (argc != 1) {
        std::fprintf(stderr, "usage: window_bench\n");
        return 2;
    }
    if (auto ready = app_lib::shell::init_toolkit(); !ready) return fail(ready.error());
    auto opened = app_test::WindowSession::open(std::make_shared<qorv_hardware::devices::SystemPortLister>());
    if (!opened) return fail(opened.error());
    const std::unique_ptr<app_test::WindowSession> session = std::move(*opened);
    app_test::WindowDriver page(session->window());
    const std::string painted = "(() => {" + std::string(PAINT_LINE) + "})() !== null";
    if (!page.wait_for(painted)) return fail("the page never painted");
    auto line = page.evaluate(PAINT_LINE);
    if (!line || !line->is_string()) return fail("no paint figure");
    std::printf("%s\n", line->get<std::string>().c_str());
    std::fflush(stdout);
    return 0;
}
