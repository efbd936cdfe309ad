/*
 * Answers a search by loading a playlist's three row lists, matching category names and then
 * titles, and copying the matches into plain results. Folded titles are kept per playlist and
 * library between searches, so further typing does not fold them again. People searches take a
 * separate path through a cache keyed by language and folded query.
 */
#include "data/catalog/search_repository.h"

#include <algorithm>

#include "base/text.h"

namespace zuno {

namespace {

constexpr std::size_t categoryLimit = 50;
constexpr std::size_t minimumPeopleQuery = 3;

// Matches point into the row list, so they are turned into independent items while the caller
// still holds that list.
std::vector<SearchHit> hits(const std::vector<TitleMatch>& matches) {
    std::vector<SearchHit> result;
    result.reserve(matches.size());
    for (const auto& [row, reason] : matches) result.push_back({itemModel(*row), reason});
    return result;
}

}  // namespace

SearchRepository::SearchRepository(LibrarySummaries summaries, Categories categories, PeopleSearch people)
    : summaries_(std::move(summaries)), categories_(std::move(categories)), people_(std::move(people)) {}

Task<SearchResults> SearchRepository::search(std::string playlistId, std::string query) {
    SearchResults results{.query = query};
    if (text::isBlank(query)) co_return results;

    const auto live = co_await summaries_(playlistId, Library::LIVE);
    const auto movies = co_await summaries_(playlistId, Library::MOVIES);
    const auto series = co_await summaries_(playlistId, Library::SERIES);

    for (Library library : {Library::MOVIES, Library::SERIES, Library::LIVE}) {
        const auto categories = co_await categories_(playlistId, library);
        if (!categories) continue;
        for (const Category& category : *categories) {
            // Leaves only the inner loop: the limit is shared by all three libraries, and later
            // ones then add nothing.
            if (results.categories.size() >= categoryLimit) break;
            if (category.itemCount > 0 && textMatches(category.name, query)) results.categories.push_back(category);
        }
    }
    if (movies) results.movies = hits(searchTitles(*movies, foldedTitles(playlistId, Library::MOVIES, movies), query, true));
    if (series) results.series = hits(searchTitles(*series, foldedTitles(playlistId, Library::SERIES, series), query, true));
    if (live) {
        for (const auto& match : searchTitles(*live, foldedTitles(playlistId, Library::LIVE, live), query, false)) {
            results.channels.push_back(itemModel(*match.first));
        }
    }
    co_return results;
}

const FoldedTitles& SearchRepository::foldedTitles(const std::string& playlistId, Library library,
                                                  const std::shared_ptr<const std::vector<ItemRow>>& rows) {
    FoldedLibrary& entry = folded_[{playlistId, library}];
    // The same list object means the folded titles still fit; a replaced list, or a first call,
    // folds anew. The weak pointer does not keep an old list's rows alive. `rows` must not be
    // null, as it is dereferenced here.
    if (entry.rows.lock() != rows) {
        entry.rows = rows;
        entry.titles = FoldedTitles::of(*rows);
    }
    return entry.titles;
}

Task<std::vector<PersonResult>> SearchRepository::people(std::string query, std::string languageCode) {
    const std::string trimmed(text::trim(query));
    // Length is counted in UTF-16 units, so a character outside the basic plane counts as two.
    if (!people_ || text::utf16Length(trimmed) < minimumPeopleQuery) co_return std::vector<PersonResult>{};
    // With language "en", "Anna" and " ANNA " share the key "en|anna", while the server receives
    // the trimmed text unfolded.
    const std::string key = languageCode + "|" + fold(trimmed);
    if (const auto* cached = peopleCache_.use(key)) co_return *cached;
    std::vector<PersonResult> found = co_await people_(trimmed, languageCode);
    // A concurrent search may have stored the same key meanwhile: put keeps one entry.
    peopleCache_.put(key, found);
    co_return found;
}

}  // namespace zuno
