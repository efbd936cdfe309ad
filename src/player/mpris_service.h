#pragma once

// MprisService: the desktop's media controls and media keys for what plays, as the desktop's
// media-player interface on the session bus (name, object and both interfaces as desktop
// players expose them). It publishes the title, the artwork and whether it plays, and passes
// play, pause, stop, next and previous back to its owner. Nothing is exposed of the stream's
// address. Owned by the surface that plays; the newest one alive is the one on the bus, and the
// bus name is let go with the last. Main loop.

#include <functional>
#include <memory>
#include <string>

namespace zuno {

struct MprisState {
    std::string title;
    std::string artUrl;  // empty when none
    bool playing = false;
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canPause = true;  // false for a live channel
    long long lengthMs = 0;

    bool operator==(const MprisState&) const = default;
};

struct MprisActions {
    std::function<void()> play, pause, playPause, stop, next, previous, raise;
};

class MprisService {
public:
    // The bus name is "org.mpris.MediaPlayer2." followed by `instance` (the program's name).
    MprisService(std::string instance, MprisActions actions);
    ~MprisService();
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // Publishes the state; the desktop hears of what changed.
    void update(const MprisState& state);

    struct Bus;

private:
    std::shared_ptr<Bus> bus_;
    unsigned long long token_ = 0;
};

}  // namespace zuno
