#pragma once

// PopupMenu: a menu of actions that opens at a pointer position or just under the widget it
// belongs to: rows 44 pixels high with an icon and a label, 200 to 420 pixels wide, on the
// panel colour with a 12-pixel radius and a 1-pixel border. The first enabled row takes the
// focus; choosing a row closes the menu, gives the focus back to the widget and then runs the
// row's action; Escape closes it. Main loop only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/popover.h>

#include "ui/controls/surface.h"
#include "ui/theme/icons.h"

namespace zuno {

struct MenuEntry {
    std::string key;
    std::string label;
    std::optional<IconName> icon{};
    std::function<void()> action{};
    bool enabled = true;
    bool destructive = false;
};

class PopupMenu {
public:
    // `anchor` must outlive the menu.
    PopupMenu(Gtk::Widget& anchor, std::vector<MenuEntry> entries);
    ~PopupMenu();
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    // Opens at `pointer` (screen coordinates of the press that asked for it, as a Surface's
    // secondary action reports them), or 8 pixels below the anchor without one.
    void open(std::optional<std::pair<double, double>> pointer = std::nullopt);
    void close();
    bool isOpen() const { return popover_.get_visible(); }
    // Whether the last open() came from a pointer.
    bool openedWithPointer() const { return withPointer_; }

    std::vector<Surface*> rows() const;
    Gtk::Popover& popover() { return popover_; }

private:
    void focusFirstRow();

    Gtk::Widget& anchor_;
    std::vector<MenuEntry> entries_;
    bool withPointer_ = false;
    Gtk::Popover popover_;
    Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 2};
    std::vector<std::unique_ptr<Surface>> rows_;
    sigc::connection focusOnMap_;
};

}  // namespace zuno
