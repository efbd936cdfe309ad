// Window tests of the interface foundation: GTK on the test's virtual display, the real theme
// and the input-mode hook installed once, as start-up does.

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include "ui/input/input_mode.h"
#include "ui/theme/theme.h"
#include "ui_test_support.h"

namespace zuno::test {

namespace {

GdkDevice* keyboard(GdkDisplay* display) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    return seat != nullptr ? gdk_seat_get_keyboard(seat) : nullptr;
}

GdkDevice* pointer(GdkDisplay* display) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    return seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
}

}  // namespace

// The cap of 200 rounds keeps a window that goes on queueing work, such as a running animation,
// from holding the test forever. Passing false makes each round return at once when there is
// nothing to do.
void settle() {
    for (int i = 0; i < 200 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The condition is tried once more at the deadline, so a change that arrived just in time
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        gtk_main_iteration_do(false);
        // Sleeps 2 ms only when the loop is idle, which avoids spinning without delaying queued
        // events.
        if (!gtk_events_pending()) g_usleep(2000);
    }
    return true;
}

namespace {

void putKey(Gtk::Window& window, unsigned keyval, unsigned state, bool pressOnly, bool fromGamepad) {
    // The window must be realized by now, since the event needs its GDK window.
    GdkWindow* target = window.get_window()->gobj();
    GdkDisplay* display = gdk_window_get_display(target);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        if (type == GDK_KEY_RELEASE && pressOnly) break;
        GdkEvent* event = gdk_event_new(type);
        // Freeing the event drops a reference to its window, so the event needs one of its own.
        event->key.window = GDK_WINDOW(g_object_ref(target));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        event->key.state = state;
        gdk_event_set_device(event, keyboard(display));
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        // Takes the first key that produces the symbol; when the layout has none, the hardware
        // code stays 0.
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                              &count) &&
            count > 0)
            event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        g_free(keys);
        const gunichar ch = gdk_keyval_to_unicode(keyval);
        // g_unichar_to_utf8 writes up to 6 bytes and no terminator, so the zeroed buffer ends the
        // string. A key without a character sends an empty one.
        gchar text[8] = {};
        if (ch != 0) g_unichar_to_utf8(ch, text);
        event->key.string = g_strdup(text);
        event->key.length = static_cast<gint>(strlen(text));
        if (fromGamepad) {
            // Replaces GDK_CURRENT_TIME, which is 0, with a number unique to each game pad event:
            // the first press gets 1 and its release 2.
            static guint32 stamp = 1;
            event->key.time = stamp++;
            InputMode::markGamepadKey(event);
        }
        // GDK queues a copy, so the original is freed here. Settling inside the loop lets the
        // press be handled before the release is built.
        gdk_event_put(event);
        gdk_event_free(event);
        settle();
    }
}

}  // namespace

void sendKey(Gtk::Window& window, unsigned keyval, unsigned state, bool pressOnly) {
    putKey(window, keyval, state, pressOnly, false);
}

void sendGamepadKey(Gtk::Window& window, unsigned keyval) { putKey(window, keyval, 0, false, true); }

void sendClick(Gtk::Window& window, double x, double y, unsigned button) {
    // As with keys, the window must be realized; x and y are relative to its GDK window.
    GdkWindow* target = window.get_window()->gobj();
    GdkDisplay* display = gdk_window_get_display(target);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(target));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.button = button;
        gdk_event_set_device(event, pointer(display));
        gdk_event_put(event);
        gdk_event_free(event);
        settle();
    }
}

void showWindow(Gtk::Window& window, int width, int height) {
    window.set_default_size(width, height);
    window.show_all();
    window.present();
    // Mapping alone is not enough, because the allocation can follow later, so the wait also asks
    // for the requested width.
    waitUntil([&] { return window.get_mapped() && window.get_allocated_width() == width; });
    // Let deferred layouts run.
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace zuno::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery, which may run without a display) needs no window.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // GTK is told of the program name alone, so it does not interpret the other arguments.
    // Gtk::Main takes the count by reference, hence the variable.
    int gtkArgc = 1;
    Gtk::Main kit(gtkArgc, argv);
    // The default screen exists only once Gtk::Main has opened the display, so the theme comes
    // after it.
    zuno::theme::installTheme(Gdk::Screen::get_default());
    zuno::watchInputMode();
    return RUN_ALL_TESTS();
}
