#pragma once

// Back navigation. A BackDispatcher wraps a window: Escape, the Back key, Alt+Left and the
// mouse's back button request back. The request goes to the innermost BackHandler around the
// focused widget; a disabled handler defers to the next enclosing one; with none enabled the
// shell's back runs. Main loop only.

#include <functional>

#include <gtkmm/widget.h>
#include <gtkmm/window.h>

namespace zuno {

class BackHandler {
public:
    // Handles back for the focus inside `scope` (which must outlive the handler).
    BackHandler(Gtk::Widget& scope, std::function<void()> onBack, bool enabled = true);
    ~BackHandler();
    BackHandler(const BackHandler&) = delete;
    BackHandler& operator=(const BackHandler&) = delete;

    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Enabled itself, or some enclosing handler is.
    bool enabled() const;
    // Runs this handler's back, or the enclosing enabled one's; false when none is enabled.
    bool invoke();

    // The innermost handler whose scope holds `widget`, or null.
    static BackHandler* around(Gtk::Widget* widget);

private:
    BackHandler* enclosing() const;

    Gtk::Widget& scope_;
    std::function<void()> onBack_;
    bool enabled_;
};

class BackDispatcher {
public:
    BackDispatcher(Gtk::Window& window, std::function<void()> shellBack);
    ~BackDispatcher();
    BackDispatcher(const BackDispatcher&) = delete;
    BackDispatcher& operator=(const BackDispatcher&) = delete;

    // The back request itself, as the keys and buttons make it.
    void requestBack();

    // True for the keys that request back.
    static bool isBackKey(const GdkEventKey* event);

private:
    Gtk::Window& window_;
    std::function<void()> shellBack_;
    sigc::connection keys_, buttons_;
};

}  // namespace zuno
