/*
 * Turns a channel and an active flag into one playback session and the state a widget draws. A
 * start opens the session, waits until it is ready, resolves the address and opens the stream;
 * from then on player events reach update() and streamError(), which move between loading, playing
 * and failed. Asynchronous steps carry a copy of generation_ and give up when it no longer
 * matches.
 */
#include "player/live_preview_controller.h"

#include <exception>

namespace zuno {

namespace {
// Marks a stream that ran out; streamError() compares against it, so an end is retried even while
// the player still reports playing.
constexpr const char* endedMessage = "ended";
}

LivePreviewController::LivePreviewController(PlaybackEngine& engine, Clock& clock, ResolveStream resolve,
                                             HoldDownloads hold)
    : engine_(engine), clock_(clock), resolve_(std::move(resolve)), hold_(std::move(hold)) {}

LivePreviewController::~LivePreviewController() {
    // stop() may call changed(), and nobody should hear from a controller that is being destroyed.
    changed_ = nullptr;
    stop();
}

void LivePreviewController::set(std::optional<CatalogItem> channel, bool active) {
    // Two absent channels count as the same. With the flag unchanged too, only the stored record
    // is refreshed and the stream runs on.
    const bool sameChannel = (channel && channel_) ? channel->id == channel_->id : !channel && !channel_;
    if (sameChannel && active == active_) {
        channel_ = std::move(channel);
        return;
    }
    stop();
    channel_ = std::move(channel);
    active_ = active;
    if (active_ && channel_) start();
}

void LivePreviewController::start() {
    const auto generation = ++generation_;
    session_ = engine_.open({.bufferBytes = PlaybackEngine::previewBufferBytes,
                             .reconnect = true,
                             .title = channel_->title.str(),
                             .origin = MediaOrigin::network});
    state_ = PreviewState::loading;
    shown_ = false;
    attempts_ = 0;
    playingSince_ = 0;
    unlisten_ = session_->listen([this](const PlayerEvent& event) {
        switch (event.change) {
            case PlayerChange::error: streamError(event.error); break;
            case PlayerChange::completed:
                if (session_->state().completed) streamError(endedMessage);
                break;
            case PlayerChange::playing:
            case PlayerChange::buffering: update(); break;
            default: break;
        }
    });
    hold(true);
    tasks_.spawn(begin(generation), "live preview start");
    // state_ was set directly above, so the listener has yet to hear of the new session.
    changed();
}

Task<void> LivePreviewController::begin(unsigned long long generation) {
    co_await session_->ready();
    // The wait may outlast this start, so the token is checked after each co_await, before members
    // are used.
    if (generation != generation_) co_return;
    std::optional<std::string> url;
    try {
        url = co_await resolve_(*channel_);
    } catch (const std::exception&) {
        url.reset();
    }
    if (generation != generation_) co_return;
    if (!url || !session_) {
        setState(PreviewState::failed);
        hold(false);
        co_return;
    }
    url_ = *url;
    session_->open(*url_, std::nullopt, true);
}

void LivePreviewController::update() {
    // While a retry is waiting, events from the dropped stream must not change the state.
    if (!session_ || reconnect_.pending()) return;
    const auto& player = session_->state();
    if (!player.playing || player.buffering) {
        if (state_ != PreviewState::failed) setState(PreviewState::loading);
        return;
    }
    // Kept through rebuffering: the time runs from the first playing report after a start or a
    // drop.
    if (playingSince_ == 0) playingSince_ = clock_.nowMs();
    shown_ = true;
    setState(PreviewState::playing);
}

void LivePreviewController::streamError(const std::string& message) {
    if (!session_ || reconnect_.pending()) return;
    const auto& player = session_->state();
    if (message != endedMessage && player.playing && !player.buffering) return;
    if (playingSince_ > 0 && clock_.nowMs() - playingSince_ > ReconnectSchedule::recoveredAfterMs) attempts_ = 0;
    playingSince_ = 0;
    // Attempt n waits n × 1000 ms, so the first retry comes after one second and the second after
    // two. A long enough spell of playing has reset the count above.
    const int attempt = ++attempts_;
    if (attempt > ReconnectSchedule::maximumAttempts) {
        setState(PreviewState::failed);
        hold(false);
        return;
    }
    setState(PreviewState::loading);
    const auto generation = generation_;
    reconnect_.start(clock_, attempt * 1000LL, [this, generation] {
        if (generation != generation_ || !url_ || !session_) return;
        session_->open(*url_, std::nullopt, true);
    });
}

void LivePreviewController::stop() {
    ++generation_;
    reconnect_.cancel();
    tasks_.cancelAll();
    if (unlisten_) std::exchange(unlisten_, nullptr)();
    // Out of reach before it goes, so that whoever draws it lets go of it first.
    auto session = std::move(session_);
    url_.reset();
    hold(false);
    // Worked out before the fields are reset, so that stopping an idle preview notifies nobody.
    const bool wasIdle = state_ == PreviewState::idle && !shown_ && !session;
    state_ = PreviewState::idle;
    shown_ = false;
    if (!wasIdle) changed();
    if (session) session->dispose();
}

void LivePreviewController::setState(PreviewState state) {
    if (state == state_) return;
    state_ = state;
    changed();
}

void LivePreviewController::hold(bool on) {
    std::optional<std::string> playlist;
    if (on && channel_) playlist = channel_->playlistId.str();
    // Repeated requests for the same playlist, or for none, reach the callback once.
    if (playlist == held_) return;
    held_ = playlist;
    if (hold_) hold_(playlist);
}

void LivePreviewController::changed() const {
    if (changed_) changed_();
}

}  // namespace zuno
