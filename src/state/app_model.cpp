#include "state/app_model.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "data/catalog/metadata_settings_store.h"
#include "data/catalog/search_repository.h"
#include "data/catalog/sort_preferences_store.h"
#include "data/downloads/download_repository.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"
#include "data/records/validation.h"
#include "data/storage/active_playlist_store.h"
#include "data/storage/app_database.h"
#include "data/storage/playback_preferences_store.h"
#include "data/storage/poster_size_rules.h"
#include "data/storage/profile_settings_store.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/storage/user_repository.h"
#include "data/sync/sync_engine.h"
#include "state/features/browse_feature.h"
#include "state/features/detail_feature.h"
#include "state/features/downloads_feature.h"
#include "state/features/home_feature.h"
#include "state/features/navigation_feature.h"
#include "state/features/playback_feature.h"
#include "state/features/playlists_feature.h"
#include "state/features/search_feature.h"
#include "state/features/sync_feature.h"
#include "state/services.h"

namespace zuno {

namespace {

constexpr const char* disclaimerKey = "disclaimer_accepted";
constexpr const char* posterSizeKey = "poster_size";

}  // namespace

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
    return "profiles";
}

namespace {

AppState initialState(Services& services, Clock& clock, const std::string& language) {
    AppState state;
    state.settings.language = language;
    state.guide.now = clock.nowMs();
    state.sync.syncStatus = services.syncEngine().status();
    return state;
}

}  // namespace

AppModel::AppModel(Services& services, AppModelOptions options)
    : services_(services),
      clock_(services.clock()),
      options_(std::move(options)),
      appliedLanguage_(options_.deviceLanguage),
      core_(initialState(services, services.clock(), options_.deviceLanguage)) {
    detail_ = std::make_unique<DetailFeature>(core_, services.playlists(), services.browsing(), services.metadata(),
                                              services.metadataSettings());
    downloads_ = std::make_unique<DownloadsFeature>(core_, services.downloads());
    playback_ = std::make_unique<PlaybackFeature>(core_, services.playlists(), services.downloads(), services.users());
    browse_ = std::make_unique<BrowseFeature>(core_, services.browsing(), services.playlists(), services.guide(), *detail_,
                                              *playback_);
    navigation_ = std::make_unique<NavigationFeature>(core_, *detail_);
    search_ = std::make_unique<SearchFeature>(core_, services.search(), clock_, *browse_, *detail_);
    playlists_ = std::make_unique<PlaylistsFeature>(
        core_, services.playlists(), services.activePlaylist(), services.guide(), services.scheduler(),
        services.syncEngine(), [&services](std::string id) { return services.refreshPlaylist(std::move(id)); },
        *navigation_, *browse_);
    home_ = std::make_unique<HomeFeature>(core_, services.browsing(), services.users(), clock_, *browse_, *playback_);
    sync_ = std::make_unique<SyncFeature>(core_, services.syncEngine(), services.syncClient(), clock_,
                                          [this] { takeSyncedSettings(); });
    core_.addReaction(SliceMask::all(), [this](const AppState& before, SliceMask changed) { react(before, changed); });
    declareStoreReactions();
    set([this](AppState& state) { readDeviceSettings(state); });
}

AppModel::~AppModel() {
    for (auto& unsubscribe : unsubscribe_) unsubscribe();
    core_.stopWork();
}

unsigned long long AppModel::addListener(Listener listener) { return core_.addListener(std::move(listener)); }

void AppModel::removeListener(unsigned long long id) { core_.removeListener(id); }

// --- Reactions to the model's own changes ---------------------------------------------------

void AppModel::react(const AppState& before, SliceMask changed) {
    const AppState& after = state();
    if (changed.contains(Slice::settings) && after.settings.language != appliedLanguage_) {
        appliedLanguage_ =
            options_.applyLanguage ? options_.applyLanguage(after.settings.language) : after.settings.language;
        // Every text changes with the language.
        core_.redraw(SliceMask::all());
    }
    const bool profileChanged = before.profiles.activeProfileId != after.profiles.activeProfileId;
    if (profileChanged) set([this](AppState& state) { readProfileSettings(state); });
}

void AppModel::mutate(Task<void> action) { core_.mutate(std::move(action)); }

// --- Start-up ------------------------------------------------------------------------------

Task<void> AppModel::start() {
    unsubscribe_.push_back(
        services_.database().changes().subscribe([this](const std::set<Store>& stores) { core_.storesChanged(stores); }));
    unsubscribe_.push_back(services_.users().onProfilesChanged([this] {
        try {
            auto profiles = services_.users().profiles();
            set([&](AppState& state) { state.profiles.profiles = std::move(profiles); });
        } catch (const std::exception&) {
        }
    }));
    sync_->start();

    co_await readProfiles();
    co_await playlists_->loadPlaylists();
    downloads_->start();
    clockTicker_.spawn(
        [](AppModel* self) -> Task<void> {
            for (;;) {
                co_await self->clock_.delay(Milliseconds(clockTickMs));
                self->set([self](AppState& state) { state.guide.now = self->clock_.nowMs(); });
            }
        }(this),
        "model clock");
    services_.startBackgroundWork();
}

Task<void> AppModel::readProfiles() {
    std::vector<Profile> profiles;
    std::vector<PlaybackProgress> progress;
    bool failed = false;
    try {
        profiles = services_.users().profiles();
        progress = co_await services_.users().progress();
    } catch (const std::exception&) {
        failed = true;
    }
    set([&](AppState& state) {
        state.profiles.profilesLoading = false;
        if (failed) {
            state.profiles.startupError = UserMessage(errorText::readProfiles);
        } else {
            state.profiles.startupError.reset();
            state.profiles.profiles = std::move(profiles);
            state.profiles.progress = std::move(progress);
        }
    });
}

void AppModel::retryStartup() {
    if (state().profiles.profilesLoading || state().profiles.startupError) {
        set([](AppState& state) { state.profiles.profilesLoading = true; });
        spawn(readProfiles(), "read profiles");
    } else {
        spawn(playlists_->loadPlaylists(), "load playlists");
    }
}



void AppModel::loadProgress() {
    spawn(load<std::vector<PlaybackProgress>>(
              requests_.progress, [this] { return services_.users().progress(); },
              [](AppState& state, std::vector<PlaybackProgress>& progress) { state.profiles.progress = std::move(progress); }),
          "load progress");
}


// --- Store changes ---------------------------------------------------------------------------

void AppModel::declareStoreReactions() {
    using enum Store;
    core_.addStoreReaction({progress}, [this](const std::set<Store>&) { loadProgress(); });
}

// --- Profiles and settings -------------------------------------------------------------------

void AppModel::readProfileLanguage(AppState& state) const {
    state.settings.languageChoice.reset();
    if (state.profiles.activeProfileId) {
        try {
            state.settings.languageChoice = services_.profileSettings().language(*state.profiles.activeProfileId);
        } catch (const std::exception&) {
        }
    }
    state.settings.language = state.settings.languageChoice.value_or(options_.deviceLanguage);
}

void AppModel::readProfileSettings(AppState& state) const {
    state.settings.preferences = state.profiles.activeProfileId ? services_.playbackPreferences().read(*state.profiles.activeProfileId)
                                              : PlaybackPreferences{};
    state.settings.sorts =
        state.profiles.activeProfileId ? services_.sortPreferences().read(*state.profiles.activeProfileId) : SortPreferences{};
    readProfileLanguage(state);
    readDeviceSettings(state);
}

void AppModel::selectProfile(const Profile& profile) {
    set([&](AppState& state) {
        state.profiles.activeProfileId = profile.id;
        state.detail.selectedId.reset();
    });
    showHome();
}

void AppModel::editProfile(std::optional<Profile> profile) {
    set([&](AppState& state) {
        state.navigation.notice.reset();
        state.profiles.editingProfileId = profile ? std::optional<std::string>(profile->id) : std::nullopt;
        state.navigation.route = AppRoute::edit;
    });
}

void AppModel::saveProfile(std::string name, int avatar) {
    mutate(saveProfileTask(state().profiles.editingProfileId, std::move(name), avatar));
}

Task<void> AppModel::saveProfileTask(std::optional<std::string> id, std::string name, int avatar) {
    co_await services_.users().saveProfile(id, name, avatar);
    showProfiles();
}

void AppModel::deleteProfile() {
    mutate(deleteProfileTask(state().profiles.editingProfileId));
}

Task<void> AppModel::deleteProfileTask(std::optional<std::string> id) {
    if (id) {
        co_await services_.users().deleteProfile(*id);
        services_.playbackPreferences().remove(*id);
        services_.sortPreferences().remove(*id);
        services_.profileSettings().remove(*id);
    }
    showProfiles();
}

void AppModel::saveLanguage(std::optional<std::string> code) {
    if (!state().profiles.activeProfileId) return;
    try {
        services_.profileSettings().saveLanguage(*state().profiles.activeProfileId, code);
    } catch (const std::exception&) {
        set([](AppState& state) { state.navigation.notice = UserMessage(errorText::saveLanguage); });
        return;
    }
    set([&](AppState& state) {
        state.settings.languageChoice = code;
        state.settings.language = code.value_or(options_.deviceLanguage);
    });
}

void AppModel::savePosterSize(PosterSize size) {
    try {
        services_.keyValues().set(posterSizeKey, std::string(PosterSizeRules::encode(size)));
        if (state().profiles.activeProfileId) services_.profileSettings().savePosterSize(*state().profiles.activeProfileId, size);
    } catch (const std::exception&) {
        set([](AppState& state) { state.navigation.notice = UserMessage(errorText::saveChanges); });
        return;
    }
    set([this](AppState& state) { state.settings.posterSize = readPosterSize(state.profiles.activeProfileId); });
}

void AppModel::savePlaybackPreferences(PlaybackPreferences preferences) {
    if (!state().profiles.activeProfileId) return;
    try {
        services_.playbackPreferences().save(*state().profiles.activeProfileId, preferences);
    } catch (const std::exception&) {
        set([](AppState& state) { state.navigation.notice = UserMessage(errorText::savePlayback); });
        return;
    }
    set([&](AppState& state) { state.settings.preferences = preferences; });
}

void AppModel::saveSort(Library library, LibrarySort sort) { saveSorts(state().settings.sorts.withLibrary(library, sort)); }

void AppModel::saveSorts(SortPreferences sorts) {
    if (!state().profiles.activeProfileId) return;
    try {
        services_.sortPreferences().save(*state().profiles.activeProfileId, sorts);
    } catch (const std::exception&) {
        set([](AppState& state) { state.navigation.notice = UserMessage(errorText::saveSort); });
        return;
    }
    set([&](AppState& state) { state.settings.sorts = sorts; });
}

void AppModel::acceptDisclaimer() {
    try {
        services_.keyValues().set(disclaimerKey, "1");
    } catch (const std::exception&) {
        set([](AppState& state) { state.navigation.notice = UserMessage(errorText::saveChanges); });
        return;
    }
    set([](AppState& state) { state.settings.disclaimerAccepted = true; });
}


// --- Derived values --------------------------------------------------------------------------

std::optional<Profile> AppModel::activeProfile() const {
    if (!state().profiles.activeProfileId) return std::nullopt;
    for (const auto& profile : state().profiles.profiles) {
        if (profile.id == *state().profiles.activeProfileId) return profile;
    }
    return std::nullopt;
}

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

std::vector<PlaybackProgress> AppModel::profileProgress() const {
    std::vector<PlaybackProgress> mine;
    if (!state().profiles.activeProfileId) return mine;
    for (const auto& entry : state().profiles.progress) {
        if (entry.profileId == *state().profiles.activeProfileId) mine.push_back(entry);
    }
    return mine;
}

bool AppModel::disclaimerAccepted() const { return state().settings.disclaimerAccepted; }

PosterSize AppModel::posterSize() const { return state().settings.posterSize; }

PosterSize AppModel::readPosterSize(const std::optional<std::string>& profileId) const {
    if (profileId) {
        if (auto size = services_.profileSettings().posterSize(*profileId)) return *size;
    }
    return PosterSizeRules::parse(services_.keyValues().get(posterSizeKey).value_or(""));
}

void AppModel::readDeviceSettings(AppState& state) const {
    state.settings.disclaimerAccepted = services_.keyValues().get(disclaimerKey) == "1";
    state.settings.posterSize = readPosterSize(state.profiles.activeProfileId);
    state.settings.peopleSearchEnabled = services_.search().peopleSearchAvailable();
    state.settings.metadataEnabled = services_.metadataSettings().enabled();
}

std::vector<Download> AppModel::pendingDownloads() const { return downloads_->pendingDownloads(); }

std::optional<Playlist> AppModel::selectedPlaylist() const {
    if (!state().playlists.selectedPlaylistId) return std::nullopt;
    for (const auto& playlist : state().playlists.playlists) {
        if (playlist.id == *state().playlists.selectedPlaylistId) return playlist;
    }
    return std::nullopt;
}

}  // namespace zuno
