#pragma once

// MetadataRepository: the metadata of catalog items, looked up on the metadata server and kept
// in the database's meta table ("tmdb-info:" + item id, with "@" + language for languages other
// than English) so that detail pages open without a request and survive a failing server. It
// owns the FilmographyRepository of the same server. Runs on the main loop.

#include <memory>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/mutex.h"
#include "base/task.h"
#include "data/catalog/metadata_records.h"
#include "data/records/catalog.h"

namespace zuno {

class AppDatabase;
class Clock;
class FilmographyRepository;
class MetadataServerClient;
class MetadataSettingsStore;

class MetadataRepository {
public:
    // Every argument must outlive the repository.
    MetadataRepository(AppDatabase& database, const MetadataSettingsStore& settings, MetadataServerClient& client,
                       Clock& clock);
    ~MetadataRepository();
    MetadataRepository(const MetadataRepository&) = delete;
    MetadataRepository& operator=(const MetadataRepository&) = delete;

    // The item's metadata in `languageCode`, none when the server knows no such title. Lookups
    // run one at a time. A current cache entry (written by this version, not expired) answers
    // without a request unless `force`; otherwise the server is asked and the answer stored
    // (for 7 days, or 1 day for "not found") without notifying the change bus. When the
    // request fails, whatever the cache holds is returned, however old; with nothing cached the
    // ProviderException is raised. None at once when metadata is off or the item is not a
    // movie or series.
    Task<std::optional<MediaMetadata>> lookup(CatalogItem item, bool force, std::string languageCode);

    // The TMDB id the provider's own details gave for the item: "provider-tmdb:" + item id when
    // it consists of digits only.
    std::optional<long long> providerTmdbId(const CatalogItem& item);

    // The client for people searches, or none when metadata is off.
    MetadataServerClient* people() const noexcept;

    FilmographyRepository& filmography() noexcept { return *filmography_; }

    // The meta key of an item's cached lookup.
    static std::string cacheKey(std::string_view itemId, std::string_view languageCode);

private:
    Task<std::optional<MediaMetadata>> lookupLocked(CatalogItem item, bool force, std::string languageCode);

    AppDatabase& database_;
    const MetadataSettingsStore& settings_;
    MetadataServerClient& client_;
    Clock& clock_;
    JsonReader reader_;
    Mutex lookups_;
    std::unique_ptr<FilmographyRepository> filmography_;
};

}  // namespace zuno
