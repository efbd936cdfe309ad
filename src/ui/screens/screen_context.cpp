/*
 * Keeps the references and pointers it is given without owning them, so they must outlive it.
 * Leaving and full screen go through the supplied callback, or straight to the model or window
 * when there is none.
 */
#include "ui/screens/screen_context.h"

#include <algorithm>
#include <utility>

#include "state/app_model.h"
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
        model_.leave(std::move(move));
    }
}

void ScreenContext::setFullscreen(bool on) {
    // Set before the window has acted on the request; noteFullscreen() later records the state the
    // shell sees.
    fullscreen_ = on;
    if (fullscreenSwitch_) {
        fullscreenSwitch_(on);
    } else if (on) {
        window_.fullscreen();
    } else {
        window_.unfullscreen();
    }
}

// Worked out on each call, so a new text scale counts without a resize.
WidthClass ScreenContext::widthClass() const { return widthClassOf(width_, theme::textScale()); }

bool ScreenContext::noteWindowSize(int width, int height) {
    if (width == width_ && height == height_) return false;
    width_ = width;
    height_ = height;
    return true;
}


}  // namespace zuno
