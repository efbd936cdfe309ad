/*
 * Joins the program's features over one shared state core and gives callers a single object to
 * talk to. Calls are passed on to the feature in charge, and each feature is handed the same
 * core_, with which listeners register too. The database subscription, the loading of profiles and
 * playlists and the clock begin in start(), not in the constructor. The model keeps references
 * into services, which must outlive it.
 */
#include "state/app_model.h"

#include <utility>

#include "data/storage/app_database.h"
#include "data/sync/sync_engine.h"
#include "state/features/browse_feature.h"
#include "state/features/detail_feature.h"
#include "state/features/downloads_feature.h"
#include "state/features/home_feature.h"
#include "state/features/navigation_feature.h"
#include "state/features/playback_feature.h"
#include "state/features/playlists_feature.h"
#include "state/features/profiles_feature.h"
#include "state/features/search_feature.h"
#include "state/features/sync_feature.h"
#include "state/services.h"

namespace zuno {

std::string_view name(AppRoute route) {
    switch (route) {
        case AppRoute::profiles: return "profiles";
        case AppRoute::edit: return "edit";
        case AppRoute::about: return "about";
        case AppRoute::home: return "home";
        case AppRoute::playlists: return "playlists";
        case AppRoute::addPlaylist: return "addPlaylist";
        case AppRoute::editPlaylist: return "editPlaylist";
        case AppRoute::initialSync: return "initialSync";
        case AppRoute::browsePlaylist: return "browsePlaylist";
        case AppRoute::detail: return "detail";
        case AppRoute::person: return "person";
        case AppRoute::player: return "player";
        case AppRoute::sync: return "sync";
        case AppRoute::downloads: return "downloads";
        case AppRoute::offlineSeries: return "offlineSeries";
        case AppRoute::settings: return "settings";
        case AppRoute::search: return "search";
    }
    // Reached only by a value outside the enum. With no default case, a compiler can warn when a
    // new route has no name here.
    return "profiles";
}

namespace {

// Gives core_ its first state from the member initialiser list, so clock_ has to be declared
// before core_. The language is copied here, ahead of the constructor body, which moves it on to
// the profiles feature.
AppState initialState(Services& services, Clock& clock, const std::string& language) {
    AppState state;
    state.settings.language = language;
    state.guide.now = clock.nowMs();
    state.sync.syncStatus = services.syncEngine().status();
    return state;
}

}  // namespace

// The features are made in the order they depend on each other; their reactions run in the same
// order (the selected title, then the language and settings, playback, the browser, home).
AppModel::AppModel(Services& services, AppModelOptions options)
    : services_(services), clock_(services.clock()), core_(initialState(services, clock_, options.deviceLanguage)) {
    // Later features take references to earlier ones through these pointers, so a line moved above
    // one it uses would dereference null: browse_ needs detail_ and playback_, playlists_ needs
    // navigation_ and browse_.
    detail_ = std::make_unique<DetailFeature>(core_, services.playlists(), services.browsing(), services.metadata(),
                                              services.metadataSettings());
    navigation_ = std::make_unique<NavigationFeature>(core_, *detail_);
    profiles_ = std::make_unique<ProfilesFeature>(
        core_,
        ProfilesFeature::Stores{.users = services.users(),
                                .playbackPreferences = services.playbackPreferences(),
                                .sortPreferences = services.sortPreferences(),
                                .profileSettings = services.profileSettings(),
                                .keyValues = services.keyValues(),
                                .search = services.search(),
                                .metadataSettings = services.metadataSettings()},
        std::move(options.deviceLanguage), std::move(options.applyLanguage), *navigation_);
    downloads_ = std::make_unique<DownloadsFeature>(core_, services.downloads());
    playback_ = std::make_unique<PlaybackFeature>(core_, services.playlists(), services.downloads(), services.users());
    browse_ = std::make_unique<BrowseFeature>(core_, services.browsing(), services.playlists(), services.guide(), *detail_,
                                              *playback_);
    search_ = std::make_unique<SearchFeature>(core_, services.search(), clock_, *browse_, *detail_);
    playlists_ = std::make_unique<PlaylistsFeature>(
        core_, services.playlists(), services.activePlaylist(), services.guide(), services.scheduler(),
        services.syncEngine(), [&services](std::string id) { return services.refreshPlaylist(std::move(id)); },
        *navigation_, *browse_);
    home_ = std::make_unique<HomeFeature>(core_, services.browsing(), services.users(), clock_, *browse_, *playback_);
    sync_ = std::make_unique<SyncFeature>(core_, services.syncEngine(), services.syncClient(), clock_,
                                          [this] { profiles_->takeSyncedSettings(); });
}

AppModel::~AppModel() {
    // Empty when start() never ran. Unsubscribing comes first so that no store change reaches the
    // core once its work is stopped; both happen before the features are destroyed.
    if (unsubscribeChanges_) unsubscribeChanges_();
    core_.stopWork();
}

unsigned long long AppModel::addListener(Listener listener) { return core_.addListener(std::move(listener)); }

void AppModel::removeListener(unsigned long long id) { core_.removeListener(id); }

// --- Start-up ------------------------------------------------------------------------------

Task<void> AppModel::start() {
    // Subscribed before the loading below, so store changes made meanwhile are passed on too. The
    // callback holds this, which is why the destructor has to unsubscribe.
    unsubscribeChanges_ =
        services_.database().changes().subscribe([this](const std::set<Store>& stores) { core_.storesChanged(stores); });
    profiles_->start();
    sync_->start();

    // Strictly one after the other: playlists load once the profiles have been read, and
    // downloads, the clock and the background work wait for both. An exception leaving either
    // await skips what follows.
    co_await profiles_->readProfiles();
    co_await playlists_->loadPlaylists();
    downloads_->start();
    // Spawned, not awaited: tickClock() loops without end, so awaiting it would keep the
    // background work from starting.
    clockTicker_.spawn(tickClock(), "model clock");
    services_.startBackgroundWork();
}

Task<void> AppModel::tickClock() {
    for (;;) {
        co_await clock_.delay(Milliseconds(clockTickMs));
        // Reads the clock afresh instead of adding a tick, so a wake-up that comes 50 ms late does
        // not add up over time.
        core_.set([this](AppState& state) { state.guide.now = clock_.nowMs(); });
    }
}

void AppModel::retryStartup() {
    // Profiles that are still loading or have failed go back to the profiles feature; otherwise
    // only the playlist load runs again, spawned because this method is no coroutine.
    if (state().profiles.profilesLoading || state().profiles.startupError) {
        profiles_->retryStartup();
    } else {
        core_.spawn(playlists_->loadPlaylists(), "load playlists");
    }
}

// --- Profiles and settings (ProfilesFeature) -----------------------------------------------

void AppModel::selectProfile(const Profile& profile) { profiles_->selectProfile(profile); }
// The methods in this group only forward: no value is checked here, so a limit or rule has to be
// enforced in the feature.
void AppModel::editProfile(std::optional<Profile> profile) { profiles_->editProfile(std::move(profile)); }
void AppModel::saveProfile(std::string name, int avatar) { profiles_->saveProfile(std::move(name), avatar); }
void AppModel::deleteProfile() { profiles_->deleteProfile(); }
void AppModel::saveLanguage(std::optional<std::string> code) { profiles_->saveLanguage(std::move(code)); }
void AppModel::savePosterSize(PosterSize size) { profiles_->savePosterSize(size); }
void AppModel::savePlaybackPreferences(PlaybackPreferences preferences) {
    profiles_->savePlaybackPreferences(std::move(preferences));
}
void AppModel::saveSort(Library library, LibrarySort sort) { profiles_->saveSort(library, sort); }
void AppModel::saveSorts(SortPreferences sorts) { profiles_->saveSorts(std::move(sorts)); }
void AppModel::acceptDisclaimer() { profiles_->acceptDisclaimer(); }

// --- Derived values --------------------------------------------------------------------------

std::optional<Profile> AppModel::activeProfile() const { return profiles_->activeProfile(); }

// The about and sync screens can be opened from both sides, so their origin decides: about with
// origin settings gives true, with origin profiles false. A route added later counts as inside a
// profile unless it gets a case here.
bool AppModel::insideProfile() const {
    if (!activeProfile()) return false;
    switch (state().navigation.route) {
        case AppRoute::profiles:
        case AppRoute::edit: return false;
        case AppRoute::about: return state().navigation.aboutOrigin != AppRoute::profiles;
        case AppRoute::sync: return state().navigation.syncOrigin != AppRoute::profiles;
        default: return true;
    }
}

std::vector<PlaybackProgress> AppModel::profileProgress() const { return profiles_->profileProgress(); }

bool AppModel::disclaimerAccepted() const { return state().settings.disclaimerAccepted; }

PosterSize AppModel::posterSize() const { return state().settings.posterSize; }

std::vector<Download> AppModel::pendingDownloads() const { return downloads_->pendingDownloads(); }

std::optional<Playlist> AppModel::selectedPlaylist() const {
    // An id that matches no playlist in the list also gives an empty result, so a set id is no
    // promise of a value. The caller gets a copy, which later state changes do not touch.
    if (!state().playlists.selectedPlaylistId) return std::nullopt;
    for (const auto& playlist : state().playlists.playlists) {
        if (playlist.id == *state().playlists.selectedPlaylistId) return playlist;
    }
    return std::nullopt;
}

// --- For tests and diagnostics ---------------------------------------------------------------

bool AppModel::removalTimerPending() const noexcept { return home_->removalTimerPending(); }

// Covers home's removal timer and search's timers but not the clock ticker, so it can be false
// while tickClock() is still running.
bool AppModel::timersPending() const noexcept { return home_->removalTimerPending() || search_->timersPending(); }

}  // namespace zuno
