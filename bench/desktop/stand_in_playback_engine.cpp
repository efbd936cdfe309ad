// The playback engine of the cold-start benchmark's second desktop program: the same application
// code with no player behind it, so that libmpv and its libraries are not in the process. Its
// first frame is the one a program that loads the player only after its first frame would show.

#include <stdexcept>

#include "player/playback_engine.h"

namespace zuno {

PlaybackEngine::PlaybackEngine() = default;

std::unique_ptr<PlaybackSession> PlaybackEngine::open(SessionOptions) {
    throw std::runtime_error("This program has no player.");
}

}  // namespace zuno
