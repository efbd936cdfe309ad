/*
 * Shows a message as an icon tile, title, body and action buttons, and lets each be changed in
 * place. The constructor lays out the widgets and then goes through the public text setters, so
 * first texts and later ones take the same path. The two text setters end in announce(), which
 * rebuilds the one accessible name from the stored strings.
 */
#include "ui/controls/state_message.h"

#include "ui/controls/live_region.h"
#include "ui/theme/theme.h"

namespace zuno {

StateMessage::StateMessage(Tone tone, const std::string& title, const std::string& body)
    : StateMessage(tone, toneIcon(tone), title, body) {}

StateMessage::StateMessage(Tone tone, IconName icon, const std::string& title, const std::string& body)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), tone_(tone), icon_(icon, 30, toneColor(tone)) {
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    tile_.get_style_context()->add_class(theme::kMessageTile);
    tile_.set_size_request(64, 64);
    tile_.set_halign(Gtk::ALIGN_CENTER);
    tile_.pack_start(icon_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(tile_, Gtk::PACK_SHRINK);
    title_.set_justify(Gtk::JUSTIFY_CENTER);
    title_.set_line_wrap(true);
    title_.set_max_width_chars(40);
    title_.set_margin_top(18);
    title_.get_style_context()->add_class(theme::styleClass(type::titleLarge));
    pack_start(title_, Gtk::PACK_SHRINK);
    body_.set_justify(Gtk::JUSTIFY_CENTER);
    body_.set_line_wrap(true);
    body_.set_max_width_chars(52);
    body_.set_margin_top(8);
    body_.get_style_context()->add_class(theme::styleClass(type::body));
    body_.get_style_context()->add_class("zuno-secondary-text");
    // The body and the actions opt out of show_all(), so an owner showing the whole message does
    // not reveal an empty label or button area. setBody() and addAction() show them when there is
    // something to see.
    body_.set_no_show_all(true);
    pack_start(body_, Gtk::PACK_SHRINK);
    actions_.set_selection_mode(Gtk::SELECTION_NONE);
    actions_.set_column_spacing(12);
    actions_.set_row_spacing(12);
    actions_.set_halign(Gtk::ALIGN_CENTER);
    actions_.set_margin_top(20);
    actions_.set_no_show_all(true);
    pack_start(actions_, Gtk::PACK_SHRINK);
    announceAsLiveRegion(*this);
    setTitle(title);
    setBody(body);
}

// The icon test needs the old tone, so it runs before tone_ is overwritten. The colour changes in
// either case.
void StateMessage::setTone(Tone tone) {
    // A tone's own icon follows the tone; another icon stays.
    if (icon_.icon() == toneIcon(tone_)) icon_.setIcon(toneIcon(tone));
    tone_ = tone;
    icon_.setColor(toneColor(tone));
}

void StateMessage::setIcon(IconName icon) { icon_.setIcon(icon); }

void StateMessage::setTitle(const std::string& title) {
    // An empty title passes this test even when unchanged, so construction with no title still
    // sets the accessible name.
    if (title == titleText_ && !title.empty()) return;
    titleText_ = title;
    title_.set_text(title);
    announce();
}

void StateMessage::setBody(const std::string& body) {
    if (body == bodyText_) return;
    bodyText_ = body;
    body_.set_text(body);
    body_.set_visible(!body.empty());
    announce();
}

// Title "Offline" and body "Try again" give the name "Offline. Try again"; with no body it is the
// title alone.
void StateMessage::announce() {
    get_accessible()->set_name(bodyText_.empty() ? titleText_ : titleText_ + ". " + bodyText_);
}

void StateMessage::addAction(Gtk::Widget& button) {
    actions_.add(button);
    // The flow box wraps the button in a child of its own, which would otherwise be an extra Tab
    // stop before the button.
    if (auto* child = dynamic_cast<Gtk::FlowBoxChild*>(button.get_parent())) {
        child->set_can_focus(false);
        child->show();
    }
    button.show();
    actions_.show();
}

}  // namespace zuno
