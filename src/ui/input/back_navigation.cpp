/*
 * Carries a back request from a window's keys and mouse to the handler nearest the focus. Handlers
 * enter themselves in one process-wide map keyed by their scope widget; a request climbs from the
 * focused widget to the first scope found, then outward past disabled handlers. The window's own
 * callback runs only when that climb ends without an enabled handler.
 */
#include "ui/input/back_navigation.h"

#include <unordered_map>

#include <gdk/gdkkeysyms.h>

namespace zuno {

namespace {

std::unordered_map<Gtk::Widget*, BackHandler*>& handlers() {
    static std::unordered_map<Gtk::Widget*, BackHandler*> byScope;
    return byScope;
}

}  // namespace

BackHandler::BackHandler(Gtk::Widget& scope, std::function<void()> onBack, bool enabled)
    : scope_(scope), onBack_(std::move(onBack)), enabled_(enabled) {
    handlers()[&scope_] = this;
}

BackHandler::~BackHandler() {
    auto found = handlers().find(&scope_);
    // A later handler on the same scope takes over the entry, so an earlier one being destroyed
    // must leave it alone.
    if (found != handlers().end() && found->second == this) handlers().erase(found);
}

BackHandler* BackHandler::around(Gtk::Widget* widget) {
    for (; widget != nullptr; widget = widget->get_parent()) {
        auto found = handlers().find(widget);
        if (found != handlers().end()) return found->second;
    }
    return nullptr;
}

// Starts at the scope's parent: starting at the scope would find its own entry again and recurse
// without end.
BackHandler* BackHandler::enclosing() const { return around(scope_.get_parent()); }

bool BackHandler::enabled() const {
    if (enabled_) return true;
    const BackHandler* outer = enclosing();
    return outer != nullptr && outer->enabled();
}

bool BackHandler::invoke() {
    if (enabled_) {
        // A copy, since the callback may destroy this handler while it runs. An empty callback
        // still uses up the request.
        auto action = onBack_;
        if (action) action();
        return true;
    }
    BackHandler* outer = enclosing();
    return outer != nullptr && outer->invoke();
}

BackDispatcher::BackDispatcher(Gtk::Window& window, std::function<void()> shellBack)
    : window_(window), shellBack_(std::move(shellBack)) {
    window_.add_events(Gdk::KEY_PRESS_MASK | Gdk::BUTTON_PRESS_MASK);
    // After the default handler: the focused control sees the key first (a text field that is
    // editing uses back to stop editing).
    keys_ = window_.signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (!isBackKey(event)) return false;
            requestBack();
            return true;
        },
        true);
    buttons_ = window_.signal_button_press_event().connect(
        [this](GdkEventButton* event) {
            // Double and triple clicks add events of their own types; only the plain press counts.
            if (event->type != GDK_BUTTON_PRESS || event->button != 8) return false;
            requestBack();
            return true;
        },
        false);
}

BackDispatcher::~BackDispatcher() {
    keys_.disconnect();
    buttons_.disconnect();
}

bool BackDispatcher::isBackKey(const GdkEventKey* event) {
    switch (event->keyval) {
    case GDK_KEY_Escape:
    case GDK_KEY_Back:
        return true;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        return (event->state & GDK_MOD1_MASK) != 0;
    default:
        return false;
    }
}

void BackDispatcher::requestBack() {
    BackHandler* handler = BackHandler::around(window_.get_focus());
    if (handler != nullptr && handler->enabled()) {
        handler->invoke();
        return;
    }
    if (shellBack_) {
        auto back = shellBack_;
        back();
    }
}

}  // namespace zuno
