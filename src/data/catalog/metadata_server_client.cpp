/*
 * Sends the lookup, people, person and related queries to the metadata server and returns records
 * or a ProviderException. Each query builds its parameters, awaits get for the body and hands that
 * to a parse function inside one try block, so network, status and format failures meet in the
 * same handler. metadataFailure then picks the text to show and keeps the original failure as the
 * cause.
 */
#include "data/catalog/metadata_server_client.h"

#include <chrono>
#include <utility>

#include "base/text.h"
#include "base/url.h"
#include "data/catalog/metadata_answers.h"
#include "data/catalog/related_title_rules.h"
#include "data/providers/gate/gated_get.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"

namespace zuno {

namespace {

constexpr std::chrono::seconds requestTimeout{30};
constexpr std::size_t peopleQueryLimit = 100;

// The paths start with a slash, so a base ending in "/api//" is cut to "/api" and joins as
// "/api/v1/lookup".
std::string withoutTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// Every kind other than MOVIE maps to "series". lookup turns other kinds away beforehand; related
// sends what it is given, so its caller must pass a movie or series.
std::string_view kindParameter(ContentKind kind) { return kind == ContentKind::MOVIE ? "movie" : "series"; }

// The one failure of every query, from whatever went wrong underneath.
ProviderException metadataFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProviderException& error) {
        bool tls = false;
        // A TLS failure is only visible in the nested cause, which has to be rethrown to learn its
        // type. A cause of another type is swallowed here because only the flag is wanted.
        if (error.cause()) {
            try {
                std::rethrow_exception(error.cause());
            } catch (const TransportError& transport) {
                tls = transport.tls();
            } catch (...) {
            }
        }
        // The order matters: a retryable TLS failure without a status would otherwise read as a
        // connection problem. Status 429 gets the rate limit text, while a retryable 503 has a
        // status and so ends as unavailable.
        const ErrorText text = tls                                                  ? errorText::tmdbSecureConnection
                                      : error.statusCode() == 429                   ? errorText::tmdbRateLimited
                                      : error.retryable() && !error.statusCode()    ? errorText::tmdbConnect
                                                                                    : errorText::tmdbUnavailable;
        // Only the text changes; the retry details and the status are carried over, so callers can
        // still decide when to try again.
        return ProviderException(text, {.retryable = error.retryable(),
                                                      .providerWide = error.providerWide(),
                                                      .retryAt = error.retryAt(),
                                                      .cause = failure,
                                                      .statusCode = error.statusCode()});
    } catch (const ProviderHttpFailure& error) {
        // The status is kept, but no retry details are set.
        return ProviderException(errorText::tmdbUnavailable, {.cause = failure, .statusCode = error.statusCode()});
    } catch (...) {
        // Format errors raised by the parse functions end here, so a malformed answer reads as
        // unavailable and has no status.
        return ProviderException(errorText::tmdbUnavailable, {.cause = failure});
    }
}

}  // namespace

MetadataServerClient::MetadataServerClient(ProviderRequestGate& gate, HttpCall transport, std::string baseUrl)
    : gate_(gate), transport_(std::move(transport)), baseUrl_(withoutTrailingSlashes(std::move(baseUrl))) {}

Task<std::string> MetadataServerClient::get(std::string path, std::vector<std::pair<std::string, std::string>> parameters,
                                            std::string languageCode) {
    // English is sent without a language parameter; another code, such as "de", is added after the
    // query's own parameters.
    if (languageCode != "en") parameters.emplace_back("language", std::move(languageCode));
    HttpRequest request;
    request.url = withQuery(baseUrl_ + path, parameters);
    request.headers["Accept"] = "application/json";
    request.timeout = requestTimeout;
    HttpResponse response =
        co_await gatedGet(gate_, transport_, std::move(request), UserMessage(errorText::tmdbUnavailable));
    co_return std::move(response.body);
}

Task<std::optional<MediaMetadata>> MetadataServerClient::lookup(CatalogItem item, std::optional<long long> providerTmdbId,
                                                                std::string languageCode) {
    // Answers none before any request is made, so other kinds cost no traffic and never reach
    // kindParameter.
    if (item.kind != ContentKind::MOVIE && item.kind != ContentKind::SERIES) co_return std::nullopt;
    std::exception_ptr failure;
    try {
        std::vector<std::pair<std::string, std::string>> parameters = {{"kind", std::string(kindParameter(item.kind))},
                                                                       {"title", item.title.str()}};
        // A missing, zero or negative id is left out, and the server then gets only the kind and
        // the title.
        if (providerTmdbId && *providerTmdbId > 0) parameters.emplace_back("tmdbId", std::to_string(*providerTmdbId));
        const std::string body = co_await get("/v1/lookup", std::move(parameters), std::move(languageCode));
        co_return metadataAnswers::parseLookup(body, item.kind);
    } catch (...) {
        // The failure is only stored here and converted after the handler has ended. The parse
        // call sits inside the try block on purpose, so its errors take the same path.
        failure = std::current_exception();
    }
    throw metadataFailure(failure);
}

Task<std::vector<PersonResult>> MetadataServerClient::people(std::string query, std::string languageCode) {
    std::exception_ptr failure;
    try {
        // Trimmed before the cut, so leading blanks do not use up the 100 UTF-16 units. The result
        // is copied into the parameter list, which therefore holds no view into the query.
        std::vector<std::pair<std::string, std::string>> parameters = {
            {"query", std::string(text::utf16Prefix(text::trim(query), peopleQueryLimit))}};
        const std::string body = co_await get("/v1/people", std::move(parameters), std::move(languageCode));
        co_return metadataAnswers::parsePeople(body);
    } catch (...) {
        failure = std::current_exception();
    }
    throw metadataFailure(failure);
}

Task<std::optional<Filmography>> MetadataServerClient::person(long long personId, std::string languageCode) {
    std::exception_ptr failure;
    try {
        std::vector<std::pair<std::string, std::string>> parameters = {{"id", std::to_string(personId)}};
        const std::string body = co_await get("/v1/person", std::move(parameters), std::move(languageCode));
        // The requested id goes along so that an answer about someone else is raised as a failure.
        co_return metadataAnswers::parseFilmography(body, personId);
    } catch (...) {
        failure = std::current_exception();
    }
    throw metadataFailure(failure);
}

Task<RelatedFeeds> MetadataServerClient::related(ContentKind kind, long long tmdbId, std::string languageCode) {
    std::exception_ptr failure;
    try {
        std::vector<std::pair<std::string, std::string>> parameters = {{"kind", std::string(kindParameter(kind))},
                                                                       {"id", std::to_string(tmdbId)}};
        const std::string body = co_await get("/v1/related", std::move(parameters), std::move(languageCode));
        // The requested kind is handed to the parser together with the body.
        co_return RelatedTitleRules::parse(body, kind);
    } catch (...) {
        failure = std::current_exception();
    }
    throw metadataFailure(failure);
}

}  // namespace zuno
