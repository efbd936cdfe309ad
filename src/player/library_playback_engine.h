#pragma once

// LibraryPlaybackEngine: the application's PlaybackEngine. It loads the player library
// (libzuno-player.so, which holds the engine over libmpv and its views) on a thread of its own,
// makes the engine inside it on the main loop as soon as the library is in, and hands every call
// on to that engine. The application starts the load right after its first frame, so that the
// video engine's few hundred libraries cost the first frame nothing. Main loop only, apart from
// the loading thread, which touches nothing but its own result.
//
// A call that needs the engine before the load has finished waits for it (starting it if
// nobody has). When the library cannot be loaded (missing, not a library, without the entry,
// from another build), unavailableReason() says why and open() and makeView() raise
// std::runtime_error with that text. The library is never unloaded: the engine's threads may
// outlive the last session.

#include <memory>
#include <string>
#include <thread>

#include <gtkmm/widget.h>

#include "base/event_loop.h"
#include "player/playback_engine.h"

namespace zuno {

class LoopWakeup;

class LibraryPlaybackEngine final : public PlaybackEngine {
public:
    // `library`: a file name found through the run path of the program's own libraries, or a path.
    explicit LibraryPlaybackEngine(std::string library);
    ~LibraryPlaybackEngine() override;

    // Starts the load once `widget` has drawn its first frame, on the loop turn after it (or
    // after two seconds without one).
    void loadAfterFirstFrame(Gtk::Widget& widget);
    // Starts the load now; later calls do nothing.
    void startLoading();
    // The engine has been made, or the load has failed; nothing waits any more.
    bool settled() const noexcept { return settled_; }

    std::unique_ptr<PlaybackSession> open(SessionOptions options) override;
    std::unique_ptr<VideoSurface> makeView() override;
    std::string unavailableReason() override;

private:
    // Waits for the load and makes the engine (main loop); null when the library is unusable.
    PlaybackEngine* engine();
    void settle();

    // What the loading thread leaves behind; read only after it has been joined.
    struct Loaded {
        void* entry = nullptr;
        std::string error;
    };

    std::string library_;
    sigc::connection firstFrame_;
    Timer afterFirstFrame_;
    std::unique_ptr<LoopWakeup> loadedWakeup_;
    std::thread loader_;
    Loaded loaded_;
    bool started_ = false;
    bool settled_ = false;
    std::unique_ptr<PlaybackEngine> engine_;
    std::string failure_;
};

}  // namespace zuno
