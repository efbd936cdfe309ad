/*
 * Refreshes playlists one after another on a timer and remembers which ones failed. The timer loop
 * spawns a tick per period, a tick runs at most one pass at a time, and the pass hands each listed
 * playlist to the refresh step. That step consults the failure records and the last sync time
 * before any work, then clears or rewrites the record by the outcome.
 */
#include "data/catalog/refresh_scheduler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "data/catalog/guide_repository.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/provider_exception.h"

namespace zuno {

RefreshScheduler::RefreshScheduler(PlaylistRepository& playlists, GuideRepository& guide, Clock& clock)
    : RefreshScheduler(
          Targets{
              .playlists = [&playlists] { return playlists.playlists(); },
              .refreshCatalog = [&playlists](std::string id) { return playlists.sync(std::move(id), false); },
              .refreshGuide = [&guide](std::string id) { return guide.sync(std::move(id), false); },
          },
          clock) {}

RefreshScheduler::RefreshScheduler(Targets targets, Clock& clock) : targets_(std::move(targets)), clock_(clock) {}

void RefreshScheduler::start() {
    if (started_) return;
    started_ = true;
    scope_.spawn(timerLoop(), "refresh scheduler");
}

Task<void> RefreshScheduler::timerLoop() {
    for (;;) {
        co_await clock_.delay(period);
        // Each tick on its own, so that a long pass does not hold back the timer; a tick that
        // finds a pass running returns at once.
        scope_.spawn(tick(), "refresh pass");
    }
}

Task<void> RefreshScheduler::tick() {
    if (running_) co_return;
    // Set before the first suspension, so a tick that starts while this one waits sees it and
    // leaves.
    running_ = true;
    try {
        co_await pass();
    } catch (...) {
        // Listing the playlists failed: this pass ends, the next tick tries again.
    }
    running_ = false;
}

Task<void> RefreshScheduler::pass() {
    const std::vector<Playlist> playlists = co_await targets_.playlists();
    for (const Playlist& playlist : playlists) co_await refresh(playlist);
}

Task<void> RefreshScheduler::refresh(Playlist playlist) {
    // Refers to this coroutine's own copy of the playlist, so it stays valid across the awaits
    // below.
    const std::string& id = playlist.id;
    const long long now = clock_.nowMs();
    if (auto found = failures_.find(id); found != failures_.end() && now < found->second.nextAt) co_return;
    if (playlist.lastSync && now - *playlist.lastSync < freshnessMs) co_return;

    std::exception_ptr failure;
    try {
        // The guide follows only a catalog refresh that succeeded; a failed one jumps straight to
        // the handler.
        co_await targets_.refreshCatalog(id);
        co_await targets_.refreshGuide(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        failures_.erase(id);
        co_return;
    }
    // Looked up afresh, because the record may have been forgotten while the refresh was
    // suspended.
    const auto found = failures_.find(id);
    const int n = found == failures_.end() ? 0 : found->second.count;
    bool transient = false;
    long long retryAt = 0;
    try {
        std::rethrow_exception(failure);
    } catch (const ProviderException& error) {
        transient = error.retryable() && n + 1 <= backOffSteps;
        retryAt = error.retryAt().value_or(0);
    } catch (...) {
    }
    const long long failedAt = clock_.nowMs();
    FailureRecord record;
    record.count = transient ? n + 1 : 0;
    // The first four retryable failures in a row wait 5, 10, 20 and 40 minutes (300000 ms shifted
    // by n = 0 to 3). The fifth has n = 4, so it pauses for a day and stores count 0, which
    // restarts the steps afterwards.
    const long long delay = transient ? (backOffUnitMs << n) : pauseMs;
    // A retry time given by the provider can only lengthen the wait, never shorten it.
    record.nextAt = std::max(failedAt + delay, retryAt);
    failures_[id] = record;
}

void RefreshScheduler::forget(const std::string& playlistId) { failures_.erase(playlistId); }

std::optional<RefreshScheduler::FailureRecord> RefreshScheduler::failure(const std::string& playlistId) const {
    const auto found = failures_.find(playlistId);
    if (found == failures_.end()) return std::nullopt;
    return found->second;
}

}  // namespace zuno
