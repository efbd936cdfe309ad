/*
 * Turns each public call into player API requests and hands the answers to a decoder. The public
 * methods only wrap a private coroutine in safe(), which settles the kind of exception that
 * leaves. Small answers are decoded where they arrive, by decoder_; title lists go to the
 * decoding_ worker with titlesDecoder_, so neither decoder is used from two threads. A library is
 * fetched in a fixed order, categories before titles, because the titles are sorted into those
 * categories while they are decoded.
 */
#include "data/providers/xtream/http_xtream_client.h"

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "base/url.h"
#include "data/providers/gate/gated_get.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/provider_exception.h"
#include "data/providers/xtream/xtream_decoder.h"
#include "data/records/error_text.h"

namespace zuno {

namespace {

// Applies to one request; a library makes two, each with its own 90 seconds.
constexpr std::chrono::seconds requestTimeout{90};
constexpr ErrorText crossServerText = errorText::crossServer;

// _safe: a ProviderException (every network and HTTP failure comes as one from the gate)
// passes unchanged; anything else (text that is not JSON, wrong shapes) is an unsupported
// response.
template <typename T>
Task<T> safe(Task<T> operation) {
    // The await has to stay inside the try: a coroutine's exception surfaces where its task is
    // awaited, so handing the task back unawaited would bypass the translation.
    try {
        co_return co_await std::move(operation);
    } catch (const ProviderException&) {
        throw;
    } catch (...) {
        // The original error travels along as the cause, so causeText() can still tell what went
        // wrong in decoding.
        throw ProviderException(unsupportedResponseText, {.cause = std::current_exception()});
    }
}

// Overload resolution prefers this non-template for Task<void>, so steps without a result get the
// same translation.
Task<void> safe(Task<void> operation) {
    try {
        co_await std::move(operation);
    } catch (const ProviderException&) {
        throw;
    } catch (...) {
        throw ProviderException(unsupportedResponseText, {.cause = std::current_exception()});
    }
}

}  // namespace

HttpXtreamClient::HttpXtreamClient(ProviderRequestGate& gate, HttpCall transport)
    : gate_(gate), transport_(std::move(transport)), decoder_(std::make_unique<XtreamDecoder>()),
      titlesDecoder_(std::make_unique<XtreamDecoder>()) {}

// Defined here, where XtreamDecoder is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
HttpXtreamClient::~HttpXtreamClient() = default;

Task<void> HttpXtreamClient::validate(std::string baseUrl, Credentials credentials, std::optional<std::string>) {
    co_await safe(checkAccount(std::move(baseUrl), std::move(credentials)));
}

Task<LibrarySnapshot> HttpXtreamClient::library(std::string playlistId, std::string baseUrl, Credentials credentials,
                                                Library library) {
    co_return co_await safe(fetchLibrary(std::move(playlistId), std::move(baseUrl), std::move(credentials), library));
}

Task<DetailSnapshot> HttpXtreamClient::details(std::string baseUrl, Credentials credentials, ItemRow item) {
    co_return co_await safe(fetchDetails(std::move(baseUrl), std::move(credentials), std::move(item)));
}

// The login goes into every query, while unset arguments are left out altogether. The script name
// is appended directly to baseUrl, which therefore has to end with a slash.
Task<std::string> HttpXtreamClient::request(std::string baseUrl, Credentials credentials, Arguments arguments) {
    std::vector<std::pair<std::string, std::string>> pairs = {{"username", credentials.username},
                                                              {"password", credentials.password}};
    if (arguments.action) pairs.emplace_back("action", *arguments.action);
    if (arguments.vodId) pairs.emplace_back("vod_id", *arguments.vodId);
    if (arguments.seriesId) pairs.emplace_back("series_id", *arguments.seriesId);
    HttpRequest request;
    request.url = withQuery(baseUrl + "player_api.php", pairs);
    request.timeout = requestTimeout;
    HttpResponse response = co_await gatedGet(gate_, transport_, std::move(request), UserMessage(crossServerText));
    co_return std::move(response.body);
}

// A request without an action asks for the account itself. Nothing is kept from the answer: the
// decoder returns normally for a usable account and raises otherwise.
Task<void> HttpXtreamClient::checkAccount(std::string baseUrl, Credentials credentials) {
    Arguments noAction;
    const std::string body = co_await request(std::move(baseUrl), std::move(credentials), std::move(noAction));
    decoder_->account(body);
}

Task<LibrarySnapshot> HttpXtreamClient::fetchLibrary(std::string playlistId, std::string baseUrl,
                                                     Credentials credentials, Library library) {
    // Arguments are named locals: GCC 12 destroys temporaries of a co_await expression twice.
    const LibraryInfo& info = LibraryInfo::of(library);
    Arguments categoriesRequest{.action = std::string(info.categoriesAction)};
    Arguments titlesRequest{.action = std::string(info.titlesAction)};
    std::vector<CategoryRow> categories;
    {
        // The inner scope releases this answer before the much larger titles answer is requested.
        const std::string body = co_await request(baseUrl, credentials, std::move(categoriesRequest));
        categories = decoder_->categories(body, playlistId, library);
    }
    // The titles answer can be tens of MB: it is decoded on the worker where it lies and dropped
    // there right after, so the loop keeps turning meanwhile.
    struct TitlesJob {
        std::string body;
        std::string playlistId;
        Library library;
        std::vector<CategoryRow> categories;
    };
    std::string body = co_await request(baseUrl, credentials, std::move(titlesRequest));
    // Shared ownership lets the lambda be copied without copying the answer, and keeps the job
    // alive for as long as the worker needs it.
    auto job = std::make_shared<TitlesJob>(TitlesJob{std::move(body), playlistId, library, std::move(categories)});
    Task<LibrarySnapshot> decoded = decoding_.run([decoder = titlesDecoder_.get(), job] {
        LibrarySnapshot snapshot = decoder->titles(job->body, job->playlistId, job->library, std::move(job->categories));
        job->body = {};
        return snapshot;
    });
    co_return co_await std::move(decoded);
}

Task<DetailSnapshot> HttpXtreamClient::fetchDetails(std::string baseUrl, Credentials credentials, ItemRow item) {
    Arguments arguments;
    if (item.kind == ContentKind::MOVIE) {
        arguments = {.action = "get_vod_info", .vodId = item.remoteId.str()};
    } else if (item.kind == ContentKind::SERIES) {
        arguments = {.action = "get_series_info", .seriesId = item.remoteId.str()};
    } else {
        // Live channels and episodes have no details request; the stored description is returned
        // as it is, with no episodes and no TMDB id.
        co_return DetailSnapshot{item.description.str(), std::nullopt, std::nullopt};
    }
    const std::string body = co_await request(std::move(baseUrl), std::move(credentials), std::move(arguments));
    // The item is still whole here, because the decoder takes the kind, the old description and
    // the parent's ids from it.
    co_return decoder_->details(body, item);
}

}  // namespace zuno
