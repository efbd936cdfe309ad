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
    // The match is exact, so "KWin" gives FALSE; a NULL name is tested first because strcmp()
    // cannot take it.
    return window_manager_name != nullptr && std::strcmp(window_manager_name, "GNOME Shell") == 0;
}

static gboolean screen_uses_header_bar(GtkWindow* window) {
    GdkScreen* screen = gtk_window_get_screen(window);
    if (GDK_IS_X11_SCREEN(screen)) {
        return my_application_uses_header_bar(TRUE, gdk_x11_screen_get_window_manager_name(screen));
    }
    return my_application_uses_header_bar(FALSE, nullptr);
}

void my_application_install_title_bar(GtkWindow* window, gboolean header_bar) {
    if (header_bar) {
        GtkHeaderBar* bar = GTK_HEADER_BAR(gtk_header_bar_new());
        gtk_widget_show(GTK_WIDGET(bar));
        gtk_header_bar_set_show_close_button(bar, TRUE);
        gtk_window_set_titlebar(window, GTK_WIDGET(bar));
    }
    // The window's title is the one source: a header bar without a title of its own shows every
    // title the window is given after the bar is in place, so each screen's title reaches it.
    gtk_window_set_title(window, kTitle);
}

static void my_application_activate(GApplication* application) {
    MyApplication* self = MY_APPLICATION(application);
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

    my_application_install_title_bar(window, screen_uses_header_bar(window));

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
    // Starting the program with the arguments a and b stores {"a", "b", NULL}; with the program
    // name alone, the copy starts at the terminator and is an empty vector.
    self->entry_arguments = g_strdupv(*arguments + 1);

    g_autoptr(GError) error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        g_warning("Failed to register: %s", error->message);
        *exit_status = 1;
        // TRUE means the command line is dealt with, so g_application_run() does not go on to
        // register and activate by itself.
        return TRUE;
    }
    g_application_activate(application);
    *exit_status = 0;
    return TRUE;
}

// The task switcher and the window list show the program by its name and icon; the icon is the
// installed theme icon named by the application id (found in the build tree before installing).
static void my_application_startup(GApplication* application) {
    G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
    g_set_application_name(kTitle);
#if defined(ZUNO_BUILD_ICONS_DIR) && defined(ZUNO_BUILD_BIN_DIR)
    g_autofree char* program = g_file_read_link("/proc/self/exe", nullptr);
    g_autofree char* folder = program != nullptr ? g_path_get_dirname(program) : nullptr;
    if (folder != nullptr && std::strcmp(folder, ZUNO_BUILD_BIN_DIR) == 0) {
        gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), ZUNO_BUILD_ICONS_DIR);
    }
#endif
    gtk_window_set_default_icon_name(kApplicationId);
}

static void my_application_shutdown(GApplication* application) {
    G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
    MyApplication* self = MY_APPLICATION(object);
    // Dispose can run more than once for one object; clearing the pointer makes a second run free
    // nothing.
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
    // The window's class (X11) is the program name; the desktop entry is matched by it.
    g_set_prgname(kApplicationId);
    MyApplication* self = MY_APPLICATION(g_object_new(my_application_get_type(), "application-id",
                                                      kApplicationId, "flags",
                                                      G_APPLICATION_NON_UNIQUE, nullptr));
    self->entry = entry;
    return self;
}
