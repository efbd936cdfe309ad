/*
 * Drives one playback session from three inputs: player events, a repeating clock tick, and user
 * calls such as key, choose or scrubPress. They change the controller's fields, command the
 * session and then ask the widgets to redraw or move the focus. checkpoint_ links saving to
 * recovery: snapshot stores the position there and openMedia starts from it, so a reconnect or
 * retry resumes near where playback stopped. wantPlaying_ likewise carries the intent to play or
 * pause into a reopen. Timers delay the reopen, the scrub's seek, the single click and the next
 * episode; their callbacks hold this, so they must be cancelled before the fields go.
 */
#include "player/playback_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/records/playback_rules.h"
#include "player/track_language.h"
#include "player/track_language_names.h"
#include "ui/strings/strings.h"

namespace zuno {

namespace {

// Marker that onPlayer and endOfFile pass to streamError for a stream that stopped without a
// player error. It is compared there and not shown; the user sees streamFailed instead.
constexpr const char* endedMessage = "ended";

// A code that cannot be normalized becomes an empty string, so callers can compare results without
// handling an optional.
std::string normalized(const std::string& code) { return normalizeLanguage(code).value_or(""); }

// "pt-BR" gives "pt". Without a hyphen find returns npos, and substr then keeps the whole code.
std::string baseOf(const std::string& code) { return code.substr(0, code.find('-')); }

// Title, language name and (audio) channel count, without empty or repeated parts.
std::string trackLabel(std::vector<std::string> parts, std::string_view kind, int position) {
    std::vector<std::string> kept;
    for (auto& part : parts) {
        // The parts "English", "English" and "5.1" become "English · 5.1": a title that only
        // repeats the language name adds nothing. The first occurrence keeps its place.
        if (!part.empty() && std::find(kept.begin(), kept.end(), part) == kept.end()) kept.push_back(std::move(part));
    }
    // With no usable part left, the kind and the 1-based position are what tells the tracks apart.
    if (kept.empty()) return currentStrings().trackFallback(kind, position);
    std::string label = kept.front();
    for (std::size_t i = 1; i < kept.size(); ++i) label += " · " + kept[i];
    return label;
}

// Whole speeds keep one decimal and others use their shortest form: 2 gives "2.0", 1.25 gives
// "1.25". The text is also the row id that choices hands out and choose compares, so both must
// format through here.
std::string speedNumber(double speed) {
    char text[16];
    if (speed == std::floor(speed)) std::snprintf(text, sizeof text, "%.1f", speed);
    else std::snprintf(text, sizeof text, "%g", speed);
    return text;
}

}  // namespace

// The initializers read input_ after the argument was moved into it, which relies on input_ being
// declared before checkpoint_ and prefs_.
PlaybackController::PlaybackController(PlaybackEngine& engine, Clock& clock, PlaybackScreenInput input,
                                       PlaybackEnvironment environment)
    : clock_(clock),
      input_(std::move(input)),
      environment_(std::move(environment)),
      checkpoint_(input_.startPositionMs),
      prefs_(input_.preferences) {
    // Starts the hide delay from now; left at 0, the first ticks could hide the controls at once.
    lastInteraction_ = now();
    session_ = engine.open({.bufferBytes = PlaybackEngine::screenBufferBytes,
                            .reconnect = live() && !input_.offline,
                            .title = input_.item.title.str(),
                            .origin = input_.offline ? MediaOrigin::localFile : MediaOrigin::network});
    // Listening begins before the opening task is spawned, so events from the first open reach
    // onPlayer.
    unlisten_ = session_->listen([this](const PlayerEvent& event) { onPlayer(event); });
    tasks_.spawn(openWhenReady(), "open the media");
    tasks_.spawn(ticking(), "playback tick");
}

PlaybackController::~PlaybackController() {
    // The last snapshot reads the player's state, so it has to come before the session is
    // disposed.
    snapshot();
    reconnectTimer_.cancel();
    scrubTimer_.cancel();
    clickTimer_.cancel();
    upNextTimer_.cancel();
    tasks_.cancelAll();
    // Unsubscribing before dispose keeps events raised during disposal from reaching a controller
    // that is being torn down.
    if (unlisten_) unlisten_();
    session_->dispose();
}

Task<void> PlaybackController::openWhenReady() {
    co_await session_->ready();
    openMedia();
}

void PlaybackController::openMedia() {
    // Blocks snapshot until this opening reports a position; otherwise a momentary 0 could
    // overwrite the saved progress.
    positionSinceOpen_ = false;
    std::optional<long long> start;
    // Live streams and a checkpoint of 0 open without a start position.
    if (!live() && checkpoint_ > 0) start = checkpoint_;
    // Passing wantPlaying_ keeps a stream that the user had paused from starting to play by itself
    // after a reconnect.
    session_->open(input_.item.streamUrl.str(), start, wantPlaying_);
}

Task<void> PlaybackController::ticking() {
    for (;;) {
        co_await clock_.delay(Milliseconds(tickMs));
        tick();
    }
}

void PlaybackController::tick() {
    const auto& state = player();
    // The tick is what moves the shown position, since position events do not redraw. During a
    // scrub or drag, the input methods redraw instead.
    if (!scrubbing_) redraw();
    // The controls stay while something still needs them: paused playback, an open panel, an
    // error, a scrub or a pointer resting on the bar.
    if (controlsVisible_ && state.playing && !panel_ && !error_ && !scrubbing_ && !pointerOverBar_ &&
        now() - lastInteraction_ >= hideDelay()) {
        hideControls();
    }
    // playingSince_ measures one unbroken stretch of play as seen by the ticks; a tick that finds
    // the player paused starts the count anew. snapshot uses it for live channels.
    if (!state.playing) playingSince_.reset();
    else if (!playingSince_) playingSince_ = now();
    // Ticks come every 250 ms, but progress is examined only once more than 999 ms have passed
    // since the last time.
    if (now() - lastSnapshotAt_ > 999) {
        snapshot();
        lastSnapshotAt_ = now();
    }
    // Attempts are forgotten only after playback has held for recoveredAfterMs. Resetting them as
    // soon as play resumes would let a stream that drops straight away reconnect without end.
    if (reconnectAttempts_ > 0 && !reconnecting_ && state.playing &&
        now() - resumedAt_ > ReconnectSchedule::recoveredAfterMs) {
        reconnectAttempts_ = 0;
    }
}

long long PlaybackController::hideDelay() const {
    return environment_.gamepadNavigation() ? gamepadHideDelayMs : hideDelayMs;
}

void PlaybackController::onPlayer(const PlayerEvent& event) {
    const auto& state = player();
    switch (event.change) {
        case PlayerChange::error:
            streamError(event.error);
            break;
        case PlayerChange::completed:
            // The event reports a change of the flag in either direction, so only a change to
            // completed counts.
            if (!state.completed) break;
            // A live channel has no end of its own, so its completion is handled as a dropped
            // stream.
            if (live()) streamError(endedMessage);
            else endOfFile();
            break;
        case PlayerChange::playing:
            if (state.playing) {
                // While the reopen is still waiting on its timer, a playing event cannot come from
                // the new opening, so it does not end the reconnecting state.
                if (reconnecting_ && !reconnectTimer_.pending()) {
                    reconnecting_ = false;
                    resumedAt_ = now();
                }
                lastInteraction_ = now();
            }
            redraw();
            break;
        case PlayerChange::tracks:
        case PlayerChange::loaded:
            // Preferences select tracks once per controller, at the first event that finds any
            // track. Later track events, including those after a reconnect, leave the selection
            // alone.
            if (!tracksApplied_ && (!state.audioTracks.empty() || !state.subtitleTracks.empty())) {
                tracksApplied_ = true;
                applyTrackPreferences(prefs_);
            }
            redraw();
            break;
        case PlayerChange::buffering:
            redraw();
            break;
        case PlayerChange::duration:
            // The speed is set again whenever a duration is reported, which also covers media that
            // was reopened.
            applySpeed();
            redraw();
            break;
        case PlayerChange::position:
            positionSinceOpen_ = true;
            break;
        default:
            break;
    }
}

// Schedules a reopen with a growing delay, or gives up with an error once the attempts are used.
// Attempt 1 waits 1,000 ms, attempt 2 waits 2,000 ms, and so on up to maximumAttempts.
void PlaybackController::streamError(const std::string& message) {
    // Several errors from one drop count as a single attempt.
    if (reconnectTimer_.pending()) return;
    const auto& state = player();
    // An error reported while playback runs on without buffering is ignored. The ended marker
    // skips this test because the stream has stopped whatever the flags say.
    if (message != endedMessage && state.playing && !state.buffering) return;
    const int attempt = reconnectAttempts_ + 1;
    if (attempt <= ReconnectSchedule::maximumAttempts) {
        reconnectAttempts_ = attempt;
        reconnecting_ = true;
        reconnectTimer_.start(clock_, attempt * 1000LL, [this] {
            // The position is read when the timer fires. A position of 0 is not taken over, since
            // it would discard the checkpoint of a file that failed before it got going.
            if (!live() && player().positionMs > 0) checkpoint_ = player().positionMs;
            openMedia();
        });
    } else {
        reconnecting_ = false;
        controlsVisible_ = true;
        error_ = currentStrings().streamFailed;
    }
    redraw();
}

// Decides between a real end and a file cut short. A cut online file is reopened through
// streamError; anything else ends here, and a finished episode leads to the next one or back.
void PlaybackController::endOfFile() {
    const auto& state = player();
    auto ending = PlaybackRules::ending(state.positionMs, state.durationMs);
    if (ending == PlaybackEnding::CUT && !input_.offline) {
        // A file whose advertised duration is longer than its content ends at the same place
        // however often it is reopened: the second time there is its end.
        constexpr long long samePlaceMs = 2'000;
        // A first cut at 1,200,000 ms is remembered and the file reopened. If it ends again at
        // 1,201,500 ms, the 1,500 ms difference is within 2,000, so this counts as finished; at
        // 1,203,000 ms it would be a new cut.
        if (cutAt_ && std::llabs(*cutAt_ - state.positionMs) <= samePlaceMs) {
            // Must be set before the snapshot below, which then saves the full duration instead of
            // the place of the cut.
            endedAtCut_ = true;
            ending = PlaybackEnding::FINISHED;
        } else {
            cutAt_ = state.positionMs;
            streamError(endedMessage);
            return;
        }
    }
    controlsVisible_ = true;
    snapshot();
    if (ending == PlaybackEnding::FINISHED && input_.item.kind == ContentKind::EPISODE) {
        // Up-next needs the preference, the item and the callback together. upNextSince_ feeds the
        // displayed countdown while the timer makes the actual switch.
        if (prefs_.autoplayNext && input_.nextItem && input_.onNext) {
            upNextSince_ = now();
            upNextTimer_.start(clock_, upNextMs, [this] { playNextNow(); });
        } else if (input_.onBack) {
            input_.onBack();
            return;
        }
    }
    redraw();
}

// Saves progress if there is something new to save. It runs from the tick, after seeks, at the end
// of a file and on destruction, so it must tolerate being called at any moment.
void PlaybackController::snapshot() {
    const auto& state = player();
    const long long duration = state.durationMs;
    const long long position = state.positionMs;
    std::optional<PlaybackProgress> record;
    if (live()) {
        const long long played = playingSince_ && state.playing ? now() - *playingSince_ : 0;
        // A live channel is recorded once, after 10,000 ms of unbroken play, with position 1 and
        // duration 0. lastSavedPosition_ then being set prevents a second record.
        if (!lastSavedPosition_ && played >= liveRecordAfterMs) record = PlaybackProgress{.positionMs = 1, .durationMs = 0};
    } else {
        if (duration < 1 && position < 1) return;
        if (!positionSinceOpen_) return;
        // Completion within the last 30 seconds is saved as the full duration: a file of 3,600,000
        // ms that completes at 3,580,000 is stored as 3,600,000. Being that near the end without
        // having completed keeps the true position.
        const bool atEnd = state.completed && duration >= 1 && position >= duration - 30'000;
        checkpoint_ = (atEnd || endedAtCut_) && duration >= 1 ? duration : position;
        // An unchanged position, as while paused, writes nothing. An empty lastSavedPosition_
        // differs from every number, so the first position is recorded.
        if (checkpoint_ != lastSavedPosition_) record = PlaybackProgress{.positionMs = checkpoint_, .durationMs = duration};
    }
    if (!record) return;
    lastSavedPosition_ = record->positionMs;
    record->profileId = input_.profileId;
    record->playlistId = input_.item.playlistId.str();
    record->contentId = input_.item.id.str();
    record->kind = input_.item.kind;
    record->updatedAt = now();
    if (input_.onProgress) input_.onProgress(*record);
}

// An unknown duration counts as not seekable. The seek and scrub methods rely on this, because a
// positive duration keeps their clamp bounds in order.
bool PlaybackController::seekable() const { return !live() && player().durationMs > 0; }

bool PlaybackController::spinnerShown() const { return (player().buffering || reconnecting_) && !error_; }

long long PlaybackController::shownPositionMs() const {
    if (dragPosition_) return *dragPosition_;
    if (scrubTarget_) return *scrubTarget_;
    return player().positionMs;
}

// Besides the countdown, key and back use the presence of a value as the test for a showing card.
// 1,200 ms after the start it gives 3,800; the clamp holds it at 0 if the timer fires late.
std::optional<long long> PlaybackController::upNextRemainingMs() const {
    if (!upNextSince_ || !input_.nextItem || !input_.onNext || error_) return std::nullopt;
    return std::clamp(upNextMs - (now() - *upNextSince_), 0LL, upNextMs);
}

// swapControls moves the entry to the channel or start-over button, but only if that button can
// work; otherwise it falls back to aspect.
PlaybackFocus PlaybackController::toolbarEntry() const {
    if (prefs_.swapControls) {
        if (live() && input_.onChangeChannel) return PlaybackFocus::previousChannel;
        if (seekable()) return PlaybackFocus::startOver;
    }
    return PlaybackFocus::aspect;
}

PlaybackFocus PlaybackController::defaultFocus() const {
    if (!controlsVisible_) return PlaybackFocus::player;
    return live() ? toolbarEntry() : PlaybackFocus::play;
}

// --- Preferences and tracks -----------------------------------------------------------------

void PlaybackController::applySpeed() {
    double speed = 1.0;
    // Live playback and a stored speed outside the allowed set both run at 1.0. prefs_ keeps its
    // value, so the choice is not lost.
    if (!live() && PlaybackPreferences::allowedSpeed(prefs_.speed)) speed = prefs_.speed;
    session_->setRate(speed);
}

// Selects tracks from the given preferences rather than prefs_, so callers can apply a changed
// copy before storing it. If no audio track matches, the player's own choice stands.
void PlaybackController::applyTrackPreferences(const PlaybackPreferences& preferences) {
    const auto& state = player();
    if (auto audio = normalizeLanguage(preferences.audioLanguage)) {
        for (const auto& track : state.audioTracks) {
            if (normalized(track.language) == *audio) {
                session_->setAudioTrack(track.id);
                break;
            }
        }
    }
    if (!preferences.subtitlesEnabled) {
        session_->setSubtitleTrack("no");
        return;
    }
    // Without a usable subtitle preference the device language decides.
    const std::string wanted =
        normalizeLanguage(preferences.subtitleLanguage).value_or(normalized(environment_.deviceLanguage));
    const std::string base = baseOf(wanted);
    const SubtitleTrack* chosen = nullptr;
    for (const auto& track : state.subtitleTracks) {
        const std::string language = normalized(track.language);
        // Subtitles also match on the base language, unlike audio: for a wanted "pt-BR", a track
        // in "pt" or "pt-PT" will do. The first match in list order wins.
        if (language == wanted || baseOf(language) == base) {
            chosen = &track;
            break;
        }
    }
    // With no language match, a track that names no language is preferred over one known to be in
    // another; the first track is the last resort.
    if (chosen == nullptr) {
        for (const auto& track : state.subtitleTracks) {
            if (track.language.empty()) {
                chosen = &track;
                break;
            }
        }
    }
    if (chosen == nullptr && !state.subtitleTracks.empty()) chosen = &state.subtitleTracks.front();
    if (chosen != nullptr) session_->setSubtitleTrack(chosen->id);
}

// For changes made on this screen: they are reported through onPreferences. It sets the speed but
// selects no tracks, so callers do that themselves.
void PlaybackController::changePreferences(PlaybackPreferences preferences) {
    prefs_ = std::move(preferences);
    redraw();
    applySpeed();
    if (input_.onPreferences) input_.onPreferences(prefs_);
}

// For changes handed in by the parent. They are not reported back, which would echo the parent's
// own update.
void PlaybackController::setPreferences(PlaybackPreferences preferences) {
    if (preferences == prefs_) return;
    prefs_ = std::move(preferences);
    applySpeed();
    redraw();
}

void PlaybackController::toggleSubtitles() {
    if (player().subtitleTracks.empty()) return;
    // The changed copy is applied first and stored afterwards; turning subtitles on picks a track
    // again by language.
    auto changed = prefs_.copyWith({.subtitlesEnabled = !prefs_.subtitlesEnabled});
    applyTrackPreferences(changed);
    changePreferences(std::move(changed));
}

std::string PlaybackController::audioLabel(const AudioTrack& track, int position) const {
    const auto names = currentTrackLanguageNames();
    std::string channels = track.channels >= 1 ? currentStrings().trackChannels(track.channels) : "";
    return trackLabel({track.title, languageName(track.language, names).value_or(""), channels},
                      currentStrings().audio, position);
}

std::string PlaybackController::subtitleLabel(const SubtitleTrack& track, int position) const {
    const auto names = currentTrackLanguageNames();
    return trackLabel({track.title, languageName(track.language, names).value_or("")}, currentStrings().subtitles,
                      position);
}

std::string PlaybackController::speedText() const {
    return speedNumber(live() || !PlaybackPreferences::allowedSpeed(prefs_.speed) ? 1.0 : prefs_.speed);
}

// Builds the rows of a panel. Their ids are the contract with choose, which compares them with the
// same aspect names, speed texts and track ids.
std::vector<PlaybackChoice> PlaybackController::choices(PlaybackPanel panel) const {
    const auto& strings = currentStrings();
    const auto& state = player();
    std::vector<PlaybackChoice> rows;
    auto aspectName = [&](VideoAspect aspect) {
        auto found = strings.aspectNames.find(name(aspect));
        return found != strings.aspectNames.end() ? found->second : std::string(name(aspect));
    };
    switch (panel) {
        case PlaybackPanel::aspect:
            for (auto aspect : {VideoAspect::FIT, VideoAspect::CROP, VideoAspect::STRETCH, VideoAspect::WIDE,
                                VideoAspect::CLASSIC}) {
                rows.push_back({std::string(name(aspect)), aspectName(aspect), aspect == prefs_.aspect});
            }
            break;
        case PlaybackPanel::speed:
            for (double speed : PlaybackPreferences::speeds) {
                rows.push_back({speedNumber(speed), speedNumber(speed) + "×", speed == prefs_.speed});
            }
            break;
        case PlaybackPanel::audio:
            // "auto" means the user has picked no track here, while the rows below mark the track
            // in use, so both can be selected together.
            rows.push_back({"auto", strings.automatic, !audioChosen_});
            for (std::size_t i = 0; i < state.audioTracks.size(); ++i) {
                const auto& track = state.audioTracks[i];
                rows.push_back({track.id, audioLabel(track, static_cast<int>(i) + 1), track.id == state.audioTrack});
            }
            break;
        case PlaybackPanel::subtitles:
            // Turning subtitles off also clears the mark from the track rows, even if the player
            // still names a current track.
            rows.push_back({"off", strings.off, !prefs_.subtitlesEnabled});
            rows.push_back({"auto", strings.automatic, prefs_.subtitlesEnabled && !subtitleChosen_});
            for (std::size_t i = 0; i < state.subtitleTracks.size(); ++i) {
                const auto& track = state.subtitleTracks[i];
                rows.push_back({track.id, subtitleLabel(track, static_cast<int>(i) + 1),
                                prefs_.subtitlesEnabled && track.id == state.subtitleTrack});
            }
            break;
        case PlaybackPanel::more:
            rows.push_back({"aspect", strings.aspectLabel(aspectName(prefs_.aspect)), false});
            if (!live()) rows.push_back({"speed", strings.speedLabel(speedText()), false});
            if (!state.audioTracks.empty()) rows.push_back({"audio", strings.audio, false});
            break;
    }
    return rows;
}

void PlaybackController::openPanel(PlaybackPanel panel) {
    panel_ = panel;
    recordInteraction();
    redraw();
}

void PlaybackController::closePanel() {
    // Without an open panel nothing happens, so a stray call does not pull the focus to the
    // player.
    if (!panel_) return;
    panel_.reset();
    recordInteraction();
    redraw();
    focus(PlaybackFocus::player);
}

void PlaybackController::choose(PlaybackPanel panel, const std::string& id) {
    const auto& state = player();
    switch (panel) {
        case PlaybackPanel::more:
            // The more panel leads on to another panel, so this case returns before the shared
            // code below that closes it.
            if (id == "aspect") panel_ = PlaybackPanel::aspect;
            else if (id == "speed") panel_ = PlaybackPanel::speed;
            else if (id == "audio") panel_ = PlaybackPanel::audio;
            redraw();
            return;
        case PlaybackPanel::aspect:
            for (auto aspect : {VideoAspect::FIT, VideoAspect::CROP, VideoAspect::STRETCH, VideoAspect::WIDE,
                                VideoAspect::CLASSIC}) {
                if (name(aspect) == id) changePreferences(prefs_.copyWith({.aspect = aspect}));
            }
            break;
        case PlaybackPanel::speed:
            for (double speed : PlaybackPreferences::speeds) {
                if (speedNumber(speed) == id) changePreferences(prefs_.copyWith({.speed = speed}));
            }
            break;
        case PlaybackPanel::audio: {
            std::optional<std::string> language;
            // The id "auto" matches no track, which leaves audioChosen_ false and the language
            // empty. The session's current audio track is left as it is.
            audioChosen_ = false;
            for (const auto& track : state.audioTracks) {
                if (track.id != id) continue;
                audioChosen_ = true;
                session_->setAudioTrack(track.id);
                language = normalizeLanguage(track.language);
            }
            changePreferences(prefs_.copyWith({.audioLanguage = language}));
            break;
        }
        case PlaybackPanel::subtitles: {
            std::optional<std::string> language;
            const SubtitleTrack* chosen = nullptr;
            for (const auto& track : state.subtitleTracks) {
                if (track.id == id) chosen = &track;
            }
            subtitleChosen_ = chosen != nullptr;
            if (chosen != nullptr) language = normalizeLanguage(chosen->language);
            auto changed = prefs_.copyWith({.subtitleLanguage = language, .subtitlesEnabled = id != "off"});
            // "off" and "auto" match no track and go through the preferences, which turn subtitles
            // off or choose by language. A listed track is set directly, because two tracks can
            // share a language.
            if (chosen == nullptr) applyTrackPreferences(changed);
            else session_->setSubtitleTrack(chosen->id);
            changePreferences(std::move(changed));
            break;
        }
    }
    panel_.reset();
    recordInteraction();
    redraw();
    focus(PlaybackFocus::player);
}

// --- Playing --------------------------------------------------------------------------------

void PlaybackController::togglePlay() {
    // Finished media restarts from the beginning, since there is nothing left to resume at its
    // end.
    if (player().completed && !live()) {
        session_->seek(0);
        session_->play();
        return;
    }
    // Read before playOrPause, which may change the playing state this negates.
    wantPlaying_ = !player().playing;
    session_->playOrPause();
}

void PlaybackController::toggleMute() {
    muted_ = !muted_;
    session_->setVolume(muted_ ? 0 : 100);
    redraw();
}

void PlaybackController::toggleFullscreen() {
    // Only asks the parent; input_.fullscreen changes when the parent calls setFullscreenState.
    if (input_.setFullscreen) input_.setFullscreen(!input_.fullscreen);
}

void PlaybackController::seekTo(long long targetMs) {
    if (!seekable()) return;
    session_->seek(std::clamp(targetMs, 0LL, player().durationMs));
    snapshot();
    redraw();
}

void PlaybackController::seekBy(long long deltaMs) {
    if (!seekable()) return;
    seekTo(PlaybackRules::seek(player().positionMs, deltaMs, player().durationMs));
}

void PlaybackController::startOver() {
    if (!seekable()) return;
    seekTo(0);
    wantPlaying_ = true;
    session_->play();
}

void PlaybackController::changeChannel(int step) {
    if (input_.onChangeChannel) input_.onChangeChannel(step);
}

// Starts over with a full set of attempts. The pending reopen is cancelled first, or it would open
// the media a second time.
void PlaybackController::retry() {
    reconnectTimer_.cancel();
    reconnecting_ = false;
    reconnectAttempts_ = 0;
    error_.reset();
    wantPlaying_ = true;
    if (!live() && player().positionMs > 0) checkpoint_ = player().positionMs;
    openMedia();
    redraw();
}

void PlaybackController::playNextNow() {
    // The timer and the user's button can both arrive here. The first call clears upNextSince_, so
    // onNext runs once per countdown.
    if (!upNextSince_) return;
    upNextSince_.reset();
    upNextTimer_.cancel();
    if (input_.onNext) input_.onNext();
}

// Declining the next episode also leaves the screen, as the finished one has nothing more to play.
void PlaybackController::cancelUpNext() {
    upNextSince_.reset();
    upNextTimer_.cancel();
    if (input_.onBack) input_.onBack();
}

// --- Controls, pointer and keys -------------------------------------------------------------

void PlaybackController::recordInteraction() { lastInteraction_ = now(); }

void PlaybackController::revealControls() {
    recordInteraction();
    // Focus moves only when the controls were hidden, so pointer movement does not take it from
    // the control in use.
    if (controlsVisible_) return;
    controlsVisible_ = true;
    redraw();
    focus(defaultFocus());
}

void PlaybackController::hideControls() {
    controlsVisible_ = false;
    redraw();
    focus(PlaybackFocus::player);
}

void PlaybackController::pointerMoved() { revealControls(); }

void PlaybackController::pointerOverBar(bool over) { pointerOverBar_ = over; }

void PlaybackController::clickVideo() {
    revealControls();
    // A second click within 220 ms cancels the waiting play toggle and switches full screen
    // instead. A single click therefore acts on playback only after that delay, and not at all on
    // live channels or under an error.
    if (clickTimer_.pending()) {
        clickTimer_.cancel();
        toggleFullscreen();
        return;
    }
    clickTimer_.start(clock_, doubleClickMs, [this] {
        if (!error_ && !live()) togglePlay();
    });
}

// Undoes the topmost thing first: the up-next card, an error, then a panel. With a gamepad it next
// hides the controls and then leaves, without a separate step out of full screen.
void PlaybackController::back() {
    if (upNextRemainingMs()) {
        cancelUpNext();
        return;
    }
    if (error_) {
        if (input_.onBack) input_.onBack();
        return;
    }
    if (panel_) {
        closePanel();
        return;
    }
    const bool gamepad = environment_.gamepadNavigation();
    if (gamepad && controlsVisible_) {
        hideControls();
    } else if (!input_.fullscreen || gamepad) {
        if (input_.onBack) input_.onBack();
    } else if (input_.setFullscreen) {
        input_.setFullscreen(false);
    }
}

// Returns whether the key belongs to the screen, which may be true even if it had no effect, such
// as k on a live channel. Toggles for play and channel steps ignore repeats; seeking accepts them,
// so a held key keeps moving.
bool PlaybackController::shortcut(const PlaybackKeyPress& press) {
    const bool channels = static_cast<bool>(input_.onChangeChannel);
    switch (press.key) {
        case PlaybackKey::space:
            // With a control focused, space is left to that control.
            if (!press.rootFocused) return false;
            [[fallthrough]];
        case PlaybackKey::mediaPlayPause:
        case PlaybackKey::k:
            if (once(press) && !live()) togglePlay();
            return true;
        case PlaybackKey::mediaPlay:
            wantPlaying_ = true;
            session_->play();
            return true;
        case PlaybackKey::mediaPause:
            wantPlaying_ = false;
            session_->pause();
            return true;
        case PlaybackKey::mediaStop:
            if (input_.onBack) input_.onBack();
            return true;
        case PlaybackKey::mediaFastForward:
        case PlaybackKey::l:
            seekBy(10'000);
            return true;
        case PlaybackKey::mediaRewind:
        case PlaybackKey::j:
            seekBy(-10'000);
            return true;
        case PlaybackKey::m:
            toggleMute();
            return true;
        case PlaybackKey::f:
            toggleFullscreen();
            return true;
        case PlaybackKey::c:
            toggleSubtitles();
            return true;
        case PlaybackKey::channelUp:
        case PlaybackKey::pageUp:
            if (!channels) return false;
            if (once(press)) changeChannel(1);
            return true;
        case PlaybackKey::channelDown:
        case PlaybackKey::pageDown:
            if (!channels) return false;
            if (once(press)) changeChannel(-1);
            return true;
        case PlaybackKey::mediaTrackNext:
            if (!channels && !input_.onNext) return false;
            // Channel changing takes precedence when both callbacks are present. The ternary is
            // reached only if at least one of them exists.
            if (once(press)) channels ? changeChannel(1) : input_.onNext();
            return true;
        case PlaybackKey::mediaTrackPrevious:
            if (!channels && !input_.onPrevious) return false;
            if (once(press)) channels ? changeChannel(-1) : input_.onPrevious();
            return true;
        case PlaybackKey::navigation:
        case PlaybackKey::other:
            break;
    }
    return false;
}

bool PlaybackController::key(const PlaybackKeyPress& press) {
    // Repeats and the release of a navigation key that the screen consumed are swallowed.
    // Otherwise holding Enter to reveal the controls would also press the button that has just
    // received the focus.
    if (heldKey_ && press.code == *heldKey_) {
        if (press.release) {
            heldKey_.reset();
            return true;
        }
        if (press.repeat) return true;
    }
    // Panels, errors and the up-next card handle their own keys, so these go back to the widgets
    // unconsumed.
    if (press.release || panel_ || error_ || upNextRemainingMs() || press.modifiers) return false;
    if (shortcut(press)) {
        revealControls();
        return true;
    }
    if (press.key == PlaybackKey::navigation && press.rootFocused) {
        heldKey_ = press.code;
        if (controlsVisible_) {
            recordInteraction();
            focus(defaultFocus());
        } else {
            revealControls();
        }
        return true;
    }
    // The key is for the focused control, but it still counts as activity and postpones hiding.
    recordInteraction();
    return false;
}

// --- The timeline ---------------------------------------------------------------------------

void PlaybackController::scrubPress(int direction) {
    if (!seekable()) return;
    // Presses add up from the pending target, not from the player, which does not move until
    // commitScrub. The step size depends on the number of presses so far.
    long long target = scrubTarget_.value_or(player().positionMs);
    target += (direction < 0 ? -1 : 1) * PlaybackRules::scrubStep(scrubPresses_);
    ++scrubPresses_;
    scrubTarget_ = std::clamp(target, 0LL, player().durationMs);
    scrubbing_ = true;
    recordInteraction();
    // The single seek waits 800 ms, so a series of presses does not make the player seek at each
    // one.
    scrubTimer_.start(clock_, scrubCommitMs, [this] { commitScrub(); });
    redraw();
}

void PlaybackController::commitScrub() {
    // An early commit by the widgets must stop the timer, or it would commit again later.
    scrubTimer_.cancel();
    scrubbing_ = false;
    scrubPresses_ = 0;
    // The target is emptied before seekTo redraws, so the timeline goes back to showing the
    // player's position.
    if (auto target = std::exchange(scrubTarget_, std::nullopt)) seekTo(*target);
    else redraw();
}

void PlaybackController::beginDrag() {
    // Holds back the tick's redraws and the hiding of the controls until endDrag.
    scrubbing_ = true;
    recordInteraction();
}

void PlaybackController::dragTo(double fraction) {
    // A fraction of 0.25 in a file of 1,200,000 ms shows 300,000. Values beyond the bar's ends are
    // clamped, and the player does not seek until the drag ends.
    dragPosition_ = std::llround(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(player().durationMs));
    recordInteraction();
    redraw();
}

void PlaybackController::endDrag() {
    scrubbing_ = false;
    // A press released without any movement has no drag position and causes no seek.
    if (auto position = std::exchange(dragPosition_, std::nullopt)) seekTo(*position);
}

void PlaybackController::seekFraction(double fraction) {
    seekTo(std::llround(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(player().durationMs)));
}

void PlaybackController::redraw() const {
    // The constructor returns before the screen can register its callbacks, so this one and focus_
    // may still be empty.
    if (redraw_) redraw_();
}

void PlaybackController::focus(PlaybackFocus node) const {
    if (focus_) focus_(node);
}

}  // namespace zuno
