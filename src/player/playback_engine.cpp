#include "player/playback_engine.h"

#include <clocale>

#include "player/mpv_session.h"

namespace zuno {

PlaybackEngine::PlaybackEngine() {
    // The engine reads and writes numbers in the C form and refuses to start under another
    // numeric locale; GTK sets the user's locale when it initialises.
    std::setlocale(LC_NUMERIC, "C");
}

std::unique_ptr<PlaybackSession> PlaybackEngine::open(SessionOptions options) {
    return openMpvSession(options);
}

}  // namespace zuno
