/*
 * Fills the home rows for the active profile, opens or resumes titles from them, and removes
 * titles with a time window for undo. The rows are read again when the active profile changes or
 * when the items, favorites or progress stores do. A removal first only hides the title and starts
 * a timer; undo drops it, while the timer, a further removal, leaving home or a profile switch
 * finishes it. Finishing hands it to writeRemoval, which stores the change, reads the rows again
 * and then lifts the hiding. homeRemoval holds the single removal that can still be undone,
 * whereas hiddenRemovals can also hold earlier ones whose writes are running.
 */
#include "state/features/home_feature.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "data/catalog/browsing_repository.h"
#include "data/records/error_text.h"
#include "data/storage/user_repository.h"
#include "state/features/browse_feature.h"
#include "state/features/playback_feature.h"

namespace zuno {

HomeFeature::HomeFeature(ModelCore& core, BrowsingRepository& browsing, UserRepository& users, Clock& clock,
                         BrowseFeature& browse, PlaybackFeature& playback)
    : core_(core), browsing_(browsing), users_(users), clock_(clock), browse_(browse), playback_(playback) {
    core_.addReaction({Slice::profiles}, [this](const AppState& before, SliceMask) {
        // Comparing the ids keeps other changes in the profiles slice from reloading all four
        // rows.
        if (before.profiles.activeProfileId != state().profiles.activeProfileId) loadProfileData();
    });
    // A pending removal is written as soon as the user leaves home or the profile changes.
    core_.addReaction({Slice::navigation, Slice::profiles, Slice::home}, [this](const AppState&, SliceMask) {
        const AppState& now = state();
        // The removal carries its own profileId, so after a switch from one profile to another the
        // write still goes to the profile the title was removed from.
        if (now.home.homeRemoval && (now.navigation.route != AppRoute::home ||
                                     now.profiles.activeProfileId != now.home.homeRemoval->profileId)) {
            finishHomeRemoval();
        }
    });
    core_.addStoreReaction({Store::items, Store::favorites, Store::progress},
                           [this](const std::set<Store>&) { loadProfileData(); });
}

void HomeFeature::toggleFavorite(const CatalogItem& item) {
    if (!state().profiles.activeProfileId) return;
    // The new value is the opposite of what the loaded favoriteIds say, not of what storage holds.
    // A second call before that set is updated therefore asks for the same value again.
    const bool on = !state().home.favoriteIds->contains(item.id.str());
    core_.mutate(setFavoriteTask(*state().profiles.activeProfileId, item, on));
}

// The parameters are taken by value so that the coroutine frame owns them, whatever happens to the
// caller's item.
Task<void> HomeFeature::setFavoriteTask(std::string profileId, CatalogItem item, bool on) {
    co_await browsing_.setFavorite(std::move(profileId), std::move(item), on);
}

void HomeFeature::loadProfileData() {
    // With no active profile the reads still run, with an empty id. Each lambda copies the id, so
    // a later switch cannot change which profile a read asks about.
    const std::string profile = state().profiles.activeProfileId.value_or("");
    auto& browsing = browsing_;
    // The four reads have separate request trackers and land independently, so the state can
    // briefly hold new favorite ids beside old favorite items.
    core_.spawn(core_.load<std::set<std::string>>(
              requests_.favoriteIds, [&browsing, profile] { return browsing.favoriteIds(profile); },
              [](AppState& state, std::set<std::string>& ids) { state.home.favoriteIds = std::move(ids); }),
          "load favourite ids");
    core_.spawn(core_.load<std::vector<CatalogItem>>(
              requests_.favoriteItems, [&browsing, profile] { return browsing.favorites(profile); },
              [](AppState& state, std::vector<CatalogItem>& items) { state.home.favoriteItems = std::move(items); }),
          "load favourites");
    core_.spawn(core_.load<std::vector<CatalogItem>>(
              requests_.continueItems, [&browsing, profile] { return browsing.history(profile, true); },
              [](AppState& state, std::vector<CatalogItem>& items) { state.home.continueItems = std::move(items); }),
          "load continue watching");
    core_.spawn(core_.load<std::vector<CatalogItem>>(
              requests_.recentItems, [&browsing, profile] { return browsing.history(profile, false); },
              [](AppState& state, std::vector<CatalogItem>& items) { state.home.recentItems = std::move(items); }),
          "load recent");
}

void HomeFeature::selectHomeItem(const CatalogItem& item) {
    const auto lineup = HomeRules::lineup(item, state().home.favoriteItems, state().home.recentItems);
    core_.set([&](AppState& state) {
        BrowseFeature::setBrowsingContext(state, item, libraryOf(item.kind));
        state.browse.focusIndex = 0;
    });
    browse_.openItem(item, 0, lineup);
    // Written after openItem returns, so that home stands as the detail page's origin whatever
    // openItem put there.
    core_.set([&](AppState& state) {
        state.navigation.detailOrigin = AppRoute::home;
        state.detail.seriesContextId = item.parentId;
    });
}

void HomeFeature::resumeHomeItem(const CatalogItem& item) {
    // Selecting comes first, so the browsing context and the detail origin are in place before
    // playback is requested.
    selectHomeItem(item);
    long long position = 0;
    // Saved progress counts only if canResume accepts it. With a saved positionMs of 90000
    // playback is asked to start at 90 seconds if it does, and at 0 if it does not or if nothing
    // is saved.
    if (auto progress = playback_.progressFor(item); progress && Progress::canResume(*progress)) {
        position = progress->positionMs;
    }
    playback_.playEpisode(item, position);
}

void HomeFeature::removeFromHome(HomeRow row, const CatalogItem& item) {
    if (!state().profiles.activeProfileId) return;
    // Only one removal can be pending. Overwriting homeRemoval without finishing the earlier one
    // would lose its write and leave its title hidden.
    finishHomeRemoval();
    HomeRemoval removal{*state().profiles.activeProfileId, row, item};
    core_.set([&](AppState& state) {
        // Finishing an earlier removal has just set this flag, and undo refuses to act while it is
        // set, so the new removal has to clear it.
        state.home.removalWriting = false;
        state.home.homeRemoval = removal;
        state.home.hiddenRemovals.push_back(removal);
    });
    removalTimer_.start(clock_, homeUndoMs, [this] { finishHomeRemoval(); });
}

void HomeFeature::undoHomeRemoval() {
    // Undo works only before the write begins. Until then nothing has been stored, so dropping the
    // pending entry and its hiding is enough.
    if (!state().home.homeRemoval || state().home.removalWriting) return;
    removalTimer_.cancel();
    core_.set([](AppState& state) {
        const auto id = state.home.homeRemoval->item.id;
        const auto row = state.home.homeRemoval->row;
        // Both id and row must match, so the same title removed from another row stays hidden
        // there.
        std::erase_if(state.home.hiddenRemovals,
                      [&](const HomeRemoval& hidden) { return hidden.item.id == id && hidden.row == row; });
        state.home.homeRemoval.reset();
    });
}

void HomeFeature::finishHomeRemoval() {
    // The timer, the next removal and the navigation reaction can all lead here, so a call with
    // nothing pending must do nothing.
    if (!state().home.homeRemoval) return;
    removalTimer_.cancel();
    // Copied out because the change below resets homeRemoval. The entry in hiddenRemovals is left
    // alone, which keeps the title hidden while the write runs.
    HomeRemoval removal = *state().home.homeRemoval;
    // Cleared before the write starts, so that the reaction to this change cannot finish it a
    // second time.
    core_.set([](AppState& state) {
        state.home.removalWriting = true;
        state.home.homeRemoval.reset();
    });
    core_.spawn(writeRemoval(std::move(removal)), "write home removal");
}

Task<void> HomeFeature::writeRemoval(HomeRemoval removal) {
    bool failed = false;
    try {
        // The favorites row clears the favorite flag; for any other row the title's progress is
        // forgotten.
        if (removal.row == HomeRow::favorites) {
            co_await browsing_.setFavorite(removal.profileId, removal.item, false);
        } else {
            co_await users_.forgetProgress(removal.profileId, removal.item);
        }
    } catch (const std::exception&) {
        failed = true;
    }
    const auto unhide = [&](AppState& state) {
        // Erases a single entry. If the same title was removed again in the meantime, the second
        // entry goes on hiding it until its own removal ends.
        const auto match = std::find_if(state.home.hiddenRemovals.begin(), state.home.hiddenRemovals.end(),
                                        [&](const HomeRemoval& hidden) {
                                            return hidden.item.id == removal.item.id && hidden.row == removal.row &&
                                                   hidden.profileId == removal.profileId;
                                        });
        if (match != state.home.hiddenRemovals.end()) state.home.hiddenRemovals.erase(match);
    };
    if (failed) {
        // The title comes back and the notice appears in one state change.
        core_.set([&](AppState& state) {
            unhide(state);
            state.navigation.notice = UserMessage(errorText::saveChanges);
        });
        co_return;
    }
    // The rows are read again before the title is shown, so it never flickers back.
    const std::string profile = removal.profileId;
    auto& browsing = browsing_;
    try {
        // All four reads finish before any result is stored, so the rows change together, and an
        // error in one read leaves all of them as they were.
        auto favoriteIds = co_await browsing.favoriteIds(profile);
        auto favorites = co_await browsing.favorites(profile);
        auto unfinished = co_await browsing.history(profile, true);
        auto recent = co_await browsing.history(profile, false);
        // The user may have switched profiles during the reads, and these rows must not replace
        // those of the new profile.
        if (state().profiles.activeProfileId == profile) {
            core_.set([&](AppState& state) {
                state.home.favoriteIds = std::move(favoriteIds);
                state.home.favoriteItems = std::move(favorites);
                state.home.continueItems = std::move(unfinished);
                state.home.recentItems = std::move(recent);
            });
        }
    } catch (const std::exception&) {
    }
    // Reached after a successful write even when the profile changed or a read error was caught,
    // so the hidden entry does not outlast its removal.
    core_.set(unhide);
}

}  // namespace zuno
