#pragma once

// The dialog of a downloaded movie (from the downloads screen's movies tab): poster, title,
// size, how much is left when it can be resumed, and Play or Resume, Start over (when
// resumable) and Remove download. Modal over the window; it deletes itself when closed.
// Main loop only.

#include <gtkmm/window.h>

#include "data/downloads/download.h"

namespace zuno {

class ScreenContext;

// Opens the dialog; returns its window (owned by itself).
Gtk::Window* openDownloadedMovie(ScreenContext& context, const Download& download);

}  // namespace zuno
