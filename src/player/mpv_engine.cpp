#include "player/mpv_engine.h"

#include <clocale>
#include <stdexcept>

#include "player/mpv_session.h"

namespace zuno {

MpvEngine::MpvEngine() {
    // The engine reads and writes numbers in the C form and refuses to start under another
    // numeric locale; GTK sets the user's locale when it initialises.
    std::setlocale(LC_NUMERIC, "C");
}

std::unique_ptr<PlaybackSession> MpvEngine::open(SessionOptions options) { return openMpvSession(options); }

std::unique_ptr<VideoSurface> MpvEngine::makeView() {
    throw std::runtime_error("This playback engine draws no pictures.");
}

}  // namespace zuno
