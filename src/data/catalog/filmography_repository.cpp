/*
 * Answers which titles a playlist carries for a person's credits or for the titles related to one
 * of its own. Both paths join the server's credits to a keyed library with matchCredits, read the
 * surviving rows in full and hand them on for ordering or grouping into rows. The libraries, the
 * person answers and the related requests are kept in three separate in-memory caches. A related
 * answer is fetched by a task that the repository owns, and callers only wait for its event.
 */
#include "data/catalog/filmography_repository.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <limits>
#include <set>

#include "base/clock.h"
#include "base/json.h"
#include "base/text.h"
#include "data/catalog/metadata_server_client.h"
#include "data/catalog/related_title_rules.h"
#include "data/storage/app_database.h"

namespace zuno {

namespace {

constexpr std::size_t relatedLimit = 32;
// 24 hours: 24 × 3,600 × 1,000 ms.
constexpr long long relatedLifetimeMs = 86'400'000;
constexpr std::string_view infoPrefix = "tmdb-info:";

}  // namespace

// One related request, shared by every caller that asks for the same title meanwhile.
struct FilmographyRepository::RelatedRequest {
    long long expiresAt = 0;
    Event done;
    std::optional<RelatedFeeds> feeds;
    std::exception_ptr failure;

    // Runs in the repository's task scope and holds its own reference to the request, so an entry
    // pushed out of the cache stays valid until its waiters are done. A failure is stored instead
    // of thrown, because each waiter has to raise it for itself.
    static Task<void> run(MetadataServerClient* client, std::shared_ptr<RelatedRequest> request, ContentKind kind,
                          long long tmdbId, std::string languageCode) {
        try {
            request->feeds = co_await client->related(kind, tmdbId, std::move(languageCode));
        } catch (...) {
            request->failure = std::current_exception();
        }
        // Set on success and on failure alike; otherwise the waiters of a failed request would
        // wait forever.
        request->done.set();
    }
};

FilmographyRepository::FilmographyRepository(AppDatabase& database, MetadataServerClient& client, Clock& clock)
    : database_(database), client_(client), clock_(clock) {}

FilmographyRepository::~FilmographyRepository() = default;

// Compares a cheap signature first and reads the whole library only when it differs. Callers still
// holding the former library keep it alive through their shared pointer.
std::shared_ptr<const LibraryTitles> FilmographyRepository::library(const std::string& playlistId, Library library) {
    const std::string libraryName(name(library));
    const auto playlist = database_.playlist(playlistId);
    auto& count = database_.connection().cached(
        "SELECT COUNT(*) FROM items WHERE playlistId = ?1 AND library = ?2 AND parentId IS NULL");
    count.bind(1, playlistId).bind(2, libraryName);
    count.step();
    const long long titles = count.integer(0);
    // The statement is cached and used again by the next call, so it must not stay open on its
    // row.
    count.reset();
    // A last sync of 5000 and 1200 titles give "5000:1200", a playlist never synced "-:1200". Code
    // that changes titles must change one of the two parts, or the cached index stays in use.
    const std::string signature =
        (playlist && playlist->lastSync ? std::to_string(*playlist->lastSync) : std::string("-")) + ":" + std::to_string(titles);
    const std::string key = playlistId + "|" + libraryName;
    if (auto cached = libraries_.find(key); cached != libraries_.end() && cached->second.first == signature) {
        return cached->second.second;
    }

    const auto started = std::chrono::steady_clock::now();
    std::vector<FilmographyRow> rows;
    rows.reserve(static_cast<std::size_t>(titles));
    auto read = database_.connection().prepare(
        "SELECT id, title, year, tmdbId, artworkUrl FROM items WHERE playlistId = ?1 AND library = ?2 "
        "AND parentId IS NULL ORDER BY sortOrder, id");
    read.bind(1, playlistId).bind(2, libraryName);
    while (read.step()) {
        FilmographyRow row{read.text(0), read.text(1), std::nullopt, read.optionalInteger(3), read.optionalText(4)};
        // A year that does not fit an int stays unknown instead of being cut to a wrong number.
        if (auto year = read.optionalInteger(2); year && *year >= std::numeric_limits<int>::min() && *year <= std::numeric_limits<int>::max()) {
            row.year = static_cast<int>(*year);
        }
        rows.push_back(std::move(row));
    }
    auto built = LibraryTitles::build(std::move(rows));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::cout << "Filmography: keyed " << built->rows.size() << " " << text::asciiLower(libraryName) << " titles in "
              << elapsed.count() << " ms" << std::endl;
    libraries_[key] = {signature, built};
    return built;
}

// Reads the ids from the stored metadata entries. Entries without a media object or an integer
// tmdbId are passed over, as are those not marked verified when verification is required.
std::map<std::string, long long> FilmographyRepository::verifiedTmdbIds(const std::string& playlistId,
                                                                        bool requireVerification) {
    std::map<std::string, long long> ids;
    JsonReader reader;
    for (const auto& [key, value] : database_.metaWithPrefix(std::string(infoPrefix) + playlistId + ":")) {
        try {
            const JsonValue entry = reader.parse(value);
            const auto media = member(entry, "media");
            if (!media || !media->is_object()) continue;
            const auto tmdbId = member(*media, "tmdbId");
            if (!tmdbId || !tmdbId->is_int64()) continue;
            if (requireVerification) {
                const auto verified = member(*media, "verified");
                if (!verified || !verified->is_bool() || !verified->get_bool().value()) continue;
            }
            // Removes the prefix and the part from "@" on: "tmdb-info:p1:7@en" gives "p1:7".
            // Entries of one item in several languages therefore share one id.
            const std::string_view rest = std::string_view(key).substr(infoPrefix.size());
            ids[std::string(rest.substr(0, rest.find('@')))] = tmdbId->get_int64().value();
        } catch (const JsonFormatError&) {
            // An unreadable cache row says nothing.
        }
    }
    return ids;
}

std::vector<FilmographyTitle> FilmographyRepository::readTitles(const std::vector<MatchedCredit>& matches) {
    std::vector<FilmographyTitle> titles;
    for (const auto& [row, credit] : matches) {
        // The index may be older than the table, so a match whose item has since gone is dropped.
        // The order of the matches is kept.
        if (auto item = database_.item(row.id)) titles.push_back({itemModel(*item), credit});
    }
    return titles;
}

Task<std::optional<Filmography>> FilmographyRepository::filmography(long long personId, std::string languageCode) {
    const std::string key = std::to_string(personId) + "@" + languageCode;
    // A hit may hold an empty optional: that the server does not know a person is remembered too.
    if (const auto* cached = filmographies_.use(key)) co_return *cached;
    std::optional<Filmography> answer = co_await client_.person(personId, languageCode);
    filmographies_.put(key, answer);
    co_return answer;
}

Task<std::vector<FilmographyTitle>> FilmographyRepository::titles(std::string playlistId, Filmography filmography) {
    // Holds the libraries for the whole call, because matchCredits gets only plain pointers. Each
    // kind is looked up once, however many credits it has.
    std::map<ContentKind, std::shared_ptr<const LibraryTitles>> owned;
    for (const PersonCredit& credit : filmography.credits) {
        if (!owned.contains(credit.kind)) owned[credit.kind] = library(playlistId, libraryOf(credit.kind));
    }
    std::map<ContentKind, const LibraryTitles*> libraries;
    for (const auto& [kind, titles] : owned) libraries[kind] = titles.get();
    const auto matches = matchCredits(filmography.credits, libraries, verifiedTmdbIds(playlistId, false));
    co_return sortFilmography(readTitles(matches));
}

Task<std::vector<RelatedRow>> FilmographyRepository::relatedTitles(CatalogItem item, long long tmdbId,
                                                                  std::string languageCode) {
    const std::string key = std::string(name(item.kind)) + ":" + std::to_string(tmdbId) + "@" + languageCode;
    auto entry = std::find_if(related_.begin(), related_.end(), [&](const auto& e) { return e.first == key; });
    std::shared_ptr<RelatedRequest> request;
    // An entry counts from the moment it is requested, so a request still in flight is joined just
    // like a finished answer.
    if (entry != related_.end() && entry->second->expiresAt > clock_.nowMs()) {
        request = entry->second;
    } else {
        if (entry != related_.end()) related_.erase(entry);
        request = std::make_shared<RelatedRequest>();
        request->expiresAt = clock_.nowMs() + relatedLifetimeMs;
        // New entries go to the back, so trimming from the front drops the oldest request and
        // never this one. Using an entry does not move it.
        related_.emplace_back(key, request);
        while (related_.size() > relatedLimit) related_.pop_front();
        requests_.spawn(RelatedRequest::run(&client_, request, item.kind, tmdbId, languageCode), "related titles");
    }
    co_await request->done.wait();

    // Compares the request as well as the key: during the wait the entry may have been replaced by
    // a newer request for the same title, which must stay.
    const auto forget = [this, &key, &request] {
        std::erase_if(related_, [&](const auto& e) { return e.first == key && e.second == request; });
    };
    if (request->failure) {
        forget();
        std::rethrow_exception(request->failure);
    }
    const RelatedFeeds feeds = *request->feeds;
    // The half that did arrive still serves this call; only the next call asks the server again.
    if (!feeds.similar || !feeds.recommendations) forget();

    std::vector<PersonCredit> candidates;
    // Starting with the title's own id keeps it out of the candidates. For title 3, similar 5, 3,
    // 7 and recommendations 7, 9 give 5, 7, 9.
    std::set<long long> seen{tmdbId};
    for (const auto* list : {&feeds.similar, &feeds.recommendations}) {
        if (!*list) continue;
        for (const PersonCredit& credit : **list) {
            if (credit.kind == item.kind && seen.insert(credit.tmdbId).second) candidates.push_back(credit);
        }
    }
    if (candidates.empty()) co_return std::vector<RelatedRow>{};

    const auto titles = library(std::string(std::string_view(item.playlistId)), libraryOf(item.kind));
    auto verified = verifiedTmdbIds(std::string(std::string_view(item.playlistId)), true);
    // Ties the item to its own id, which is not among the candidates, so it cannot be matched to a
    // similarly named title.
    verified[item.id.str()] = tmdbId;
    const auto matches = matchCredits(candidates, {{item.kind, titles.get()}}, verified, true);
    co_return RelatedTitleRules::rows(feeds, readTitles(matches));
}

void FilmographyRepository::warm(const std::string& playlistId) {
    for (Library kind : {Library::MOVIES, Library::SERIES}) {
        // One try per library, so a failure with the movies does not keep the series from being
        // keyed.
        try {
            library(playlistId, kind);
        } catch (...) {
            // Warming is a head start only; the real request reports its own failure.
        }
    }
}

}  // namespace zuno
