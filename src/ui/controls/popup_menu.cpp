#include "ui/controls/popup_menu.h"

#include <algorithm>

#include <gtkmm/label.h>

#include "ui/controls/m_icon.h"

namespace zuno {

namespace {
constexpr int kMinWidth = 200;
constexpr int kMaxWidthChars = 34;  // about 420 pixels of label text
constexpr int kRowHeight = 44;
}  // namespace

PopupMenu::PopupMenu(Gtk::Widget& anchor, std::vector<MenuEntry> entries)
    : anchor_(anchor), entries_(std::move(entries)), popover_(anchor) {
    popover_.set_position(Gtk::POS_BOTTOM);
    popover_.set_modal(true);
    popover_.get_style_context()->add_class("zuno-menu");
    popover_.get_accessible()->set_role(Atk::ROLE_MENU);
    list_.set_size_request(kMinWidth, -1);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const MenuEntry& entry = entries_[i];
        auto row = std::make_unique<Surface>();
        row->get_style_context()->add_class("zuno-menu-row");
        if (entry.destructive) row->get_style_context()->add_class("destructive");
        auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
        if (entry.icon) content->pack_start(*Gtk::make_managed<MIcon>(*entry.icon, 20), Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>(entry.label);
        text->set_xalign(0);
        text->set_ellipsize(Pango::ELLIPSIZE_END);
        text->set_max_width_chars(kMaxWidthChars);
        content->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
        row->add(*content);
        row->set_size_request(-1, kRowHeight);
        row->setAccessibleLabel(entry.label);
        row->get_accessible()->set_role(Atk::ROLE_MENU_ITEM);
        if (entry.enabled) {
            row->setPrimaryAction([this, i] {
                close();
                auto action = entries_[i].action;
                if (action) action();
            });
        }
        list_.pack_start(*row, Gtk::PACK_SHRINK);
        rows_.push_back(std::move(row));
    }
    popover_.add(list_);
    list_.show_all();
    popover_.signal_closed().connect([this] { anchor_.grab_focus(); });
}

PopupMenu::~PopupMenu() {
    focusOnMap_.disconnect();
    // Rows leave the list and the list leaves the menu before they go.
    for (auto& row : rows_) list_.remove(*row);
    rows_.clear();
    popover_.remove();
}

void PopupMenu::open(std::optional<std::pair<double, double>> pointer) {
    withPointer_ = pointer.has_value();
    // The anchor's own bottom edge: the menu's 8-pixel tail then reaches from it down to the
    // menu. A target outside the anchor would lie outside the scrolled row that holds a tile
    // (a rail is only as tall as its tiles), and the toolkit keeps a popover whose target is
    // scrolled out of sight off the screen while it still takes the focus.
    Gdk::Rectangle at(0, std::max(anchor_.get_allocated_height() - 1, 0), anchor_.get_allocated_width(), 1);
    if (pointer) {
        // From the screen to the anchor: through the toplevel's origin.
        Gtk::Widget* top = anchor_.get_toplevel();
        int originX = 0, originY = 0;
        if (top != nullptr && top->get_window()) top->get_window()->get_origin(originX, originY);
        int x = 0, y = 0;
        if (top != nullptr &&
            top->translate_coordinates(anchor_, static_cast<int>(pointer->first) - originX,
                                       static_cast<int>(pointer->second) - originY, x, y)) {
            at = Gdk::Rectangle(x, y, 1, 1);
        }
    }
    popover_.set_pointing_to(at);
    popover_.popup();
    focusFirstRow();
    // Opened from a key handler, the menu is put on screen after it; the focus moves in then.
    focusOnMap_.disconnect();
    focusOnMap_ = popover_.signal_map().connect([this] {
        focusOnMap_.disconnect();
        focusFirstRow();
    }, true);
}

void PopupMenu::focusFirstRow() {
    for (const auto& row : rows_) {
        if (row->hasPrimaryAction()) {
            row->grab_focus();
            break;
        }
    }
}

void PopupMenu::close() {
    if (popover_.get_visible()) popover_.popdown();
    anchor_.grab_focus();
}

std::vector<Surface*> PopupMenu::rows() const {
    std::vector<Surface*> rows;
    for (const auto& row : rows_) rows.push_back(row.get());
    return rows;
}

}  // namespace zuno
