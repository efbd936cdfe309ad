/*
 * Sends one JSON request through the I/O transport and sorts the outcome. An HTTP reply comes back
 * with its status, even a refusal; a transport failure or a body that is not UTF-8 raises an
 * offline error instead.
 */
#include "data/sync/sync_transport.h"

#include <chrono>

#include "base/http.h"
#include "base/io_transport.h"
#include "base/text.h"
#include "data/records/error_text.h"
#include "data/sync/sync_error.h"

namespace zuno {
namespace {

// Connecting, the reply's headers and its body may take 30 seconds each.
constexpr auto stepTimeout = std::chrono::seconds(30);
// 3 × 30 gives 90 seconds for the whole exchange.
constexpr auto wholeTimeout = 3 * stepTimeout;

Task<JsonResponse> send(IoTransport& transport, JsonRequest request) {
    HttpRequest http;
    http.url = std::move(request.url);
    http.method = std::move(request.method);
    http.headers = std::move(request.headers);
    if (request.body) http.body = request.body->dump();
    http.timeout = wholeTimeout;
    http.stallTimeout = stepTimeout;
    http.keepErrorBody = true;
    http.binaryBody = true;  // checked here: malformed UTF-8 is a failure, not something to repair
    HttpResponse reply;
    try {
        reply = co_await transport.call(std::move(http));
    } catch (const TransportError& error) {
        // The time-out is recognised by its exact message text, so a change of that wording would
        // turn it into the general offline error.
        if (std::string_view(error.what()) == "Timed out") throw SyncError(SyncErrorKind::offline, errorText::syncTimeout);
        throw SyncError(SyncErrorKind::offline, errorText::syncOffline);
    }
    if (!text::isValidUtf8(reply.body)) throw SyncError(SyncErrorKind::offline, errorText::syncOffline);
    JsonResponse response;
    response.status = reply.statusCode;
    if (!reply.body.empty()) {
        Json body = Json::parse(reply.body, nullptr, false);
        // A body that is not JSON is left out but the status survives: a 502 with an HTML page
        // gives 502 and no body.
        if (!body.is_discarded()) response.body = std::move(body);
    }
    co_return response;
}

}  // namespace

JsonTransport ioJsonTransport(IoTransport& transport) {
    return [&transport](JsonRequest request) { return send(transport, std::move(request)); };
}

}  // namespace zuno
