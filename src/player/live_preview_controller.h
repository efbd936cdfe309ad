#pragma once

// LivePreviewController: what the live preview decides, without its widgets. It plays one live
// channel with a player of its own (32 MiB, reconnecting), under a generation token that every
// start and stop advances, so a late stream address or a late ready for an earlier channel does
// nothing. It reconnects dropped streams on the shared schedule and holds the channel's
// playlist's downloads while it loads or plays (providers that allow one connection). Time comes
// from the injected clock. Main loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/task.h"
#include "base/task_scope.h"
#include "data/records/catalog.h"
#include "data/records/playback_rules.h"
#include "player/playback_engine.h"
#include "state/model_timer.h"

namespace zuno {

enum class PreviewState { idle, loading, playing, failed };

class LivePreviewController {
public:
    // The channel's stream address; raises (a ProviderException) when it cannot be had.
    using ResolveStream = std::function<Task<std::string>(CatalogItem channel)>;
    // The playlist whose downloads must wait (none: none).
    using HoldDownloads = std::function<void(std::optional<std::string> playlistId)>;

    LivePreviewController(PlaybackEngine& engine, Clock& clock, ResolveStream resolve, HoldDownloads hold = {});
    ~LivePreviewController();
    LivePreviewController(const LivePreviewController&) = delete;
    LivePreviewController& operator=(const LivePreviewController&) = delete;

    // The inputs: the channel to preview and whether the preview may play. A change of the
    // channel's id or of the flag stops the preview and, when active, starts it again.
    void set(std::optional<CatalogItem> channel, bool active);
    // Stops at once (before the full player opens the same channel); a later set() starts again.
    void stop();

    // Called after every change the widget should show.
    void onChange(std::function<void()> changed) { changed_ = std::move(changed); }

    PreviewState state() const noexcept { return state_; }
    // Video has been on screen since this start (the last picture stays while it rebuffers).
    bool shown() const noexcept { return shown_; }
    const std::optional<CatalogItem>& channel() const noexcept { return channel_; }
    // The player of the current start, or none.
    PlaybackSession* session() const noexcept { return session_.get(); }
    unsigned long long generation() const noexcept { return generation_; }

private:
    void start();
    Task<void> begin(unsigned long long generation);
    void update();
    void streamError(const std::string& message);
    void setState(PreviewState state);
    void hold(bool on);
    void changed() const;

    PlaybackEngine& engine_;
    Clock& clock_;
    ResolveStream resolve_;
    HoldDownloads hold_;
    std::function<void()> changed_;

    std::optional<CatalogItem> channel_;
    bool active_ = false;
    unsigned long long generation_ = 0;
    std::unique_ptr<PlaybackSession> session_;
    std::function<void()> unlisten_;
    std::optional<std::string> url_;
    PreviewState state_ = PreviewState::idle;
    bool shown_ = false;
    int attempts_ = 0;
    long long playingSince_ = 0;
    std::optional<std::string> held_;
    ModelTimer reconnect_;
    TaskScope tasks_;
};

}  // namespace zuno
