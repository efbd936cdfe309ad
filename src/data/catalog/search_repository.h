#pragma once

// SearchRepository: searches one playlist's cached libraries for titles, categories and
// channels as the user types, and searches people on the metadata server through a small
// cache, so that retyping a query (in another case or without accents) asks the server once.
// Runs on the main loop.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/recent_cache.h"
#include "base/task.h"
#include "data/catalog/metadata_records.h"
#include "data/catalog/search_results.h"
#include "data/catalog/search_text.h"
#include "data/records/catalog.h"

namespace zuno {


class SearchRepository {
public:
    // The playlist repository's operations: the top-level rows of a library in provider order,
    // and the categories of a library with their title counts (none for an unknown playlist).
    using LibrarySummaries = std::function<Task<std::shared_ptr<const std::vector<ItemRow>>>(std::string playlistId, Library)>;
    using Categories = std::function<Task<std::optional<std::vector<Category>>>(std::string playlistId, Library)>;
    // The metadata server's people search (query, language code).
    using PeopleSearch = std::function<Task<std::vector<PersonResult>>(std::string query, std::string languageCode)>;

    // `people` is empty when no metadata server is configured: people search is then off.
    SearchRepository(LibrarySummaries summaries, Categories categories, PeopleSearch people);

    // Titles, categories and channels of the playlist matching `query`. A blank query gives
    // empty lists. Categories: movies', then series', then live categories that hold at least
    // one title and whose name contains the query, at most 50. Movies and series come with
    // reasons (genre, cast, director), channels by title only; at most 50 each. Errors of the
    // playlist repository pass through.
    Task<SearchResults> search(std::string playlistId, std::string query);

    // People on the metadata server for a query of at least 3 characters (trimmed), else none
    // asked and an empty list. Answers are cached by language and folded query (at most 50,
    // least recently used out); the server's errors reach the caller and are not cached.
    Task<std::vector<PersonResult>> people(std::string query, std::string languageCode);

    bool peopleSearchAvailable() const noexcept { return static_cast<bool>(people_); }

private:
    // The folded titles of the row list last read for a playlist's library.
    const FoldedTitles& foldedTitles(const std::string& playlistId, Library library,
                                     const std::shared_ptr<const std::vector<ItemRow>>& rows);

    LibrarySummaries summaries_;
    Categories categories_;
    PeopleSearch people_;
    static constexpr std::size_t peopleCacheLimit = 50;
    // Language + "|" + folded query → people found.
    RecentCache<std::vector<PersonResult>> peopleCache_{peopleCacheLimit};
    struct FoldedLibrary {
        std::weak_ptr<const std::vector<ItemRow>> rows;
        FoldedTitles titles;
    };
    std::map<std::pair<std::string, Library>, FoldedLibrary> folded_;
};

}  // namespace zuno
