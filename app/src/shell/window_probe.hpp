#pragma once

// What tests read from and do to a real window, apart from the program's own use of it: the
// page's address, the window's title and sizes, navigations, scripts run in the page,
// screenshots, the published icon, and spinning the main loop until something holds. Built into
// the test-only library qorv_shell_testing; main thread only.
//
//   auto window = MainWindow::open(context, handler);
//   WindowProbe probe(**window);
//   iterate_until([&] { return probe.finished_loads() >= 1; }, 60s);
//   probe.run_script("return document.title;", [](ScriptResult title) { ... });
//
// A further check of the window goes here as one more member reading MainWindow::Impl
// (window_impl.hpp).

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

namespace app_lib::shell {

using ScriptResult = std::expected<std::string, std::string>;  // JSON text of the value, or the error

class WindowProbe {
public:
    explicit WindowProbe(MainWindow& window) : window_(window) {}

    std::string uri() const;
    std::string title() const;
    app_config::LogicalSize default_size() const;
    app_config::LogicalSize min_size() const;
    app_config::LogicalSize current_size() const;
    // Main-frame loads finished since the window opened.
    int finished_loads() const;
    // Navigations and new windows the policy turned down.
    int refused_navigations() const;

    // Asks the web view to go to `uri`; the navigation policy decides.
    void navigate(std::string_view uri);
    // Runs `body` as the body of an async function in the page and reports its awaited value.
    void run_script(std::string_view body, std::function<void(ScriptResult)> done);
    // Writes what the window shows as a PNG file.
    bool save_screenshot(const std::filesystem::path& png) const;
    // The window's _NET_WM_ICON property (width, height, then ARGB pixels) where the display is X11.
    std::vector<unsigned long> published_icon() const;

private:
    MainWindow::Impl& impl() const { return *window_.impl_; }
    MainWindow& window_;
};

// Spins the main loop until `done` holds or the time-out passes; true when `done` held.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

}  // namespace app_lib::shell
