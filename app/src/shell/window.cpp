// The main window: GTK window, web view, the asset scheme, the IPC bridge and the navigation
// policy, and the program's event loop. Everything in this file runs on the main thread. What
// only tests need of a window is in window_probe.cpp.

#include <atomic>
#include <random>
#include <utility>

#include "json/writer.hpp"
#include "shell/asset_server.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/command_line.hpp"
#include "shell/main_thread.hpp"
#include "shell/window_impl.hpp"
#include "shell/x11_icon.hpp"

namespace app_lib::shell {

namespace {

std::string random_token() {
    std::random_device device;
    std::string token;
    static constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        auto word = device();
        for (int k = 0; k < 8; ++k) {
            token += kHex[word & 0xf];
            word >>= 4;
        }
    }
    return token;
}

const char* status_text(int status) {
    switch (status) {
        case 200: return "OK";
        case 404: return "Not Found";
        default: return "Internal Error";
    }
}

void serve_scheme_request(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto* assets = static_cast<const app_config::EmbeddedAssetSet*>(user_data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);

    // Only the program's own origin is served under the scheme.
    auto result = is_app_origin(uri != nullptr ? uri : "")
                      ? serve_asset(*assets, path != nullptr ? path : "")
                      : std::expected<ServedAsset, AssetFailure>(std::unexpect, AssetFailure{404, "Not Found"});
    const int status = result ? 200 : result.error().status;
    std::string body = result ? std::move(result->body) : result.error().reason;
    const std::string mime = result ? std::move(result->mime_type) : std::string("text/plain");

    g_autoptr(GBytes) bytes = g_bytes_new(body.data(), body.size());
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), status_text(status));
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    // The page's own requests see the type as a header too; the response takes the headers.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
}

void delete_assets(gpointer data) { delete static_cast<app_config::EmbeddedAssetSet*>(data); }

// Hands one answer back on the main thread, at most once; an answer lost by the handler
// becomes a refusal rather than a call that never ends.
struct ReplyOnce {
    std::weak_ptr<MainWindow::Impl> target;
    std::string session;
    std::uint64_t id = 0;
    std::atomic<bool> done{false};

    void deliver(const ipc::CommandReply& reply) {
        if (done.exchange(true)) {
            return;
        }
        post_to_main_thread([target = target, script = reply_script(session, id, reply)] {
            if (auto impl = target.lock()) {
                impl->evaluate(script);
            }
        });
    }
    ~ReplyOnce() { deliver(ipc::CommandReply::failure("the command ended without an answer")); }
};

// The signal handlers of the window and its view; `data` is the window's Impl.
struct Signals {
    static void message_received(WebKitUserContentManager*, JSCValue* value, gpointer data) {
        if (!jsc_value_is_string(value)) {
            return;
        }
        // As bytes with their length: the text may hold a NUL, which must not end it.
        g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        const auto* text = static_cast<const char*>(bytes != nullptr ? g_bytes_get_data(bytes, &size) : nullptr);
        static_cast<MainWindow::Impl*>(data)->on_message(std::string_view(text != nullptr ? text : "", size));
    }

    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer data) {
        auto* impl = static_cast<MainWindow::Impl*>(data);
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                auto* action = webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                // A file dropped on the view arrives here as a navigation to its file: address.
                if (uri == nullptr || !navigation_allowed(uri)) {
                    ++impl->refused_navigations;
                    webkit_policy_decision_ignore(decision);
                    return TRUE;
                }
                return FALSE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
                ++impl->refused_navigations;
                webkit_policy_decision_ignore(decision);  // the program has one window
                return TRUE;
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
                if (!webkit_response_policy_decision_is_mime_type_supported(
                        WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
                    webkit_policy_decision_ignore(decision);  // no downloads
                    return TRUE;
                }
                return FALSE;
        }
        return FALSE;
    }

    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED) {
            ++static_cast<MainWindow::Impl*>(data)->loads;
        }
    }

    static void realized(GtkWidget* widget, gpointer data) {
        const auto& icon = static_cast<MainWindow::Impl*>(data)->context.default_window_icon;
        publish_x11_icon(widget, icon.width, icon.height, icon.rgba);
    }

    static void destroyed(GtkWidget*, gpointer data) {
        auto* impl = static_cast<MainWindow::Impl*>(data);
        // The view may outlive this object by references WebKit holds; it must not call back.
        if (impl->view != nullptr) {
            g_signal_handlers_disconnect_by_data(impl->view.get(), impl);
        }
        if (impl->window != nullptr) {
            g_signal_handlers_disconnect_by_data(impl->window, impl);
        }
        impl->is_closed = true;
        impl->window = nullptr;
        impl->view.reset();
        if (auto callback = std::move(impl->closed_callback)) {
            callback();
        }
    }
};

}  // namespace

MainWindow::Impl::~Impl() {
    if (content_manager != nullptr && message_signal != 0) {
        g_signal_handler_disconnect(content_manager.get(), message_signal);
    }
}

bool MainWindow::Impl::showing_own_page() const {
    if (is_closed || view == nullptr) {
        return false;
    }
    const char* uri = webkit_web_view_get_uri(view.get());
    return uri != nullptr && is_app_origin(uri);
}

void MainWindow::Impl::evaluate(const std::string& script) {
    if (!showing_own_page()) {
        return;
    }
    webkit_web_view_evaluate_javascript(view.get(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

ipc::ReplyFn MainWindow::Impl::reply_fn(std::string session, std::uint64_t id) {
    auto once = std::make_shared<ReplyOnce>();
    once->target = self;
    once->session = std::move(session);
    once->id = id;
    return [once](const ipc::CommandReply& reply) { once->deliver(reply); };
}

std::optional<ipc::JsonText> MainWindow::Impl::builtin_answer(std::string_view cmd) const {
    if (cmd == "plugin:app|name") {
        return ipc::JsonText::string(context.package.name);
    }
    if (cmd == "plugin:app|version") {
        return ipc::JsonText::string(context.config.identity.version);
    }
    if (cmd == "plugin:app|identifier") {
        return ipc::JsonText::string(context.config.identity.identifier);
    }
    return std::nullopt;
}

void MainWindow::Impl::on_message(std::string_view text) {
    // Only the main frame of the program's own page holds the token; the address check catches
    // a document of another origin that got there all the same.
    if (!showing_own_page()) {
        return;
    }
    auto request = parse_request(text, token);
    if (!request) {
        if (const auto& to = request.error().reply_to) {
            evaluate(reply_script(to->first, to->second, ipc::CommandReply::failure(request.error().reason)));
        }
        return;
    }
    auto reply = reply_fn(request->session, request->id);
    if (request->cmd.starts_with("plugin:")) {
        const auto& label = context.main_window().label;
        auto answer =
            context.permissions.allows_builtin(label, request->cmd) ? builtin_answer(request->cmd) : std::nullopt;
        if (answer) {
            reply(ipc::CommandReply::success(std::move(*answer)));
        } else {
            reply(ipc::CommandReply::failure(request->cmd + " not allowed for window " + label));
        }
        return;
    }
    if (!handler) {
        reply(ipc::command_not_found(request->cmd));
        return;
    }
    try {
        handler(request->cmd, std::move(request->args), std::move(reply));
    } catch (...) {
        // The handler's answer, if any, went out already; the guard answers otherwise.
    }
}

namespace {

// GTK and WebKit look for the accessibility bus through AT_SPI_BUS_ADDRESS, the session bus and,
// on X11, the root window's AT_SPI_BUS property. Where none of them exists, as on a plain virtual
// display, there is no bus to find and both warn on every start: their accessibility is turned
// off then, before the first window and web process, leaving alone any value the user set.
void keep_off_missing_accessibility_bus() {
    const char* address = g_getenv("AT_SPI_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') {
        return;
    }
    g_autoptr(GDBusConnection) session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (session != nullptr || x11_accessibility_bus_published(gdk_display_get_default())) {
        return;
    }
    g_setenv("GTK_A11Y", "none", FALSE);
    g_setenv("WEBKIT_A11Y_BUS_ADDRESS", "", FALSE);  // empty: the web process does not connect
}

}  // namespace

std::expected<void, std::string> init_toolkit() {
    static const bool ok = [] {
        g_set_prgname(app_config::app_identity().identifier.c_str());  // copied by GLib
        if (gtk_init_check() == FALSE) {
            return false;
        }
        keep_off_missing_accessibility_bus();
        return true;
    }();
    if (!ok) {
        return std::unexpected(std::string("cannot open the display (no graphical session to show the window in)"));
    }
    return {};
}

std::expected<std::unique_ptr<MainWindow>, std::string> MainWindow::open(const app_config::AppContext& context,
                                                                         ipc::CommandHandler handler) {
    return Impl::open(context, std::move(handler), nullptr);
}

std::expected<std::unique_ptr<MainWindow>, std::string> MainWindow::Impl::open(const app_config::AppContext& context,
                                                                               ipc::CommandHandler handler,
                                                                               GtkApplication* application) {
    if (auto ok = init_toolkit(); !ok) {
        return std::unexpected(ok.error());
    }
    if (context.config.windows.empty()) {
        return std::unexpected(std::string("the configuration lists no window"));
    }
    auto impl = std::make_shared<Impl>();
    impl->token = random_token();
    impl->context = context;
    impl->handler = std::move(handler);
    impl->self = impl;
    const app_config::WindowConfig& config = impl->context.main_window();
    static const bool named = [&] {
        g_set_application_name(impl->context.config.identity.product_name.c_str());
        return true;
    }();
    (void)named;

    // A context of its own per window: its scheme handler serves this window's asset set.
    g_autoptr(WebKitWebContext) web_context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(web_context, std::string(app_config::kAssetScheme).c_str(),
                                           serve_scheme_request, new app_config::EmbeddedAssetSet(context.assets),
                                           delete_assets);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(app_config::kAssetScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                                std::string(app_config::kAssetScheme).c_str());

    impl->content_manager.reset(webkit_user_content_manager_new());
    WebKitUserContentManager* content_manager = impl->content_manager.get();
    const std::string signal = "script-message-received::" + std::string(kMessageHandlerName);
    impl->message_signal =
        g_signal_connect(content_manager, signal.c_str(), G_CALLBACK(Signals::message_received), impl.get());
    webkit_user_content_manager_register_script_message_handler(content_manager,
                                                                std::string(kMessageHandlerName).c_str(), nullptr);
    const std::string own_pages = std::string(app_config::kAppOrigin) + "/*";
    const char* allow_list[] = {own_pages.c_str(), nullptr};
    const std::string script = bridge_script(impl->token);
    g_autoptr(WebKitUserScript) user_script =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(content_manager, user_script);

    // Nothing of the page is kept between runs.
    g_autoptr(WebKitNetworkSession) session = webkit_network_session_new_ephemeral();
    GtkWidget* view_widget =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "network-session", session,
                                "user-content-manager", content_manager, nullptr));
    impl->view.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(view_widget)));  // released when the window goes
    g_signal_connect(view_widget, "decide-policy", G_CALLBACK(Signals::decide_policy), impl.get());
    g_signal_connect(view_widget, "load-changed", G_CALLBACK(Signals::load_changed), impl.get());
    // GTK 4 takes a window's minimum size from its content.
    gtk_widget_set_size_request(view_widget, config.min_size.width, config.min_size.height);

    impl->window = gtk_window_new();
    GtkWindow* window = GTK_WINDOW(impl->window);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, config.initial_size.width, config.initial_size.height);
    gtk_window_set_resizable(window, config.resizable ? TRUE : FALSE);
    gtk_window_set_child(window, view_widget);
    g_signal_connect(impl->window, "realize", G_CALLBACK(Signals::realized), impl.get());
    g_signal_connect(impl->window, "destroy", G_CALLBACK(Signals::destroyed), impl.get());
    if (application != nullptr) {
        gtk_window_set_application(window, application);  // the application runs while it is open
    }

    const std::string page = std::string(app_config::kAppOrigin) + "/" + config.page;
    webkit_web_view_load_uri(impl->view.get(), page.c_str());
    gtk_window_present(window);
    return std::unique_ptr<MainWindow>(new MainWindow(std::move(impl)));
}

MainWindow::MainWindow(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

MainWindow::~MainWindow() { close(); }

ipc::EventEmitter MainWindow::event_emitter() const {
    return [target = std::weak_ptr<Impl>(impl_)](std::string_view event, const std::string& payload_json) {
        post_to_main_thread([target, script = event_script(event, payload_json)] {
            if (auto impl = target.lock()) {
                impl->evaluate(script);
            }
        });
    };
}

bool MainWindow::closed() const { return impl_->is_closed; }

void MainWindow::on_closed(std::function<void()> callback) { impl_->closed_callback = std::move(callback); }

void MainWindow::close() {
    if (impl_->window != nullptr) {
        gtk_window_destroy(GTK_WINDOW(impl_->window));
    }
}

namespace {

// What the application's activation needs and leaves: the window lives until the loop ends.
struct Launch {
    const app_config::AppContext* context = nullptr;
    ShellHandlers handlers;
    std::unique_ptr<MainWindow> window;
    std::string error;
};

void activate(GtkApplication* application, gpointer data) {
    auto* launch = static_cast<Launch*>(data);
    if (launch->window) {
        return;  // one window per process
    }
    auto window = MainWindow::Impl::open(*launch->context, std::move(launch->handlers.invoke), application);
    if (!window) {
        launch->error = window.error();  // no window holds the application: it ends at once
        return;
    }
    launch->window = std::move(*window);
    if (launch->handlers.setup) {
        launch->handlers.setup(launch->window->event_emitter());
    }
}

}  // namespace

std::expected<int, std::string> run(const app_config::AppContext& context, ShellHandlers handlers,
                                    std::string_view program) {
    if (auto ok = init_toolkit(); !ok) {
        return std::unexpected(ok.error() +
                               "; without one, start it on a virtual display: " + virtual_display_command(program));
    }
    // Each start is a program of its own with its own window. A non-unique application asks for
    // no name on the session bus, so it starts where there is none.
    g_autoptr(GtkApplication) application =
        gtk_application_new(context.config.identity.identifier.c_str(), G_APPLICATION_NON_UNIQUE);
    Launch launch{&context, std::move(handlers), nullptr, {}};
    g_signal_connect(application, "activate", G_CALLBACK(activate), &launch);
    // The command line has been read already: the application gets none to parse again.
    const int status = g_application_run(G_APPLICATION(application), 0, nullptr);
    g_signal_handlers_disconnect_by_data(application, &launch);
    if (!launch.error.empty()) {
        return std::unexpected(std::move(launch.error));
    }
    return status;
}

}  // namespace app_lib::shell
