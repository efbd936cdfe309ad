/*
 * Translates catalog values to and from the texts, ids and JSON they are stored as, turns database
 * rows into the models the interface shows, and applies the shared rules on text and watch
 * progress. The two name tables serve writing and reading alike, and catalogId and the artwork
 * seed build on those names, so renaming an entry also changes content ids or seeds. Readers of
 * stored names fall back to a default instead of failing, whereas profileFromJson throws. The one
 * lasting state here is a table of seeds, filled on first use.
 */
#include "data/records/catalog.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "base/text.h"
#include "data/records/catalog_row_rules.h"

namespace zuno {

namespace {

// Searched by value and by text; a library left out here would be written as "LIVE" and read back
// as LIVE.
constexpr std::array<std::pair<Library, std::string_view>, 3> libraryNames{{
    {Library::LIVE, "LIVE"},
    {Library::MOVIES, "MOVIES"},
    {Library::SERIES, "SERIES"},
}};

// These texts form the middle part of every catalogId, so changing one orphans rows stored under
// the old ids.
constexpr std::array<std::pair<ContentKind, std::string_view>, 4> kindNames{{
    {ContentKind::MOVIE, "MOVIE"},
    {ContentKind::EPISODE, "EPISODE"},
    {ContentKind::LIVE, "LIVE"},
    {ContentKind::SERIES, "SERIES"},
}};

}  // namespace

std::string_view name(Library library) {
    for (const auto& [value, text] : libraryNames) {
        if (value == library) return text;
    }
    return "LIVE";
}

Library libraryOf(ContentKind kind) {
    switch (kind) {
        case ContentKind::LIVE: return Library::LIVE;
        case ContentKind::SERIES:
        case ContentKind::EPISODE: return Library::SERIES;
        case ContentKind::MOVIE: break;
    }
    return Library::MOVIES;
}

std::string_view name(ContentKind kind) {
    for (const auto& [value, text] : kindNames) {
        if (value == kind) return text;
    }
    return "MOVIE";
}

// The match is exact and case-sensitive: "SERIES" gives SERIES, but "series" falls through to
// LIVE.
Library libraryFrom(std::string_view text) {
    for (const auto& [value, stored] : libraryNames) {
        if (stored == text) return value;
    }
    return Library::LIVE;
}

ContentKind contentKindFrom(std::string_view text) {
    for (const auto& [value, stored] : kindNames) {
        if (stored == text) return value;
    }
    return ContentKind::MOVIE;
}

std::optional<std::string> storedText(PlaylistType type) {
    switch (type) {
    case PlaylistType::m3uUrl: return "m3u-url";
    case PlaylistType::m3uFile: return "m3u-file";
    case PlaylistType::xtream: break;
    }
    return std::nullopt;
}

// Compares optionals, so an absent text equals the absent text of xtream at the first step. A new
// type must join this list or it reads back as xtream.
PlaylistType playlistTypeOf(const std::optional<std::string>& text) {
    for (auto type : {PlaylistType::xtream, PlaylistType::m3uUrl, PlaylistType::m3uFile}) {
        if (storedText(type) == text) return type;
    }
    return PlaylistType::xtream;
}

CatalogItem CatalogItem::withStreamUrl(std::string url) const {
    auto copy = *this;
    copy.streamUrl = std::move(url);
    return copy;
}

CatalogItem CatalogItem::withChannelNumber(std::optional<int> number) const {
    auto copy = *this;
    copy.channelNumber = number;
    return copy;
}

nlohmann::json profileJson(const Profile& profile) {
    return nlohmann::json{{"id", profile.id}, {"name", profile.name}, {"avatar", profile.avatar}};
}

Profile profileFromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw std::invalid_argument("A profile is not a JSON object");
    // A number is kept as its JSON text, so an id of 7 becomes "7"; a missing or null value
    // becomes the word "null".
    auto textOf = [&](const char* key) -> std::string {
        auto found = json.find(key);
        if (found == json.end() || found->is_null()) return "null";
        return found->is_string() ? found->get<std::string>() : found->dump();
    };
    auto avatar = json.find("avatar");
    if (avatar == json.end() || !avatar->is_number()) {
        throw std::invalid_argument("A profile avatar is not a number");
    }
    // Reading as double accepts whole and fractional numbers; the cast cuts the fraction, so 3.7
    // gives 3.
    return Profile{.id = textOf("id"), .name = textOf("name"), .avatar = static_cast<int>(avatar->get<double>())};
}

std::string catalogId(std::string_view playlistId, ContentKind kind, std::string_view remoteId) {
    std::string id;
    // Ten covers the two colons and the longest kind name, EPISODE: 2 + 7 = 9, so the appends need
    // no second allocation.
    id.reserve(playlistId.size() + remoteId.size() + 10);
    id.append(playlistId).append(":").append(name(kind)).append(":").append(remoteId);
    return id;
}

std::string epgChannelKey(std::optional<std::string_view> epgChannelId, std::string_view remoteId) {
    // Blank is tested but nothing is trimmed: a guide id with outer spaces is returned with them.
    if (epgChannelId && !text::isBlank(*epgChannelId)) return std::string(*epgChannelId);
    return std::string(remoteId);
}

std::string epgChannelKey(const CatalogItem& item) { return epgChannelKey(item.epgChannelId, item.remoteId); }

std::string epgChannelKey(const ItemRow& row) { return epgChannelKey(row.epgChannelId, row.remoteId); }

std::int32_t javaHashCode(std::string_view value) {
    std::uint32_t hash = 0;
    // Unsigned arithmetic wraps on overflow, where signed would be undefined. "LIVE" (76, 73, 86,
    // 69) gives 2337004.
    for (char16_t unit : text::toUtf16(value)) hash = 31U * hash + unit;
    return static_cast<std::int32_t>(hash);
}

long long nowMs() { return processClock().nowMs(); }

int compareNoCase(std::string_view a, std::string_view b) {
    return text::compareUtf16(text::toLower(a), text::toLower(b));
}

bool titleMatches(std::string_view title, std::string_view query) {
    if (query.empty()) return true;
    return text::toLower(title).find(text::toLower(query)) != std::string::npos;
}

bool hasControlCharacters(std::string_view value) {
    // Tested on UTF-16 units because UTF-8 continuation bytes can fall in 128–159: "À" is the
    // bytes 195 and 128, yet no control character.
    auto units = text::toUtf16(value);
    return std::any_of(units.begin(), units.end(), [](char16_t unit) { return unit <= 31 || (unit >= 127 && unit <= 159); });
}

bool Progress::canResume(const PlaybackProgress& progress) {
    if (progress.kind != ContentKind::MOVIE && progress.kind != ContentKind::EPISODE) return false;
    if (progress.positionMs < 30000) return false;
    // Checking the duration first avoids dividing by zero and leaves unknown lengths resumable.
    // With 100000 ms, 94999 can resume and 95000 cannot.
    bool nearEnd = progress.durationMs >= 1 &&
                   static_cast<double>(progress.positionMs) / static_cast<double>(progress.durationMs) >= 0.95;
    return !nearEnd;
}

double Progress::fractionWatched(const PlaybackProgress& progress) {
    if (progress.durationMs <= 0) return 0.0;
    double fraction = static_cast<double>(progress.positionMs) / static_cast<double>(progress.durationMs);
    // A position past the end, as when the stored duration is too short, still gives 1.0.
    return std::clamp(fraction, 0.0, 1.0);
}

bool Progress::matches(const PlaybackProgress& progress, const CatalogItem& item) {
    // The profile is not compared, so the caller must pass progress that belongs to the right
    // viewer.
    return progress.playlistId == item.playlistId && progress.contentId == item.id && progress.kind == item.kind;
}

Playlist playlistModel(const PlaylistRow& row) {
    return Playlist{
        .id = row.id,
        .name = row.name,
        .baseUrl = row.baseUrl,
        .lastSync = row.lastSync,
        .syncing = row.syncing,
        .error = row.error,
        .type = row.type,
    };
}

namespace {

// Worked out once per library: a listing builds 100 000 items of one library at a time.
std::int32_t artSeedOf(Library library) {
    // The order must follow the Library enum, whose value is the index below. Initialisation of a
    // local static is thread-safe, so listings may be built off the main loop.
    static const std::int32_t seeds[] = {javaHashCode(name(Library::LIVE)), javaHashCode(name(Library::MOVIES)),
                                         javaHashCode(name(Library::SERIES))};
    return seeds[static_cast<std::size_t>(library)];
}

}  // namespace

// The stream address and channel number start empty; withStreamUrl and withChannelNumber supply
// them later on a copy.
CatalogItem itemModel(const ItemRow& row) {
    CatalogItem item{
        .id = row.id,
        .playlistId = row.playlistId,
        .title = row.title,
        .subtitle = row.subtitle,
        .description = row.description,
        .streamUrl = {},
        .kind = row.kind,
        .artSeed = artSeedOf(row.library),
        .artworkUrl = row.artworkUrl ? std::optional<SharedText>(*row.artworkUrl) : std::nullopt,
        .remoteId = row.remoteId,
        .extension = row.extension,
        .parentId = row.parentId,
        .seasonNumber = std::nullopt,
        .episodeNumber = std::nullopt,
        .epgChannelId = row.epgChannelId,
        .channelNumber = std::nullopt,
    };
    // Only an episode's sort order packs both numbers: 20005 is season 2, episode 5. For other
    // kinds the split would give meaningless numbers.
    if (row.kind == ContentKind::EPISODE) {
        item.seasonNumber = CatalogRowRules::seasonOf(row.sortOrder);
        item.episodeNumber = CatalogRowRules::episodeOf(row.sortOrder);
    }
    return item;
}

}  // namespace zuno
