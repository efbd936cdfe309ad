/*
 * Sets up a surface as a centred icon button of a requested size and switches its look through
 * style classes.
 */
#include "ui/controls/round_button.h"

namespace zuno {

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
    // An empty action leaves the button insensitive until a later setPrimaryAction supplies one,
    // which is how MoreButton uses this constructor.
    setPrimaryAction(std::move(action));
}

void RoundButton::setActive(bool active) {
    if (active) {
        get_style_context()->add_class("active");
    } else {
        get_style_context()->remove_class("active");
    }
}

}  // namespace zuno
