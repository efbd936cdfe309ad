#pragma once

// MoreActions: nothing for no action, the action itself as a button for one, and a "More" button
// that opens a menu of the actions for two or more. Main loop only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "ui/controls/button_kind.h"
#include "ui/controls/m_button.h"
#include "ui/controls/popup_menu.h"
#include "ui/theme/icons.h"

namespace zuno {

struct MoreAction {
    std::string key;
    std::string label;
    std::optional<IconName> icon;
    std::function<void()> action;
    bool enabled = true;
    std::optional<ButtonKind> kind;
};

class MoreActions : public Gtk::Box {
public:
    // The menu button reads "More" in the interface language; `label`, when not empty, is its
    // name for assistive technology (such as "More options for" a title).
    MoreActions(std::vector<MoreAction> actions, const std::string& label, bool compact,
                ButtonKind kind, bool large);
    ~MoreActions() override;

    // Opens the menu (two or more actions); for tests and the Menu key of the owning screen.
    void openMenu();
    bool menuOpen() const;
    // The menu's rows (empty until first opened).
    std::vector<Surface*> menuRows() const;
    MButton* button() { return button_.get(); }

private:
    std::vector<MoreAction> actions_;
    std::unique_ptr<MButton> button_;
    std::unique_ptr<PopupMenu> menu_;
};

}  // namespace zuno
