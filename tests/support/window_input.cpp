/*
 * Feeds synthetic key and button events into GDK's own queue, so they take GTK's normal dispatch
 * path to a window instead of calling widget handlers directly. Each event is queued and then
 * settled before the next one, so a release is sent after its press has been handled. The waiting
 * helpers turn the GTK main loop by hand and measure real time, so all of this belongs on the main
 * thread. Windows must be realized before input is sent, because the events need their GdkWindow.
 */
#include "support/window_input.h"

#include <cstring>

#include <gtk/gtk.h>

#include "ui/input/input_mode.h"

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

void settle() {
    // The cap of 200 rounds ends the loop even when a window keeps producing events, as a running
    // animation does.
    for (int i = 0; i < 200 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        // The condition gets a last look at the deadline, so something that came true just in time
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        gtk_main_iteration_do(false);
        // Iterations do not block, so an idle loop sleeps 2 ms between checks rather than
        // spinning.
        if (!gtk_events_pending()) g_usleep(2000);
    }
    return true;
}

namespace {

void putKey(Gtk::Window& window, unsigned keyval, unsigned state, bool pressOnly, bool fromGamepad) {
    GdkWindow* target = window.get_window()->gobj();
    GdkDisplay* display = gdk_window_get_display(target);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        if (type == GDK_KEY_RELEASE && pressOnly) break;
        GdkEvent* event = gdk_event_new(type);
        // gdk_event_free() releases the event's window and string, so the event needs a reference
        // and a copy of its own.
        event->key.window = GDK_WINDOW(g_object_ref(target));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.keyval = keyval;
        event->key.state = state;
        gdk_event_set_device(event, keyboard(display));
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        // The first key that yields this keyval supplies the hardware code. A keyval absent from
        // the layout leaves it at 0.
        if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys,
                                              &count) &&
            count > 0)
            event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        g_free(keys);
        const gunichar ch = gdk_keyval_to_unicode(keyval);
        // A character takes at most 6 bytes here, so the zeroed buffer stays terminated. Keys
        // without a character send an empty string of length 0.
        gchar text[8] = {};
        if (ch != 0) g_unichar_to_utf8(ch, text);
        event->key.string = g_strdup(text);
        event->key.length = static_cast<gint>(strlen(text));
        if (fromGamepad) {
            // Gamepad events get distinct, rising times where other keys carry GDK_CURRENT_TIME,
            // which is 0. The stamp is set before the event is marked, so the mark sees its final
            // time.
            static guint32 stamp = 1;
            event->key.time = stamp++;
            InputMode::markGamepadKey(event);
        }
        // GDK queues a copy, so this one is still ours to free.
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
    // The press goes to the innermost window under the point, as the X server would send it
    // (a button's input window, an event box), in that window's coordinates.
    GdkWindow* target = window.get_window()->gobj();
    GdkDisplay* display = gdk_window_get_display(target);
    int rootX = 0, rootY = 0;
    gdk_window_get_origin(target, &rootX, &rootY);
    // Taken before the descent below, which rewrites x and y into child coordinates while the
    // screen position has to stay the same.
    const double screenX = rootX + x, screenY = rootY + y;
    // Each pass goes one level down and stops when no visible child holds the point. A click at
    // 100, 50 inside a child at 80, 40 continues in that child as 20, 10.
    for (bool deeper = true; deeper;) {
        deeper = false;
        for (GList* child = gdk_window_peek_children(target); child != nullptr; child = child->next) {
            auto* candidate = static_cast<GdkWindow*>(child->data);
            if (!gdk_window_is_visible(candidate)) continue;
            int cx = 0, cy = 0, cw = 0, ch = 0;
            gdk_window_get_geometry(candidate, &cx, &cy, &cw, &ch);
            // The right and bottom edges are exclusive, so a point on the border of two adjacent
            // children belongs to only one.
            if (x >= cx && x < cx + cw && y >= cy && y < cy + ch) {
                target = candidate;
                x -= cx;
                y -= cy;
                deeper = true;
                break;
            }
        }
    }
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(target));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.x_root = screenX;
        event->button.y_root = screenY;
        event->button.button = button;
        gdk_event_set_device(event, pointer(display));
        gdk_event_put(event);
        gdk_event_free(event);
        settle();
    }
}

void clickWidget(Gtk::Widget& widget, unsigned button) {
    // For a widget outside any window, get_toplevel() returns its topmost ancestor, the cast gives
    // null and no click is sent.
    auto* window = dynamic_cast<Gtk::Window*>(widget.get_toplevel());
    if (window == nullptr) return;
    int x = 0, y = 0;
    // Aims at the widget's centre: a 60 by 30 button at 10, 20 in the window is clicked at 40, 35.
    widget.translate_coordinates(*window, widget.get_allocated_width() / 2, widget.get_allocated_height() / 2, x, y);
    sendClick(*window, x, y, button);
}

void pause(std::chrono::milliseconds span) {
    // The condition never holds, so the wait lasts the whole span while events are still handled,
    // which a plain sleep would prevent.
    waitUntil([] { return false; }, span);
}

void showWindow(Gtk::Window& window, int width, int height) {
    window.set_default_size(width, height);
    window.show_all();
    window.present();
    // Mapping and sizing finish through later events. Only the width is compared, and running out
    // of time is not reported.
    waitUntil([&] { return window.get_mapped() && window.get_allocated_width() == width; });
    // Let deferred layouts run.
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
}

}  // namespace zuno::test
