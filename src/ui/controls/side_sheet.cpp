#include "ui/controls/side_sheet.h"

#include <gtkmm/window.h>

namespace zuno {

namespace {

bool inside(Gtk::Widget* widget, Gtk::Widget& ancestor) {
    for (; widget != nullptr; widget = widget->get_parent()) {
        if (widget == &ancestor) return true;
    }
    return false;
}

// The first control in `widget` that can take the focus. Found by hand: while the panel slides
// in it may not be drawable yet, which the toolkit's own focus search requires.
Gtk::Widget* firstFocusable(Gtk::Widget& widget) {
    if (!widget.get_visible() || !widget.is_sensitive()) return nullptr;
    if (widget.get_can_focus()) return &widget;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = firstFocusable(*child)) return found;
        }
    }
    return nullptr;
}

}  // namespace

SideSheet::SideSheet(Gtk::Overlay& layer, int width) : layer_(layer), back_(panel_, [this] { close(); }) {
    barrier_.get_style_context()->add_class("zuno-scrim");
    barrier_.set_hexpand(true);
    barrier_.signal_button_press_event().connect([this](GdkEventButton*) {
        close();
        return true;
    });
    panel_.get_style_context()->add_class("zuno-sheet");
    panel_.set_size_request(width, -1);
    panel_.get_accessible()->set_role(Atk::ROLE_DIALOG);
    content_.set_margin_start(24);
    content_.set_margin_end(24);
    content_.set_margin_top(24);
    content_.set_margin_bottom(24);
    panel_.add(content_);
    revealer_.set_transition_duration(kSlideMs);
    revealer_.add(panel_);
    revealer_.set_hexpand(false);
    root_.pack_start(barrier_, Gtk::PACK_EXPAND_WIDGET);
    root_.pack_start(revealer_, Gtk::PACK_SHRINK);
    root_.set_no_show_all(true);
    layer_.add_overlay(root_);
    // Once the slide out has ended, the layer goes so the screen takes pointer input again.
    hidden_ = revealer_.property_child_revealed().signal_changed().connect([this] {
        if (!open_ && !revealer_.get_child_revealed()) root_.hide();
    });
}

SideSheet::~SideSheet() {
    focusWatch_.disconnect();
    returnFocusGone_.disconnect();
    hidden_.disconnect();
    static_cast<Gtk::Container&>(layer_).remove(root_);
}

void SideSheet::setLabel(const std::string& label) { panel_.get_accessible()->set_name(label); }

void SideSheet::open() {
    if (open_) return;
    open_ = true;
    // In from the end edge, which is the left one in right-to-left languages.
    revealer_.set_transition_type(root_.get_direction() == Gtk::TEXT_DIR_RTL ? Gtk::REVEALER_TRANSITION_TYPE_SLIDE_RIGHT
                                                                             : Gtk::REVEALER_TRANSITION_TYPE_SLIDE_LEFT);
    auto* window = dynamic_cast<Gtk::Window*>(layer_.get_toplevel());
    returnFocus_ = window != nullptr ? window->get_focus() : nullptr;
    if (returnFocus_ != nullptr) {
        returnFocusGone_ = returnFocus_->signal_unmap().connect([this] { returnFocus_ = nullptr; });
    }
    root_.set_no_show_all(false);
    root_.show_all();
    root_.set_no_show_all(true);
    revealer_.set_reveal_child(true);
    if (Gtk::Widget* first = firstFocusable(content_)) first->grab_focus();
    if (window != nullptr) {
        focusWatch_ = window->signal_set_focus().connect([this](Gtk::Widget* focus) { keepFocusInside(focus); });
    }
}

void SideSheet::close() {
    if (!open_) return;
    open_ = false;
    focusWatch_.disconnect();
    revealer_.set_reveal_child(false);
    barrier_.hide();
    if (!revealer_.get_child_revealed()) root_.hide();
    Gtk::Widget* back = returnFocus_;
    returnFocusGone_.disconnect();
    returnFocus_ = nullptr;
    if (back != nullptr) back->grab_focus();
    if (closed_) closed_();
}

// The focus trap: a move of the focus out of the panel brings it back to the panel's first
// control (Tab past the last one, a click behind the barrier, a screen grabbing the focus).
void SideSheet::keepFocusInside(Gtk::Widget* focus) {
    if (!open_ || focus == nullptr || inside(focus, panel_)) return;
    // Not from inside the window's own focus change.
    refocus_ = Timer::once(0, [this] {
        if (!open_) return;
        if (Gtk::Widget* first = firstFocusable(content_)) first->grab_focus();
    });
}

}  // namespace zuno
