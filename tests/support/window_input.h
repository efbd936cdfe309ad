#pragma once

// Driving a real window in tests: key presses and pointer clicks delivered through the real
// event path (the global input-mode hook included), settling the loop, bounded waits, and a
// shown test window. Main loop only; needs the test's virtual display.

#include <chrono>
#include <functional>

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace zuno::test {

// Queues a key press (and, unless `pressOnly`, its release) on `window` as the X server would,
// then lets the loop deliver it.
void sendKey(Gtk::Window& window, unsigned keyval, unsigned state = 0, bool pressOnly = false);
// The same key as a game pad's button sends it: marked as a game button, so gamepad
// navigation turns on.
void sendGamepadKey(Gtk::Window& window, unsigned keyval);
// A press and release of `button` at (x, y) of `window`, delivered to the innermost window under
// that point (a button's input window, an event box) as the X server would.
void sendClick(Gtk::Window& window, double x, double y, unsigned button = 1);
// The same at the middle of `widget`.
void clickWidget(Gtk::Widget& widget, unsigned button = 1);
// Runs the loop until nothing is pending (bounded).
void settle();
// Runs the loop for `span` (layouts and frame-clock work that settle() does not wait for).
void pause(std::chrono::milliseconds span);
// Shows `window` at the given size and waits until it is mapped and laid out.
void showWindow(Gtk::Window& window, int width = 800, int height = 600);
// Loop waits bounded by `limit`.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace zuno::test
