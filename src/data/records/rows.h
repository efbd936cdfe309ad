#pragma once

// The rows of the database tables as plain values, named and ordered after their columns. They
// live here rather than in storage so that the provider clients and importers can build them
// without depending on the database.

#include <optional>
#include <string>

#include "base/shared_text.h"
#include "data/records/catalog_kinds.h"
#include "data/records/user_message.h"

namespace zuno {

// A provider category as the catalog import stores it.
struct CategoryRow {
    std::string id = {};
    std::string playlistId = {};
    std::string name = {};
    Library library = Library::LIVE;
    long long sortOrder = 0;

    bool operator==(const CategoryRow&) const = default;
};

// A playlist as stored; `credentials` is the sealed login and never the login itself.
struct PlaylistRow {
    std::string id = {};
    std::string name = {};
    std::string baseUrl = {};
    std::string credentials = {};
    std::optional<long long> lastSync = {};
    bool syncing = false;
    std::optional<UserMessage> error = {};  // the last refresh's failure
    PlaylistType type = PlaylistType::xtream;

    bool operator==(const PlaylistRow&) const = default;
};

// One channel, movie, series or episode as stored. For an episode, sortOrder is
// season × 10000 + episode number. A catalog holds these by the hundred thousand, so the ids
// that many rows repeat (playlist, category, parent series) are shared texts rather than
// copies, and so are the texts most rows lack, which take less than half the room when absent.
struct ItemRow {
    SharedText id = {};
    SharedText playlistId = {};
    SharedText categoryId = {};
    Library library = Library::LIVE;
    SharedText remoteId = {};
    ContentKind kind = ContentKind::MOVIE;
    SharedText title = {};
    SharedText subtitle = {};
    SharedText description = {};
    std::optional<SharedText> artworkUrl = {};
    SharedText extension = {};
    std::optional<SharedText> parentId = {};
    long long sortOrder = 0;
    std::optional<long long> detailSync = {};
    std::optional<SharedText> epgChannelId = {};
    std::optional<long long> added = {};
    std::optional<int> year = {};
    std::optional<double> rating = {};
    std::optional<long long> tmdbId = {};
    std::optional<SharedText> genre = {};
    std::optional<SharedText> cast = {};
    std::optional<SharedText> director = {};

    bool operator==(const ItemRow&) const = default;
};

struct FavoriteRow {
    std::string profileId = {};
    std::string playlistId = {};
    std::string contentId = {};
    ContentKind kind = ContentKind::MOVIE;
    long long createdAt = 0;

    bool operator==(const FavoriteRow&) const = default;
};

// The guide refresh state of one playlist.
struct GuideStatus {
    std::string playlistId = {};
    std::optional<long long> lastSync = {};
    std::optional<long long> attemptedAt = {};
    bool syncing = false;
    std::optional<UserMessage> error = {};  // the last import's failure

    bool operator==(const GuideStatus&) const = default;
};

}  // namespace zuno
