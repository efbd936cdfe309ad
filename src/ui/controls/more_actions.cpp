#include "ui/controls/more_actions.h"

#include <gtkmm/label.h>

#include "ui/strings/strings.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {

MoreActions::MoreActions(std::vector<MoreAction> actions, const std::string& label, bool compact,
                         ButtonKind kind, bool large)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), actions_(std::move(actions)) {
    const ButtonSize size = large ? ButtonSize::large : ButtonSize::normal;
    if (actions_.empty()) {
        set_no_show_all(true);
        hide();
        return;
    }
    if (actions_.size() == 1) {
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

MoreActions::~MoreActions() {
    // Children before what holds them: the rows leave the list and the list leaves the menu
    // before the menu goes, and the menu goes before the button it points at.
    for (auto& row : rows_) list_.remove(*row);
    rows_.clear();
    if (menu_) {
        menu_->remove();
        menu_.reset();
    }
}

bool MoreActions::menuOpen() const { return menu_ && menu_->get_visible(); }

std::vector<Surface*> MoreActions::menuRows() const {
    std::vector<Surface*> rows;
    for (const auto& row : rows_) rows.push_back(row.get());
    return rows;
}

void MoreActions::openMenu() {
    if (actions_.size() < 2 || !button_) return;
    if (!menu_) {
        menu_ = std::make_unique<Gtk::Popover>(*button_);
        menu_->set_position(Gtk::POS_BOTTOM);
        menu_->get_style_context()->add_class("zuno-menu");
        list_.set_size_request(200, -1);
        for (std::size_t i = 0; i < actions_.size(); ++i) {
            const MoreAction& entry = actions_[i];
            auto row = std::make_unique<Surface>();
            row->get_style_context()->add_class("zuno-menu-row");
            const bool destructive = entry.kind == ButtonKind::destructive;
            if (destructive) row->get_style_context()->add_class("destructive");
            auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            if (entry.icon) {
                auto* icon = Gtk::make_managed<MIcon>(*entry.icon, 20);
                content->pack_start(*icon, Gtk::PACK_SHRINK);
            }
            auto* text = Gtk::make_managed<Gtk::Label>(entry.label);
            text->set_xalign(0);
            text->set_ellipsize(Pango::ELLIPSIZE_END);
            text->set_max_width_chars(34);
            content->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
            row->add(*content);
            row->set_size_request(-1, 44);
            row->setAccessibleLabel(entry.label);
            if (entry.enabled) {
                row->setPrimaryAction([this, i] {
                    // Close first and give focus back to the menu button; then run the action.
                    menu_->popdown();
                    button_->grab_focus();
                    auto action = actions_[i].action;
                    if (action) action();
                });
            }
            list_.pack_start(*row, Gtk::PACK_SHRINK);
            rows_.push_back(std::move(row));
        }
        menu_->add(list_);
        list_.show_all();
        menu_->signal_closed().connect([this] { button_->grab_focus(); });
    }
    // Anchored 8 pixels below the button.
    Gdk::Rectangle anchor(0, button_->get_allocated_height() + 8 - 1, button_->get_allocated_width(), 1);
    menu_->set_pointing_to(anchor);
    menu_->popup();
    for (const auto& row : rows_) {
        if (row->hasPrimaryAction()) {
            row->grab_focus();
            break;
        }
    }
}

}  // namespace zuno
