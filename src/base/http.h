#pragma once

// The shapes of one HTTP exchange (a GET, or a POST with a body), shared by the transport that performs it and by every
// caller above it (request gate, provider clients, guide, metadata). Runs on the main loop.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/task.h"

namespace zuno {

struct HttpRequest {
    std::string url;  // full URL including its query
    std::string method = "GET";  // "GET" or "POST"
    // A POST's body, sent as it stands (the caller sets its Content-Type header).
    std::string body;
    std::map<std::string, std::string> headers;
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};  // the whole exchange
    // When set, a successful (2xx) body is streamed to it as decoded UTF-8 pieces instead of
    // being collected. Raising from it cancels the transfer; the error passes on.
    std::function<void(std::string_view piece)> onChunk;
    // Follow redirects only while they stay on the same scheme and host. A redirect elsewhere is
    // not followed: the response is the redirect itself, with `url` naming where it points. For
    // callers that refuse cross-server redirects anyway, so that a URL carrying a login never
    // reaches the other server.
    bool sameHostRedirectsOnly = false;

    // Binary downloads (files, pictures). When onBytes is set, a successful (2xx) body is passed
    // to it as received, without decoding, and no compressed encoding is asked for (so byte
    // ranges mean file offsets). onHead, when set, sees the final status and headers (names in
    // lower case) before the first byte and returns false to drop the body instead. Raising from
    // either cancels the transfer; the error passes on.
    std::function<void(std::string_view bytes)> onBytes;
    std::function<bool(int status, const std::map<std::string, std::string>& headers)> onHead;
    // Back-pressure for a streamed body (onChunk or onBytes), for consumers that hand the pieces
    // to another thread. Asked before each piece; while it answers false the transfer is paused
    // (nothing more is read from the socket, the piece is kept) and asked again every
    // millisecond. The time-out goes on running meanwhile.
    std::function<bool()> canReceive;
    // Fail with the time-out error when no byte arrives for this long (headers included, unless
    // firstByteTimeout is set), however long the whole exchange may take. Time spent paused for
    // the consumer (canReceive) does not count.
    std::optional<std::chrono::milliseconds> stallTimeout;
    // Fail with the time-out error when the first byte of the answer has not arrived this long
    // after the request started (connecting included). Until it has, this limit replaces
    // stallTimeout: a server may think longer before its first byte than between two pieces.
    std::optional<std::chrono::milliseconds> firstByteTimeout;
    // Fail with BodyTooLargeError once a body (collected or streamed, as received after
    // decompression) passes this many bytes, or announces a larger length.
    std::optional<std::size_t> maximumBodyBytes;
    // Keep a collected body's bytes as they came (pictures): no UTF-8 decoding or repair.
    bool binaryBody = false;
    // Collect the body of a status of 400 or more too (services that explain refusals in it).
    bool keepErrorBody = false;
};

struct HttpResponse {
    int statusCode = 0;
    std::string body;  // empty when streamed, or when the status is 400 or more unless kept
    std::string url;   // final URL after redirects
    // Response header names in lower case; a repeated header keeps its last value.
    std::map<std::string, std::string> headers;

    // The "Retry-After" header, if any.
    std::optional<std::string> retryAfter() const {
        auto found = headers.find("retry-after");
        if (found == headers.end()) return std::nullopt;
        return found->second;
    }
};

// A failure below HTTP: no answer, a broken connection, a time-out or a TLS failure.
class TransportError : public std::runtime_error {
public:
    TransportError(bool tls, const std::string& message, bool cutShort = false)
        : std::runtime_error(message), tls_(tls), cutShort_(cutShort) {}
    bool tls() const noexcept { return tls_; }
    // The server answered but closed the connection before the body was complete.
    bool cutShort() const noexcept { return cutShort_; }

private:
    bool tls_;
    bool cutShort_;
};

// A body longer than the request's maximumBodyBytes. Not a TransportError: the server answered,
// and a retry would answer the same.
class BodyTooLargeError : public std::runtime_error {
public:
    BodyTooLargeError() : std::runtime_error("Body too large") {}
};

// How clients are handed the transport: a plain function performing one GET.
using HttpCall = std::function<Task<HttpResponse>(HttpRequest)>;

}  // namespace zuno
