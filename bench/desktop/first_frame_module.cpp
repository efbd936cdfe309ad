// A GTK module for the cold-start benchmark, loaded into the program under test through
// GTK_MODULES so that the program itself carries nothing for it. When the first toplevel window
// has painted its first frame, it writes one line to standard output,
//   first-frame player-loaded <0|1>
// (whether libmpv is in the process by then) and ends the process at once, so that the
// process's CPU time is that of its start up to the first frame.

#include <unistd.h>

#include <cstdio>

#include <gtk/gtk.h>

#include "support/process_libraries.h"

namespace {

bool playerLoaded() { return zuno::test::libraryInProcess("libmpv.so"); }

void onAfterPaint(GdkFrameClock*, gpointer) {
    std::printf("first-frame player-loaded %d\n", playerLoaded() ? 1 : 0);
    std::fflush(stdout);
    _exit(0);
}

// The window's first drawing: its frame clock reports when that frame is done.
gboolean onDraw(GtkWidget* window, cairo_t*, gpointer) {
    static bool connected = false;
    GdkFrameClock* clock = gtk_widget_get_frame_clock(window);
    if (!connected && clock != nullptr) {
        connected = true;
        g_signal_connect(clock, "after-paint", G_CALLBACK(onAfterPaint), nullptr);
    }
    return FALSE;
}

// GTK emits "draw" only to widgets that have a handler for it, so a handler is added to each
// toplevel window as it is mapped (before it draws anything).
gboolean onMap(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
    auto* widget = GTK_WIDGET(g_value_get_object(&values[0]));
    if (GTK_IS_WINDOW(widget) && gtk_widget_is_toplevel(widget)) {
        g_signal_connect_after(widget, "draw", G_CALLBACK(onDraw), nullptr);
    }
    return TRUE;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void gtk_module_init(gint*, gchar***) {
    g_type_class_ref(GTK_TYPE_WIDGET);  // its signals exist once the class does
    g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, onMap, nullptr, nullptr);
}
