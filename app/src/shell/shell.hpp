#pragma once

// The window shell, as seen from code that must not touch the toolkit: one window with the
// embedded page, named commands answered through the command handler, events pushed to the page.
// Everything here is called on the main thread, except the event emitter, which any thread may
// use.

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/app_config.hpp"
#include "core/ipc.hpp"

namespace app_lib::shell {

// Connects to the display once per process; the error text names the cause. Where no
// accessibility bus can be reached, turns GTK's and WebKit's accessibility off for the process.
std::expected<void, std::string> init_toolkit();

class WindowProbe;  // window_probe.hpp: what tests read from and do to a window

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

    bool closed() const;
    // Called once on the main thread when the window has been closed.
    void on_closed(std::function<void()> callback);
    void close();

    struct Impl;  // window_impl.hpp, inside the shell only

private:
    friend class WindowProbe;
    explicit MainWindow(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

struct ShellHandlers {
    ipc::CommandHandler invoke;
    // Called once on the main thread when the event loop starts.
    std::function<void(const ipc::EventEmitter&)> setup;
};

// Runs the program as a non-unique GTK application with the context's identifier as its id:
// opens the main window and runs the event loop until the window closes. The loop's exit status,
// or why the shell could not start; without a display, the text names `program` (the path the
// program was started as) under a virtual display.
std::expected<int, std::string> run(const app_config::AppContext& context, ShellHandlers handlers,
                                    std::string_view program);

}  // namespace app_lib::shell
