#pragma once

// The playback session over libmpv. Private to the player module: others reach it through
// PlaybackEngine and PlaybackSession. Main loop; libmpv's own threads only signal the wakeup.

#include <memory>

#include "player/playback_engine.h"

namespace zuno {

std::unique_ptr<PlaybackSession> openMpvSession(const SessionOptions& options);

}  // namespace zuno
