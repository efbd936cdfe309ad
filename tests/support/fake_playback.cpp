/*
 * Scripts playback without decoding anything: a session and the test both work on one shared
 * player object. Session commands are logged there and, where a player would react, change its
 * state. The test's calls change the same state and pass the change to the session's listeners.
 * The engine keeps a second reference to each player, so its logs and last state stay readable
 * after the session is gone. Disposal ends the flow: listeners are dropped, later commands are
 * ignored and a held ready() completes.
 */
#include "support/fake_playback.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>

#include <gtkmm/eventbox.h>

namespace zuno::test {

// Ids only grow, so the ordered map delivers in order of registration.
struct FakePlayer::Listeners {
    unsigned long long nextId = 1;
    std::map<unsigned long long, PlaybackSession::Listener> byId;
};

// Reached from the session's constructor, from dispose() and from the test, so a repeated call
// must do nothing.
void FakePlayer::release() {
    if (!ready_.isSet()) ready_.set();
}

// A listener may add or remove listeners, or dispose the session, while it runs. The local shared
// pointer keeps the list alive through that, and ids are collected first so that no map iterator
// is held across a call. With ids 1, 2 and 3, if listener 1 removes 2 and adds 4, this event
// reaches 1 and 3 only.
void FakePlayer::report(PlayerChange change, std::string error) {
    if (disposed || !listeners_) return;
    PlayerEvent event{change, std::move(error)};
    auto listeners = listeners_;
    std::vector<unsigned long long> ids;
    for (const auto& entry : listeners->byId) ids.push_back(entry.first);
    for (auto id : ids) {
        auto found = listeners->byId.find(id);
        if (found == listeners->byId.end()) continue;
        // Called through a copy, because a listener that unregisters itself erases the stored
        // function while it is running.
        auto listener = found->second;
        listener(event);
        if (disposed) return;
    }
}

// All fields are set before the first report, so a listener told of loaded already sees the new
// duration and tracks.
void FakePlayer::load(long long durationMs, std::vector<AudioTrack> audio, std::vector<SubtitleTrack> subtitles) {
    state.durationMs = durationMs;
    state.completed = false;
    state.audioTracks = std::move(audio);
    state.subtitleTracks = std::move(subtitles);
    report(PlayerChange::loaded);
    report(PlayerChange::duration);
    report(PlayerChange::tracks);
    if (!opens.empty() && opens.back().play) setPlaying(true);
}

// Reports real changes only; setPosition() and setDuration() report even an equal value.
void FakePlayer::setPlaying(bool playing) {
    if (state.playing == playing) return;
    state.playing = playing;
    report(PlayerChange::playing);
}

void FakePlayer::setBuffering(bool buffering) {
    if (state.buffering == buffering) return;
    state.buffering = buffering;
    report(PlayerChange::buffering);
}

void FakePlayer::setPosition(long long positionMs) {
    state.positionMs = positionMs;
    report(PlayerChange::position);
}

void FakePlayer::setDuration(long long durationMs) {
    state.durationMs = durationMs;
    report(PlayerChange::duration);
}

void FakePlayer::setSubtitleText(std::string text) {
    state.subtitleText = std::move(text);
    report(PlayerChange::subtitle);
}

// completed is set first, so listeners that hear of the stop can already tell the end from a
// pause.
void FakePlayer::complete() {
    state.completed = true;
    setPlaying(false);
    report(PlayerChange::completed);
}

void FakePlayer::fail(std::string message) {
    setPlaying(false);
    report(PlayerChange::error, std::move(message));
}

class FakePlaybackSession final : public PlaybackSession {
public:
    // Reads holdReady here, so the engine must set it before constructing the session.
    explicit FakePlaybackSession(std::shared_ptr<FakePlayer> player) : player_(std::move(player)) {
        player_->listeners_ = std::make_shared<FakePlayer::Listeners>();
        if (!player_->holdReady) player_->release();
    }
    ~FakePlaybackSession() override { dispose(); }

    // The copy lives in the coroutine frame and keeps the awaited event alive if the session is
    // destroyed meanwhile.
    Task<void> ready() override {
        auto player = player_;
        co_await player->ready_.wait();
    }

    // Leaves playback stopped even when play is true; load() reads that flag from the last entry
    // and starts it. The new position is not reported, and the old duration and tracks stay until
    // load().
    void open(std::string media, std::optional<long long> startMs, bool play) override {
        if (gone()) return;
        player_->opens.push_back({std::move(media), startMs, play});
        player_->state.completed = false;
        player_->state.positionMs = startMs.value_or(0);
        player_->setPlaying(false);
    }
    // After completion this does nothing until seek() or open() clears completed.
    void play() override {
        if (!gone() && !player_->state.completed) player_->setPlaying(true);
    }
    void pause() override {
        if (!gone()) player_->setPlaying(false);
    }
    void playOrPause() override {
        if (gone()) return;
        if (player_->state.playing) pause();
        else play();
    }
    // The log keeps the raw request while the state is clamped at zero: seek(-200) records -200
    // and reports position 0. There is no upper limit.
    void seek(long long positionMs) override {
        if (gone()) return;
        player_->seeks.push_back(positionMs);
        player_->state.completed = false;
        player_->setPosition(std::max(positionMs, 0LL));
    }
    void setRate(double rate) override {
        if (!gone()) player_->rates.push_back(rate);
    }
    void setVolume(double volume) override {
        if (!gone()) player_->volumes.push_back(volume);
    }
    void setAudioTrack(std::string id) override {
        if (gone()) return;
        player_->audioChoices.push_back(id);
        player_->state.audioTrack = std::move(id);
    }
    void setSubtitleTrack(std::string id) override {
        if (gone()) return;
        player_->subtitleChoices.push_back(id);
        player_->state.subtitleTrack = std::move(id);
    }

    const PlayerState& state() const override { return player_->state; }

    // Call before dispose(), which drops the list. The returned function holds the list weakly, so
    // running it after disposal does nothing.
    std::function<void()> listen(Listener listener) override {
        auto& listeners = *player_->listeners_;
        auto id = listeners.nextId++;
        listeners.byId.emplace(id, std::move(listener));
        return [weak = std::weak_ptr<FakePlayer::Listeners>(player_->listeners_), id] {
            if (auto alive = weak.lock()) alive->byId.erase(id);
        };
    }

    void dispose() override {
        if (gone()) return;
        // Emptied before the call, so the callback runs at most once. The view forgets the session
        // here and will not call detachView() on it later.
        if (auto release = std::exchange(releaseRenderer_, nullptr)) release();
        player_->disposed = true;
        player_->state.playing = false;
        player_->listeners_.reset();
        player_->release();
    }

    mpv_handle* nativePlayer() const override { return nullptr; }
    void attachView(std::function<void()> releaseRenderer) override { releaseRenderer_ = std::move(releaseRenderer); }
    void detachView() override { releaseRenderer_ = nullptr; }

private:
    bool gone() const { return player_->disposed; }

    std::shared_ptr<FakePlayer> player_;
    std::function<void()> releaseRenderer_;
};

std::unique_ptr<PlaybackSession> FakePlaybackEngine::open(SessionOptions options) {
    auto player = std::make_shared<FakePlayer>();
    player->options = std::move(options);
    player->holdReady = holdReady;
    players_.push_back(player);
    return std::make_unique<FakePlaybackSession>(player);
}

namespace {

class FakeVideoSurface final : public VideoSurface {
public:
    FakeVideoSurface() {
        black_.override_background_color(Gdk::RGBA("#000000"));
        add(black_);
    }
    // Detaching clears the callback that captured this surface.
    ~FakeVideoSurface() override { setSession(nullptr); }

    // Attached as a real view is, so that a session disposed first lets go of it.
    void setSession(PlaybackSession* session) override {
        if (session == session_) return;
        if (session_ != nullptr) session_->detachView();
        session_ = session;
        if (session_ != nullptr) session_->attachView([this] { session_ = nullptr; });
    }
    PlaybackSession* session() const noexcept override { return session_; }
    void setAspect(VideoAspect aspect) override { aspect_ = aspect; }
    VideoAspect aspect() const noexcept override { return aspect_; }
    void setSubtitleLift(int) override {}
    void setSubtitlesShown(bool shown) override { subtitlesShown_ = shown; }
    std::uint64_t framesDrawn() const noexcept override { return 0; }
    // The callback is discarded, in line with a frame count that stays 0.
    void onFrame(std::function<void()>) override {}
    Glib::ustring subtitleShown() const override {
        return session_ != nullptr && subtitlesShown_ ? session_->state().subtitleText : "";
    }

private:
    Gtk::EventBox black_;
    PlaybackSession* session_ = nullptr;
    VideoAspect aspect_ = VideoAspect::FIT;
    bool subtitlesShown_ = true;
};

}  // namespace

std::unique_ptr<VideoSurface> FakePlaybackEngine::makeView() { return std::make_unique<FakeVideoSurface>(); }

}  // namespace zuno::test
