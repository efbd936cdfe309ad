/*
 * Puts the discard question to the user in the current language; Escape or closing the dialog
 * counts as keep editing.
 */
#include "ui/input/leave_guards.h"

#include <utility>

#include "ui/controls/confirm.h"
#include "ui/strings/strings.h"

namespace zuno {

void askToDiscard(Gtk::Window& window, std::function<void(bool discard)> answer) {
    const Strings& S = currentStrings();
    confirm(window, ConfirmOptions{S.discardTitle, S.discardBody, S.discard, S.keepEditing, true, nullptr},
            std::move(answer));
}

}  // namespace zuno
