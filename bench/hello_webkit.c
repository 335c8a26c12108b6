/* The bare window that the bench compares the program with: a GTK 4 window holding one WebKit
 * view on a one-paragraph page served from a custom scheme, nothing else. It stays open until it
 * is ended (the bench measures it idle).
 *
 *     hello_webkit [--loads N]
 *
 * After each of N loads (default 1; each reload waits for the last) it prints one line
 *     paint <ms>
 * the time from the response's first byte (the load's commit) to the first contentful paint, both
 * read from the page's own performance entries, so that the program's page is measured the same
 * way; then "ready" once the last load is in, and stays idle. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit/webkit.h>

static const char PAGE[] = "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Hello</title>"
                           "</head><body><p>Hello, world</p></body></html>";

/* The figure once the page has painted; null until then (the script is asked again). */
static const char PAINT_SCRIPT[] =
    "const paint = performance.getEntriesByName('first-contentful-paint')[0];"
    "const nav = performance.getEntriesByType('navigation')[0];"
    "return paint && nav ? paint.startTime - nav.responseStart : null;";

static int loads_left = 1;

static void serve(WebKitURISchemeRequest *request, gpointer user_data) {
    (void)user_data;
    GInputStream *stream = g_memory_input_stream_new_from_data(PAGE, (gssize)strlen(PAGE), NULL);
    webkit_uri_scheme_request_finish(request, stream, (gint64)strlen(PAGE), "text/html");
    g_object_unref(stream);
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
        fprintf(stderr, "hello_webkit: %s\n", error->message);
        g_error_free(error);
        exit(1);
    }
    if (jsc_value_is_null(value)) {
        g_timeout_add(20, ask_again, view);
    } else {
        printf("paint %.3f\n", jsc_value_to_double(value));
        fflush(stdout);
        if (--loads_left > 0) {
            webkit_web_view_reload(view);
        } else {
            printf("ready\n");
            fflush(stdout);
        }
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
    webkit_web_context_register_uri_scheme(context, "hello", serve, NULL, NULL);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "hello");
    GtkWidget *window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    GtkWidget *view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), NULL);
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "hello://page/index.html");
    gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--loads") == 0 && i + 1 < argc) {
            loads_left = atoi(argv[++i]);
        } else {
            fprintf(stderr, "usage: hello_webkit [--loads N]\n");
            return 2;
        }
    }
    if (loads_left < 1) loads_left = 1;
    GtkApplication *app = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(app, "activate", G_CALLBACK(activate), NULL);
    const int status = g_application_run(G_APPLICATION(app), 1, argv);
    g_object_unref(app);
    return status;
}
