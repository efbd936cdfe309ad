#pragma once

// RoundButton: a circular icon button over video and artwork; white when active, translucent
// (or bare) otherwise. Its label is its tooltip and accessible name. A Surface.

#include <functional>
#include <string>

#include "ui/controls/m_icon.h"
#include "ui/controls/surface.h"

namespace zuno {

class RoundButton : public Surface {
public:
    struct Options {
        bool active = false;
        bool bare = false;
        int size = 48;
        int iconSize = 24;
    };
    RoundButton(IconName icon, const std::string& label, std::function<void()> action, Options options);
    RoundButton(IconName icon, const std::string& label, std::function<void()> action)
        : RoundButton(icon, label, std::move(action), Options{}) {}

    void setActive(bool active);
    void setIcon(IconName icon) { icon_.setIcon(icon); }

private:
    MIcon icon_;
};

}  // namespace zuno
