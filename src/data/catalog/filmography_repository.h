#pragma once

// FilmographyRepository: which of a person's titles, and which titles related to a title, the
// active playlist carries. It asks the metadata server for credits and related titles (cached
// in memory for the run), keys each library of a playlist once per catalog change, and matches
// the two. Runs on the main loop; created by the MetadataRepository.

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/event_loop.h"
#include "base/recent_cache.h"
#include "base/task.h"
#include "base/task_scope.h"
#include "data/catalog/filmography_matching.h"
#include "data/catalog/metadata_records.h"
#include "data/records/catalog.h"

namespace zuno {

class AppDatabase;
class Clock;
class MetadataServerClient;

class FilmographyRepository {
public:
    // Every argument must outlive the repository.
    FilmographyRepository(AppDatabase& database, MetadataServerClient& client, Clock& clock);
    ~FilmographyRepository();
    FilmographyRepository(const FilmographyRepository&) = delete;
    FilmographyRepository& operator=(const FilmographyRepository&) = delete;

    // The person's credits (none when the server knows no such person), cached by person and
    // language for the run (at most 40, least recently used out). Errors are raised, not cached.
    Task<std::optional<Filmography>> filmography(long long personId, std::string languageCode);

    // The playlist's movies and series that the credits stand for, in display order
    // (sortFilmography). Database errors are raised.
    Task<std::vector<FilmographyTitle>> titles(std::string playlistId, Filmography filmography);

    // The "similar-titles" and "you-may-also-like" rows of `item` (a movie or series whose TMDB
    // id is `tmdbId`), from the titles of its playlist, never the item itself. The server's
    // answer is shared by concurrent callers and kept a day (at most 32 answers); a failed or
    // incomplete answer is not kept, and a failure is raised.
    Task<std::vector<RelatedRow>> relatedTitles(CatalogItem item, long long tmdbId, std::string languageCode);

    // Keys the playlist's movie and series libraries now, so that the first person or related
    // row does not wait for it. Never fails.
    void warm(const std::string& playlistId);

    // The library's titles and index; rebuilt when the playlist's last sync or the number of
    // top-level titles changed. Writes one timing line to standard output when it builds.
    std::shared_ptr<const LibraryTitles> library(const std::string& playlistId, Library library);

    // Item id → TMDB id of every cached metadata lookup of the playlist (any language), with
    // `requireVerification` only those the server matched reliably. Unreadable entries are
    // skipped; a later key of the same item wins.
    std::map<std::string, long long> verifiedTmdbIds(const std::string& playlistId, bool requireVerification);

private:
    struct RelatedRequest;

    std::vector<FilmographyTitle> readTitles(const std::vector<MatchedCredit>& matches);

    AppDatabase& database_;
    MetadataServerClient& client_;
    Clock& clock_;
    // playlist id + "|" + library name → (signature, titles)
    std::map<std::string, std::pair<std::string, std::shared_ptr<const LibraryTitles>>> libraries_;
    static constexpr std::size_t filmographyLimit = 40;
    // Person id + "@" + language → credits.
    RecentCache<std::optional<Filmography>> filmographies_{filmographyLimit};
    // Oldest first: kind + ":" + TMDB id + "@" + language → request.
    std::list<std::pair<std::string, std::shared_ptr<RelatedRequest>>> related_;
    TaskScope requests_;  // the related requests in flight; last, so they stop first
};

}  // namespace zuno
