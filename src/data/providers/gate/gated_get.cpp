#include "data/providers/gate/gated_get.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"

namespace zuno {

namespace {

constexpr std::string_view completeUrlText = errorText::completeUrl;

// The parts of an absolute http(s) URL that the gate needs; scheme and host in lower case.
struct GateUrl {
    std::string scheme;
    std::string host;  // without the brackets of an IPv6 literal
};

bool isSchemeCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// Characters that no URL handed to the transport may hold: white space and controls would be
// rejected, mangled or, worse, read as the end of a request line by the server.
bool hasForbiddenCharacter(std::string_view url) {
    return std::any_of(url.begin(), url.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

bool isValidPort(std::string_view port) {
    if (port.empty()) return true;  // "http://host:/" names the default port
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    unsigned value = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    return error == std::errc() && value <= 65535;
}

// scheme "://" [user-info "@"] host [":" port] [path] ["?" query] ["#" fragment]
std::optional<GateUrl> parseGateUrl(std::string_view url) {
    if (hasForbiddenCharacter(url)) return std::nullopt;
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    auto scheme = url.substr(0, colon);
    if (!std::all_of(scheme.begin(), scheme.end(), isSchemeCharacter)) return std::nullopt;
    GateUrl parts;
    parts.scheme = text::toLower(scheme);
    if (parts.scheme != "http" && parts.scheme != "https") return std::nullopt;
    auto rest = url.substr(colon + 1);
    if (!text::startsWith(rest, "//")) return std::nullopt;
    rest.remove_prefix(2);
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view host;
    std::string_view port;
    if (text::startsWith(authority, "[")) {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        auto after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
        if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
            return std::nullopt;
        }
    } else {
        auto portColon = authority.find(':');
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) port = authority.substr(portColon + 1);
        if (host.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    }
    if (host.empty() || !isValidPort(port)) return std::nullopt;
    parts.host = text::toLower(host);
    return parts;
}

// One turn of the gate: the transport call and the mapping of its answer. Parameters by value:
// the gate keeps this task's action alive only until it has been called.
Task<HttpResponse> sendOnce(ProviderRequestGate* gate, HttpCall transport, HttpRequest request, GateUrl target,
                            std::string crossServerText, bool allowRedirects) {
    // A refused redirect must not carry the request (and the login in its URL) to the other
    // server: the transport stops at it and the check below reports it.
    if (!allowRedirects) request.sameHostRedirectsOnly = true;
    HttpResponse response = co_await transport(std::move(request));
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

// Not a coroutine: the turn on the host is taken in call order, and no temporary closure has to
// live in a coroutine frame across the wait.
Task<HttpResponse> gatedGet(ProviderRequestGate& gate, HttpCall transport, HttpRequest request,
                            std::string crossServerText, bool allowRedirects) {
    auto target = parseGateUrl(request.url);
    if (!target) return refuse(ProviderException(std::string(completeUrlText)));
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
