#include "runner/my_application.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What the recording entry point saw of its one activation.
struct EntryRecord {
    int calls = 0;
    std::vector<std::string> arguments;
    std::string windowTitle;
    bool windowVisible = false;
    bool viewFocused = false;
};

// Global because the entry point receives only the window and the arguments, which leaves no way
// to pass it a test's own record. It holds the latest run only.
EntryRecord record;

gboolean closeWindow(gpointer data) {
    GtkWidget* view = GTK_WIDGET(data);
    // The focus has to be read first, because the view is destroyed together with its window.
    record.viewFocused = gtk_widget_is_focus(view);
    gtk_widget_destroy(gtk_widget_get_toplevel(view));
    // Removes the idle source after one run; a second call would use the destroyed view.
    return G_SOURCE_REMOVE;
}

// Stands in for the application code: notes what the runner handed over, and closes the window
// once the runner has placed the view, which ends the run.
GtkWidget* recordingEntry(GtkWindow* window, const char* const* arguments) {
    ++record.calls;
    // The array carries no count; a null pointer ends it.
    for (const char* const* argument = arguments; *argument != nullptr; ++argument) {
        record.arguments.emplace_back(*argument);
    }
    GtkWidget* titleBar = gtk_window_get_titlebar(window);
    // With a header bar the title is set on the bar, otherwise on the window, so the title check
    // works under either choice.
    const char* title = GTK_IS_HEADER_BAR(titleBar) ? gtk_header_bar_get_title(GTK_HEADER_BAR(titleBar))
                                                    : gtk_window_get_title(window);
    record.windowTitle = title != nullptr ? title : "";
    record.windowVisible = gtk_widget_get_visible(GTK_WIDGET(window));
    GtkWidget* view = gtk_event_box_new();
    // An event box does not accept focus by default, and the focus check needs a view that can
    // take it.
    gtk_widget_set_can_focus(view, TRUE);
    // Deferred to the main loop because the view has no parent yet; its window can be found only
    // after the runner has placed it.
    g_idle_add(closeWindow, view);
    return view;
}

int runWith(const std::vector<std::string>& arguments) {
    // Program name in argv[0]. The entry point is expected to receive the arguments without it.
    std::vector<std::string> storage{"zuno-desktop"};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of storage, so storage must not change from here until the run
    // ends.
    for (std::string& argument : storage) argv.push_back(argument.data());
    argv.push_back(nullptr);

    record = EntryRecord{};
    MyApplication* application = my_application_new(recordingEntry);
    const int status =
        g_application_run(G_APPLICATION(application), static_cast<int>(storage.size()), argv.data());
    g_object_unref(application);
    return status;
}

TEST(MyApplication, IsRegisteredUnderItsOwnTypeNameAndIdentity) {
    MyApplication* application = my_application_new(recordingEntry);
    EXPECT_STREQ(G_OBJECT_TYPE_NAME(application), "MyApplication");
    EXPECT_TRUE(GTK_IS_APPLICATION(application));
    EXPECT_STREQ(g_application_get_application_id(G_APPLICATION(application)),
                 "com.morvane.apps.zuno");
    // Non-unique means that each run activates its own instance instead of passing the activation
    // to one already running in the session.
    EXPECT_EQ(g_application_get_flags(G_APPLICATION(application)), G_APPLICATION_NON_UNIQUE);
    g_object_unref(application);
}

TEST(MyApplication, HandsTheArgumentsToTheEntryPointUnchanged) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {"none", {}},
        {"plain words", {"alpha", "beta"}},
        {"options GLib would otherwise parse", {"--help", "--gapplication-service", "-v"}},
        {"empty and blank", {"", "two words", "  "}},
        {"non-ASCII", {"ünïcødé", "العربية"}},
        {"address with query", {"--url=http://host/a?b=1&c=2"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runWith(c.arguments), 0) << c.name;
        EXPECT_EQ(record.calls, 1) << c.name;
        EXPECT_EQ(record.arguments, c.arguments) << c.name;
    }
}

TEST(MyApplication, ShowsTheWindowBeforeTheEntryAndFocusesTheView) {
    ASSERT_EQ(runWith({}), 0);
    EXPECT_TRUE(record.windowVisible);
    EXPECT_TRUE(record.viewFocused);
    EXPECT_EQ(record.windowTitle, "ZUNO");
}

TEST(MyApplication, HeaderBarUnlessAnotherX11WindowManagerDrawsTheTitle) {
    struct Case {
        const char* name;
        gboolean x11;
        const char* windowManager;
        gboolean headerBar;
    };
    // On X11 the window manager's name decides, and a missing name counts as another manager. Off
    // X11 the name plays no part, so null still gives a header bar.
    const Case cases[] = {
        {"GNOME Shell on X11", TRUE, "GNOME Shell", TRUE},
        {"another X11 window manager", TRUE, "Openbox", FALSE},
        {"X11 without a window manager name", TRUE, nullptr, FALSE},
        {"not X11", FALSE, nullptr, TRUE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(my_application_uses_header_bar(c.x11, c.windowManager), c.headerBar) << c.name;
    }
}

// A title the application code sets after start-up shows in either kind of title bar.
TEST(MyApplication, TitleBarShowsEveryTitleTheWindowIsGiven) {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    for (const gboolean headerBar : {gboolean{TRUE}, gboolean{FALSE}}) {
        GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        my_application_install_title_bar(window, headerBar);
        GtkWidget* titleBar = gtk_window_get_titlebar(window);
        ASSERT_EQ(GTK_IS_HEADER_BAR(titleBar), headerBar);
        EXPECT_STREQ(gtk_window_get_title(window), "ZUNO");
        for (const char* title : {"Settings · ZUNO", "ZUNO"}) {
            gtk_window_set_title(window, title);
            if (headerBar) {
                EXPECT_STREQ(gtk_header_bar_get_title(GTK_HEADER_BAR(titleBar)), title) << title;
                EXPECT_TRUE(gtk_header_bar_get_show_close_button(GTK_HEADER_BAR(titleBar)));
            }
        }
        gtk_widget_destroy(GTK_WIDGET(window));
    }
}

TEST(MyApplication, NamesTheProgramForTheTaskSwitcher) {
    ASSERT_EQ(runWith({}), 0);
    EXPECT_STREQ(g_get_prgname(), "com.morvane.apps.zuno");
    EXPECT_STREQ(g_get_application_name(), "ZUNO");
    EXPECT_STREQ(gtk_window_get_default_icon_name(), "com.morvane.apps.zuno");
}

}  // namespace
