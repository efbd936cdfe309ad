/*
 * Turns window options into GTK requests on one window: size limits and size first, then a
 * position worked out from that same requested size, then background and title.
 */
#include "app/window_options.h"

#include <algorithm>

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "ui/theme/theme.h"

namespace zuno {

namespace {

void setBackground(Gtk::Window& window, std::uint32_t argb) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("window { background-color: " + theme::cssColor(argb) + "; }");
    // The provider joins this window's own style context, so the rule does not reach other
    // windows.
    window.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// A window that is already mapped no longer follows its initial position, so it is moved to the
// middle of the work area of its monitor.
void centre(Gtk::Window& window, int width, int height) {
    auto gdkWindow = window.get_window();
    if (!gdkWindow || !window.get_mapped()) {
        window.set_position(Gtk::WIN_POS_CENTER);
        return;
    }
    auto monitor = window.get_display()->get_monitor_at_window(gdkWindow);
    if (!monitor) return;
    Gdk::Rectangle area;
    monitor->get_workarea(area);
    // On a work area 1920 wide starting at 0, a 1440-wide window lands at x = 240; on one 1280
    // wide the negative margin becomes 0, which keeps the left edge inside the area.
    const int x = area.get_x() + std::max(0, (area.get_width() - width) / 2);
    const int y = area.get_y() + std::max(0, (area.get_height() - height) / 2);
    window.move(x, y);
}

}  // namespace

void applyWindowOptions(Gtk::Window& window, const WindowOptions& options) {
    Gdk::Geometry geometry{};
    geometry.min_width = options.minimumWidth;
    geometry.min_height = options.minimumHeight;
    window.set_geometry_hints(window, geometry, Gdk::HINT_MIN_SIZE);
    // The default size counts only until the window is first shown; resize covers one already on
    // screen.
    window.set_default_size(options.width, options.height);
    window.resize(options.width, options.height);
    if (options.centred) centre(window, options.width, options.height);
    setBackground(window, options.background);
    window.set_title(options.title);
}

}  // namespace zuno
