#pragma once

// The state every screen draws from, as slices along the screens' lines. Each slice is a plain
// value with value equality: a screen keeps the slices it drew from, compares them with the new
// ones when the model reports a change, and does nothing when they are equal. The listener is
// also told which slices changed (SliceMask), so most screens need not compare at all. Only the
// model writes the state; screens read it through AppModel::state().

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "data/catalog/metadata_records.h"
#include "data/catalog/search_results.h"
#include "data/catalog/sort_options.h"
#include "data/downloads/download.h"
#include "data/providers/playlist_input.h"
#include "data/records/catalog.h"
#include "data/records/playback_preferences.h"
#include "data/records/rows.h"
#include "data/records/user_message.h"
#include "data/storage/poster_size_rules.h"
#include "data/sync/device_pairing_state.h"
#include "data/sync/sync_status.h"
#include "state/home_rules.h"
#include "state/shared_value.h"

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

// The slices of AppState, one bit each in a SliceMask.
enum class Slice : std::uint8_t {
    navigation,
    profiles,
    settings,
    playlists,
    browse,
    guide,
    detail,
    person,
    search,
    home,
    playback,
    downloads,
    sync,
};

inline constexpr int sliceCount = static_cast<int>(Slice::sync) + 1;

// A set of slices: which ones changed since the listeners last heard.
class SliceMask {
public:
    constexpr SliceMask() = default;
    constexpr SliceMask(std::initializer_list<Slice> slices) {
        for (Slice slice : slices) bits_ |= bit(slice);
    }
    static constexpr SliceMask all() { return SliceMask((1u << sliceCount) - 1); }

    constexpr bool contains(Slice slice) const { return (bits_ & bit(slice)) != 0; }
    // Whether any of `slices` is in the mask: a screen asks with the slices it draws from.
    constexpr bool any(SliceMask slices) const { return (bits_ & slices.bits_) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr SliceMask& operator|=(SliceMask other) {
        bits_ |= other.bits_;
        return *this;
    }
    constexpr SliceMask& operator|=(Slice slice) {
        bits_ |= bit(slice);
        return *this;
    }
    friend constexpr SliceMask operator|(SliceMask a, SliceMask b) { return a |= b; }
    constexpr bool operator==(const SliceMask&) const = default;

private:
    explicit constexpr SliceMask(unsigned bits) : bits_(bits) {}
    static constexpr unsigned bit(Slice slice) { return 1u << static_cast<unsigned>(slice); }

    unsigned bits_ = 0;
};

// Where the user is and how they got there; every screen and the shell read it. `notice` is
// the message shown to the user, with the key the screens look up in the interface language. `busy`: a writing action runs (see AppModel), back and the leave
// actions wait. The origins say where back goes (the table in AppModel). `leaveGuards`: the
// registered guards of screens with unsaved input (guard id → has unsaved changes); the leave
// check reads them. `returnFocus`: screen key → the control to focus when that screen is shown
// again (the detail page uses "detail:" + item id). `leaveAsked`: a leave waits for the user's
// answer; the shell shows the discard question (see AppModel::leave).
struct NavigationSlice {
    AppRoute route = AppRoute::profiles;
    bool busy = false;
    std::optional<UserMessage> notice;
    std::optional<AppRoute> detailOrigin;
    AppRoute browseOrigin = AppRoute::home;
    AppRoute syncOrigin = AppRoute::profiles;
    AppRoute aboutOrigin = AppRoute::profiles;
    AppRoute downloadsOrigin = AppRoute::home;
    std::map<unsigned long long, bool> leaveGuards;
    std::map<std::string, std::string> returnFocus;
    bool leaveAsked = false;

    bool operator==(const NavigationSlice&) const = default;
};

// The start-up screen, the profile picker and editor: whether profiles are still being read,
// the start-up failure, every profile, every profile's progress (newest first; the active
// profile's own through AppModel::profileProgress), the profile in use and the one being edited
// (none for a new one).
struct ProfilesSlice {
    bool profilesLoading = true;
    std::optional<UserMessage> startupError;
    std::vector<Profile> profiles;
    SharedValue<std::vector<PlaybackProgress>> progress;
    std::optional<std::string> activeProfileId;
    std::optional<std::string> editingProfileId;

    bool operator==(const ProfilesSlice&) const = default;
};

// The settings screen and everything that draws in the interface language or with posters.
// `language`: the interface language in effect; `languageChoice`: the active profile's stored
// one (none: follow the device). The switches say whether people can be searched (a metadata
// server is configured) and whether titles get metadata. All of it is read from the stores by
// the model and kept current, also after a sync.
struct SettingsSlice {
    std::string language;
    std::optional<std::string> languageChoice;
    PlaybackPreferences preferences;
    SortPreferences sorts;
    bool disclaimerAccepted = false;
    PosterSize posterSize = PosterSize::standard;
    bool peopleSearchEnabled = false;
    bool metadataEnabled = false;

    bool operator==(const SettingsSlice&) const = default;
};

// The playlists screen, the playlist form and the import screen: the playlists, the one shown on
// home (`activePlaylistId`; `activePlaylistLoaded` once it has been read), the one being browsed
// (`selectedPlaylistId`), the form's draft and the playlist it edits, and the running or last
// import's progress.
struct PlaylistsSlice {
    std::vector<Playlist> playlists;
    std::optional<std::string> activePlaylistId;
    bool activePlaylistLoaded = false;
    std::optional<std::string> selectedPlaylistId;
    PlaylistInput playlistForm;
    std::optional<std::string> editingPlaylistId;
    std::optional<PlaylistImportProgress> importProgress;

    bool operator==(const PlaylistsSlice&) const = default;
};

// The playlist browser: the library, the category and search filter (or favourites or history
// only), the focused position, the library's categories, the listed titles (none while
// loading; an empty list with `itemsFailed` when reading failed) and which sorts the library
// offers. The browsed playlist is PlaylistsSlice::selectedPlaylistId.
struct BrowseSlice {
    Library library = Library::LIVE;
    std::optional<std::string> categoryId;
    std::string query;
    bool favoritesOnly = false;
    bool historyOnly = false;
    int focusIndex = 0;
    SharedValue<std::vector<Category>> categories;
    std::optional<SharedValue<std::vector<CatalogItem>>> items;
    bool itemsFailed = false;
    SortAvailability sortAvailability = SortAvailability::none();

    bool operator==(const BrowseSlice&) const = default;
};

// The programme guide of the browsed playlist's live library: its refresh status, the
// programmes by guide channel key, and the wall-clock time (ms) they are drawn against, which
// moves every 30 seconds. The browser, the player's live overlay and the live preview read it.
struct GuideSlice {
    std::optional<GuideStatus> guideStatus;
    SharedValue<std::map<std::string, std::vector<Programme>>> guide;
    long long now = 0;

    bool operator==(const GuideSlice&) const = default;
};

// A row of a person's titles on a detail page: the lead actor's, or the director's (creator's).
struct DetailPeopleRow {
    MediaCredit credit;
    bool isDirector = false;
    std::vector<FilmographyTitle> titles;  // at most 12

    bool operator==(const DetailPeopleRow&) const = default;
};

struct DetailMetadata {
    std::string itemId;
    MediaMetadata metadata;

    bool operator==(const DetailMetadata&) const = default;
};

struct DetailPeople {
    std::string itemId;
    std::vector<DetailPeopleRow> rows;

    bool operator==(const DetailPeople&) const = default;
};

struct DetailRelated {
    std::string itemId;
    std::string language;
    std::optional<long long> lastSync;  // of the item's playlist when the rows were made
    std::vector<RelatedRow> rows;

    bool operator==(const DetailRelated&) const = default;
};

// The detail page's records as a screen draws them: only those made for the selected item (and,
// for the related rows, in the interface language). Kept by the model from DetailSlice.
struct DetailRecords {
    std::optional<MediaMetadata> metadata;
    std::vector<DetailPeopleRow> people;
    std::vector<RelatedRow> related;

    bool operator==(const DetailRecords&) const = default;
};

// The detail page (and the player's episode controls): the selected title and whether it is
// gone, a series' episodes and an episode's neighbours, the series page an episode was opened
// from and the episode to focus, the provider's details and the metadata lookups with their
// loading flags and errors. A screen draws `shown`; the raw records may still belong to the
// previous title while the new one loads.
struct DetailSlice {
    std::optional<std::string> selectedId;
    std::optional<CatalogItem> selected;
    bool selectedMissing = false;
    std::vector<CatalogItem> episodes;
    std::optional<CatalogItem> nextEpisode;
    std::optional<CatalogItem> previousEpisode;
    std::optional<std::string> seriesContextId;
    std::optional<std::string> focusEpisodeId;
    bool detailsLoading = false;
    std::optional<UserMessage> detailsError;
    std::optional<DetailMetadata> metadata;
    bool metadataLoading = false;
    std::optional<UserMessage> metadataError;
    std::optional<DetailPeople> people;
    std::optional<DetailRelated> related;
    DetailRecords shown;  // derived

    bool operator==(const DetailSlice&) const = default;
};

// One person page: the person, the playlist whose titles are matched, and the matches.
struct PersonView {
    MediaCredit credit;
    std::string playlistId;
    std::optional<Filmography> filmography;
    std::vector<FilmographyTitle> titles;
    bool busy = false;
    std::optional<UserMessage> error;

    bool operator==(const PersonView&) const = default;
};

// The search screen: the playlist searched, the query, and what was found so far.
struct SearchView {
    std::optional<std::string> playlistId;
    std::string query;
    std::optional<SearchResults> results;
    std::optional<std::vector<PersonResult>> people = std::vector<PersonResult>{};
    bool peopleBusy = false;
    bool peopleError = false;

    bool operator==(const SearchView&) const = default;
};

// The home screen's rows and the favourite marks everywhere. `favoriteIds` marks favourites on
// every screen. The row lists as read are kept apart from `visible...`, the rows a screen draws:
// the same lists without what a pending (`homeRemoval`) or unwritten (`hiddenRemovals`) removal
// hides. `removalWriting`: the removal's write runs, so it can no longer be undone.
struct HomeSlice {
    SharedValue<std::set<std::string>> favoriteIds;
    SharedValue<std::vector<CatalogItem>> favoriteItems;
    SharedValue<std::vector<CatalogItem>> continueItems;
    SharedValue<std::vector<CatalogItem>> recentItems;
    std::optional<HomeRemoval> homeRemoval;
    std::vector<HomeRemoval> hiddenRemovals;
    bool removalWriting = false;
    // Derived.
    SharedValue<std::vector<CatalogItem>> visibleFavorites;
    SharedValue<std::vector<CatalogItem>> visibleContinue;
    SharedValue<std::vector<CatalogItem>> visibleRecent;

    bool operator==(const HomeSlice&) const = default;
};

// The player: what plays (it stays after the player is left), whether from a downloaded copy,
// where it starts, and the channel ids it can switch between.
struct PlaybackSlice {
    std::optional<CatalogItem> playing;
    bool playingOffline = false;
    long long startPositionMs = 0;
    std::vector<std::string> lineup;

    bool operator==(const PlaybackSlice&) const = default;
};

// The downloads and offline series screens and the download controls: every download (read
// again on each row change; the active transfer's progress ticks arrive in the activity), the
// queue's activity, the chosen tab and the offline series shown.
struct DownloadsSlice {
    SharedValue<std::vector<Download>> downloads;
    DownloadActivity downloadActivity;
    DownloadTab downloadTab = DownloadTab::movies;
    std::optional<std::string> offlineSeriesKey;

    bool operator==(const DownloadsSlice&) const = default;
};

// The sync and pairing screens: the engine's status, mirrored after every change, and the
// pairing's (none while no pairing runs).
struct SyncSlice {
    SyncStatus syncStatus;
    std::optional<DevicePairingState> pairingState;

    bool operator==(const SyncSlice&) const = default;
};

struct AppState {
    NavigationSlice navigation;
    ProfilesSlice profiles;
    SettingsSlice settings;
    PlaylistsSlice playlists;
    BrowseSlice browse;
    GuideSlice guide;
    DetailSlice detail;
    std::optional<PersonView> person;
    SearchView search;
    HomeSlice home;
    PlaybackSlice playback;
    DownloadsSlice downloads;
    SyncSlice sync;

    // The slices that differ between `a` and `b`.
    static SliceMask difference(const AppState& a, const AppState& b);
};

}  // namespace zuno
