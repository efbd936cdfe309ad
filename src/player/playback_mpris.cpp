/*
 * Links a PlaybackController with the desktop's media service in both directions. Desktop commands
 * arrive through the callbacks built by actionsFor() and enter the controller as key presses;
 * state goes back out through publish(), once at construction and then on session events.
 */
#include "player/playback_mpris.h"

namespace zuno {

namespace {

MprisActions actionsFor(PlaybackController& controller) {
    auto key = [&controller](PlaybackKey key) {
        // The callback holds a reference to the controller itself, so the controller must outlive
        // the service.
        return [&controller, key] { controller.key({.key = key, .code = 0, .rootFocused = false}); };
    };
    return {.play = key(PlaybackKey::mediaPlay),
            .pause = key(PlaybackKey::mediaPause),
            .playPause = key(PlaybackKey::mediaPlayPause),
            .stop = key(PlaybackKey::mediaStop),
            .next = key(PlaybackKey::mediaTrackNext),
            .previous = key(PlaybackKey::mediaTrackPrevious),
            .raise = {}};
}

}  // namespace

PlaybackMpris::PlaybackMpris(PlaybackController& controller)
    : controller_(controller), service_("zuno", actionsFor(controller)) {
    unlisten_ = controller_.session().listen([this](const PlayerEvent& event) {
        // A duration event replaces a length published while it was still unknown (0); position
        // events are ignored.
        if (event.change == PlayerChange::playing || event.change == PlayerChange::duration) publish();
    });
    publish();
}

PlaybackMpris::~PlaybackMpris() {
    // The listener captures this, so it must be removed before the object goes.
    if (unlisten_) unlisten_();
}

void PlaybackMpris::publish() {
    const auto& input = controller_.input();
    // A channel handler enables both next and previous, whatever onNext and onPrevious hold.
    const bool channels = static_cast<bool>(input.onChangeChannel);
    service_.update({.title = input.item.title.str(),
                     .artUrl = input.item.artworkUrl ? input.item.artworkUrl->str() : "",
                     .playing = controller_.player().playing,
                     .canGoNext = channels || static_cast<bool>(input.onNext),
                     .canGoPrevious = channels || static_cast<bool>(input.onPrevious),
                     .canPause = !controller_.live(),
                     .lengthMs = controller_.live() ? 0 : controller_.player().durationMs});
}

}  // namespace zuno
