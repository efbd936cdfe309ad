/*
 * Assembles a button from an icon, a label and a temporary spinner in one centred row, and keeps
 * its current settings in options_. Activation is switched off by installing an empty primary
 * action, while action_ keeps the real one for later. The constructor passes its options through
 * the same setters that owners use afterwards, so both paths give the same result.
 */
#include "ui/controls/m_button.h"

#include "ui/controls/spinner.h"
#include "ui/theme/theme.h"

namespace zuno {

int MButton::height(ButtonSize size) {
    switch (size) {
    case ButtonSize::small: return 36;
    case ButtonSize::large: return 50;
    case ButtonSize::normal: break;
    }
    return 44;
}

int MButton::iconSize(ButtonSize size) {
    switch (size) {
    case ButtonSize::small: return 18;
    case ButtonSize::large: return 22;
    case ButtonSize::normal: break;
    }
    return 20;
}

MButton::MButton(const std::string& label, std::function<void()> action, Options options)
    : text_(label), action_(std::move(action)), options_(options) {
    auto style = get_style_context();
    style->add_class("zuno-button");
    style->add_class(std::string(name(options_.kind)));
    style->add_class(options_.size == ButtonSize::small   ? "small"
                     : options_.size == ButtonSize::large ? "large"
                                                          : "normal");
    set_hexpand(options_.expand);
    if (!options_.expand) set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    row_.set_halign(Gtk::ALIGN_CENTER);
    if (options_.icon) {
        icon_.emplace(*options_.icon, iconSize(options_.size));
        row_.pack_start(*icon_, Gtk::PACK_SHRINK);
    }
    labelWidget_.set_text(label);
    labelWidget_.set_ellipsize(Pango::ELLIPSIZE_END);
    labelWidget_.set_single_line_mode(true);
    // Shown or hidden by setIconOnly() alone, whatever show_all() an owner runs.
    labelWidget_.set_no_show_all(true);
    row_.pack_start(labelWidget_, Gtk::PACK_SHRINK);
    add(row_);
    row_.show_all();
    const bool iconOnly = options_.iconOnly;
    // Stores the opposite value first, because setIconOnly() returns early when nothing changes.
    // With false requested, the stored true makes the call below go through and set the size and
    // the label's visibility.
    options_.iconOnly = !iconOnly;
    setIconOnly(iconOnly);
    setAccessibleLabel(label);
    setSelected(options_.selected);
    setAutofocus(options_.autofocus);
    setEnabled(options_.enabled);
}

void MButton::setLabel(const std::string& label) {
    text_ = label;
    labelWidget_.set_text(label);
    // With a visible label there is no tooltip to update; setIconOnly() takes the text from text_
    // when it needs one.
    if (options_.iconOnly) set_tooltip_text(label);
    setAccessibleLabel(label);
}

void MButton::setIconOnly(bool iconOnly) {
    if (iconOnly == options_.iconOnly) return;
    options_.iconOnly = iconOnly;
    // A width of -1 leaves the natural width. Icon-only uses the height for both sides, so a small
    // button becomes 36 by 36.
    set_size_request(iconOnly ? height(options_.size) : -1, height(options_.size));
    labelWidget_.set_visible(!iconOnly);
    if (iconOnly) {
        get_style_context()->add_class("icon-only");
        set_tooltip_text(text_);
    } else {
        get_style_context()->remove_class("icon-only");
        set_has_tooltip(false);
    }
}

void MButton::setEnabled(bool enabled) {
    options_.enabled = enabled;
    // The empty function replaces only the installed action; action_ is untouched, so enabling
    // again restores it.
    setPrimaryAction(enabled ? action_ : std::function<void()>{});
}

void MButton::setBusy(bool busy) {
    // Without this check a second setBusy(true) would replace the spinner and try to remove an
    // icon that has already left the row.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        spinner_ = std::make_unique<Spinner>(iconSize(options_.size));
        row_.pack_start(*spinner_, Gtk::PACK_SHRINK);
        // pack_start() appends after the label, so the spinner has to be moved to the front, where
        // the icon was.
        row_.reorder_child(*spinner_, 0);
        spinner_->show();
        // Only taken out of the row. icon_ keeps the widget, so it can be packed again when busy
        // ends.
        if (icon_) row_.remove(*icon_);
        // Clears the action without going through setEnabled(), so options_.enabled still holds
        // the owner's choice and is applied again when busy ends.
        setPrimaryAction({});
        get_style_context()->add_class("busy");
    } else {
        // Destroying the widget also takes it out of the row, so no separate remove is needed.
        spinner_.reset();
        if (icon_) {
            row_.pack_start(*icon_, Gtk::PACK_SHRINK);
            row_.reorder_child(*icon_, 0);
        }
        get_style_context()->remove_class("busy");
        setEnabled(options_.enabled);
    }
    if (auto accessible = get_accessible()) {
        atk_object_notify_state_change(accessible->gobj(), ATK_STATE_BUSY, busy);
    }
}

void MButton::setKind(ButtonKind kind) {
    // Must run before options_.kind is overwritten, since the old kind names the class to remove.
    get_style_context()->remove_class(std::string(name(options_.kind)));
    options_.kind = kind;
    get_style_context()->add_class(std::string(name(kind)));
}

void MButton::setIcon(std::optional<IconName> icon) {
    // An existing icon is changed in place, which keeps its position in the row.
    if (icon && icon_) {
        icon_->setIcon(*icon);
    } else if (icon) {
        icon_.emplace(*icon, iconSize(options_.size));
        row_.pack_start(*icon_, Gtk::PACK_SHRINK);
        row_.reorder_child(*icon_, 0);
        icon_->show();
    } else if (icon_) {
        row_.remove(*icon_);
        icon_.reset();
    }
    options_.icon = icon;
}

}  // namespace zuno
