#pragma once

// RefreshScheduler: keeps every playlist's catalog and programme guide fresh in the background,
// about once a day per playlist, with a bounded, growing back-off when a provider fails. A pass
// over all playlists runs every five minutes for the life of the program; passes never overlap.
// Failure records are kept in memory only. Runs on the main loop, in the one process that holds
// the data directory's background lock (Services starts it there).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/task.h"
#include "base/task_scope.h"
#include "data/records/catalog.h"

namespace zuno {

class GuideRepository;
class PlaylistRepository;

class RefreshScheduler {
public:
    static constexpr Milliseconds period{300000};
    static constexpr long long freshnessMs = 86400000;
    static constexpr long long backOffUnitMs = 300000;
    static constexpr int backOffSteps = 4;
    static constexpr long long pauseMs = 86400000;  // after giving up or a permanent failure

    // What a pass works on. The production scheduler reaches the two repositories through
    // these; tests give their own.
    struct Targets {
        std::function<Task<std::vector<Playlist>>()> playlists;
        // The catalog refresh (not forced, no progress report); raises its failure.
        std::function<Task<void>(std::string playlistId)> refreshCatalog;
        // The guide refresh (not forced); never raises.
        std::function<Task<void>(std::string playlistId)> refreshGuide;
    };

    struct FailureRecord {
        int count = 0;       // consecutive transient failures
        long long nextAt = 0;  // wall-clock ms before which the playlist is not tried

        bool operator==(const FailureRecord&) const = default;
    };

    // Both repositories and the clock must outlive the scheduler.
    RefreshScheduler(PlaylistRepository& playlists, GuideRepository& guide, Clock& clock);
    RefreshScheduler(Targets targets, Clock& clock);
    RefreshScheduler(const RefreshScheduler&) = delete;
    RefreshScheduler& operator=(const RefreshScheduler&) = delete;

    // Starts the periodic timer unless it runs; the first tick comes one period later.
    void start();
    // One pass over all playlists; returns at once when a pass is already running. Never
    // raises: a failure to list the playlists ends the pass.
    Task<void> tick();
    // Drops the playlist's failure record, so the next pass judges it by freshness alone.
    void forget(const std::string& playlistId);

    std::optional<FailureRecord> failure(const std::string& playlistId) const;
    // A pass is under way.
    bool running() const noexcept { return running_; }
    // start() has been called.
    bool started() const noexcept { return started_; }

private:
    Task<void> timerLoop();
    Task<void> pass();
    Task<void> refresh(Playlist playlist);

    Targets targets_;
    Clock& clock_;
    bool running_ = false;
    bool started_ = false;
    std::map<std::string, FailureRecord> failures_;
    TaskScope scope_;  // last: the timer and its passes stop before the state above goes away
};

}  // namespace zuno
