#pragma once

// IoTransport: the program's one HTTP client. It performs single exchanges (GET, or POST with a body) on libcurl's
// multi interface, driven by the main loop's sources, so any number of requests run at once
// without threads. One transport is made at start and shared through asCall(). Destroying it
// ends every request still in flight with "Transport failure"; a request must not be started
// through it afterwards. Runs on the main loop only.

#include <memory>

#include "base/http.h"
#include "base/task.h"

namespace zuno {

class IoTransport {
public:
    IoTransport();
    ~IoTransport();
    IoTransport(const IoTransport&) = delete;
    IoTransport& operator=(const IoTransport&) = delete;

    // Performs one GET or POST (any other method is a "Transport failure"): follows up to 5
    // redirects (http and https only), sends `headers` (and a POST's body), and gives up after
    // `timeout` for the whole exchange. A body with a status below 400 is decoded as UTF-8
    // (malformed bytes replaced) and collected, or streamed piece by piece to `onChunk` when that
    // is set and the status is 2xx; a body with a status of 400 or more is dropped unless the
    // request keeps it.
    //
    // Raises TransportError: "Timed out" for the time-out, "Transport failure" for everything
    // else below HTTP (refused or broken connection, protocol error, truncated body, too many
    // redirects, a URL that is not absolute http(s)), with tls() set for TLS failures. An error
    // raised by `onChunk` stops the transfer and passes on unchanged. Messages never carry the
    // URL: URLs hold credentials.
    //
    // Destroying the task while it waits stops the transfer at once: no byte and no onChunk
    // call arrives after. onChunk must not destroy the task it is called for.
    Task<HttpResponse> call(HttpRequest request);

    // The transport as the plain function that clients are handed; it refers to this transport.
    HttpCall asCall();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zuno
