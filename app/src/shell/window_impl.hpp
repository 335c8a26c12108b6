#pragma once

// What the window keeps: shared by the window itself (window.cpp) and the test probe
// (window_probe.cpp). Main thread only.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/gobject_ptr.hpp"
#include "shell/shell.hpp"

namespace app_lib::shell {

struct MainWindow::Impl {
    app_config::AppContext context;
    ipc::CommandHandler handler;
    std::string token;
    std::weak_ptr<Impl> self;

    GtkWidget* window = nullptr;  // GTK owns a top-level window until it is destroyed
    GObjectPtr<WebKitWebView> view;
    GObjectPtr<WebKitUserContentManager> content_manager;
    gulong message_signal = 0;
    int loads = 0;
    int refused_navigations = 0;
    bool is_closed = false;
    std::function<void()> closed_callback;

    ~Impl();

    // Opens the window; with an application, as one of its windows from the start, so that the
    // window carries the application's id when it is first shown.
    static std::expected<std::unique_ptr<MainWindow>, std::string> open(const app_config::AppContext& context,
                                                                        ipc::CommandHandler handler,
                                                                        GtkApplication* application);

    bool showing_own_page() const;
    // Runs `script` in the page when the view still shows the program's own page.
    void evaluate(const std::string& script);
    // The reply function of one call; an answer lost by the handler becomes a refusal.
    ipc::ReplyFn reply_fn(std::string session, std::uint64_t id);
    std::optional<ipc::JsonText> builtin_answer(std::string_view cmd) const;
    // One message posted by the page, as the text it posted.
    void on_message(std::string_view text);
};

}  // namespace app_lib::shell
