/*
 * Keeps the mode flags in file-level variables and feeds them from GDK's event stream. A press
 * reaches onEvent, passes through noteKey or notePointer into set, and only then goes on to GTK,
 * so widgets handle it with the mode already updated.
 */
#include "ui/input/input_mode.h"

#include <gtkmm/window.h>

#include "ui/theme/theme.h"

namespace zuno {

namespace {

bool keyboard = false;
bool gamepad = false;
bool deliveringGamepad = false;

void set(bool newKeyboard, bool newGamepad) {
    // Repeated presses in the same mode end here, so a run of typing emits changed for its first
    // key only.
    if (newKeyboard == keyboard && newGamepad == gamepad) return;
    const bool keyboardChanged = newKeyboard != keyboard;
    keyboard = newKeyboard;
    gamepad = newGamepad;
    // A change between gamepad and keyboard keys skips the windows but still emits changed.
    if (keyboardChanged) {
        // Longer transitions while steering by keys: a class on every toplevel.
        for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
            auto style = window->get_style_context();
            if (keyboard) {
                style->add_class(theme::kKeyMode);
            } else {
                style->remove_class(theme::kKeyMode);
            }
        }
    }
    InputMode::changed().emit();
}

void onEvent(GdkEvent* event, gpointer) {
    switch (event->type) {
    case GDK_KEY_PRESS:
        InputMode::noteKey(false);
        break;
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_BEGIN:
        InputMode::notePointer();
        break;
    default:
        break;
    }
    // gdk_event_handler_set replaces GTK's own handler, so without this call widgets would get no
    // events.
    gtk_main_do_event(event);
}

}  // namespace

bool InputMode::keyboardNavigation() { return keyboard; }
bool InputMode::gamepadNavigation() { return gamepad; }

sigc::signal<void()>& InputMode::changed() {
    static sigc::signal<void()> signal;
    return signal;
}

void InputMode::noteKey(bool fromGamepad) { set(true, fromGamepad); }
void InputMode::notePointer() { set(false, false); }

bool InputMode::deliveringGamepadKey() { return deliveringGamepad; }
void InputMode::setDeliveringGamepadKey(bool delivering) { deliveringGamepad = delivering; }

void watchInputMode() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    gdk_event_handler_set(onEvent, nullptr, nullptr);
}

}  // namespace zuno
