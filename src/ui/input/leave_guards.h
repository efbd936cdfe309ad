#pragma once

// The window's side of the leave check. The guards themselves live in the application model
// (LeaveGuardRegistry, AppModel::leave); this asks the user the one question the check needs.
// Main loop only.

#include <functional>

#include <gtkmm/window.h>

namespace zuno {

// Asks over `window` whether to throw unsaved input away ("discard" or "keep editing") and
// passes the answer on: true to discard. The shell asks it while the model's
// navigation.leaveAsked is set and answers with confirmLeave or cancelLeave.
void askToDiscard(Gtk::Window& window, std::function<void(bool discard)> answer);

}  // namespace zuno
