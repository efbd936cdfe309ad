#pragma once

// LeaveGuards: which guards on screen hold unsaved input, and the leave check that asks before
// a move throws that input away. The application model holds one. Main loop only.

#include <functional>
#include <map>

#include <gtkmm/window.h>

namespace zuno {

class LeaveGuards {
public:
    void set(const void* guard, bool unsaved) { flags_[guard] = unsaved; }
    void remove(const void* guard) { flags_.erase(guard); }
    bool anyUnsaved() const;

    // Runs `move` at once without unsaved input; otherwise asks first (discard or keep editing)
    // and runs it only when the user discards.
    void leave(Gtk::Window& window, std::function<void()> move) const;

private:
    std::map<const void*, bool> flags_;
};

}  // namespace zuno
