/*
 * Writes and reads the _NET_WM_ICON property of a GTK window's X11 surface, and checks the root
 * window for an AT_SPI_BUS property. Each function first resolves the GTK widget or display to an
 * Xlib display and window id. When the surface is missing or not on X11, it quietly does nothing,
 * returns an empty vector or returns false, so callers need no display check of their own.
 */
#include "shell/x11_icon.hpp"

// Last: Xlib defines macros (None, Status, Bool) that clash with everything else.
#include <X11/Xatom.h>
#include <gdk/x11/gdkx.h>

namespace app_lib::shell {

namespace {

// A null display is the "not X11" marker that the public functions test.
struct X11Target {
    Display* display = nullptr;
    Window xid = 0;
};

X11Target target_of(GtkWidget* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    // A window that has not been realized has no surface yet, and a Wayland surface fails the X11
    // type check.
    if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) {
        return {};
    }
    return {gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface)), gdk_x11_surface_get_xid(surface)};
}

}  // namespace

void publish_x11_icon(GtkWidget* window, int width, int height, std::span<const std::uint8_t> rgba) {
    const X11Target target = target_of(window);
    // The product is taken in size_t; sizes of zero or less are refused below whatever this gives.
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // `rgba` must hold exactly 4 bytes per pixel: a 16 x 16 icon needs 1024 bytes, and anything
    // else is ignored.
    if (target.display == nullptr || width <= 0 || height <= 0 || rgba.size() != pixels * 4) {
        return;
    }
    // Format 32 properties travel as longs, one 32-bit value in each.
    std::vector<unsigned long> data;
    data.reserve(2 + pixels);
    data.push_back(static_cast<unsigned long>(width));
    data.push_back(static_cast<unsigned long>(height));
    for (std::size_t i = 0; i < pixels; ++i) {
        const auto* p = &rgba[i * 4];
        // Each RGBA byte quad is packed as ARGB; opaque red (255, 0, 0, 255) becomes 0xFFFF0000.
        data.push_back((static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[0]) << 16) |
                       (static_cast<unsigned long>(p[1]) << 8) | static_cast<unsigned long>(p[2]));
    }
    // Passing False creates the atom if no client has interned it yet.
    const Atom property = XInternAtom(target.display, "_NET_WM_ICON", False);
    // PropModeReplace replaces any earlier icon; the count is in 32-bit items, here 2 plus the
    // number of pixels.
    XChangeProperty(target.display, target.xid, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    // The flush sends the request now instead of leaving it in Xlib's output buffer.
    XFlush(target.display);
}

std::vector<unsigned long> read_x11_icon(GtkWidget* window) {
    const X11Target target = target_of(window);
    if (target.display == nullptr) {
        return {};
    }
    // Passing True only looks the atom up; if it does not exist, no window can carry the property.
    const Atom property = XInternAtom(target.display, "_NET_WM_ICON", True);
    if (property == None) {
        return {};
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    // Offset and length are counted in 32-bit units, so up to 1 << 20 items are asked for, as
    // CARDINAL only.
    const int status = XGetWindowProperty(target.display, target.xid, property, 0, 1 << 20, False, XA_CARDINAL, &type,
                                          &format, &count, &remaining, &raw);
    std::vector<unsigned long> out;
    if (status == Success && raw != nullptr && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(raw);
        // Xlib hands 32-bit items back in longs, sign-extended.
        out.reserve(count);
        for (unsigned long i = 0; i < count; ++i) {
            // On 64-bit longs an item with its top bit set comes back sign-extended: 0xFF000000
            // reads as 0xFFFFFFFFFF000000, and the mask restores 0xFF000000.
            out.push_back(values[i] & 0xffffffffUL);
        }
    }
    // Xlib's buffer is freed even when the format was not 32 and nothing was copied.
    if (raw != nullptr) {
        XFree(raw);
    }
    return out;
}

bool x11_accessibility_bus_published(GdkDisplay* display) {
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
        return false;
    }
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    const Atom property = XInternAtom(xdisplay, "AT_SPI_BUS", True);
    if (property == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* raw = nullptr;
    // Any type is accepted and only the first 1024 units are fetched, since only whether the value
    // is there matters.
    const int status = XGetWindowProperty(xdisplay, DefaultRootWindow(xdisplay), property, 0, 1024, False,
                                          AnyPropertyType, &type, &format, &count, &remaining, &raw);
    // An existing but empty property counts as not published.
    const bool published = status == Success && raw != nullptr && count > 0;
    if (raw != nullptr) {
        XFree(raw);
    }
    return published;
}

}  // namespace app_lib::shell
