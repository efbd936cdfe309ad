#pragma once

// Window-test helpers for the interface foundation: synthetic key and pointer events delivered
// through the real event path (the global input-mode hook included), and a shown test window.

#include <chrono>
#include <functional>

#include <gtkmm/window.h>

namespace zuno::test {

// Queues a key press (and, unless `pressOnly`, its release) on `window` as the X server would,
// then lets the loop deliver it.
void sendKey(Gtk::Window& window, unsigned keyval, unsigned state = 0, bool pressOnly = false);
// The same key as a game pad's button sends it: marked as a game button, so gamepad
// navigation turns on.
void sendGamepadKey(Gtk::Window& window, unsigned keyval);
// Queues a primary-button press and release at (x, y) of `window`.
void sendClick(Gtk::Window& window, double x, double y, unsigned button = 1);
// Runs the loop until nothing is pending (bounded).
void settle();
// Shows `window` at the given size and waits until it is mapped and laid out.
void showWindow(Gtk::Window& window, int width = 800, int height = 600);
// Loop waits bounded by `limit`.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace zuno::test
