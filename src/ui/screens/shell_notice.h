#pragma once

// ShellNotice: the shell's banner for the model's notice, floating 24 pixels above the bottom
// edge, at most 640 wide, with Dismiss; hidden on the screens that show the notice themselves
// (the profile editor, the playlist form and the playlist list). Main loop only.

#include <optional>
#include <string>

#include <gtkmm/box.h>

#include "state/app_model_state.h"

namespace zuno {

class AppModel;

class ShellNotice : public Gtk::Box {
public:
    explicit ShellNotice(AppModel& model);
    void update(const AppModel& model);

    // Whether the shell shows the notice of `navigation` itself.
    static bool shownByShell(const NavigationSlice& navigation);

private:
    AppModel& model_;
    std::optional<UserMessage> shown_;
    std::string language_;
};

}  // namespace zuno
