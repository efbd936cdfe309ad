/*
 * Answers which titles a screen shows, joining cached library listings with the favourites and
 * progress rows of the database. browse filters and orders one library's listing, or hands over to
 * browseHistory; history and favorites start from the profile's rows instead and look the items up
 * one at a time. setFavorite writes, journals and then notifies, while applyRemoteFavorite writes
 * and notifies without the journal. The coroutines take their arguments by value, so these stay
 * valid while a task is suspended.
 */
#include "data/catalog/browsing_repository.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"
#include "data/catalog/sort_rules.h"
#include "data/providers/playlist_repository.h"
#include "data/storage/app_database.h"
#include "data/sync/sync_journal.h"

namespace zuno {

namespace {

// The prebuilt list item of one of the library's rows: listing copies shared texts only.
const CatalogItem& listItem(const LibraryListing& titles, const ItemRow* row) {
    // The pointer difference is the row's index, so `row` must point into this listing's own rows,
    // not at a copy. Items and rows have to stay in the same order.
    return titles.items[static_cast<std::size_t>(row - titles.rows.data())];
}

constexpr const char* itemById = "SELECT * FROM items WHERE id = ?1";

// The text filter of the titles screen: the lower-case title contains the lower-case query.
// ASCII titles are compared without building their lower-case copy.
class TitleFilter {
public:
    explicit TitleFilter(std::string_view query) : lowerQuery_(text::toLower(query)) {}

    bool matches(std::string_view title) const {
        if (lowerQuery_.empty()) return true;
        // Folding byte by byte cannot lower a character of several bytes, so one byte from 0x80 up
        // sends the title through text::toLower.
        const bool ascii =
            std::all_of(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii) return text::toLower(title).find(lowerQuery_) != std::string::npos;
        auto folded = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
        // The query was lowered once in the constructor, so just the title's side is folded.
        return std::search(title.begin(), title.end(), lowerQuery_.begin(), lowerQuery_.end(),
                           [&](char t, char q) { return folded(t) == q; }) != title.end();
    }

private:
    std::string lowerQuery_;
};

// browse builds this key from favourites rows and from library rows, and finds a match only if
// both use the same parts in the same order. With the kind included, one id under two kinds makes
// two favourites.
std::string favoriteKey(std::string_view playlistId, std::string_view contentId, ContentKind kind) {
    std::string key;
    key.reserve(playlistId.size() + contentId.size() + 10);
    key.append(playlistId).append("|").append(contentId).append("|").append(name(kind));
    return key;
}

// lookup finds an item by its id alone; this refuses one whose playlist or kind differs from what
// the favourite or progress row names.
bool belongsTo(const ItemRow& item, std::string_view playlistId, ContentKind kind) {
    return item.playlistId == playlistId && item.kind == kind;
}

}  // namespace

// journal_ points at an object from the start, so setFavorite can record without a null check.
BrowsingRepository::BrowsingRepository(AppDatabase& database, PlaylistRepository& playlists, Clock& clock)
    : database_(database), playlists_(playlists), clock_(clock), journal_(&NoJournal::instance()) {}

std::optional<ItemRow> BrowsingRepository::lookup(const std::string& id) {
    auto& statement = database_.connection().cached(itemById);
    statement.bind(1, id);
    if (!statement.step()) return std::nullopt;
    // The cached statement is shared between calls, so the row is built before the reset makes it
    // ready for the next id.
    ItemRow row = AppDatabase::itemRow(statement);
    statement.reset();
    return row;
}

Task<std::shared_ptr<const std::vector<CatalogItem>>> BrowsingRepository::browse(BrowseRequest request) {
    // browseHistory uses the profile, playlist, library and query of the request; category,
    // favourites flag and sort play no part there.
    if (request.history) co_return co_await browseHistory(std::move(request));
    const std::shared_ptr<const LibraryListing> titles =
        co_await playlists_.libraryListing(request.playlistId, request.library);
    // `titles` is held to the end of the coroutine, which keeps this pointer and those in `kept`
    // valid across the later co_await.
    const std::vector<ItemRow>* rows = &titles->rows;
    TitleSort sort = request.sort;
    // Settled before the shortcut below, so a sort that turns out to be the provider's order can
    // take it too.
    if (sort != TitleSort::provider) {
        const SortAvailability availability = co_await playlists_.sortAvailability(request.playlistId, request.library);
        sort = SortRules::effective(request.library, sort, availability);
    }
    // The whole library in the provider's order is the cached list itself: nothing to walk.
    if (sort == TitleSort::provider && !request.categoryId && request.query.empty() && !request.favorites) {
        // The returned pointer shares ownership of the listing while pointing at its items, so the
        // listing lives as long as the caller holds it and no item is copied.
        co_return std::shared_ptr<const std::vector<CatalogItem>>(titles, &titles->items);
    }

    std::unordered_set<std::string> favoriteKeys;
    if (request.favorites) {
        // Read into a set once, so the walk below needs no query per row. Favourites of other
        // playlists get in too, but their keys match no row of this one.
        auto statement = database_.connection().prepare("SELECT * FROM favorites WHERE profileId = ?1");
        statement.bind(1, request.profileId);
        while (statement.step()) {
            const FavoriteRow favorite = AppDatabase::favoriteRow(statement);
            favoriteKeys.insert(favoriteKey(favorite.playlistId, favorite.contentId, favorite.kind));
        }
    }
    const TitleFilter filter(request.query);
    std::vector<const ItemRow*> kept;
    kept.reserve(rows->size());
    for (const ItemRow& row : *rows) {
        if (request.categoryId && row.categoryId != *request.categoryId) continue;
        if (!filter.matches(row.title)) continue;
        // Last of the three tests, as it builds a key string for each row that reaches it.
        if (request.favorites && !favoriteKeys.contains(favoriteKey(row.playlistId, row.id, row.kind))) continue;
        kept.push_back(&row);
    }

    auto items = std::make_shared<std::vector<CatalogItem>>();
    items->reserve(kept.size());
    if (sort == TitleSort::provider) {
        for (const ItemRow* row : kept) items->push_back(listItem(*titles, row));
        co_return items;
    }
    // The kept rows walked in the library's cached order of the sort; live channels keep the
    // number of their provider position among the kept ones.
    std::vector<std::int32_t> numbers(rows->size(), 0);
    // Indexed by position in the whole library, with 0 for a row the filters dropped, so numbers
    // start at 1. If positions 2 and 5 are kept, numbers[2] is 1 and numbers[5] is 2; when the
    // order visits 5 first, that channel is listed first and still shows 2.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        numbers[static_cast<std::size_t>(kept[i] - rows->data())] = static_cast<std::int32_t>(i + 1);
    }
    const bool live = request.library == Library::LIVE;
    // The order's positions are used as indexes into `numbers` and the items, so it is asked for
    // with the very listing those belong to.
    const std::shared_ptr<const std::vector<std::uint32_t>> order =
        co_await playlists_.titleOrder(request.playlistId, request.library, titles, sort);
    for (const std::uint32_t position : *order) {
        if (numbers[position] == 0) continue;
        items->push_back(titles->items[position]);
        // Changes the copy just added, not the cached item that other lists share.
        if (live) items->back().channelNumber = numbers[position];
    }
    co_return items;
}

Task<std::shared_ptr<const std::vector<CatalogItem>>> BrowsingRepository::browseHistory(BrowseRequest request) {
    std::unordered_map<std::string, long long, TextHash, std::equal_to<>> watchedAt;  // top-level id → latest updatedAt
    {
        // The enclosing block ends the statement before the co_await below, and the records are
        // read out in full before lookup runs its own queries.
        auto statement = database_.connection().prepare(
            "SELECT * FROM progress WHERE profileId = ?1 AND playlistId = ?2 AND positionMs > 0");
        statement.bind(1, request.profileId).bind(2, request.playlistId);
        std::vector<PlaybackProgress> records;
        while (statement.step()) records.push_back(AppDatabase::progressRow(statement));
        for (const PlaybackProgress& progress : records) {
            const std::optional<ItemRow> item = lookup(progress.contentId);
            if (!item || !belongsTo(*item, progress.playlistId, progress.kind)) continue;
            const std::string key = (item->parentId ? *item->parentId : item->id).str();
            // The query sets no order, so the later time has to win explicitly: two episodes
            // watched at 100 and 250 leave their series at 250, whichever is read first.
            long long& latest = watchedAt.try_emplace(key, progress.updatedAt).first->second;
            latest = std::max(latest, progress.updatedAt);
        }
    }
    const std::shared_ptr<const LibraryListing> titles =
        co_await playlists_.libraryListing(request.playlistId, request.library);
    const std::vector<ItemRow>* rows = &titles->rows;
    const TitleFilter filter(request.query);
    std::vector<std::pair<long long, const ItemRow*>> kept;
    for (const ItemRow& row : *rows) {
        // Walking the listing rather than the map leaves out watched titles that belong to another
        // library.
        auto found = watchedAt.find(row.id.view());
        if (found != watchedAt.end() && filter.matches(row.title)) kept.emplace_back(found->second, &row);
    }
    // Latest first. Equal times fall back to the id, because std::sort promises no order among
    // equals and the list could otherwise vary.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return text::compareUtf16(a.second->id, b.second->id) < 0;
    });
    auto items = std::make_shared<std::vector<CatalogItem>>();
    items->reserve(kept.size());
    for (const auto& entry : kept) items->push_back(listItem(*titles, entry.second));
    co_return items;
}

Task<std::vector<CatalogItem>> BrowsingRepository::history(std::string profileId, bool unfinished) {
    auto statement = database_.connection().prepare(
        "SELECT * FROM progress WHERE profileId = ?1 ORDER BY updatedAt DESC, contentId ASC");
    statement.bind(1, profileId);
    std::vector<PlaybackProgress> records;
    while (statement.step()) records.push_back(AppDatabase::progressRow(statement));

    std::vector<CatalogItem> items;
    std::map<std::string, std::optional<std::string>> seriesArtwork;  // looked up once per series
    for (const PlaybackProgress& progress : records) {
        if (progress.positionMs <= 0) continue;
        const bool playable = progress.kind == ContentKind::MOVIE || progress.kind == ContentKind::EPISODE;
        // Films and episodes pass in both modes, live channels just when `unfinished` is false,
        // and other kinds not at all.
        if (!playable && !(progress.kind == ContentKind::LIVE && !unfinished)) continue;
        if (unfinished) {
            // Less than 30 seconds counts as not begun, and 95 % or more as finished: a title of
            // 2,400,000 ms drops out at 2,280,000. Without a positive duration the second test is
            // skipped and the title stays.
            if (progress.positionMs < 30000) continue;
            if (progress.durationMs > 0 &&
                static_cast<double>(progress.positionMs) >= 0.95 * static_cast<double>(progress.durationMs)) {
                continue;
            }
        }
        // Counts items found rather than rows read, so progress whose item is gone does not use up
        // the limit. Testing before lookup saves a query once the list is full.
        if (items.size() >= historyLimit) break;
        const std::optional<ItemRow> item = lookup(progress.contentId);
        if (!item || !belongsTo(*item, progress.playlistId, progress.kind)) continue;
        CatalogItem model = itemModel(*item);
        if (item->kind == ContentKind::EPISODE && item->parentId && (!item->artworkUrl || text::isBlank(*item->artworkUrl))) {
            const std::string parentId = item->parentId->str();
            auto found = seriesArtwork.find(parentId);
            if (found == seriesArtwork.end()) {
                const std::optional<ItemRow> series = lookup(parentId);
                // A series that is gone or has no artwork is remembered as none, so its other
                // episodes do not query again.
                found = seriesArtwork.emplace(parentId, series ? series->artworkUrl : std::nullopt).first;
            }
            model.artworkUrl = found->second;
        }
        items.push_back(std::move(model));
    }
    co_return items;
}

Task<std::vector<CatalogItem>> BrowsingRepository::favorites(std::string profileId) {
    auto statement = database_.connection().prepare(
        "SELECT * FROM favorites WHERE profileId = ?1 ORDER BY createdAt DESC, contentId ASC");
    statement.bind(1, profileId);
    std::vector<FavoriteRow> rows;
    while (statement.step()) rows.push_back(AppDatabase::favoriteRow(statement));
    std::vector<CatalogItem> items;
    for (const FavoriteRow& favorite : rows) {
        if (items.size() >= favoritesLimit) break;
        const std::optional<ItemRow> item = lookup(favorite.contentId);
        // A favourite whose item is gone or no longer matches stays in the table; it is left out
        // of the list and does not count towards the limit.
        if (item && belongsTo(*item, favorite.playlistId, favorite.kind)) items.push_back(itemModel(*item));
    }
    co_return items;
}

Task<std::set<std::string>> BrowsingRepository::favoriteIds(std::string profileId) {
    // Covers all playlists of the profile and returns bare ids, so an id marked in two playlists
    // appears once.
    auto statement = database_.connection().prepare("SELECT contentId FROM favorites WHERE profileId = ?1");
    statement.bind(1, profileId);
    std::set<std::string> ids;
    while (statement.step()) ids.insert(statement.text(0));
    co_return ids;
}

std::optional<CatalogItem> BrowsingRepository::neighbour(const CatalogItem& item, bool next) {
    if (!item.parentId) return std::nullopt;
    // The sort position is read from the database rather than from `item`, so an episode no longer
    // stored has no neighbours.
    const std::optional<ItemRow> current = lookup(item.id.str());
    if (!current) return std::nullopt;
    // Sort order and id together give a strict order, so episodes sharing a sort order are neither
    // skipped nor repeated. With (1, a), (1, b) and (2, c), the next after (1, a) is (1, b), and
    // so is the one before (2, c). The backward query sorts descending to make the nearest row
    // come first.
    auto statement = database_.connection().prepare(
        next ? "SELECT * FROM items WHERE parentId = ?1 AND (sortOrder > ?2 OR (sortOrder = ?2 AND id > ?3)) "
               "ORDER BY sortOrder ASC, id ASC LIMIT 1"
             : "SELECT * FROM items WHERE parentId = ?1 AND (sortOrder < ?2 OR (sortOrder = ?2 AND id < ?3)) "
               "ORDER BY sortOrder DESC, id DESC LIMIT 1");
    statement.bind(1, *item.parentId).bind(2, current->sortOrder).bind(3, current->id);
    if (!statement.step()) return std::nullopt;
    return itemModel(AppDatabase::itemRow(statement));
}

Task<std::optional<CatalogItem>> BrowsingRepository::nextEpisode(CatalogItem item) { co_return neighbour(item, true); }

Task<std::optional<CatalogItem>> BrowsingRepository::previousEpisode(CatalogItem item) {
    co_return neighbour(item, false);
}

Task<void> BrowsingRepository::setFavorite(std::string profileId, CatalogItem item, bool on) {
    if (on) {
        // A title gone from the catalog is not marked. Nor is it journalled: the push reads the
        // missing row as a removal and would take the favourite off the user's other devices.
        if (!lookup(item.id.str())) co_return;
        database_.putFavorite(FavoriteRow{profileId, item.playlistId.str(), item.id.str(), item.kind, clock_.nowMs()});
    } else {
        database_.connection()
            .prepare("DELETE FROM favorites WHERE profileId = ?1 AND contentId = ?2")
            .bind(1, profileId)
            .bind(2, item.id)
            .run();
    }
    // Recorded for marking and removal alike, and after the table has changed, since the push
    // looks at the row to tell the two apart.
    journal_->record(JournalKeys::favorite(profileId, item.playlistId, item.id, item.kind), clock_.nowMs());
    // Comes last, so a listener that reads the table at once finds the new state.
    database_.changes().notify({Store::favorites});
    co_return;
}

Task<void> BrowsingRepository::applyRemoteFavorite(FavoriteRow row, bool deleted) {
    if (deleted) {
        // All four columns are compared, so the same id marked in another playlist or under
        // another kind stays.
        database_.connection()
            .prepare("DELETE FROM favorites WHERE profileId = ?1 AND playlistId = ?2 AND contentId = ?3 AND kind = ?4")
            .bind(1, row.profileId)
            .bind(2, row.playlistId)
            .bind(3, row.contentId)
            .bind(4, name(row.kind))
            .run();
    } else {
        database_.putFavorite(row);
    }
    // Screens learn of a remote change the same way as of a local one. No journal record is
    // written, so it does not count as a change made here.
    database_.changes().notify({Store::favorites});
    co_return;
}

}  // namespace zuno
