/*
 * Chooses its control once, from the number of actions given to the constructor. The menu is built
 * at the first openMenu and reused after that, so its entries stay those of the first opening.
 */
#include "ui/controls/more_actions.h"

#include "ui/strings/strings.h"

namespace zuno {

MoreActions::MoreActions(std::vector<MoreAction> actions, const std::string& label, bool compact,
                         ButtonKind kind, bool large)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), actions_(std::move(actions)) {
    const ButtonSize size = large ? ButtonSize::large : ButtonSize::normal;
    if (actions_.empty()) {
        // Keeps a show_all on the parent from bringing the empty box back.
        set_no_show_all(true);
        hide();
        return;
    }
    if (actions_.size() == 1) {
        // The action's own kind wins over the one passed for the whole control; label and compact
        // play no part here.
        const MoreAction& only = actions_.front();
        button_ = std::make_unique<MButton>(
            only.label, only.action,
            MButton::Options{only.kind.value_or(kind), only.icon, size, false, only.enabled});
    } else {
        button_ = std::make_unique<MButton>(
            currentStrings().moreActions, [this] { openMenu(); },
            MButton::Options{kind, compact ? std::optional(IconName::more) : std::nullopt, size, compact});
        if (!label.empty()) button_->setAccessibleLabel(label);
    }
    pack_start(*button_, Gtk::PACK_SHRINK);
}

// The menu goes before the button it points at.
MoreActions::~MoreActions() { menu_.reset(); }

bool MoreActions::menuOpen() const { return menu_ && menu_->isOpen(); }

std::vector<Surface*> MoreActions::menuRows() const { return menu_ ? menu_->rows() : std::vector<Surface*>{}; }

void MoreActions::openMenu() {
    // openMenu is public, so it may be called when there is no menu button.
    if (actions_.size() < 2 || !button_) return;
    if (!menu_) {
        std::vector<MenuEntry> entries;
        for (const MoreAction& action : actions_) {
            // Of the kind, only destructive reaches the menu, as a flag; an action without a kind
            // compares as false.
            entries.push_back(MenuEntry{action.key, action.label, action.icon, action.action, action.enabled,
                                        action.kind == ButtonKind::destructive});
        }
        menu_ = std::make_unique<PopupMenu>(*button_, std::move(entries));
    }
    menu_->open();
}

}  // namespace zuno
