#include "app/zuno_app.h"

#include <string>
#include <vector>

#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "app/app_host.h"

GtkWidget* zuno_app_create_view(GtkWindow* window, const char* const* arguments) {
    // GTK itself is initialised by the runner's application; the C++ bindings need their own
    // set-up before the first widget is wrapped.
    Gtk::Main::init_gtkmm_internals();

    std::vector<std::string> copied;
    for (const char* const* argument = arguments; argument != nullptr && *argument != nullptr;
         ++argument) {
        copied.emplace_back(*argument);
    }
    auto* host = Gtk::manage(new zuno::AppHost(std::move(copied)));
    host->start(*Glib::wrap(window));
    return GTK_WIDGET(host->gobj());
}
