#pragma once

// What the window benchmarks share: their main (GTK on the virtual display and the real theme
// before the benchmarks run) and drawing one whole frame of a window, as the frame clock would.

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include "ui/theme/theme.h"

namespace zuno::bench {

// Layout first (the frame clock's layout phase), then painting into `frame`.
inline void drawWindowFrame(GtkWindow* window, cairo_surface_t* frame) {
    gtk_container_check_resize(GTK_CONTAINER(window));
    while (gtk_events_pending()) gtk_main_iteration_do(false);
    cairo_t* cr = cairo_create(frame);
    gtk_widget_draw(GTK_WIDGET(window), cr);
    cairo_destroy(cr);
}

inline int windowBenchmarkMain(int argc, char** argv) {
    int gtkArgc = 1;
    Gtk::Main kit(gtkArgc, argv);
    theme::installTheme(Gdk::Screen::get_default());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace zuno::bench
