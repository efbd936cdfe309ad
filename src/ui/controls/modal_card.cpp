/*
 * Lays out the dialog window and leads Escape, Back and the window's delete request into close.
 * That hides the card at once but leaves the deletion to a timer, so the handler that called it
 * returns into a live object.
 */
#include "ui/controls/modal_card.h"

#include <algorithm>

#include <gdk/gdkkeysyms.h>

#include "ui/theme/theme.h"

namespace zuno {

ModalCard* ModalCard::open(Gtk::Window& parent, const std::string& title, int maxWidth) {
    return new ModalCard(parent, title, maxWidth);
}

ModalCard::ModalCard(Gtk::Window& parent, const std::string& title, int maxWidth)
    : Gtk::Window(Gtk::WINDOW_TOPLEVEL) {
    set_transient_for(parent);
    set_modal(true);
    set_decorated(false);
    set_resizable(false);
    set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
    set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
    set_default_size(maxWidth, -1);
    set_title(title);
    card_.get_style_context()->add_class("zuno-dialog");
    // With a maxWidth of 520, a parent 1000 wide gives 520, one of 500 gives 436, and one of 300
    // gives the floor of 280.
    card_.set_size_request(std::min(maxWidth, std::max(280, parent.get_width() - 64)), -1);
    title_.set_text(title);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.set_max_width_chars(30);
    title_.get_style_context()->add_class(theme::styleClass(type::headlineSmall));
    title_.get_accessible()->set_role(Atk::ROLE_HEADING);
    card_.pack_start(title_, Gtk::PACK_SHRINK);
    card_.pack_start(body_, Gtk::PACK_SHRINK);
    add(card_);
    get_accessible()->set_role(Atk::ROLE_DIALOG);
    get_accessible()->set_name(title);
    signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval != GDK_KEY_Escape && event->keyval != GDK_KEY_Back) return false;
            close();
            return true;
        },
        false);
    signal_delete_event().connect([this](GdkEventAny*) {
        close();
        // Stops GTK from destroying the window itself, since close has already arranged the
        // deletion.
        return true;
    });
}

ModalCard::~ModalCard() = default;

void ModalCard::setLeading(Gtk::Widget& widget) {
    card_.pack_start(widget, Gtk::PACK_SHRINK);
    // pack_start puts the widget below the body, so it is then moved to the top.
    card_.reorder_child(widget, 0);
}

void ModalCard::present(Gtk::Widget* focus) {
    show_all();
    if (focus != nullptr) {
        focus->grab_focus();
    } else {
        body_.child_focus(Gtk::DIR_TAB_FORWARD);
    }
}

void ModalCard::close() {
    // A second call, even from the closed callback, must not schedule another deletion.
    if (closing_) return;
    closing_ = true;
    hide();
    // Held in a local, so the callback does not live inside the card while it runs.
    auto closed = std::move(closed_);
    deletion_ = Timer::once(0, [this] { delete this; });
    if (closed) closed();
}

}  // namespace zuno
