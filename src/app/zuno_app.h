#pragma once

// The entry point of the application code (libzuno-app.so), called by the runner once its
// window is on screen.

#include <gtk/gtk.h>

G_BEGIN_DECLS

// Starts the application code in `window` and returns the view that it draws into, which the
// runner places in the window and focuses. `arguments` are the command-line arguments without
// the program name, NULL-terminated; they are copied.
__attribute__((visibility("default"))) GtkWidget* zuno_app_create_view(
    GtkWindow* window, const char* const* arguments);

G_END_DECLS
