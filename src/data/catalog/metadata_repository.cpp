/*
 * Answers metadata lookups from a versioned JSON entry in the meta table or, when that entry
 * cannot serve, from the server, whose answer then replaces it. lookup only queues the call on
 * lookups_, and lookupLocked does the work under that lock, so one lookup's cache read, request
 * and write do not mix with another's. Of two unforced lookups for the same item and language, the
 * later one can therefore use what the earlier one stored.
 */
#include "data/catalog/metadata_repository.h"

#include <algorithm>
#include <charconv>

#include "base/clock.h"
#include "base/text.h"
#include "data/catalog/filmography_repository.h"
#include "data/catalog/metadata_answers.h"
#include "data/catalog/metadata_server_client.h"
#include "data/catalog/metadata_settings_store.h"
#include "data/storage/app_database.h"

namespace zuno {

namespace {

// Raising this makes older entries be asked again, though their media still serve when the request
// fails.
constexpr long long entryVersion = 5;
constexpr long long foundLifetimeMs = 604'800'000;    // 7 days
constexpr long long notFoundLifetimeMs = 86'400'000;  // 1 day

// A missing or non-numeric version becomes 0, which is below entryVersion, so a damaged entry
// leads to a request and not to an error.
long long numberOr0(std::optional<JsonValue> value) {
    if (!value) return 0;
    if (value->is_int64()) return value->get_int64().value();
    if (value->is_double()) return static_cast<long long>(value->get_double().value());
    return 0;
}

}  // namespace

MetadataRepository::MetadataRepository(AppDatabase& database, const MetadataSettingsStore& settings,
                                       MetadataServerClient& client, Clock& clock)
    : database_(database),
      settings_(settings),
      client_(client),
      clock_(clock),
      filmography_(std::make_unique<FilmographyRepository>(database, client, clock)) {}

// Defined here because the header only forward-declares FilmographyRepository, and unique_ptr
// needs the complete type to delete it.
MetadataRepository::~MetadataRepository() = default;

std::string MetadataRepository::cacheKey(std::string_view itemId, std::string_view languageCode) {
    std::string key = "tmdb-info:" + std::string(itemId);
    // Item "m1" gives "tmdb-info:m1" for "en" and "tmdb-info:m1@de" for "de".
    if (languageCode != "en") key += "@" + std::string(languageCode);
    return key;
}

MetadataServerClient* MetadataRepository::people() const noexcept { return settings_.enabled() ? &client_ : nullptr; }

std::optional<long long> MetadataRepository::providerTmdbId(const CatalogItem& item) {
    const auto value = database_.getMeta("provider-tmdb:" + item.id.str());
    // Eighteen digits stay below the long long maximum of about 9.2e18, so from_chars cannot
    // overflow and its result needs no check. The empty test matters because all_of accepts an
    // empty range.
    if (!value || value->empty() || value->size() > 18) return std::nullopt;
    if (!std::all_of(value->begin(), value->end(), [](char c) { return text::isAsciiDigit(c); })) return std::nullopt;
    long long id = 0;
    std::from_chars(value->data(), value->data() + value->size(), id);
    return id;
}

Task<std::optional<MediaMetadata>> MetadataRepository::lookup(CatalogItem item, bool force, std::string languageCode) {
    // The closure moves its captures out when it runs, so it may run only once.
    auto action = [this, item = std::move(item), force, languageCode = std::move(languageCode)]() mutable {
        return lookupLocked(std::move(item), force, std::move(languageCode));
    };
    co_return co_await lookups_.withLock(std::move(action));
}

Task<std::optional<MediaMetadata>> MetadataRepository::lookupLocked(CatalogItem item, bool force, std::string languageCode) {
    if (!settings_.enabled() || (item.kind != ContentKind::MOVIE && item.kind != ContentKind::SERIES)) {
        co_return std::nullopt;
    }
    const std::string key = cacheKey(item.id, languageCode);
    // Kept apart from `cached` because a stored "not found" has null media: it must answer with
    // none, yet still count as an entry.
    bool hasEntry = false;
    long long expires = 0, version = 0;
    std::optional<MediaMetadata> cached;
    if (const auto stored = database_.getMeta(key)) {
        try {
            const JsonValue entry = reader_.parse(*stored);
            if (entry.is_object()) {
                hasEntry = true;
                expires = numberOr0(member(entry, "expires"));
                version = numberOr0(member(entry, "version"));
                if (auto media = member(entry, "media"); media && media->is_object()) cached = metadataAnswers::decodeMedia(*media);
            }
        } catch (const JsonFormatError&) {
            // An unreadable entry counts as none.
        }
    }
    if (!force && hasEntry && expires > clock_.nowMs() && version >= entryVersion) co_return cached;

    std::optional<MediaMetadata> answer;
    std::exception_ptr failure;
    try {
        const auto providerId = providerTmdbId(item);
        answer = co_await client_.lookup(item, providerId, languageCode);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Only decoded media count here, whatever their age or version; after a stored "not found"
        // the failure is rethrown. Either way the entry stays as it was, so an outdated one leads
        // to a new request next time.
        if (cached) co_return cached;
        std::rethrow_exception(failure);
    }
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["version"] = entryVersion;
    // The clock is read again after the request, so the lifetime starts at the answer: "not found"
    // at 1,000,000 expires at 87,400,000.
    entry["expires"] = clock_.nowMs() + (answer ? foundLifetimeMs : notFoundLifetimeMs);
    entry["media"] = answer ? metadataAnswers::toJson(*answer) : nlohmann::ordered_json(nullptr);
    database_.putMeta(key, entry.dump(), false);
    co_return answer;
}

}  // namespace zuno
