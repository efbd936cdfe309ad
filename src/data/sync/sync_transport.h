#pragma once

// The sync client's small JSON-over-HTTP(S) transport: one request with a JSON body (or none),
// one reply with its status and decoded JSON body (or none). The client is handed the transport
// as a plain function, so tests can put a scripted one in its place. Main loop only.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/task.h"

namespace zuno {

class IoTransport;

struct JsonRequest {
    std::string method;  // "GET" or "POST"
    std::string url;     // absolute
    std::map<std::string, std::string> headers;
    std::optional<Json> body;
};

struct JsonResponse {
    int status = 0;
    std::optional<Json> body;  // none when the body is empty or not JSON
};

using JsonTransport = std::function<Task<JsonResponse>(JsonRequest)>;

// The transport over `transport` (which must outlive it), user agent "ZUNO/1.0 (Desktop)":
// the body is sent as UTF-8 JSON text and the reply read whole, at any status, as strict UTF-8.
// Each of connecting, waiting for the reply's headers and reading its body may take 30 seconds.
// Raises SyncError `offline` "The sync service did not respond in time." for a time-out and
// `offline` "Could not reach the sync service. Check the connection." for any other failure
// below HTTP (connection, TLS, protocol, a body that is not UTF-8).
JsonTransport ioJsonTransport(IoTransport& transport);

}  // namespace zuno
