#pragma once

// MetadataServerClient: the metadata server's four JSON queries (look up a title, search
// people, a person's credits, a title's related titles), each one GET through the shared request
// gate, so the server is spaced and cooled down like a provider. Every failure leaves it as a
// ProviderException with one of the metadata texts of errorText. Runs on the main loop.

#include <optional>
#include <string>
#include <vector>

#include "base/http.h"
#include "base/task.h"
#include "data/catalog/metadata_records.h"
#include "data/records/catalog.h"

namespace zuno {

class ProviderRequestGate;

class MetadataServerClient {
public:
    // `baseUrl` without a trailing "/" (trailing ones are dropped); `gate` must outlive the
    // client and the client every task it returned. With an empty base every request fails.
    MetadataServerClient(ProviderRequestGate& gate, HttpCall transport, std::string baseUrl);

    const std::string& baseUrl() const noexcept { return baseUrl_; }

    // The item's metadata in `languageCode`; none when the server knows no such title, and none
    // without a request for an item that is not a movie or series. `providerTmdbId` is sent when
    // above 0. An answer of another kind than the item's is a failure.
    Task<std::optional<MediaMetadata>> lookup(CatalogItem item, std::optional<long long> providerTmdbId,
                                              std::string languageCode);
    // At most 8 people; the query is trimmed and cut to 100 characters.
    Task<std::vector<PersonResult>> people(std::string query, std::string languageCode);
    // The person's credits; none when the server knows no such person.
    Task<std::optional<Filmography>> person(long long personId, std::string languageCode);
    // The similar and recommended titles of a movie or series, only of that kind.
    Task<RelatedFeeds> related(ContentKind kind, long long tmdbId, std::string languageCode);

private:
    // One GET of base + path with the parameters (then "language" unless "en"); the body.
    Task<std::string> get(std::string path, std::vector<std::pair<std::string, std::string>> parameters,
                          std::string languageCode);

    ProviderRequestGate& gate_;
    HttpCall transport_;
    std::string baseUrl_;
};

}  // namespace zuno
