#pragma once

// MoreButton: the circular 36-pixel "more" button of tiles; its action receives the anchor
// where the tile's menu opens (see menuAnchor).

#include <functional>
#include <string>
#include <utility>

#include "ui/controls/round_button.h"

namespace zuno {

class MoreButton : public RoundButton {
public:
    // `title` is the tile's title; the button is labelled "More options for" it.
    MoreButton(const std::string& title, std::function<void(int x, int y)> openMenu);

    // 6 pixels below the button's bottom start corner (bottom-left, or bottom-right in
    // right-to-left), in the coordinates of the button's toplevel.
    std::pair<int, int> menuAnchor() const;

private:
    std::function<void(int, int)> openMenu_;
};

}  // namespace zuno
