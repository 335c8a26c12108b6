#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <span>
#include <vector>

namespace app_lib::shell {

// X11 shows a window's icon from its _NET_WM_ICON property; GTK 4 only sets it from icon themes,
// and the program carries its icon as pixels. Does nothing on other displays.
void publish_x11_icon(GtkWidget* window, int width, int height, std::span<const std::uint8_t> rgba);

// The property as the window manager reads it; empty when absent or not on X11.
std::vector<unsigned long> read_x11_icon(GtkWidget* window);

// Whether the display's root window names an accessibility bus (AT_SPI_BUS), as the bus's
// launcher does on X11; false on other displays.
bool x11_accessibility_bus_published(GdkDisplay* display);

}  // namespace app_lib::shell
