/*
 * Turns a chosen title into an item with a stream the player can open, then writes it to the state
 * with its start position. Titles from detail pages and episode lists go through resolve, which
 * prefers a local copy; live channels go straight to the playlist repository, and the downloads
 * screen straight to the stored copy. The constructor's reaction watches the route and the playing
 * title, so each of these starts also updates which playlist the download queue is told to hold.
 */
#include "state/features/playback_feature.h"

#include <algorithm>
#include <utility>

#include "data/downloads/download_repository.h"
#include "data/providers/playlist_repository.h"
#include "data/records/error_text.h"
#include "data/records/playback_rules.h"
#include "data/records/validation.h"
#include "data/storage/user_repository.h"

namespace zuno {

namespace {

// With the rewind of 10000, a saved 25000 starts at 15000 and a saved 4000 starts at 0, never
// below.
long long rewound(long long positionMs) { return std::max(0LL, positionMs - PlaybackFeature::resumeRewindMs); }

// Having nothing playing is a value of its own, so the reaction's comparison also notices a start
// or an end.
std::optional<std::string> playingId(const AppState& state) {
    if (!state.playback.playing) return std::nullopt;
    return state.playback.playing->id.str();
}

}  // namespace

PlaybackFeature::PlaybackFeature(ModelCore& core, PlaylistRepository& playlists, DownloadRepository& downloads,
                                 UserRepository& users)
    : core_(core), playlists_(playlists), downloads_(downloads), users_(users) {
    // The download queue waits for the playlist the player streams from.
    core_.addReaction({Slice::navigation, Slice::playback}, [this](const AppState& before, SliceMask) {
        const AppState& after = state();
        // Only what applyPlaybackHold depends on counts. Progress reports change startPositionMs
        // in the same slice and must not reach the download queue each time.
        if (before.navigation.route != after.navigation.route || playingId(before) != playingId(after) ||
            before.playback.playingOffline != after.playback.playingOffline) {
            applyPlaybackHold();
        }
    });
}

Task<PlaybackFeature::Resolved> PlaybackFeature::resolve(CatalogItem item) {
    // A finished local copy always wins, even when the provider is reachable. (Named results
    // rather than braced ones in co_return: GCC 12 destroys those temporaries twice.)
    Resolved resolved;
    if (auto local = downloads_.local(item.id.str())) {
        resolved.item = item.withStreamUrl(local->item().streamUrl.str());
        resolved.offline = true;
        co_return resolved;
    }
    resolved.item = co_await playlists_.resolvePlayback(item);
    co_return resolved;
}

// Resolving comes first and may throw; until it is done the route and the playing title stay as
// they were. The fields then change in one update, so the reaction never sees a new title with the
// old offline flag.
Task<void> PlaybackFeature::playResolved(CatalogItem item, long long positionMs) {
    auto resolved = co_await resolve(item);
    core_.set([&](AppState& state) {
        state.playback.playingOffline = resolved.offline;
        state.playback.playing = std::move(resolved.item);
        state.playback.startPositionMs = rewound(positionMs);
        state.navigation.route = AppRoute::player;
    });
}

void PlaybackFeature::play(long long positionMs) { core_.mutate(playSelected(positionMs)); }

Task<void> PlaybackFeature::playSelected(long long positionMs) {
    if (!state().detail.selected) co_return;
    // The item is passed by value, so a change of selection while it resolves does not change what
    // gets played.
    co_await playResolved(*state().detail.selected, positionMs);
}

void PlaybackFeature::playEpisode(const CatalogItem& episode, long long positionMs) {
    core_.mutate(playEpisodeTask(episode, positionMs));
}

// The selection moves before resolving, so the episode stays selected even when its stream cannot
// be had. The series context is what back on the detail page returns to; an episode without a
// parent clears it.
Task<void> PlaybackFeature::playEpisodeTask(CatalogItem episode, long long positionMs) {
    core_.set([&](AppState& state) {
        state.detail.seriesContextId = episode.parentId;
        state.detail.selectedId = episode.id;
    });
    co_await playResolved(episode, positionMs);
}

// Starts at 0 and ignores saved progress. A neighbour equal to the selected title is skipped, as
// playing it would only restart that title. The reference points into the state, which is fine
// because playEpisodeTask copies the episode before it changes anything.
void PlaybackFeature::playNextEpisode() {
    const auto& next = state().detail.nextEpisode;
    if (next && (!state().detail.selected || next->id != state().detail.selected->id)) playEpisode(*next, 0);
}

void PlaybackFeature::playPreviousEpisode() {
    const auto& previous = state().detail.previousEpisode;
    if (previous && (!state().detail.selected || previous->id != state().detail.selected->id)) playEpisode(*previous, 0);
}

void PlaybackFeature::playDownload(const Download& download, std::optional<long long> positionMs) {
    const auto local = downloads_.local(download.id);
    if (!local) {
        core_.set([](AppState& state) { state.navigation.notice = UserMessage(errorText::downloadGone); });
        return;
    }
    const CatalogItem item = local->item();
    long long position = 0;
    // A given position wins, even 0, which means from the beginning. Without one, the active
    // profile's progress counts if it can be resumed: saved at 600000, playback starts at 590000
    // after the rewind.
    if (positionMs) {
        position = *positionMs;
    } else if (auto progress = progressFor(item); progress && Progress::canResume(*progress)) {
        position = progress->positionMs;
    }
    core_.set([&](AppState& state) {
        // Tells back to return to the downloads screens, even for an episode that has a series
        // page.
        state.navigation.detailOrigin = AppRoute::downloads;
        state.playback.lineup.clear();
        state.playlists.selectedPlaylistId = local->playlistId;
        state.detail.selectedId = local->id;
        state.playback.playingOffline = true;
        state.playback.playing = item;
        state.playback.startPositionMs = rewound(position);
        state.navigation.route = AppRoute::player;
    });
}

// Does not look for a local copy and leaves the state alone, so the caller gets the provider's
// stream without anything starting to play.
Task<std::string> PlaybackFeature::resolveStream(CatalogItem item) {
    const CatalogItem resolved = co_await playlists_.resolvePlayback(std::move(item));
    co_return resolved.streamUrl;
}

// Probes one step forward with the same rule changeChannel uses; an empty answer means there is
// nothing to switch to.
bool PlaybackFeature::canChangeChannel() const {
    return state().playback.playing && state().playback.playing->kind == ContentKind::LIVE &&
           PlaybackRules::channel(state().playback.lineup, state().playback.playing->id, 1).has_value();
}

void PlaybackFeature::changeChannel(int step) {
    if (state().navigation.route != AppRoute::player || !state().playback.playing || state().playback.playing->kind != ContentKind::LIVE) return;
    const auto index = PlaybackRules::channel(state().playback.lineup, state().playback.playing->id, step);
    if (!index) return;
    core_.mutate(switchChannel(*index));
}

Task<void> PlaybackFeature::switchChannel(std::size_t index) {
    // The lineup is read again here, and at() throws if it has become too short for the index. A
    // failure here or in resolving leaves the old channel in the state.
    auto channel = co_await playlists_.item(state().playback.lineup.at(index));
    check(channel.has_value(), errorText::channelGone);
    auto resolved = co_await playlists_.resolvePlayback(*channel);
    core_.set([&](AppState& state) {
        state.detail.selectedId = resolved.id;
        state.playback.playing = std::move(resolved);
        state.playback.startPositionMs = 0;
        // The index is also a place in the browse list when the channel was opened from there, so
        // going back finds the focus on the channel last watched.
        if (state.navigation.detailOrigin == AppRoute::browsePlaylist) state.browse.focusIndex = static_cast<int>(index);
    });
}

// The list may hold entries of several profiles; only the active one's count, and the first match
// is returned as a copy.
std::optional<PlaybackProgress> PlaybackFeature::progressFor(const CatalogItem& item) const {
    if (!state().profiles.activeProfileId) return std::nullopt;
    for (const auto& entry : state().profiles.progress) {
        if (entry.profileId == *state().profiles.activeProfileId && Progress::matches(entry, item)) return entry;
    }
    return std::nullopt;
}

void PlaybackFeature::saveProgress(PlaybackProgress progress) {
    // A late report about another title or profile must not move the start position of the one on
    // screen. No rewind is applied here: 600000 stays 600000.
    if (state().navigation.route == AppRoute::player && state().playback.playing && state().profiles.activeProfileId &&
        progress.profileId == *state().profiles.activeProfileId && Progress::matches(progress, *state().playback.playing)) {
        // A player that is rebuilt continues from here; a running one has nothing to redraw.
        core_.set([&](AppState& state) { state.playback.startPositionMs = progress.positionMs; });
    }
    // Written whatever the test above says, so a last report that arrives after the player has
    // closed is still saved. The move comes last because the update above reads the position.
    core_.spawn(saveProgressTask(std::move(progress)), "save progress");
}

Task<void> PlaybackFeature::saveProgressTask(PlaybackProgress progress) {
    try {
        co_await users_.saveProgress(std::move(progress));
    } catch (const std::exception&) {
        core_.set([](AppState& state) { state.navigation.notice = UserMessage(errorText::saveProgress); });
    }
}

// The preview is kept outside the state, so the reaction cannot notice it and the hold has to be
// applied here.
void PlaybackFeature::setPreviewPlaylist(std::optional<std::string> playlistId) {
    previewPlaylistId_ = std::move(playlistId);
    applyPlaybackHold();
}

// A stream in the player takes precedence over a preview; a local copy needs no provider and
// leaves the preview's hold, if there is one. The route is tested as well because back leaves the
// player without clearing playing.
void PlaybackFeature::applyPlaybackHold() {
    std::optional<std::string> hold = previewPlaylistId_;
    const auto& now = state();
    if (now.navigation.route == AppRoute::player && now.playback.playing && !now.playback.playingOffline) {
        hold = now.playback.playing->playlistId.str();
    }
    downloads_.setPlaybackHold(hold);
}

Task<void> PlaybackFeature::playChannel(CatalogItem channel) {
    auto resolved = co_await playlists_.resolvePlayback(channel);
    core_.set([&](AppState& state) {
        // A flag left over from a downloaded title would make applyPlaybackHold overlook this
        // stream.
        state.playback.playingOffline = false;
        state.playback.playing = std::move(resolved);
        state.playback.startPositionMs = 0;
        state.navigation.route = AppRoute::player;
    });
}

}  // namespace zuno
