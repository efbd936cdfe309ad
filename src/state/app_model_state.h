#pragma once

// The state every screen draws from: the fields of the application model, their initial values
// and the routes. Only AppModel writes it; screens read it through AppModel::state().

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/catalog/metadata_records.h"
#include "data/catalog/search_repository.h"
#include "data/catalog/sort_options.h"
#include "data/downloads/download.h"
#include "data/providers/playlist_input.h"
#include "data/records/catalog.h"
#include "data/records/playback_preferences.h"
#include "data/records/rows.h"
#include "data/storage/change_bus.h"
#include "data/storage/poster_size_rules.h"
#include "data/sync/device_pairing.h"
#include "data/sync/sync_status.h"
#include "state/home_rules.h"

namespace zuno {

// What the shell shows. There is no stack of screens: back goes where the table in AppModel says.
enum class AppRoute {
    profiles,
    edit,
    about,
    home,
    playlists,
    addPlaylist,
    editPlaylist,
    initialSync,
    browsePlaylist,
    detail,
    person,
    player,
    sync,
    downloads,
    offlineSeries,
    settings,
    search
};

std::string_view name(AppRoute route);

enum class DownloadTab { movies, series, queue };

// The search screen: the playlist searched, the query, and what was found so far.
struct SearchView {
    std::optional<std::string> playlistId;
    std::string query;
    std::optional<SearchResults> results;
    std::optional<std::vector<PersonResult>> people = std::vector<PersonResult>{};
    bool peopleBusy = false;
    bool peopleError = false;
};

// One person page: the person, the playlist whose titles are matched, and the matches.
struct PersonView {
    MediaCredit credit;
    std::string playlistId;
    std::optional<Filmography> filmography;
    std::vector<FilmographyTitle> titles;
    bool busy = false;
    std::optional<std::string> error;
};

// A row of a person's titles on a detail page: the lead actor's, or the director's (creator's).
struct DetailPeopleRow {
    MediaCredit credit;
    bool isDirector = false;
    std::vector<FilmographyTitle> titles;  // at most 12
};

struct DetailMetadata {
    std::string itemId;
    MediaMetadata metadata;
};

struct DetailPeople {
    std::string itemId;
    std::vector<DetailPeopleRow> rows;
};

struct DetailRelated {
    std::string itemId;
    std::string language;
    std::optional<long long> lastSync;  // of the item's playlist when the rows were made
    std::vector<RelatedRow> rows;
};

struct AppState {
    // Start-up, profiles and settings.
    bool profilesLoading = true;
    std::optional<std::string> startupError;
    std::vector<Profile> profiles;
    std::vector<PlaybackProgress> progress;  // every profile's, newest first
    std::optional<std::string> activeProfileId;
    std::optional<std::string> editingProfileId;
    std::string language;  // the interface language in effect
    std::optional<std::string> languageChoice;  // the active profile's stored language
    PlaybackPreferences preferences;
    SortPreferences sorts;

    // Navigation.
    AppRoute route = AppRoute::profiles;
    bool busy = false;  // a writing action runs; see AppModel::mutate
    // In English as the data layer raises it; the screens show it in the interface language.
    std::optional<std::string> notice;
    std::optional<AppRoute> detailOrigin;
    AppRoute browseOrigin = AppRoute::home;
    AppRoute syncOrigin = AppRoute::profiles;
    AppRoute aboutOrigin = AppRoute::profiles;
    AppRoute downloadsOrigin = AppRoute::home;

    // Playlists.
    std::vector<Playlist> playlists;
    std::optional<std::string> activePlaylistId;
    bool activePlaylistLoaded = false;
    std::optional<std::string> selectedPlaylistId;
    PlaylistInput playlistForm;
    std::optional<std::string> editingPlaylistId;
    std::optional<PlaylistImportProgress> importProgress;

    // Browsing.
    Library library = Library::LIVE;
    std::optional<std::string> categoryId;
    std::string query;
    bool favoritesOnly = false;
    bool historyOnly = false;
    int focusIndex = 0;
    std::vector<Category> categories;
    std::optional<std::vector<CatalogItem>> items;  // none while loading
    bool itemsFailed = false;
    SortAvailability sortAvailability = SortAvailability::none();
    std::optional<GuideStatus> guideStatus;
    std::map<std::string, std::vector<Programme>> guide;  // channel key → programmes
    long long now = 0;

    // Detail.
    std::optional<std::string> selectedId;
    std::optional<CatalogItem> selected;
    bool selectedMissing = false;
    std::vector<CatalogItem> episodes;
    std::optional<CatalogItem> nextEpisode;
    std::optional<CatalogItem> previousEpisode;
    std::optional<std::string> seriesContextId;  // the series page an episode was opened from
    std::optional<std::string> focusEpisodeId;
    bool detailsLoading = false;
    std::optional<std::string> detailsError;
    std::optional<DetailMetadata> metadata;
    bool metadataLoading = false;
    std::optional<std::string> metadataError;
    std::optional<DetailPeople> people;
    std::optional<DetailRelated> related;

    // People pages and search.
    std::optional<PersonView> person;
    SearchView search;

    // Profile data and home.
    std::set<std::string> favoriteIds;
    std::vector<CatalogItem> favoriteItems;
    std::vector<CatalogItem> continueItems;
    std::vector<CatalogItem> recentItems;
    std::optional<HomeRemoval> homeRemoval;  // pending, not yet written
    std::vector<HomeRemoval> hiddenRemovals;  // hidden from the rows until written
    bool removalWriting = false;

    // Playback.
    std::optional<CatalogItem> playing;  // stays after the player is left
    bool playingOffline = false;
    long long startPositionMs = 0;
    std::vector<std::string> lineup;  // channel ids for channel switching

    // Sync and pairing.
    SyncStatus syncStatus;  // the engine's, mirrored after every change
    std::optional<DevicePairingState> pairingState;  // none while no pairing runs

    // Downloads.
    std::vector<Download> downloads;
    DownloadActivity downloadActivity;
    DownloadTab downloadTab = DownloadTab::movies;
    std::optional<std::string> offlineSeriesKey;

    // Screen support: registered leave guards (id → has unsaved changes) and the control to
    // focus again when a screen is shown anew (screen key → control key).
    std::map<unsigned long long, bool> leaveGuards;
    std::map<std::string, std::string> returnFocus;
};

}  // namespace zuno
