#pragma once

// HomeFeature: the home screen's rows and the favourite marks everywhere. It reads the active
// profile's favourites, continue-watching and recent rows again when the profile or what they
// are made of changes, opens and resumes titles from a row, and takes a title off a row with a
// five-second undo before the removal is written. Main loop only.

#include "base/clock.h"
#include "base/task.h"
#include "state/latest_request.h"
#include "state/model_core.h"
#include "state/model_timer.h"

namespace zuno {

class BrowseFeature;
class BrowsingRepository;
class PlaybackFeature;
class UserRepository;

class HomeFeature {
public:
    static constexpr long long homeUndoMs = 5000;

    HomeFeature(ModelCore& core, BrowsingRepository& browsing, UserRepository& users, Clock& clock,
                BrowseFeature& browse, PlaybackFeature& playback);
    HomeFeature(const HomeFeature&) = delete;
    HomeFeature& operator=(const HomeFeature&) = delete;

    // Writes; nothing without an active profile.
    void toggleFavorite(const CatalogItem& item);
    void selectHomeItem(const CatalogItem& item);
    void resumeHomeItem(const CatalogItem& item);
    void removeFromHome(HomeRow row, const CatalogItem& item);
    void undoHomeRemoval();
    void finishHomeRemoval();

    bool removalTimerPending() const noexcept { return removalTimer_.pending(); }

private:
    void loadProfileData();
    Task<void> setFavoriteTask(std::string profileId, CatalogItem item, bool on);
    Task<void> writeRemoval(HomeRemoval removal);

    const AppState& state() const noexcept { return core_.state(); }

    ModelCore& core_;
    BrowsingRepository& browsing_;
    UserRepository& users_;
    Clock& clock_;
    BrowseFeature& browse_;
    PlaybackFeature& playback_;
    struct Requests {
        LatestRequest favoriteIds, favoriteItems, continueItems, recentItems;
    };
    Requests requests_;
    // Declared last: its wait calls the members above.
    ModelTimer removalTimer_;
};

}  // namespace zuno
