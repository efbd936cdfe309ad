#include "player/library_playback_engine.h"

#include <dlfcn.h>

#include <stdexcept>
#include <utility>

#include "base/loop_wakeup.h"
#include "player/player_library.h"
#include "player/video_surface.h"

namespace zuno {

namespace {

// Loads the library with every symbol bound now (off the loop, which is the point) and finds its
// entry; the constructors of the libraries it brings run here too.
void loadLibrary(const std::string& library, void*& entry, std::string& error) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : library + ": cannot be loaded";
        return;
    }
    dlerror();
    entry = dlsym(handle, playerEntryName);
    if (entry == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : library + ": no " + playerEntryName;
    }
}

// How long the load waits for a first frame that does not come.
constexpr long long notDrawnMs = 2000;

}  // namespace

LibraryPlaybackEngine::LibraryPlaybackEngine(std::string library) : library_(std::move(library)) {}

LibraryPlaybackEngine::~LibraryPlaybackEngine() {
    firstFrame_.disconnect();
    // A load under way is waited for (it cannot be stopped); then its wake-up, which the thread
    // may just have signalled, goes without running.
    if (loader_.joinable()) loader_.join();
    loadedWakeup_.reset();
}

void LibraryPlaybackEngine::loadAfterFirstFrame(Gtk::Widget& widget) {
    if (started_) return;
    // A window that is never drawn (mapped where nothing shows it) still gets its engine soon.
    afterFirstFrame_ = Timer::once(notDrawnMs, [this] { startLoading(); });
    firstFrame_.disconnect();
    firstFrame_ = widget.signal_draw().connect(
        [this](const Cairo::RefPtr<Cairo::Context>&) {
            firstFrame_.disconnect();
            // The frame is still being painted: the load starts once it is done.
            afterFirstFrame_ = Timer::once(0, [this] { startLoading(); });
            return false;
        },
        true);
}

void LibraryPlaybackEngine::startLoading() {
    if (started_) return;
    started_ = true;
    firstFrame_.disconnect();
    afterFirstFrame_.cancel();
    loadedWakeup_ = std::make_unique<LoopWakeup>([this] { settle(); });
    loader_ = std::thread([this, library = library_, wakeup = loadedWakeup_.get()] {
        loadLibrary(library, loaded_.entry, loaded_.error);
        wakeup->signal();
    });
}

void LibraryPlaybackEngine::settle() {
    if (settled_) return;
    startLoading();
    if (loader_.joinable()) loader_.join();
    settled_ = true;
    if (!loaded_.error.empty()) {
        failure_ = loaded_.error;
        return;
    }
    auto* entry = reinterpret_cast<PlayerEntry*>(loaded_.entry);
    engine_.reset(entry(playerInterfaceVersion));
    if (engine_ == nullptr) failure_ = library_ + ": made for another version of ZUNO";
}

PlaybackEngine* LibraryPlaybackEngine::engine() {
    settle();
    return engine_.get();
}

std::unique_ptr<PlaybackSession> LibraryPlaybackEngine::open(SessionOptions options) {
    if (PlaybackEngine* inner = engine()) return inner->open(std::move(options));
    throw std::runtime_error(failure_);
}

std::unique_ptr<VideoSurface> LibraryPlaybackEngine::makeView() {
    if (PlaybackEngine* inner = engine()) return inner->makeView();
    throw std::runtime_error(failure_);
}

std::string LibraryPlaybackEngine::unavailableReason() {
    engine();
    return failure_;
}

}  // namespace zuno
