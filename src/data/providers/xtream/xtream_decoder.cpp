/*
 * Turns player API answers into category, title and episode rows, and raises a ProviderException
 * when the account is unusable or a required field is absent. Lists are walked element by element,
 * with JsonFields picking out the wanted keys; account and detail answers are parsed into a
 * JsonValue and queried by name. Category ids and the category lookup of titles are built from the
 * same prefix, which is how a title finds its category, and titles that find none share a fallback
 * category. Every method that decodes an answer reads through the same reader_, so a decoder must
 * not be used by two threads at once.
 */
#include "data/providers/xtream/xtream_decoder.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/first_of_key.h"
#include "base/large_block.h"
#include "base/text.h"
#include "data/catalog/import_field_rules.h"
#include "data/catalog/sort_rules.h"
#include "data/providers/provider_exception.h"
#include "data/providers/xtream/xtream_urls.h"
#include "data/records/catalog_row_rules.h"
#include "data/records/error_text.h"

namespace zuno {

namespace {

constexpr ErrorText incompleteCatalogText = errorText::incompleteCatalog;
constexpr ErrorText notXtreamText = errorText::notXtream;
constexpr ErrorText inactiveText = errorText::inactiveAccount;
constexpr ErrorText noDetailsText = errorText::noDetails;
constexpr ErrorText noEpisodesText = errorText::noEpisodes;

const LibraryInfo liveInfo{"get_live_categories", "get_live_streams", ContentKind::LIVE};
const LibraryInfo moviesInfo{"get_vod_categories", "get_vod_streams", ContentKind::MOVIE};
// The series titles action does not follow the pattern of the other two, so the action names are
// spelled out and not assembled.
const LibraryInfo seriesInfo{"get_series_categories", "get_series", ContentKind::SERIES};

// The fields of one title; `titleKeys` names them in this order.
enum TitleField : std::size_t {
    StreamId,
    SeriesId,
    CategoryId,
    Name,
    Plot,
    StreamIcon,
    Cover,
    ContainerExtension,
    EpgChannelId,
    Added,
    LastModified,
    Year,
    ReleaseDateCamel,
    ReleaseDateSnake,
    ReleaseDateLower,
    Rating,
    RatingFiveBased,
    Tmdb,
    TmdbId,
    Genre,
    Cast,
    Actors,
    Director,
};

// A field is looked up by its position here, so this list and TitleField must change together:
// "stream_id" is 0 like StreamId, "director" is 22 like Director. A key inserted in only one of
// them would shift every later field.
const std::vector<std::string_view> titleKeys = {
    "stream_id", "series_id", "category_id", "name", "plot", "stream_icon", "cover", "container_extension",
    "epg_channel_id", "added", "last_modified", "year", "releaseDate", "release_date", "releasedate",
    "rating", "rating_5based", "tmdb", "tmdb_id", "genre", "cast", "actors", "director",
};

enum CategoryField : std::size_t { CategoryKey, CategoryName };

// Paired by position with CategoryField, in the same way as the title keys.
const std::vector<std::string_view> categoryKeys = {"category_id", "category_name"};

// Being noreturn, it lets callers dereference an optional right after the check that calls it.
[[noreturn]] void raise(UserMessage message) {
    throw ProviderException(std::move(message));
}

// _required: the field's text, or the incomplete-catalog failure.
std::string_view required(const JsonFields& fields, std::size_t field) {
    const auto text = fields.text(field);
    if (!text) raise(incompleteCatalogText);
    return *text;
}

std::string required(JsonValue object, std::string_view key) {
    auto text = jsonText(object, key);
    if (!text) raise(incompleteCatalogText);
    return std::move(*text);
}

// The order of the candidates is their priority: the first field present wins, even if a later one
// is present too.
std::optional<std::string_view> firstOf(const JsonFields& fields, std::initializer_list<std::size_t> candidates) {
    for (std::size_t field : candidates) {
        if (auto text = fields.text(field)) return text;
    }
    return std::nullopt;
}

std::optional<std::string> textOf(const std::optional<JsonValue>& object, std::string_view key) {
    return object ? jsonText(*object, key) : std::nullopt;
}

// The result points into the argument. With a temporary, as in toInt(view(jsonText(...))), it is
// valid only until the end of that full expression, so it must not be stored.
std::optional<std::string_view> view(const std::optional<std::string>& text) {
    return text ? std::optional<std::string_view>(*text) : std::nullopt;
}

simdjson::ondemand::object objectOf(simdjson::ondemand::value element) {
    simdjson::ondemand::object object;
    // get() returns an error code here, zero meaning success; any other code becomes an exception.
    if (element.get_object().get(object)) throw JsonFormatError("Expected object");
    return object;
}

}  // namespace

const LibraryInfo& LibraryInfo::of(Library library) {
    // There is no default case, so a compiler can warn about a library added later; SERIES leaves
    // the switch so that every path returns a value.
    switch (library) {
    case Library::LIVE:
        return liveInfo;
    case Library::MOVIES:
        return moviesInfo;
    case Library::SERIES:
        break;
    }
    return seriesInfo;
}

XtreamDecoder::XtreamDecoder() = default;

void XtreamDecoder::account(std::string_view body) {
    const JsonValue root = reader_.parse(body);
    asObject(root);
    const auto userInfo = member(root, "user_info");
    // An answer without account data gets a different text from an account that exists but cannot
    // be used.
    if (!userInfo || !userInfo->is_object()) raise(notXtreamText);
    const auto auth = jsonText(*userInfo, "auth");
    const auto status = jsonText(*userInfo, "status");
    // An absent auth equals neither text and counts as refused. The status is compared without
    // regard to case, so "Active" passes and "Expired" does not.
    const bool authorised = auth == "1" || auth == "true";
    if (!authorised || !status || text::toLower(*status) != "active") raise(inactiveText);
}

std::vector<CategoryRow> XtreamDecoder::categories(std::string_view body, std::string_view playlistId,
                                                   Library library) {
    const JsonList list = splitJsonList(body);
    const std::string prefix = CatalogRowRules::categoryPrefix(playlistId, library);
    JsonFields fields(categoryKeys);
    std::vector<CategoryRow> rows;
    rows.reserve(list.elementCount);
    // FirstOfKey is given positions and reads the key back through this callback. A row accepted
    // at rows.size() must therefore be the next one pushed, with its id unchanged.
    FirstOfKey distinct(list.elementCount,
                        [&rows](std::uint32_t position) -> std::string_view { return rows[position].id; });
    // For category ids 5, 5, 7 the rows are 5 with sort order 0 and 7 with sort order 2.
    long long index = 0;
    reader_.forEachElement(list, [&](simdjson::ondemand::value element) {
        auto object = objectOf(element);
        fields.read(object);
        CategoryRow row;
        row.id = prefix;
        row.id += required(fields, CategoryKey);
        // Read before the duplicate test, so a repeated category still needs a name.
        const std::string_view name = required(fields, CategoryName);
        // The sort order is the position in the answer, duplicates included.
        row.sortOrder = index++;
        if (!distinct.take(row.id, static_cast<std::uint32_t>(rows.size()))) return;
        row.playlistId = playlistId;
        row.name = name;
        row.library = library;
        rows.push_back(std::move(row));
    });
    return rows;
}

LibrarySnapshot XtreamDecoder::titles(std::string_view body, std::string_view playlistId, Library library,
                                      std::optional<std::vector<CategoryRow>> categories, TitleCounts* counts) {
    const ContentKind kind = LibraryInfo::of(library).kind;
    const bool live = library == Library::LIVE;
    const bool series = library == Library::SERIES;
    const JsonList list = splitJsonList(body);

    LibrarySnapshot snapshot;
    // No list and an empty list differ: without a list each category id named by a title is
    // accepted, while an empty list sends every title to the fallback. Accepted ids appear only on
    // the items; no category rows are made for them.
    const bool anyCategory = !categories.has_value();
    if (categories) snapshot.categories = std::move(*categories);
    const std::string prefix = CatalogRowRules::categoryPrefix(playlistId, library);
    const SharedText fallbackId(CatalogRowRules::fallbackCategoryId(playlistId, library));
    const SharedText sharedPlaylistId(playlistId);
    // Every row of a category shares one copy of its id. Without a category list at hand, the
    // ids are taken in as they first appear.
    std::unordered_map<std::string, SharedText, TextHash, std::equal_to<>> categoryIds;
    for (const CategoryRow& category : snapshot.categories) categoryIds.emplace(category.id, category.id);

    JsonFields fields(titleKeys);
    std::string candidate;  // reused to look category ids up without allocating
    std::vector<ItemRow>& items = snapshot.items;
    // Room for one row per element keeps the block from moving, so the advice below covers the
    // memory the rows will really fill.
    items.reserve(list.elementCount);
    // Rows of a 100 000-title list fill about 60 MB of fresh memory.
    adviseHugePages(items.data(), items.capacity() * sizeof(ItemRow));
    // Works on positions as in categories(), here with the remote id as the key. An accepted row
    // must have its remoteId set before the next element is tested.
    FirstOfKey distinct(list.elementCount,
                        [&items](std::uint32_t position) -> std::string_view { return items[position].remoteId; });
    long long index = 0;
    reader_.forEachElement(list, [&](simdjson::ondemand::value element) {
        auto object = objectOf(element);
        fields.read(object);
        const std::string_view remoteId = required(fields, series ? SeriesId : StreamId);
        const std::string_view title = required(fields, Name);
        // Counted before the duplicate test, so a dropped title leaves a gap and the later titles
        // keep their place in the answer.
        const long long position = index++;
        // The ids share playlist and kind, so the remote id (shorter to hash) tells them apart.
        if (!distinct.take(remoteId, static_cast<std::uint32_t>(items.size()))) return;

        // Built in place: a moved ItemRow costs as much as a new one.
        ItemRow& row = items.emplace_back();
        // The fallback stands unless a better id is found. If the list holds only category 3, a
        // title in category 3 gets that id and one in category 9 keeps the fallback; without a
        // list, 9 is taken in as well.
        row.categoryId = fallbackId;
        if (const auto category = fields.text(CategoryId)) {
            candidate.assign(prefix);
            candidate += *category;
            if (const auto found = categoryIds.find(std::string_view(candidate)); found != categoryIds.end()) {
                row.categoryId = found->second;
            } else if (anyCategory) {
                row.categoryId = categoryIds.emplace(candidate, SharedText(candidate)).first->second;
            }
        }

        row.id = catalogId(playlistId, kind, remoteId);
        row.playlistId = sharedPlaylistId;
        row.library = library;
        row.remoteId = remoteId;
        row.kind = kind;
        row.title = title;
        row.description = fields.text(Plot).value_or(std::string_view());
        row.artworkUrl = XtreamUrls::publicArtwork(fields.text(series ? Cover : StreamIcon));
        // Live rows get "ts" whatever the answer says; the others use "mp4" only when the field is
        // absent.
        row.extension = live ? std::string_view("ts") : fields.text(ContainerExtension).value_or("mp4");
        row.sortOrder = position;
        if (live) {
            if (const auto channel = fields.text(EpgChannelId)) row.epgChannelId = SharedText(*channel);
        }
        row.added = SortRules::added(firstOf(fields, {Added, LastModified}));
        // Live rows keep the defaults of these fields, just as films and series get no guide
        // channel above.
        if (!live) {
            row.year = SortRules::year(fields.text(Year),
                                       firstOf(fields, {ReleaseDateCamel, ReleaseDateSnake, ReleaseDateLower}), title);
            row.rating = SortRules::rating(fields.text(Rating), fields.text(RatingFiveBased));
            row.tmdbId = listTmdbId(firstOf(fields, {Tmdb, TmdbId}));
            row.genre = listField(fields.text(Genre));
            row.cast = listField(firstOf(fields, {Cast, Actors}));
            row.director = listField(fields.text(Director));
        }
    });

    std::size_t fallback = 0;
    // Counted from the finished rows, so the fallback category is added only when at least one
    // title uses it.
    for (const ItemRow& item : items) fallback += item.categoryId == fallbackId ? 1 : 0;
    if (fallback > 0) {
        long long sortOrder = 0;
        // One past the highest order puts the fallback last. Orders have gaps after duplicates:
        // with 0 and 2 the result is 3, whereas the number of rows, 2, would collide. An empty
        // list gives 0.
        for (const CategoryRow& category : snapshot.categories) sortOrder = std::max(sortOrder, category.sortOrder + 1);
        snapshot.categories.push_back(
            CategoryRow{fallbackId.str(), std::string(playlistId), std::string(CatalogRowRules::fallbackCategoryName), library, sortOrder});
    }
    if (counts) {
        // This includes duplicates, so it can exceed the number of rows returned.
        counts->answered = list.elementCount;
        counts->fallback = fallback;
    }
    return snapshot;
}

DetailSnapshot XtreamDecoder::details(std::string_view body, const ItemRow& item) {
    DetailSnapshot snapshot;
    // The stored description is the starting value, so an answer with neither "plot" nor
    // "description" does not erase it.
    snapshot.description = item.description;
    if (item.kind != ContentKind::MOVIE && item.kind != ContentKind::SERIES) return snapshot;

    const JsonValue root = reader_.parse(body);
    asObject(root);
    const auto info = member(root, "info");
    if (!info || !info->is_object()) raise(noDetailsText);
    if (auto plot = jsonText(*info, "plot")) {
        snapshot.description = std::move(*plot);
    } else if (auto description = jsonText(*info, "description")) {
        snapshot.description = std::move(*description);
    }

    if (item.kind == ContentKind::SERIES) {
        const auto episodes = member(root, "episodes");
        // A missing or null list is a failure, but an empty object is not: it yields an empty
        // episode list, distinct from the unset one of a film.
        if (!episodes || episodes->is_null()) raise(noEpisodesText);
        std::vector<ItemRow> rows;
        const SharedText parentId(item.id);
        for (const auto season : asObject(*episodes)) {
            // The seasons are the keys of the object. A key that is not a number sorts as season
            // 0, while the subtitle still receives the key's own text.
            const long long seasonNumber = toInt(season.key).value_or(0);
            for (const JsonValue episode : asArray(season.value)) {
                asObject(episode);
                const std::string remoteId = required(episode, "id");
                const std::string title = required(episode, "title");
                const long long number = toInt(view(jsonText(episode, "episode_num"))).value_or(0);
                const auto episodeInfo = member(episode, "info");

                ItemRow row;
                row.id = catalogId(item.playlistId, ContentKind::EPISODE, remoteId);
                row.playlistId = item.playlistId;
                // The answer's category is not consulted: episodes take over that of their series
                // and point back to it through parentId.
                row.categoryId = item.categoryId;
                row.library = Library::SERIES;
                row.remoteId = remoteId;
                row.kind = ContentKind::EPISODE;
                row.title = title;
                row.subtitle = CatalogRowRules::episodeSubtitle(season.key, number);
                row.description = textOf(episodeInfo, "plot").value_or("");
                row.artworkUrl = XtreamUrls::publicArtwork(view(textOf(episodeInfo, "movie_image")));
                row.extension = jsonText(episode, "container_extension").value_or("mp4");
                row.parentId = parentId;
                row.sortOrder = CatalogRowRules::episodeSortOrder(seasonNumber, number);
                rows.push_back(std::move(row));
            }
        }
        snapshot.episodes = std::move(rows);
    }

    auto tmdb = toInt(view(jsonText(*info, "tmdb_id")));
    // "tmdb" is tried only if "tmdb_id" gives no number: "abc" and "603" yield 603, but "0" and
    // "603" yield no id, since 0 is a number and fails the test for at least 1.
    if (!tmdb) tmdb = toInt(view(jsonText(*info, "tmdb")));
    if (tmdb && *tmdb >= 1) snapshot.tmdbId = *tmdb;
    return snapshot;
}

}  // namespace zuno
