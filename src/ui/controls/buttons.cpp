/*
 * Builds the buttons from a Surface, style classes and a primary action. Whether an MButton can be
 * activated is decided by the action installed on its Surface: disabling or busying it installs an
 * empty one, while action_ keeps the real one to put back. Kind, size and states such as busy or
 * active are passed to the theme as style classes. MoreButton adds to the round button the point
 * where its menu opens, worked out at the time of activation.
 */
#include "ui/controls/buttons.h"

#include <gtkmm/window.h>

#include "ui/controls/feedback.h"
#include "ui/theme/theme.h"

namespace zuno {

// The result doubles as the style class of an MButton, so these strings must match the theme's
// selectors.
std::string_view name(ButtonKind kind) {
    switch (kind) {
    case ButtonKind::primary: return "primary";
    case ButtonKind::secondary: return "secondary";
    case ButtonKind::ghost: return "ghost";
    case ButtonKind::glass: return "glass";
    case ButtonKind::destructive: return "destructive";
    }
    return "secondary";
}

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
    // An icon-only button is square, 44 by 44 at normal size; otherwise -1 leaves the width to the
    // content.
    set_size_request(options_.iconOnly ? height(options_.size) : -1, height(options_.size));
    set_hexpand(options_.expand);
    // Start alignment keeps the button at its natural width; an expanding one keeps the default
    // alignment and fills the space it is given.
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
    if (options_.iconOnly) {
        style->add_class("icon-only");
        // The label is not packed into the row here, so its text stays reachable through the
        // tooltip and the accessible label.
        set_tooltip_text(label);
    } else {
        row_.pack_start(labelWidget_, Gtk::PACK_SHRINK);
    }
    add(row_);
    row_.show_all();
    setAccessibleLabel(label);
    setSelected(options_.selected);
    setAutofocus(options_.autofocus);
    // This also installs the action for the first time; nothing before it in the constructor does.
    setEnabled(options_.enabled);
}

void MButton::setLabel(const std::string& label) {
    text_ = label;
    labelWidget_.set_text(label);
    if (options_.iconOnly) set_tooltip_text(label);
    setAccessibleLabel(label);
}

// action_ is left untouched, so enabling again restores the same action.
void MButton::setEnabled(bool enabled) {
    options_.enabled = enabled;
    setPrimaryAction(enabled ? action_ : std::function<void()>{});
}

void MButton::setBusy(bool busy) {
    // A repeated call must not add a second spinner or pack the icon twice.
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) {
        spinner_ = std::make_unique<Spinner>(iconSize(options_.size));
        row_.pack_start(*spinner_, Gtk::PACK_SHRINK);
        row_.reorder_child(*spinner_, 0);
        spinner_->show();
        // This takes the icon out of the row only; icon_ still owns the widget, which is packed
        // again when the busy state ends.
        if (icon_) row_.remove(*icon_);
        setPrimaryAction({});
        get_style_context()->add_class("busy");
    } else {
        // Destroying the spinner also takes it out of the row, so the icon can return to position
        // 0, before the label.
        spinner_.reset();
        if (icon_) {
            row_.pack_start(*icon_, Gtk::PACK_SHRINK);
            row_.reorder_child(*icon_, 0);
        }
        get_style_context()->remove_class("busy");
        // Goes through setEnabled() and not straight to action_, so a button disabled while busy
        // stays disabled afterwards.
        setEnabled(options_.enabled);
    }
    if (auto accessible = get_accessible()) {
        // Tells assistive technology about the change, which the spinner shows only visually.
        atk_object_notify_state_change(accessible->gobj(), ATK_STATE_BUSY, busy);
    }
}

void MButton::setKind(ButtonKind kind) {
    // The old class is removed while options_.kind still names it; otherwise both kinds would
    // style the button.
    get_style_context()->remove_class(std::string(name(options_.kind)));
    options_.kind = kind;
    get_style_context()->add_class(std::string(name(kind)));
}

void MButton::setIcon(std::optional<IconName> icon) {
    if (icon && icon_) {
        icon_->setIcon(*icon);
    } else if (icon) {
        icon_.emplace(*icon, iconSize(options_.size));
        row_.pack_start(*icon_, Gtk::PACK_SHRINK);
        // pack_start appends after the label, so the icon is moved to the front.
        row_.reorder_child(*icon_, 0);
        icon_->show();
    } else if (icon_) {
        row_.remove(*icon_);
        icon_.reset();
    }
    options_.icon = icon;
}

RoundButton::RoundButton(IconName icon, const std::string& label, std::function<void()> action,
                         Options options)
    : icon_(icon, options.iconSize) {
    get_style_context()->add_class("zuno-round");
    if (options.bare) get_style_context()->add_class("bare");
    set_size_request(options.size, options.size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    add(icon_);
    icon_.show();
    set_tooltip_text(label);
    setAccessibleLabel(label);
    setActive(options.active);
    setPrimaryAction(std::move(action));
}

void RoundButton::setActive(bool active) {
    if (active) {
        get_style_context()->add_class("active");
    } else {
        get_style_context()->remove_class("active");
    }
}

// The base gets an empty action because openMenu_ is constructed only after it; the real one is
// set in the body.
MoreButton::MoreButton(const std::string& title, std::function<void(int, int)> openMenu)
    : RoundButton(IconName::more, title, {}, Options{false, false, 36, 20}),
      openMenu_(std::move(openMenu)) {
    get_style_context()->add_class("zuno-more-button");
    setPrimaryAction([this] {
        // The anchor is computed at each activation, as the button may have moved since the last.
        const auto [x, y] = menuAnchor();
        if (openMenu_) openMenu_(x, y);
    });
}

std::pair<int, int> MoreButton::menuAnchor() const {
    int x = 0, y = 0;
    // The widget calls below need a non-const object, though they change nothing in it.
    auto* self = const_cast<MoreButton*>(this);
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    if (auto* top = self->get_toplevel()) {
        // For a 36-pixel button at (100, 200) in its toplevel the result is (100, 242), or (136,
        // 242) in right-to-left.
        self->translate_coordinates(*top, rtl ? get_allocated_width() : 0, get_allocated_height(), x, y);
    }
    return {x, y + 6};
}

}  // namespace zuno
