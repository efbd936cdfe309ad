#pragma once

// The two global input-mode flags. Key presses turn keyboard navigation on (and gamepad
// navigation on when the key came from a game button); any pointer press turns both off.
// Controls draw their focus highlight only while keyboard navigation is on. Main loop only.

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
};

// Installs, once per run, the global event hook that feeds InputMode from every key-down and
// pointer press of every window. It never consumes an event.
void watchInputMode();

}  // namespace zuno
