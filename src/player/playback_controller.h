#pragma once

// PlaybackController: everything the playback screen decides, without its widgets. It owns the
// screen's one session, opens the media once the session is ready, records progress, reconnects
// dropped streams, hides and shows the controls, handles the key table, the timeline's scrub,
// the settings panels, the track preferences and the up-next countdown, and calls the screen's
// callbacks. The widgets read it and forward input to it; it tells them to redraw and where the
// focus goes. Time comes from the injected clock. Main loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/task_scope.h"
#include "data/records/catalog.h"
#include "data/records/playback_preferences.h"
#include "player/playback_engine.h"
#include "state/model_timer.h"

namespace zuno {

// What the screen is given by the application model.
struct PlaybackScreenInput {
    CatalogItem item;  // its stream address already resolved (a provider URL or a local file)
    std::string profileId;
    long long startPositionMs = 0;
    bool offline = false;  // played from a downloaded copy
    PlaybackPreferences preferences;
    std::optional<CatalogItem> nextItem;  // given only with onNext
    std::vector<CatalogItem> episodes;    // the series' episodes (all seasons); empty otherwise
    bool fullscreen = false;

    std::function<void(PlaybackProgress)> onProgress;
    std::function<void()> onBack;
    std::function<void(PlaybackPreferences)> onPreferences;
    std::function<void()> onNext;      // none when there is no next episode
    std::function<void()> onPrevious;  // none when there is no previous episode
    std::function<void(int step)> onChangeChannel;  // none when channels cannot change
    std::function<void(bool)> setFullscreen;
};

// What the screen reads of the input modes, and the device's language code ("de", "pt-BR").
struct PlaybackEnvironment {
    std::function<bool()> gamepadNavigation = [] { return false; };
    std::function<bool()> keyboardNavigation = [] { return false; };
    std::string deviceLanguage = "en";
};

enum class PlaybackPanel { aspect, speed, audio, subtitles, more };
enum class PlaybackFocus { player, play, aspect, startOver, previousChannel, timeline };

// The keys the screen reacts to, as the widgets read them from key events.
enum class PlaybackKey {
    mediaPlayPause, mediaPlay, mediaPause, mediaStop, mediaFastForward, mediaRewind,
    mediaTrackNext, mediaTrackPrevious, channelUp, channelDown, pageUp, pageDown,
    k, space, j, l, m, f, c,
    navigation,  // arrows, Enter, numpad Enter, Select, game button A
    other,
};

struct PlaybackKeyPress {
    PlaybackKey key = PlaybackKey::other;
    unsigned code = 0;        // the key's own code, to match its release and repeats
    bool release = false;
    bool repeat = false;      // the key was already down
    bool modifiers = false;   // Ctrl, Meta or Alt held
    bool rootFocused = true;  // the screen itself has the focus, not one of its controls
};

struct PlaybackChoice {
    std::string id;
    std::string label;
    bool selected = false;
};

class PlaybackController {
public:
    static constexpr long long tickMs = 250;
    static constexpr long long hideDelayMs = 3'000;
    static constexpr long long gamepadHideDelayMs = 5'000;
    static constexpr long long scrubCommitMs = 800;
    static constexpr long long doubleClickMs = 220;
    static constexpr long long upNextMs = 5'000;
    static constexpr long long liveRecordAfterMs = 10'000;

    // Opens the session at once (64 MiB, reconnecting for a network live channel) and starts the
    // tick. `clock` must outlive the controller.
    PlaybackController(PlaybackEngine& engine, Clock& clock, PlaybackScreenInput input,
                       PlaybackEnvironment environment = {});
    // A last progress snapshot, then the session is disposed.
    ~PlaybackController();
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    // Called after every change the widgets should show (at most once per change).
    void onRedraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }
    // Called when a focus node should take the focus.
    void onFocus(std::function<void(PlaybackFocus)> focus) { focus_ = std::move(focus); }

    // --- What the screen shows ---------------------------------------------------------------
    const PlaybackScreenInput& input() const noexcept { return input_; }
    PlaybackSession& session() noexcept { return *session_; }
    const PlayerState& player() const { return session_->state(); }
    const PlaybackPreferences& preferences() const noexcept { return prefs_; }
    bool live() const noexcept { return input_.item.kind == ContentKind::LIVE; }
    bool seekable() const;
    bool controlsVisible() const noexcept { return controlsVisible_; }
    bool cursorHidden() const noexcept { return !controlsVisible_ && !panel_; }
    std::optional<PlaybackPanel> panel() const noexcept { return panel_; }
    const std::optional<std::string>& error() const noexcept { return error_; }
    bool reconnecting() const noexcept { return reconnecting_; }
    int reconnectAttempts() const noexcept { return reconnectAttempts_; }
    bool spinnerShown() const;
    bool scrubbing() const noexcept { return scrubbing_; }
    bool muted() const noexcept { return muted_; }
    // The position the timeline shows: the dragged one, else a pending scrub target, else the
    // player's.
    long long shownPositionMs() const;
    // While the up-next card shows: the time left, 0 … 5000 ms.
    std::optional<long long> upNextRemainingMs() const;
    // How far above the bottom subtitles sit.
    int subtitleLift() const noexcept { return controlsVisible_ ? 150 : 48; }
    // The default control for the focus, and the entry into the bottom bar.
    PlaybackFocus defaultFocus() const;
    PlaybackFocus toolbarEntry() const;
    // The rows of a settings panel, and the label of a track as its panel lists it.
    std::vector<PlaybackChoice> choices(PlaybackPanel panel) const;
    std::string audioLabel(const AudioTrack& track, int position) const;
    std::string subtitleLabel(const SubtitleTrack& track, int position) const;
    // What a settings row of the more panel or its button shows.
    std::string speedText() const;

    // --- What the user does ------------------------------------------------------------------
    // Returns whether the key was consumed.
    bool key(const PlaybackKeyPress& press);
    // The screen's back action.
    void back();
    void pointerMoved();
    void pointerOverBar(bool over);
    void clickVideo();
    void togglePlay();
    void toggleMute();
    void toggleFullscreen();
    void toggleSubtitles();
    void seekBy(long long deltaMs);
    void seekTo(long long targetMs);
    void startOver();
    void changeChannel(int step);
    void retry();
    void openPanel(PlaybackPanel panel);
    void closePanel();
    void choose(PlaybackPanel panel, const std::string& id);
    void playNextNow();
    void cancelUpNext();
    void revealControls();
    void recordInteraction();
    // The timeline: keyboard scrub by one press (-1 or +1), its commit, and the pointer.
    void scrubPress(int direction);
    void commitScrub();
    void beginDrag();
    void dragTo(double fraction);
    void endDrag();
    void seekFraction(double fraction);
    // The parent passes new preferences or a new full-screen state.
    void setPreferences(PlaybackPreferences preferences);
    void setFullscreenState(bool fullscreen) { input_.fullscreen = fullscreen; }

private:
    Task<void> openWhenReady();
    void openMedia();
    Task<void> ticking();
    void tick();
    void onPlayer(const PlayerEvent& event);
    void streamError(const std::string& message);
    void endOfFile();
    void snapshot();
    void applySpeed();
    void applyTrackPreferences(const PlaybackPreferences& preferences);
    void changePreferences(PlaybackPreferences preferences);
    void hideControls();
    void redraw() const;
    void focus(PlaybackFocus node) const;
    long long now() const { return clock_.nowMs(); }
    long long hideDelay() const;
    bool once(const PlaybackKeyPress& press) const { return !press.repeat; }
    bool shortcut(const PlaybackKeyPress& press);

    Clock& clock_;
    PlaybackScreenInput input_;
    PlaybackEnvironment environment_;
    std::unique_ptr<PlaybackSession> session_;
    std::function<void()> unlisten_;
    std::function<void()> redraw_;
    std::function<void(PlaybackFocus)> focus_;

    long long checkpoint_ = 0;
    PlaybackPreferences prefs_;
    bool controlsVisible_ = true;
    std::optional<PlaybackPanel> panel_;
    std::optional<std::string> error_;
    std::optional<long long> upNextSince_;
    bool wantPlaying_ = true;
    bool muted_ = false;
    bool scrubbing_ = false;
    bool pointerOverBar_ = false;
    std::optional<unsigned> heldKey_;
    int reconnectAttempts_ = 0;
    bool reconnecting_ = false;
    long long resumedAt_ = 0;
    std::optional<long long> playingSince_;
    long long lastInteraction_ = 0;
    long long lastSnapshotAt_ = 0;
    std::optional<long long> lastSavedPosition_;
    bool tracksApplied_ = false;
    bool audioChosen_ = false;
    bool subtitleChosen_ = false;
    // A position has been reported since the media was last opened: until then the player's
    // position is the one it was opened at or 0, not one worth saving.
    bool positionSinceOpen_ = false;
    // Where a file that ended early ended; ending there again after reopening is its real end.
    std::optional<long long> cutAt_;
    bool endedAtCut_ = false;
    // The keyboard scrub: its target and presses; the pointer drag's position.
    std::optional<long long> scrubTarget_;
    int scrubPresses_ = 0;
    std::optional<long long> dragPosition_;

    ModelTimer reconnectTimer_;
    ModelTimer scrubTimer_;
    ModelTimer clickTimer_;
    ModelTimer upNextTimer_;
    TaskScope tasks_;
};

}  // namespace zuno
