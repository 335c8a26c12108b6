/* The idle bench's floor window: a GTK 4 window holding one WebKit view whose page does what the
 * program's selection card needs of the program and nothing else. One call for the port list,
 * answered once a scan of this machine's ports (floor_scan.c, on a thread of GLib's pool) is
 * done, the next call one second after the answer, and the document changed only when the
 * answer differs from the last one.
 *
 *     floor_window          the window; "paint ..." once the first load has painted, "ready"
 *     floor_window --scan   one scan: prints the seconds it took and its answer, and ends
 *
 * The paint line reads the page's own performance entries, as window_bench reads the program's:
 *     paint <ms after navigation start> <epoch ms> */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit/webkit.h>

#include "floor_scan.h"

static const char PAGE[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Floor</title></head><body>"
    "<p>Select Device</p><p id=\"ports\"></p><script>"
    "let shown = null;"
    "async function poll() {"
    "  const answer = await window.webkit.messageHandlers.ports.postMessage('get_available_ports');"
    "  if (answer !== shown) { shown = answer; document.getElementById('ports').textContent = answer; }"
    "  setTimeout(poll, 1000);"
    "}"
    "setTimeout(poll, 1000);"
    "</script></body></html>";

/* The paint line once the page has painted; null until then (asked again). */
static const char PAINT_SCRIPT[] =
    "const paint = performance.getEntriesByName('first-contentful-paint')[0];"
    "if (!paint) return null;"
    "return `paint ${paint.startTime.toFixed(3)} ${(performance.timeOrigin + paint.startTime).toFixed(3)}`;";

static void serve(WebKitURISchemeRequest *request, gpointer user_data) {
    (void)user_data;
    GInputStream *stream = g_memory_input_stream_new_from_data(PAGE, (gssize)strlen(PAGE), NULL);
    webkit_uri_scheme_request_finish(request, stream, (gint64)strlen(PAGE), "text/html");
    g_object_unref(stream);
}

static void scan_in_thread(GTask *task, gpointer source, gpointer data, GCancellable *cancellable) {
    (void)source, (void)data, (void)cancellable;
    g_task_return_pointer(task, floor_scan(), free);
}

static void scan_done(GObject *source, GAsyncResult *result, gpointer user_data) {
    (void)source;
    WebKitScriptMessageReply *reply = user_data;
    char *answer = g_task_propagate_pointer(G_TASK(result), NULL);
    JSCContext *context = jsc_context_new();
    JSCValue *value = jsc_value_new_string(context, answer);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    g_object_unref(context);
    webkit_script_message_reply_unref(reply);
    free(answer);
}

static gboolean call_received(WebKitUserContentManager *manager, JSCValue *message, WebKitScriptMessageReply *reply,
                              gpointer user_data) {
    (void)manager, (void)message, (void)user_data;
    GTask *task = g_task_new(NULL, NULL, scan_done, webkit_script_message_reply_ref(reply));
    g_task_run_in_thread(task, scan_in_thread);
    g_object_unref(task);
    return TRUE;
}

static void ask_paint(WebKitWebView *view);

static gboolean ask_again(gpointer view) {
    ask_paint(WEBKIT_WEB_VIEW(view));
    return G_SOURCE_REMOVE;
}

static void paint_answered(GObject *source, GAsyncResult *result, gpointer user_data) {
    (void)user_data;
    WebKitWebView *view = WEBKIT_WEB_VIEW(source);
    GError *error = NULL;
    JSCValue *value = webkit_web_view_call_async_javascript_function_finish(view, result, &error);
    if (!value) {
        fprintf(stderr, "floor_window: %s\n", error->message);
        g_error_free(error);
        exit(1);
    }
    if (jsc_value_is_null(value)) {
        g_timeout_add(20, ask_again, view);
    } else {
        char *line = jsc_value_to_string(value);
        printf("%s\nready\n", line);
        fflush(stdout);
        g_free(line);
    }
    g_object_unref(value);
}

static void ask_paint(WebKitWebView *view) {
    webkit_web_view_call_async_javascript_function(view, PAINT_SCRIPT, -1, NULL, NULL, NULL, NULL, paint_answered,
                                                   NULL);
}

static void load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer user_data) {
    (void)user_data;
    if (event == WEBKIT_LOAD_FINISHED) ask_paint(view);
}

static void activate(GtkApplication *app, gpointer user_data) {
    (void)user_data;
    WebKitWebContext *context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "floor", serve, NULL, NULL);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "floor");
    WebKitUserContentManager *manager = webkit_user_content_manager_new();
    g_signal_connect(manager, "script-message-with-reply-received::ports", G_CALLBACK(call_received), NULL);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "ports", NULL);
    GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, NULL));
    g_object_unref(manager);
    GtkWidget *window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://page/index.html");
    gtk_window_present(GTK_WINDOW(window));
}

static int scan_once(void) {
    const gint64 start = g_get_monotonic_time();
    char *answer = floor_scan();
    printf("%.2f %s\n", (double)(g_get_monotonic_time() - start) / 1e6, answer);
    free(answer);
    return 0;
}

int main(int argc, char **argv) {
    if (argc == 2 && strcmp(argv[1], "--scan") == 0) return scan_once();
    if (argc != 1) {
        fprintf(stderr, "usage: floor_window [--scan]\n");
        return 2;
    }
    GtkApplication *app = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
    const int status = g_application_run(G_APPLICATION(app), 1, argv);
    g_object_unref(app);
    return status;
}
