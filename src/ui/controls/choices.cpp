/*
 * Builds selectable controls on top of Surface, plus plain GTK containers that arrange tabs and
 * buttons. The Surface controls pack their children, set an accessible label, register an action
 * through setPrimaryAction and carry the chosen state through setSelected. Chips, tabs and rail
 * entries leave their state to the owner, who updates it with setChosen, whereas a checkbox row
 * flips its own. The two-button row chooses its orientation from the width it is allocated.
 */
#include "ui/controls/choices.h"

#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"
#include "ui/theme/theme.h"

namespace zuno {

MChip::MChip(const std::string& label, bool selected, std::function<void()> action) {
    get_style_context()->add_class("zuno-chip");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    label_.set_text(label);
    row_.pack_start(check_, Gtk::PACK_SHRINK);
    row_.pack_start(label_, Gtk::PACK_SHRINK);
    add(row_);
    row_.show_all();
    // Set after the row's own show_all, so from here setChosen alone decides visibility. Without
    // it, a later show_all on a parent would reveal the check of an unselected chip.
    check_.set_no_show_all(true);
    setAccessibleLabel(label);
    // Activation only runs the action; the chip does not mark itself, so the owner has to call
    // setChosen.
    setPrimaryAction(std::move(action));
    setChosen(selected);
}

void MChip::setChosen(bool selected) {
    setSelected(selected);
    // A hidden child takes no room in a GTK box, so the chip grows and shrinks with its check.
    check_.set_visible(selected);
}

MTab::MTab(const std::string& label, bool selected, std::function<void()> action) {
    get_style_context()->add_class("zuno-tab");
    dot_.set_size_request(7, 7);
    dot_.set_valign(Gtk::ALIGN_CENTER);
    dot_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        // Radius 3.5 around (3.5, 3.5) fills the 7-pixel square exactly.
        cr->arc(3.5, 3.5, 3.5, 0, 2 * M_PI);
        setSourceArgb(cr->cobj(), palette::accent);
        cr->fill();
        return true;
    });
    label_.set_text(label);
    row_.pack_start(dot_, Gtk::PACK_SHRINK);
    row_.pack_start(label_, Gtk::PACK_SHRINK);
    add(row_);
    row_.show_all();
    // As with the chip's check, this keeps a parent's show_all from bringing back the dot of an
    // unselected tab.
    dot_.set_no_show_all(true);
    setAccessibleLabel(label);
    setPrimaryAction(std::move(action));
    setChosen(selected);
}

void MTab::setChosen(bool selected) {
    setSelected(selected);
    dot_.set_visible(selected);
}

TabTrack::TabTrack() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 2) {
    get_style_context()->add_class("zuno-tab-track");
    set_halign(Gtk::ALIGN_START);
}

RailEntry::RailEntry(const std::string& label, std::optional<IconName> icon, std::string badge,
                     bool selected, std::function<void()> action) {
    get_style_context()->add_class("zuno-rail-entry");
    set_hexpand(true);
    lead_.set_size_request(24, -1);
    // An icon wins over the badge: when one is given, the badge text is ignored and badge_ stays
    // outside the widget tree. The 24-pixel lead column lines up the labels of both kinds.
    if (icon) {
        icon_.emplace(*icon, 20);
        lead_.pack_start(*icon_, Gtk::PACK_EXPAND_WIDGET);
    } else {
        badge_.set_text(badge);
        badge_.get_style_context()->add_class(theme::styleClass(type::labelSmall));
        lead_.pack_start(badge_, Gtk::PACK_EXPAND_WIDGET);
    }
    label_.set_text(label);
    // GTK honours the line limit only when wrapping and ellipsizing are both on, so these three
    // calls belong together.
    label_.set_lines(2);
    label_.set_line_wrap(true);
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    label_.set_xalign(0);
    row_.pack_start(lead_, Gtk::PACK_SHRINK);
    row_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
    add(row_);
    row_.show_all();
    setAccessibleLabel(label);
    setPrimaryAction(std::move(action));
    // The icon colour depends on the highlight as well as on selection, so it has to be worked out
    // again when either changes.
    highlightChanged().connect([this] { restyle(); });
    setChosen(selected);
}

void RailEntry::setChosen(bool selected) {
    setSelected(selected);
    restyle();
}

// Recolours the icon from the current highlight and selection. Entries with a badge have no icon
// and return at once.
void RailEntry::restyle() {
    if (!icon_) return;
    if (focusHighlighted()) {
        icon_->setColor(std::nullopt);  // ink from the highlight
    } else {
        icon_->setColor(selected() ? palette::accentLight : palette::secondaryText);
    }
}

ChoiceRow::ChoiceRow(const std::string& title, const std::string& caption, bool chosen,
                     bool enabled, std::function<void()> action) {
    get_style_context()->add_class("zuno-row");
    set_hexpand(true);
    title_.set_text(title);
    title_.set_xalign(0);
    title_.get_style_context()->add_class(theme::styleClass(type::titleMedium));
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    if (!caption.empty()) {
        caption_.set_text(caption);
        caption_.set_xalign(0);
        caption_.set_line_wrap(true);
        caption_.get_style_context()->add_class(theme::styleClass(type::caption));
        caption_.get_style_context()->add_class("zuno-secondary-text");
        texts_.pack_start(caption_, Gtk::PACK_SHRINK);
    }
    // Fixed even without a check, so that the text width does not depend on the choice.
    checkColumn_.set_size_request(30, -1);
    if (chosen) checkColumn_.pack_start(check_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_end(checkColumn_, Gtk::PACK_SHRINK);
    add(row_);
    row_.show_all();
    setAccessibleLabel(caption.empty() ? title : title + ", " + caption);
    setSelected(chosen);
    // A disabled row drops the action instead of registering one that does nothing.
    if (enabled) setPrimaryAction(std::move(action));
}

CheckboxRow::CheckboxRow(const std::string& title, bool on, std::function<void(bool)> changed)
    : on_(on) {
    get_style_context()->add_class("zuno-row");
    set_hexpand(true);
    title_.set_text(title);
    title_.set_xalign(0);
    title_.get_style_context()->add_class(theme::styleClass(type::titleMedium));
    box_.set_size_request(24, 24);
    box_.set_valign(Gtk::ALIGN_CENTER);
    box_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        cairo_t* c = cr->cobj();
        if (on_) {
            roundedRect(c, 0, 0, 24, 24, 7);
            setSourceArgb(c, palette::accent);
            cairo_fill(c);
            // An 18-pixel check with a 3-pixel margin on each side: 3 + 18 + 3 = 24.
            Icons::paint(c, IconName::check, 3, 3, 18, palette::white, false);
        } else {
            roundedRect(c, 1, 1, 22, 22, 6);
            setSourceArgb(c, palette::border);
            cairo_set_line_width(c, 2);
            cairo_stroke(c);
        }
        return true;
    });
    row_.pack_start(title_, Gtk::PACK_EXPAND_WIDGET);
    row_.pack_end(box_, Gtk::PACK_SHRINK);
    add(row_);
    row_.show_all();
    setAccessibleLabel(title);
    setSelected(on);
    // The callback runs last, so code that calls on() from inside it already sees the new value.
    // An empty callback is allowed and skipped.
    setPrimaryAction([this, changed = std::move(changed)] {
        on_ = !on_;
        setSelected(on_);
        box_.queue_draw();
        if (changed) changed(on_);
    });
}

DecisionRow::DecisionRow(MButton& first, MButton& second)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10), first_(first), second_(second) {
    // Homogeneous packing gives both buttons equal widths side by side, and equal heights when
    // stacked.
    set_homogeneous(true);
    set_hexpand(true);
    set_halign(Gtk::ALIGN_FILL);
    first_.set_hexpand(true);
    second_.set_hexpand(true);
    first_.set_halign(Gtk::ALIGN_FILL);
    second_.set_halign(Gtk::ALIGN_FILL);
    pack_start(first_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(second_, Gtk::PACK_EXPAND_WIDGET);
}

// Caps and centres the allocation before the base class places the buttons. Given x 0 and width
// 800, the row takes x 120 and width 560.
void DecisionRow::on_size_allocate(Gtk::Allocation& allocation) {
    if (allocation.get_width() > 560) {
        // Never wider than 560: centre the row in what it was given.
        allocation.set_x(allocation.get_x() + (allocation.get_width() - 560) / 2);
        allocation.set_width(560);
    }
    Gtk::Box::on_size_allocate(allocation);
    // At 396 each button gets (396 - 10) / 2 = 193 pixels; below that they are stacked.
    const auto wanted = allocation.get_width() >= 396 ? Gtk::ORIENTATION_HORIZONTAL
                                                      : Gtk::ORIENTATION_VERTICAL;
    // Comparing with the current orientation ends the cycle, since set_orientation itself causes
    // another allocation. That next pass also corrects a choice that went stale because the width
    // changed while the timer was pending.
    if (wanted != get_orientation() && !relayout_.pending()) {
        // Changing the layout inside an allocation would re-enter it; do it on the next turn.
        relayout_ = Timer::once(0, [this, wanted] { set_orientation(wanted); });
    }
}

RecoveryActions::RecoveryActions() {
    set_selection_mode(Gtk::SELECTION_NONE);
    set_column_spacing(8);
    set_row_spacing(4);
    set_homogeneous(false);
    set_max_children_per_line(8);
    set_halign(Gtk::ALIGN_START);
}

// A flow box wraps what it is given in a FlowBoxChild, so get_parent() returns that wrapper only
// after add() has run.
void RecoveryActions::addButton(Gtk::Widget& button) {
    add(button);
    // The flow box's own child must not take focus: the button inside does.
    if (auto* child = dynamic_cast<Gtk::FlowBoxChild*>(button.get_parent())) child->set_can_focus(false);
}

}  // namespace zuno
