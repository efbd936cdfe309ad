#pragma once

// PlaybackMpris: the playback screen on the desktop's media controls. It publishes the item's
// title and artwork and whether it plays, and hands the desktop's play, pause, stop, next and
// previous to the screen as the matching media keys. Lives as long as the screen. Main loop.

#include <functional>
#include <memory>

#include "player/mpris_service.h"
#include "player/playback_controller.h"

namespace zuno {

class PlaybackMpris {
public:
    explicit PlaybackMpris(PlaybackController& controller);
    ~PlaybackMpris();
    PlaybackMpris(const PlaybackMpris&) = delete;
    PlaybackMpris& operator=(const PlaybackMpris&) = delete;

private:
    void publish();

    PlaybackController& controller_;
    MprisService service_;
    std::function<void()> unlisten_;
};

}  // namespace zuno
