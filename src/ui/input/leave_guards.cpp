#include "ui/input/leave_guards.h"

#include <algorithm>

#include "ui/controls/confirm.h"
#include "ui/strings/strings.h"

namespace zuno {

bool LeaveGuards::anyUnsaved() const {
    return std::any_of(flags_.begin(), flags_.end(), [](const auto& entry) { return entry.second; });
}

void LeaveGuards::leave(Gtk::Window& window, std::function<void()> move) const {
    if (!anyUnsaved()) {
        move();
        return;
    }
    const Strings& S = currentStrings();
    confirm(window, ConfirmOptions{S.discardTitle, S.discardBody, S.discard, S.keepEditing, true, nullptr},
            [move = std::move(move)](bool discard) {
                if (discard) move();
            });
}

}  // namespace zuno
