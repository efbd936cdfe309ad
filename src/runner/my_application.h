#pragma once

// The desktop runner's GTK application: it owns the process's command line, creates the one
// window with a title bar that suits the desktop, and hands the window and the arguments to the
// application code, which returns the view it draws into. The runner holds no program logic.

#include <gtk/gtk.h>

G_BEGIN_DECLS

// The application code's entry point. It receives the window and the command-line arguments
// without the program name (a NULL-terminated vector, empty when there are none) and returns
// the view to place in the window; it may keep the window but not the argument vector.
typedef GtkWidget* (*MyApplicationEntry)(GtkWindow* window, const char* const* arguments);

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// A new application with the id "com.morvane.apps.zuno", started as an independent instance
// every time (no single-instance hand-over), that runs `entry` when it is activated.
MyApplication* my_application_new(MyApplicationEntry entry);

// Whether the window gets a client-side header bar: everywhere except on an X11 screen whose
// window manager is not GNOME Shell (there the window manager draws the title bar).
gboolean my_application_uses_header_bar(gboolean x11_screen, const char* window_manager_name);

// Gives `window` the title "ZUNO" and, with `header_bar`, a client-side header bar with a close
// button that always shows the window's current title (so a title the application code sets
// later appears there too); without, the window manager draws the title.
void my_application_install_title_bar(GtkWindow* window, gboolean header_bar);

G_END_DECLS
