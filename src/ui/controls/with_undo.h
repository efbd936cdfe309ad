#pragma once

// WithUndo: wraps a page; while a removal can be undone a bar floats 16 pixels above its bottom
// with the removal's text and an Undo button. Announced as a live region.

#include <functional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "ui/controls/m_button.h"

namespace zuno {

class WithUndo : public Gtk::Overlay {
public:
    explicit WithUndo(Gtk::Widget& content);
    // Shows the bar ("Removed from" the row) and an Undo button running `undo`; an empty title
    // hides it.
    void setPending(const std::string& rowTitle, std::function<void()> undo);
    bool showing() const { return bar_.get_visible(); }

private:
    Gtk::Box bar_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Label text_;
    MButton undoButton_;
    std::function<void()> undo_;
};

}  // namespace zuno
