#include "state/app_model.h"

#include <algorithm>
#include <exception>
#include <utility>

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
#include "state/services.h"

namespace zuno {

namespace {

constexpr const char* disclaimerKey = "disclaimer_accepted";
constexpr const char* posterSizeKey = "poster_size";

bool hasPlaylist(const std::vector<Playlist>& playlists, const std::string& id) {
    return std::any_of(playlists.begin(), playlists.end(), [&](const Playlist& p) { return p.id == id; });
}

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

AppModel::AppModel(Services& services, AppModelOptions options)
    : services_(services), clock_(services.clock()), options_(std::move(options)) {
    state_.language = options_.deviceLanguage;
    appliedLanguage_ = options_.deviceLanguage;
    state_.now = clock_.nowMs();
    state_.syncStatus = services_.syncEngine().status();
}

AppModel::~AppModel() {
    for (auto& unsubscribe : unsubscribe_) unsubscribe();
    if (pairing_) pairing_->stop();
}

unsigned long long AppModel::addListener(Listener listener) {
    listeners_.emplace(nextListener_, std::move(listener));
    return nextListener_++;
}

void AppModel::removeListener(unsigned long long id) { listeners_.erase(id); }

// --- The three mechanisms -------------------------------------------------------------------

AppModel::Watched AppModel::watched() const {
    Watched w;
    w.selectedPlaylistId = state_.selectedPlaylistId;
    w.categoryId = state_.categoryId;
    w.activeProfileId = state_.activeProfileId;
    w.selectedId = state_.selectedId;
    if (state_.playing) w.playingId = state_.playing->id;
    w.query = state_.query;
    w.favoritesOnly = state_.favoritesOnly;
    w.historyOnly = state_.historyOnly;
    w.playingOffline = state_.playingOffline;
    w.route = state_.route;
    w.library = state_.library;
    w.titleSort = state_.sorts.of(state_.library).titles;
    return w;
}

void AppModel::set(const Update& update) {
    const Watched before = watched();
    update(state_);
    if (state_.language != appliedLanguage_) {
        appliedLanguage_ = options_.applyLanguage ? options_.applyLanguage(state_.language) : state_.language;
    }
    scheduleNotify();
    react(before);
}

void AppModel::react(const Watched& before) {
    const Watched after = watched();
    const bool browseChanged = before.selectedPlaylistId != after.selectedPlaylistId ||
                               before.library != after.library || before.categoryId != after.categoryId ||
                               before.query != after.query || before.activeProfileId != after.activeProfileId ||
                               before.favoritesOnly != after.favoritesOnly || before.historyOnly != after.historyOnly;
    if (browseChanged || before.titleSort != after.titleSort) loadBrowse(true);
    if (before.selectedPlaylistId != after.selectedPlaylistId || before.library != after.library) {
        loadCategories();
        loadGuideProgrammes();
        loadSortAvailability();
    }
    if (before.selectedPlaylistId != after.selectedPlaylistId) loadGuideStatus();
    if (before.selectedId != after.selectedId) loadSelected();
    if (before.activeProfileId != after.activeProfileId) {
        loadProfileData();
        set([this](AppState& state) { readProfileSettings(state); });
    }
    if (before.route != after.route || before.playingId != after.playingId ||
        before.playingOffline != after.playingOffline) {
        applyPlaybackHold();
    }
    if (state_.homeRemoval &&
        (state_.route != AppRoute::home || state_.activeProfileId != state_.homeRemoval->profileId)) {
        finishHomeRemoval();
    }
    if (before.route == AppRoute::player && state_.route != AppRoute::player && !deferredStores_.empty()) {
        const auto stores = std::exchange(deferredStores_, {});
        onStoresChanged(stores);
    }
}

void AppModel::scheduleNotify() {
    if (notification_.pending()) return;
    notification_ = Timer::once(0, [this] { notifyListeners(); });
}

void AppModel::notifyListeners() {
    // A listener may remove itself or others while the copy runs.
    auto copy = listeners_;
    for (auto& [id, listener] : copy) {
        if (listeners_.contains(id)) listener();
    }
}

void AppModel::mutate(std::function<Task<void>()> action) {
    if (state_.busy) return;
    set([](AppState& state) { state.busy = true; });
    spawn(runMutation(std::move(action)), "model action");
}

Task<void> AppModel::runMutation(std::function<Task<void>()> action) {
    std::optional<std::string> notice;
    try {
        co_await action();
    } catch (const ValidationError& error) {
        notice = error.message();
    } catch (const ProviderException& error) {
        notice = error.message();
    } catch (const std::exception&) {
        notice = std::string(errorText::saveChanges);
    }
    set([&](AppState& state) {
        if (notice) state.notice = notice;
        state.busy = false;
    });
}

std::function<bool()> AppModel::latest(const std::string& key) {
    const unsigned long long mine = ++generations_[key];
    return [this, key, mine] { return generations_[key] == mine; };
}

void AppModel::spawn(Task<void> task, std::string what) { work_.spawn(std::move(task), std::move(what)); }

Task<void> AppModel::ignoreFailure(Task<void> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception&) {
    }
}

// --- Start-up ------------------------------------------------------------------------------

Task<void> AppModel::start() {
    unsubscribe_.push_back(
        services_.database().changes().subscribe([this](const std::set<Store>& stores) { onStoresChanged(stores); }));
    unsubscribe_.push_back(services_.users().onProfilesChanged([this] {
        try {
            auto profiles = services_.users().profiles();
            set([&](AppState& state) { state.profiles = std::move(profiles); });
        } catch (const std::exception&) {
        }
    }));
    unsubscribe_.push_back(services_.syncEngine().subscribe([this] { onSyncStatus(); }));
    unsubscribe_.push_back(services_.downloads().listen([this](const DownloadActivity& activity) {
        set([&](AppState& state) { state.downloadActivity = activity; });
    }));

    co_await readProfiles();
    co_await loadPlaylists();
    loadDownloads();
    clockTicker_.spawn(
        [](AppModel* self) -> Task<void> {
            for (;;) {
                co_await self->clock_.delay(Milliseconds(clockTickMs));
                self->set([self](AppState& state) { state.now = self->clock_.nowMs(); });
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
        state.profilesLoading = false;
        if (failed) {
            state.startupError = std::string(errorText::readProfiles);
        } else {
            state.startupError.reset();
            state.profiles = std::move(profiles);
            state.progress = std::move(progress);
        }
    });
}

void AppModel::retryStartup() {
    if (state_.profilesLoading || state_.startupError) {
        set([](AppState& state) { state.profilesLoading = true; });
        spawn(readProfiles(), "read profiles");
    } else {
        spawn(loadPlaylists(), "load playlists");
    }
}

Task<void> AppModel::loadPlaylists() {
    auto read = std::make_shared<bool>(false);
    // Made apart from the co_await: GCC 12 destroys closure temporaries of an awaited call twice.
    auto loading = load<std::vector<Playlist>>(
        "playlists", [this] { return services_.playlists().playlists(); },
        [read](AppState& state, std::vector<Playlist>& playlists) {
            state.playlists = std::move(playlists);
            *read = true;
        });
    co_await std::move(loading);
    applyActivePlaylist(*read);
}

void AppModel::applyActivePlaylist(bool playlistsRead) {
    std::optional<std::string> stored;
    try {
        stored = services_.activePlaylist().get();
    } catch (const std::exception&) {
        set([](AppState& state) {
            state.notice = std::string(errorText::readActivePlaylist);
            state.activePlaylistLoaded = true;
        });
        return;
    }
    const bool known = stored && hasPlaylist(state_.playlists, *stored);
    set([&](AppState& state) {
        state.activePlaylistId = known ? stored : std::nullopt;
        state.activePlaylistLoaded = true;
    });
    // Only forget the stored choice when the list was really read: a failed read must not lose it.
    if (stored && !known && playlistsRead) {
        try {
            services_.activePlaylist().select(std::nullopt, false);
        } catch (const std::exception&) {
        }
    }
    if (state_.selectedPlaylistId && !hasPlaylist(state_.playlists, *state_.selectedPlaylistId)) {
        set([](AppState& state) {
            state.selectedPlaylistId.reset();
            state.selectedId.reset();
        });
        const auto route = state_.route;
        if (route == AppRoute::browsePlaylist || route == AppRoute::detail ||
            (route == AppRoute::player && !state_.playingOffline)) {
            showHome();
        }
    }
}

void AppModel::loadProgress() {
    spawn(load<std::vector<PlaybackProgress>>(
              "progress", [this] { return services_.users().progress(); },
              [](AppState& state, std::vector<PlaybackProgress>& progress) { state.progress = std::move(progress); }),
          "load progress");
}

void AppModel::loadDownloads() {
    spawn(load<std::vector<Download>>(
              "downloads", [this]() -> Task<std::vector<Download>> { co_return services_.downloads().all(); },
              [](AppState& state, std::vector<Download>& downloads) { state.downloads = std::move(downloads); }),
          "load downloads");
}

// --- Store changes ---------------------------------------------------------------------------

void AppModel::onStoresChanged(const std::set<Store>& stores) {
    if (stores.contains(Store::downloads)) loadDownloads();
    if (state_.route == AppRoute::player) {
        for (Store store : stores) {
            if (store != Store::downloads) deferredStores_.insert(store);
        }
        return;
    }
    const auto has = [&](Store store) { return stores.contains(store); };
    if (has(Store::playlists)) spawn(loadPlaylists(), "load playlists");
    if (has(Store::items) || has(Store::categories) || has(Store::playlists)) {
        loadCategories();
        loadSortAvailability();
    }
    if (has(Store::items) || (has(Store::favorites) && state_.favoritesOnly) ||
        (has(Store::progress) && state_.historyOnly)) {
        loadBrowse(false);
    }
    if (has(Store::items)) loadSelected();
    if (has(Store::items) || has(Store::favorites) || has(Store::progress)) loadProfileData();
    if (has(Store::progress)) loadProgress();
    if (has(Store::guideStatus)) loadGuideStatus();
    if (has(Store::programmes) || has(Store::items)) loadGuideProgrammes();
}

// --- Profiles and settings -------------------------------------------------------------------

void AppModel::readProfileLanguage(AppState& state) const {
    state.languageChoice.reset();
    if (state.activeProfileId) {
        try {
            state.languageChoice = services_.profileSettings().language(*state.activeProfileId);
        } catch (const std::exception&) {
        }
    }
    state.language = state.languageChoice.value_or(options_.deviceLanguage);
}

void AppModel::readProfileSettings(AppState& state) const {
    state.preferences = state.activeProfileId ? services_.playbackPreferences().read(*state.activeProfileId)
                                              : PlaybackPreferences{};
    state.sorts =
        state.activeProfileId ? services_.sortPreferences().read(*state.activeProfileId) : SortPreferences{};
    readProfileLanguage(state);
}

void AppModel::selectProfile(const Profile& profile) {
    set([&](AppState& state) {
        state.activeProfileId = profile.id;
        state.selectedId.reset();
    });
    showHome();
}

void AppModel::editProfile(std::optional<Profile> profile) {
    set([&](AppState& state) {
        state.notice.reset();
        state.editingProfileId = profile ? std::optional<std::string>(profile->id) : std::nullopt;
        state.route = AppRoute::edit;
    });
}

void AppModel::saveProfile(std::string name, int avatar) {
    mutate([this, name = std::move(name), avatar]() -> Task<void> {
        return [](AppModel* self, std::optional<std::string> id, std::string name, int avatar) -> Task<void> {
            co_await self->services_.users().saveProfile(id, name, avatar);
            self->showProfiles();
        }(this, state_.editingProfileId, name, avatar);
    });
}

void AppModel::deleteProfile() {
    mutate([this]() -> Task<void> {
        return [](AppModel* self, std::optional<std::string> id) -> Task<void> {
            if (id) {
                co_await self->services_.users().deleteProfile(*id);
                self->services_.playbackPreferences().remove(*id);
                self->services_.sortPreferences().remove(*id);
                self->services_.profileSettings().remove(*id);
            }
            self->showProfiles();
        }(this, state_.editingProfileId);
    });
}

void AppModel::saveLanguage(std::optional<std::string> code) {
    if (!state_.activeProfileId) return;
    try {
        services_.profileSettings().saveLanguage(*state_.activeProfileId, code);
    } catch (const std::exception&) {
        set([](AppState& state) { state.notice = std::string(errorText::saveLanguage); });
        return;
    }
    set([&](AppState& state) {
        state.languageChoice = code;
        state.language = code.value_or(options_.deviceLanguage);
    });
}

void AppModel::savePosterSize(PosterSize size) {
    try {
        services_.keyValues().set(posterSizeKey, std::string(PosterSizeRules::encode(size)));
        if (state_.activeProfileId) services_.profileSettings().savePosterSize(*state_.activeProfileId, size);
    } catch (const std::exception&) {
        set([](AppState& state) { state.notice = std::string(errorText::saveChanges); });
        return;
    }
    scheduleNotify();
}

void AppModel::savePlaybackPreferences(PlaybackPreferences preferences) {
    if (!state_.activeProfileId) return;
    try {
        services_.playbackPreferences().save(*state_.activeProfileId, preferences);
    } catch (const std::exception&) {
        set([](AppState& state) { state.notice = std::string(errorText::savePlayback); });
        return;
    }
    set([&](AppState& state) { state.preferences = preferences; });
}

void AppModel::saveSort(Library library, LibrarySort sort) { saveSorts(state_.sorts.withLibrary(library, sort)); }

void AppModel::saveSorts(SortPreferences sorts) {
    if (!state_.activeProfileId) return;
    try {
        services_.sortPreferences().save(*state_.activeProfileId, sorts);
    } catch (const std::exception&) {
        set([](AppState& state) { state.notice = std::string(errorText::saveSort); });
        return;
    }
    set([&](AppState& state) { state.sorts = sorts; });
}

void AppModel::acceptDisclaimer() {
    services_.keyValues().set(disclaimerKey, "1");
    scheduleNotify();
}

void AppModel::dismissError() {
    set([](AppState& state) { state.notice.reset(); });
}

// --- Derived values --------------------------------------------------------------------------

std::optional<Profile> AppModel::activeProfile() const {
    if (!state_.activeProfileId) return std::nullopt;
    for (const auto& profile : state_.profiles) {
        if (profile.id == *state_.activeProfileId) return profile;
    }
    return std::nullopt;
}

bool AppModel::insideProfile() const {
    if (!activeProfile()) return false;
    switch (state_.route) {
        case AppRoute::profiles:
        case AppRoute::edit: return false;
        case AppRoute::about: return state_.aboutOrigin != AppRoute::profiles;
        case AppRoute::sync: return state_.syncOrigin != AppRoute::profiles;
        default: return true;
    }
}

std::vector<PlaybackProgress> AppModel::profileProgress() const {
    std::vector<PlaybackProgress> mine;
    if (!state_.activeProfileId) return mine;
    for (const auto& entry : state_.progress) {
        if (entry.profileId == *state_.activeProfileId) mine.push_back(entry);
    }
    return mine;
}

bool AppModel::disclaimerAccepted() const { return services_.keyValues().get(disclaimerKey) == "1"; }

PosterSize AppModel::posterSize() const {
    if (state_.activeProfileId) {
        if (auto size = services_.profileSettings().posterSize(*state_.activeProfileId)) return *size;
    }
    return PosterSizeRules::parse(services_.keyValues().get(posterSizeKey).value_or(""));
}

std::vector<Download> AppModel::pendingDownloads() const {
    std::vector<Download> pending;
    for (const auto& download : state_.downloads) {
        if (download.state == DownloadState::QUEUED || download.state == DownloadState::DOWNLOADING) {
            pending.push_back(download);
        }
    }
    return pending;
}

std::optional<Playlist> AppModel::selectedPlaylist() const {
    if (!state_.selectedPlaylistId) return std::nullopt;
    for (const auto& playlist : state_.playlists) {
        if (playlist.id == *state_.selectedPlaylistId) return playlist;
    }
    return std::nullopt;
}

// --- Screen support --------------------------------------------------------------------------

unsigned long long AppModel::registerLeaveGuard() {
    const auto id = nextLeaveGuard_++;
    set([id](AppState& state) { state.leaveGuards[id] = false; });
    return id;
}

void AppModel::setLeaveGuardDirty(unsigned long long guard, bool dirty) {
    if (!state_.leaveGuards.contains(guard)) return;
    set([&](AppState& state) { state.leaveGuards[guard] = dirty; });
}

void AppModel::unregisterLeaveGuard(unsigned long long guard) {
    set([&](AppState& state) { state.leaveGuards.erase(guard); });
}

void AppModel::setReturnFocus(std::string screenKey, std::optional<std::string> controlKey) {
    // Remembered for the next build of the screen; nothing to redraw now.
    if (controlKey) {
        state_.returnFocus[screenKey] = *controlKey;
    } else {
        state_.returnFocus.erase(screenKey);
    }
}

}  // namespace zuno
