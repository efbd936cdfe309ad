#include "data/providers/gate/gated_get.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "base/url.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"

namespace zuno {

namespace {

// The parts of an absolute http(s) URL that the gate needs; scheme and host in lower case.
struct GateUrl {
    std::string scheme;
    std::string host;  // without the brackets of an IPv6 literal
};

// Characters that no URL handed to the transport may hold: white space and controls would be
// rejected, mangled or, worse, read as the end of a request line by the server.
bool hasForbiddenCharacter(std::string_view url) {
    return std::any_of(url.begin(), url.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

std::optional<GateUrl> parseGateUrl(std::string_view url) {
    if (hasForbiddenCharacter(url)) return std::nullopt;
    auto parsed = parseHttpUrl(url);
    if (!parsed) return std::nullopt;
    return GateUrl{std::move(parsed->scheme), text::toLower(parsed->host)};
}

// One turn of the gate: the transport call and the mapping of its answer. Parameters by value:
// the gate keeps this task's action alive only until it has been called.
Task<HttpResponse> sendOnce(ProviderRequestGate* gate, HttpCall transport, HttpRequest request, GateUrl target,
                            UserMessage crossServerText, bool allowRedirects) {
    // A refused redirect must not carry the request (and the login in its URL) to the other
    // server: the transport stops at it and the check below reports it.
    if (!allowRedirects) request.sameHostRedirectsOnly = true;
    boundProviderRequest(request);
    HttpResponse response;
    try {
        Task<HttpResponse> sent = transport(std::move(request));  // named: see gatedGet's note
        response = co_await std::move(sent);
    } catch (const BodyTooLargeError&) {
        throw ProviderException(errorText::providerAnswerTooLarge);
    }
    if (response.statusCode == 0) throw TransportError(false, "Transport failure");
    if (!allowRedirects) {
        auto final = parseGateUrl(response.url);
        if (final && (final->host != target.host || final->scheme != target.scheme)) {
            throw ProviderException(crossServerText, {.providerWide = true});
        }
    }
    if (response.statusCode < 400) co_return response;
    ProviderHttpFailure failure(response.statusCode, response.retryAfter());
    if (response.statusCode == 429) gate->recordRateLimit(target.host, failure);
    throw failure;
}

// A task that raises `error` when awaited, as a failing request would.
Task<HttpResponse> refuse(ProviderException error) {
    throw error;
    co_return HttpResponse{};
}

}  // namespace

void boundProviderRequest(HttpRequest& request) {
    if (!request.firstByteTimeout) request.firstByteTimeout = providerFirstByteTimeout;
    if (!request.stallTimeout) request.stallTimeout = providerStallTimeout;
    if (!request.maximumBodyBytes && !request.onChunk && !request.onBytes) {
        request.maximumBodyBytes = providerCollectedBodyLimit;
    }
}

// Not a coroutine: the turn on the host is taken in call order, and no temporary closure has to
// live in a coroutine frame across the wait.
Task<HttpResponse> gatedGet(ProviderRequestGate& gate, HttpCall transport, HttpRequest request,
                            UserMessage crossServerText, bool allowRedirects) {
    auto target = parseGateUrl(request.url);
    if (!target) return refuse(ProviderException(incompleteUrlText));
    auto host = target->host;
    ProviderRequestGate* gatePointer = &gate;
    return gate.execute(
        std::move(host), [gatePointer, transport = std::move(transport), request = std::move(request),
                          target = std::move(*target), crossServerText = std::move(crossServerText), allowRedirects]() mutable {
            return sendOnce(gatePointer, std::move(transport), std::move(request), std::move(target),
                            std::move(crossServerText), allowRedirects);
        });
}

}  // namespace zuno
