#pragma once

// The window shell, as seen from code that must not touch the toolkit: one window with the
// embedded page, named commands answered through the command handler, events pushed to the page.
// Everything here is called on the main thread, except the event emitter, which any thread may
// use.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.hpp"
#include "ipc.hpp"

namespace app_lib::shell {

// Connects to the display once per process; the error text names the cause.
std::expected<void, std::string> init_toolkit();

using ScriptResult = std::expected<std::string, std::string>;  // JSON text of the value, or the error

class MainWindow {
public:
    // Opens the context's main window, loading its page from the embedded assets.
    static std::expected<std::unique_ptr<MainWindow>, std::string> open(const app_config::AppContext& context,
                                                                         ipc::CommandHandler handler);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Thread-safe; events for a window that is gone are dropped.
    ipc::EventEmitter event_emitter() const;

    std::string uri() const;
    std::string title() const;
    app_config::LogicalSize default_size() const;
    app_config::LogicalSize min_size() const;
    app_config::LogicalSize current_size() const;
    // Main-frame loads finished since the window opened.
    int finished_loads() const;
    // Navigations and new windows the policy turned down.
    int refused_navigations() const;
    bool closed() const;
    // Called once on the main thread when the window has been closed.
    void on_closed(std::function<void()> callback);

    // Asks the web view to go to `uri`; the navigation policy decides.
    void navigate(std::string_view uri);
    // Runs `body` as the body of an async function in the page and reports its awaited value.
    void run_script(std::string_view body, std::function<void(ScriptResult)> done);
    // Writes what the window shows as a PNG file.
    bool save_screenshot(const std::filesystem::path& png) const;
    // The window's _NET_WM_ICON property (width, height, then ARGB pixels) where the display is X11.
    std::vector<unsigned long> published_icon() const;
    void close();

private:
    struct Impl;
    explicit MainWindow(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

// Spins the main loop until `done` holds or the time-out passes; true when `done` held.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

struct ShellHandlers {
    ipc::CommandHandler invoke;
    // Called once on the main thread when the event loop starts.
    std::function<void(const ipc::EventEmitter&)> setup;
};

// Opens the main window and runs the event loop until the window closes; the loop's exit status,
// or why the shell could not start.
std::expected<int, std::string> run(const app_config::AppContext& context, ShellHandlers handlers);

}  // namespace app_lib::shell
