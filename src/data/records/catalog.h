#pragma once

// The value types every subsystem passes around (playlists, categories, catalog items, guide
// programmes, watch progress, profiles), the identifier rules that tie database rows, sync keys
// and downloads together, and the small pure functions shared by all. No state, no I/O.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/secure_random.h"
#include "base/shared_text.h"
#include "data/records/catalog_kinds.h"
#include "data/records/rows.h"
#include "data/records/validation.h"

namespace zuno {

// A playlist as the interface shows it; the sealed login stays in the repository.
struct Playlist {
    std::string id = {};
    std::string name = {};
    std::string baseUrl = {};
    std::optional<long long> lastSync = {};
    bool syncing = false;
    std::optional<UserMessage> error = {};
    PlaylistType type = PlaylistType::xtream;

    bool operator==(const Playlist&) const = default;
};

// A category as the interface shows it. itemCount: top-level titles of the library in it,
// counted when the list is read.
struct Category {
    std::string id = {};
    std::string playlistId = {};
    std::string name = {};
    Library library = Library::LIVE;
    long long itemCount = 0;

    bool operator==(const Category&) const = default;
};

// One channel, movie, series or episode as the interface and the player see it. Its identity is
// its id (with playlist and kind where it matters); value equality compares every field, which
// is what the model's state slices need to tell a real change.
// Its texts are shared: a browse list copies 100 000 items from the cached library, and a copy
// costs a few counter increments instead of a dozen allocations.
struct CatalogItem {
    SharedText id = {};
    SharedText playlistId = {};
    SharedText title = {};
    SharedText subtitle = {};
    SharedText description = {};
    // Empty until resolved for playback; a "file:" address for a downloaded copy.
    SharedText streamUrl = {};
    ContentKind kind = ContentKind::MOVIE;
    // Seed of the placeholder artwork: javaHashCode of the library name.
    std::int32_t artSeed = 0;
    std::optional<SharedText> artworkUrl = {};
    SharedText remoteId = {};
    SharedText extension = {};
    std::optional<SharedText> parentId = {};
    std::optional<int> seasonNumber = {};
    std::optional<int> episodeNumber = {};
    std::optional<SharedText> epgChannelId = {};
    // Live channels in a browse list only: position from 1 in the provider's order.
    std::optional<int> channelNumber = {};

    CatalogItem withStreamUrl(std::string url) const;
    CatalogItem withChannelNumber(std::optional<int> number) const;

    bool operator==(const CatalogItem&) const = default;
};

// The top-level titles of one library as the browse lists read them: the stored rows (without
// descriptions, which only a title's own page reads), and the list item of each row at the same
// index. Built once per library off the loop and shared by every list until the library
// changes; the orders of the other title sorts are made apart, when a list first asks for one.
struct LibraryListing {
    std::vector<ItemRow> rows;
    std::vector<CatalogItem> items;
};

// One guide entry; channelId is the guide channel key, times in ms since the epoch.
struct Programme {
    std::string playlistId = {};
    std::string channelId = {};
    long long startsAt = 0;
    long long endsAt = 0;
    std::string title = {};
    std::string description = {};

    bool operator==(const Programme&) const = default;
};

// How far a profile has watched one item. contentId is the catalog id; durationMs is 0 when
// unknown.
struct PlaybackProgress {
    std::string profileId = {};
    std::string playlistId = {};
    std::string contentId = {};
    ContentKind kind = ContentKind::MOVIE;
    long long positionMs = 0;
    long long durationMs = 0;
    long long updatedAt = 0;

    bool operator==(const PlaybackProgress&) const = default;
};

// A local viewer. avatar is an avatar code (see the profile rules).
struct Profile {
    std::string id = {};
    std::string name = {};
    int avatar = 0;

    bool operator==(const Profile&) const = default;
};

// The JSON form of a profile: an object with exactly "id", "name" and "avatar". Reading converts
// an id or name that is not a text to its text form and raises std::invalid_argument when the
// value is not an object or the avatar is not a number.
nlohmann::json profileJson(const Profile& profile);
Profile profileFromJson(const nlohmann::json& json);

// Identifiers and keys.

// playlistId + ":" + kind name + ":" + remoteId. Every content id starts with its playlist id
// followed by ":", which the sync journal relies on.
std::string catalogId(std::string_view playlistId, ContentKind kind, std::string_view remoteId);

// The key under which guide programmes of a channel are looked up: the guide channel id when it
// is present and not blank, otherwise the remote id.
std::string epgChannelKey(std::optional<std::string_view> epgChannelId, std::string_view remoteId);
std::string epgChannelKey(const CatalogItem& item);
std::string epgChannelKey(const ItemRow& row);

// h = 31 × h + c over the UTF-16 code units, as a signed 32-bit number.
std::int32_t javaHashCode(std::string_view text);

// Wall-clock ms since the epoch from the process clock (replaceable in tests).
long long nowMs();

// Text rules.

// Code-unit comparison of the lower-case forms (negative, zero, positive).
int compareNoCase(std::string_view a, std::string_view b);
// True when the query is empty or the lower-case title contains the lower-case query.
bool titleMatches(std::string_view title, std::string_view query);
// True when any UTF-16 code unit is in 0–31 or 127–159.
bool hasControlCharacters(std::string_view text);

// Watch-progress rules.
class Progress {
public:
    // Only movies and episodes, from 30 s on, and not in the last 5 % of a known duration.
    static bool canResume(const PlaybackProgress& progress);
    // positionMs / durationMs clamped to 0…1; 0 when the duration is unknown.
    static double fractionWatched(const PlaybackProgress& progress);
    // Same playlist, content id and kind.
    static bool matches(const PlaybackProgress& progress, const CatalogItem& item);
};

// Converters from database rows.
Playlist playlistModel(const PlaylistRow& row);
CatalogItem itemModel(const ItemRow& row);

}  // namespace zuno
