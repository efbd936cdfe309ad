/*
 * Turns a press into a call of openMenu_ with the point where the menu belongs, measured in the
 * toplevel's coordinates.
 */
#include "ui/controls/more_button.h"

#include "ui/strings/format.h"
#include "ui/strings/strings.h"

namespace zuno {

MoreButton::MoreButton(const std::string& title, std::function<void(int, int)> openMenu)
    : RoundButton(IconName::more, currentStrings().moreOptions(format::isolate(title)), {}, Options{false, false, 36, 20}),
      openMenu_(std::move(openMenu)) {
    get_style_context()->add_class("zuno-more-button");
    setPrimaryAction([this] {
        const auto [x, y] = menuAnchor();
        if (openMenu_) openMenu_(x, y);
    });
}

std::pair<int, int> MoreButton::menuAnchor() const {
    int x = 0, y = 0;
    auto* self = const_cast<MoreButton*>(this);
    const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
    if (auto* top = self->get_toplevel()) {
        // Takes the bottom corner on the side where the line starts. A 36 by 36 button at (100,
        // 40) gives (100, 82), or (136, 82) right to left, with the gap of 6 added.
        self->translate_coordinates(*top, rtl ? get_allocated_width() : 0, get_allocated_height(), x, y);
    }
    return {x, y + 6};
}

}  // namespace zuno
