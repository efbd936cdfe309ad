#pragma once

// The two global input-mode flags. Key presses turn keyboard navigation on (and gamepad
// navigation on when the key came from a game button); any pointer press turns both off.
// Controls draw their focus highlight only while keyboard navigation is on. Main loop only.

#include <gdk/gdk.h>
#include <sigc++/signal.h>

namespace zuno {

struct InputMode {
    static bool keyboardNavigation();
    static bool gamepadNavigation();

    // Emitted after either flag changed.
    static sigc::signal<void()>& changed();

    // What the global handler does with a key-down and with a pointer press. The gamepad
    // watcher calls noteKey(true) for the keys it injects.
    static void noteKey(bool fromGamepad);
    static void notePointer();

    // True while a key injected by the gamepad watcher is being delivered, so that a control
    // can tell a game button from a keyboard key (a text field types keyboard keys only).
    static bool deliveringGamepadKey();
    static void setDeliveringGamepadKey(bool delivering);

    // Marks a key event that is about to be put into the event queue as coming from a game
    // button (the gamepad watcher's keys, or a test's stand-in for a pad). The global hook then
    // delivers it as any key, with gamepad navigation turned on and deliveringGamepadKey() true.
    // Keeps no reference to the event: it is recognised by its window, type, key and time.
    static void markGamepadKey(const GdkEvent* event);
};

// Installs, once per run, the global event hook that feeds InputMode from every key-down and
// pointer press of every window. It never consumes an event.
void watchInputMode();

}  // namespace zuno
