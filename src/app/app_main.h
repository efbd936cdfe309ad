#pragma once

// The asynchronous start-up of the application code: window, storage and services, then the
// root view. It runs once per window on the main loop and does not read the entry-point
// arguments.

#include <gtkmm/window.h>

#include "base/task.h"

namespace zuno {

class AppHost;

// Prepares `window`, builds the services and shows the root view in `host`; when storage cannot
// be opened it shows only the storage-failure screen and nothing else starts.
Task<void> appMain(Gtk::Window* window, AppHost* host);

}  // namespace zuno
