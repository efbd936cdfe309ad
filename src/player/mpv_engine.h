#pragma once

// MpvEngine: the PlaybackEngine over libmpv, with the program's settings for every session. On
// its own it draws no pictures (zuno-tool's probe, tests without a window); the player library's
// engine adds the views that draw through the engine's render API. The desktop program reaches
// it only through that library (LibraryPlaybackEngine). Main loop only.

#include <memory>

#include "player/playback_engine.h"

namespace zuno {

class MpvEngine : public PlaybackEngine {
public:
    MpvEngine();

    std::unique_ptr<PlaybackSession> open(SessionOptions options) override;
    // Raises: this engine has no views.
    std::unique_ptr<VideoSurface> makeView() override;
};

}  // namespace zuno
