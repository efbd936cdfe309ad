#pragma once

// Preparing the desktop window: the window-manager requests the application code makes of
// its window at start-up. Main loop only.

#include <cstdint>
#include <string>

#include <gtkmm/window.h>

namespace zuno {

struct WindowOptions {
    int width = 0;
    int height = 0;
    bool centred = false;
    int minimumWidth = 0;
    int minimumHeight = 0;
    std::uint32_t background = 0;  // ARGB
    std::string title;
};

// Applies size, minimum size, background and title, and centres the window on its monitor when
// asked. Works on a window that is already shown as well as on one not yet mapped.
void applyWindowOptions(Gtk::Window& window, const WindowOptions& options);

}  // namespace zuno
