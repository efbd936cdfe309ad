#include "ui/screens/screen_context.h"

#include <algorithm>
#include <utility>

#include "state/app_model.h"
#include "ui/controls/confirm.h"
#include "ui/theme/theme.h"

namespace zuno {

ScreenContext::ScreenContext(Parts parts)
    : model_(parts.model),
      window_(parts.window),
      engine_(parts.playbackEngine),
      clock_(parts.clock),
      leaveCheck_(std::move(parts.leaveCheck)),
      fullscreenSwitch_(std::move(parts.fullscreenSwitch)),
      layer_(parts.layer),
      artwork_(parts.artwork) {
    width_ = window_.get_width();
    height_ = window_.get_height();
}

void ScreenContext::leave(std::function<void()> move) const {
    if (leaveCheck_) {
        leaveCheck_(std::move(move));
    } else {
        leaveThroughModelGuards(model_, window_, std::move(move));
    }
}

void ScreenContext::setFullscreen(bool on) {
    fullscreen_ = on;
    if (fullscreenSwitch_) {
        fullscreenSwitch_(on);
    } else if (on) {
        window_.fullscreen();
    } else {
        window_.unfullscreen();
    }
}

WidthClass ScreenContext::widthClass() const { return widthClassOf(width_, theme::textScale()); }

bool ScreenContext::noteWindowSize(int width, int height) {
    if (width == width_ && height == height_) return false;
    width_ = width;
    height_ = height;
    return true;
}

void leaveThroughModelGuards(const AppModel& model, Gtk::Window& window, std::function<void()> move) {
    const auto& guards = model.state().navigation.leaveGuards;
    if (std::none_of(guards.begin(), guards.end(), [](const auto& entry) { return entry.second; })) {
        move();
        return;
    }
    confirmDiscard(window, std::move(move));
}

}  // namespace zuno
