/*
 * Sees each GDK event before GTK does, updates the two mode flags from it and then hands it on to
 * GTK. A game-button key is marked with markGamepadKey() before it is queued; when it reaches
 * onEvent(), the mark is taken and the key counts as a gamepad's. Listeners hear of a change
 * through one signal.
 */
#include "ui/input/input_mode.h"

#include <algorithm>
#include <vector>

#include <gtkmm/window.h>

#include "ui/theme/theme.h"

namespace zuno {

namespace {

bool keyboard = false;
bool gamepad = false;
bool deliveringGamepad = false;

// A key event marked as a game button, until the hook sees it.
struct GamepadMark {
    // Only compared as an address, so the mark may outlive the window.
    GdkWindow* window;
    GdkEventType type;
    guint keyval;
    guint32 time;
    bool operator==(const GamepadMark&) const = default;
};
std::vector<GamepadMark> marks;

GamepadMark markOf(const GdkEvent* event) {
    return {event->key.window, event->type, event->key.keyval, event->key.time};
}

// Whether `event` is a marked game-button key; the mark is used up.
bool takeMark(const GdkEvent* event) {
    if (marks.empty()) return false;
    const auto found = std::find(marks.begin(), marks.end(), markOf(event));
    if (found == marks.end()) return false;
    // Just one mark goes, so two equal marks serve two equal events.
    marks.erase(found);
    return true;
}

void set(bool newKeyboard, bool newGamepad) {
    if (newKeyboard == keyboard && newGamepad == gamepad) return;
    // Going from keyboard to gamepad changes the second flag alone: the style classes stay and
    // just the signal goes out.
    const bool keyboardChanged = newKeyboard != keyboard;
    keyboard = newKeyboard;
    gamepad = newGamepad;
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
    case GDK_KEY_RELEASE: {
        const bool fromGamepad = takeMark(event);
        // A release leaves the mode alone; a press sets it before delivery, so widgets handling
        // the key already see the new mode.
        if (event->type == GDK_KEY_PRESS) InputMode::noteKey(fromGamepad);
        deliveringGamepad = fromGamepad;
        gtk_main_do_event(event);
        deliveringGamepad = false;
        return;
    }
    case GDK_BUTTON_PRESS:
    case GDK_TOUCH_BEGIN:
        InputMode::notePointer();
        break;
    default:
        break;
    }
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

// The size check runs before the push: at 65 marks the oldest is dropped first, so the list never
// exceeds 65.
void InputMode::markGamepadKey(const GdkEvent* event) {
    // Marks of events that never arrived (their window went) must not pile up.
    if (marks.size() > 64) marks.erase(marks.begin());
    marks.push_back(markOf(event));
}

void watchInputMode() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // GDK keeps a single event handler, so this replaces GTK's own and onEvent() must pass events
    // to gtk_main_do_event() itself.
    gdk_event_handler_set(onEvent, nullptr, nullptr);
}

}  // namespace zuno
