/*
 * Builds a row from a narrow lead, holding an icon or badge text, and a wrapping label, then tints
 * the icon as its state changes. Selection and key highlight are kept by the base surface; restyle
 * reads both, so it must run after either changes.
 */
#include "ui/controls/rail_entry.h"

#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {

RailEntry::RailEntry(const std::string& label, std::optional<IconName> icon, std::string badge,
                     bool selected, std::function<void()> action) {
    get_style_context()->add_class("zuno-rail-entry");
    set_hexpand(true);
    // The minimum width keeps labels aligned between entries with icons and those with short
    // badges.
    lead_.set_size_request(24, -1);
    if (icon) {
        icon_.emplace(*icon, 20);
        lead_.pack_start(*icon_, Gtk::PACK_EXPAND_WIDGET);
    } else {
        badge_.set_text(badge);
        badge_.get_style_context()->add_class(theme::styleClass(type::labelSmall));
        lead_.pack_start(badge_, Gtk::PACK_EXPAND_WIDGET);
    }
    label_.set_text(label);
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
    highlightChanged().connect([this] { restyle(); });
    setChosen(selected);
}

void RailEntry::setChosen(bool selected) {
    setSelected(selected);
    // Changing the selection emits no highlight signal, so the icon is recoloured here. This also
    // gives it its first colour when the constructor passes false, which setSelected ignores as
    // unchanged.
    restyle();
}

void RailEntry::restyle() {
    if (!icon_) return;
    if (focusHighlighted()) {
        icon_->setColor(std::nullopt);  // ink from the highlight
    } else {
        icon_->setColor(selected() ? palette::accentLight : palette::secondaryText);
    }
}

}  // namespace zuno
