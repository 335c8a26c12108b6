#pragma once

// The real window on the embedded page with the real core, whose scan finds only the ports of
// `lister`, at the program's own polling pace. Opened once per test program (one display, one
// web process); closed in the order that lets the device close while its simulator listens.
//
//     static inline std::unique_ptr<WindowSession> session_;
//     auto opened = WindowSession::open(lister);   // in SetUpTestSuite
//     WindowDriver page{session_->window()};

#include <expected>
#include <memory>
#include <string>

#include "config/app_config.hpp"
#include "core/state.hpp"
#include "link/serial_port.hpp"
#include "shell/shell.hpp"
#include "shell/window_probe.hpp"
#include "support/command_host.hpp"
#include "window_rig/window_driver.hpp"

namespace app_test {

class WindowSession {
public:
    // `keep_events` off: the core's events only go to the page (host().events() stays empty).
    static std::expected<std::unique_ptr<WindowSession>, std::string> open(
        std::shared_ptr<qorv_hardware::devices::PortLister> lister, bool keep_events = true) {
        std::unique_ptr<WindowSession> session(new WindowSession(std::move(lister), keep_events));
        auto opened = app_lib::shell::MainWindow::open(session->context_, session->host_.handler());
        if (!opened) return std::unexpected(opened.error());
        session->window_ = std::move(*opened);
        session->host_.forward_events(session->window_->event_emitter());
        const app_lib::shell::WindowProbe probe(*session->window_);
        if (!app_lib::shell::iterate_until([&] { return probe.finished_loads() >= 1; }, WindowDriver::PATIENCE)) {
            return std::unexpected(std::string("the page never finished loading"));
        }
        return session;
    }

    ~WindowSession() {
        host_.forward_events({});
        window_.reset();
    }
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    [[nodiscard]] app_lib::shell::MainWindow* window() const { return window_.get(); }
    [[nodiscard]] CommandHost& host() { return host_; }

private:
    WindowSession(std::shared_ptr<qorv_hardware::devices::PortLister> lister, bool keep_events)
        : context_(app_config::build_app_context(app_config::page_assets())),
          host_(options(std::move(lister), keep_events)) {}

    static CommandHost::Options options(std::shared_ptr<qorv_hardware::devices::PortLister> lister, bool keep_events) {
        CommandHost::Options options;
        options.port_lister = std::move(lister);
        options.keep_events = keep_events;
        options.poll_pause = app_lib::state::POLL_PAUSE;
        return options;
    }

    // Declared so that the window goes first, then the core (closing its device), then the
    // configuration.
    app_config::AppContext context_;
    CommandHost host_;
    std::unique_ptr<app_lib::shell::MainWindow> window_;
};

}  // namespace app_test
