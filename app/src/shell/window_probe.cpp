/*
 * Lets tests read and drive a live MainWindow by reaching straight into its Impl. Each reader
 * first checks whether the window or view pointer is still set, and returns an empty string, a 0 x
 * 0 size or an empty vector when it is not. Scripts run asynchronously in the web view; their
 * completion travels through a heap-allocated ScriptCall whose ownership the GIO callback takes
 * back. Loads and script answers only arrive while the main loop turns, so tests wait on them with
 * iterate_until.
 */
#include "shell/window_probe.hpp"

#include <memory>
#include <utility>

#include "shell/window_impl.hpp"
#include "shell/x11_icon.hpp"

namespace app_lib::shell {

std::string WindowProbe::uri() const {
    // The view's string is copied into the returned std::string at once; a view with no address
    // yet gives null, which becomes the empty string.
    const char* uri = impl().view != nullptr ? webkit_web_view_get_uri(impl().view.get()) : nullptr;
    return uri != nullptr ? uri : "";
}

std::string WindowProbe::title() const {
    const char* title = impl().window != nullptr ? gtk_window_get_title(GTK_WINDOW(impl().window)) : nullptr;
    return title != nullptr ? title : "";
}

namespace {
// A GTK size pair read through `get` from `widget`, or 0 x 0 while there is no widget.
template <class Widget, class Get>
app_config::LogicalSize size_pair(Widget* widget, Get get) {
    // These zeros are what comes back when `widget` is null, because `get` is then never called.
    int width = 0;
    int height = 0;
    if (widget != nullptr) {
        get(widget, &width, &height);
    }
    return {width, height};
}
}  // namespace

app_config::LogicalSize WindowProbe::default_size() const {
    return size_pair(impl().window,
                     [](GtkWidget* window, int* w, int* h) { gtk_window_get_default_size(GTK_WINDOW(window), w, h); });
}

// The minimum is the web view's size request, not the window's; GTK reads back an unset request as
// -1.
app_config::LogicalSize WindowProbe::min_size() const {
    return size_pair(impl().view.get(),
                     [](WebKitWebView* view, int* w, int* h) { gtk_widget_get_size_request(GTK_WIDGET(view), w, h); });
}

// Unlike default_size, this is the allocated width and height, which the window only has once GTK
// has laid it out.
app_config::LogicalSize WindowProbe::current_size() const {
    if (impl().window == nullptr) {
        return {};
    }
    return {gtk_widget_get_width(impl().window), gtk_widget_get_height(impl().window)};
}

// Both counters are kept by the window's own handlers in Impl; the probe only reads them.
int WindowProbe::finished_loads() const { return impl().loads; }

int WindowProbe::refused_navigations() const { return impl().refused_navigations; }

// After the view is gone this does nothing; the view is copied into a std::string to get the
// terminating nul WebKit needs.
void WindowProbe::navigate(std::string_view uri) {
    if (impl().view != nullptr) {
        webkit_web_view_load_uri(impl().view.get(), std::string(uri).c_str());
    }
}

namespace {

// Boxes the completion so it can ride through the single gpointer of the C callback.
struct ScriptCall {
    std::function<void(ScriptResult)> done;
};

void script_finished(GObject* source, GAsyncResult* result, gpointer data) {
    // Taking the pointer back here frees the box on every return path, the error path included.
    std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // A null value means the call failed or the promise rejected; the GError message is used, or a
    // fixed text when there is none.
    if (value == nullptr) {
        std::string message = error != nullptr && error->message != nullptr ? error->message : "script failed";
        call->done(std::unexpected(std::move(message)));
        return;
    }
    // A body that returns nothing settles to undefined, and a value with no JSON form leaves
    // `json` null; both report the text null, so every success carries JSON.
    std::string text = "null";
    if (!jsc_value_is_undefined(value)) {
        g_autofree gchar* json = jsc_value_to_json(value, 0);
        if (json != nullptr) {
            text = json;
        }
    }
    call->done(std::move(text));
}

}  // namespace

// A closed window answers at once on the caller's stack; otherwise `done` runs later from the main
// loop.
void WindowProbe::run_script(std::string_view body, std::function<void(ScriptResult)> done) {
    if (impl().view == nullptr) {
        done(std::unexpected(std::string("the window is closed")));
        return;
    }
    const std::string text(body);
    // No arguments, the default script world, no source URI and no cancellable are passed.
    webkit_web_view_call_async_javascript_function(impl().view.get(), text.c_str(), static_cast<gssize>(text.size()),
                                                   nullptr, nullptr, nullptr, nullptr, script_finished,
                                                   new ScriptCall{std::move(done)});
}

bool WindowProbe::save_screenshot(const std::filesystem::path& png) const {
    // Without a realized window there is no native surface and so no renderer to draw with.
    if (impl().window == nullptr || !gtk_widget_get_realized(impl().window)) {
        return false;
    }
    const int width = gtk_widget_get_width(impl().window);
    const int height = gtk_widget_get_height(impl().window);
    g_autoptr(GdkPaintable) paintable = gtk_widget_paintable_new(impl().window);
    GtkSnapshot* snapshot = gtk_snapshot_new();  // consumed by gtk_snapshot_free_to_node
    // The widget is drawn at its current allocated size, so the PNG matches current_size().
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    g_autoptr(GskRenderNode) node = gtk_snapshot_free_to_node(snapshot);
    if (node == nullptr) {
        return false;
    }
    // The window's own renderer turns the node into pixels over the rectangle from 0,0 to width x
    // height.
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(impl().window));
    const graphene_rect_t bounds =
        GRAPHENE_RECT_INIT(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    g_autoptr(GdkTexture) texture = gsk_renderer_render_texture(renderer, node, &bounds);
    return gdk_texture_save_to_png(texture, png.c_str()) != FALSE;
}

std::vector<unsigned long> WindowProbe::published_icon() const {
    // A closed window reads as empty, just as a display other than X11 does.
    return impl().window != nullptr ? read_x11_icon(impl().window) : std::vector<unsigned long>{};
}

bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // The deadline is on the steady clock, so changes to the wall clock do not shorten or stretch
    // the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A ticking source so a blocking iteration wakes up to look at the clock.
    const guint tick = g_timeout_add(
        10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // `done` is checked before the first iteration, so a condition that already holds returns
    // without blocking.
    bool met = done();
    while (!met && std::chrono::steady_clock::now() < deadline) {
        // A blocking iteration returns after dispatching at least one source; the 10 ms tick caps
        // how long it can sleep.
        g_main_context_iteration(nullptr, TRUE);
        met = done();
    }
    // The tick is removed before returning so it does not keep waking the loop after the wait.
    g_source_remove(tick);
    return met;
}

}  // namespace app_lib::shell
