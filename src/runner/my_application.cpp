#include "runner/my_application.h"

#include <cstring>

#include <gdk/gdkx.h>

#include "base/application_id.h"

namespace {

constexpr const char* kApplicationId = zuno::applicationId;
constexpr const char* kTitle = "ZUNO";
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;

}  // namespace

struct _MyApplication {
    GtkApplication parent_instance;
    MyApplicationEntry entry;
    // The arguments for the application code, without the program name; NULL until the
    // command line has been seen.
    char** entry_arguments;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

gboolean my_application_uses_header_bar(gboolean x11_screen, const char* window_manager_name) {
    if (!x11_screen) return TRUE;
    return window_manager_name != nullptr && std::strcmp(window_manager_name, "GNOME Shell") == 0;
}

static gboolean screen_uses_header_bar(GtkWindow* window) {
    GdkScreen* screen = gtk_window_get_screen(window);
    if (GDK_IS_X11_SCREEN(screen)) {
        return my_application_uses_header_bar(TRUE, gdk_x11_screen_get_window_manager_name(screen));
    }
    return my_application_uses_header_bar(FALSE, nullptr);
}

static void my_application_activate(GApplication* application) {
    MyApplication* self = MY_APPLICATION(application);
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

    if (screen_uses_header_bar(window)) {
        GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
        gtk_widget_show(GTK_WIDGET(header_bar));
        gtk_header_bar_set_title(header_bar, kTitle);
        gtk_header_bar_set_show_close_button(header_bar, TRUE);
        gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
    } else {
        gtk_window_set_title(window, kTitle);
    }

    gtk_window_set_default_size(window, kDefaultWidth, kDefaultHeight);
    gtk_widget_show(GTK_WIDGET(window));

    static const char* const no_arguments[] = {nullptr};
    const char* const* arguments = self->entry_arguments != nullptr
                                       ? self->entry_arguments
                                       : no_arguments;
    GtkWidget* view = self->entry(window, arguments);
    gtk_widget_show(view);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_grab_focus(view);
}

// Runs in the starting process before anything else: keeps the arguments for the application
// code and registers and activates at once, so GLib does no option parsing of its own.
static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments,
                                                  int* exit_status) {
    MyApplication* self = MY_APPLICATION(application);
    g_strfreev(self->entry_arguments);
    self->entry_arguments = g_strdupv(*arguments + 1);

    g_autoptr(GError) error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        g_warning("Failed to register: %s", error->message);
        *exit_status = 1;
        return TRUE;
    }
    g_application_activate(application);
    *exit_status = 0;
    return TRUE;
}

static void my_application_startup(GApplication* application) {
    G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
    G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
    MyApplication* self = MY_APPLICATION(object);
    g_clear_pointer(&self->entry_arguments, g_strfreev);
    G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
    G_APPLICATION_CLASS(klass)->activate = my_application_activate;
    G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
    G_APPLICATION_CLASS(klass)->startup = my_application_startup;
    G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
    G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication* self) {
    self->entry = nullptr;
    self->entry_arguments = nullptr;
}

MyApplication* my_application_new(MyApplicationEntry entry) {
    MyApplication* self = MY_APPLICATION(g_object_new(my_application_get_type(), "application-id",
                                                      kApplicationId, "flags",
                                                      G_APPLICATION_NON_UNIQUE, nullptr));
    self->entry = entry;
    return self;
}
