#pragma once

// FakeProvider: a loopback IPTV provider for tests, built on LoopbackServer. It answers
//  - the player API at "/player_api.php?username=..&password=..&action=..": the account object
//    when no action is given, the registered answer (JSON text or a fixture file) for an action,
//    "[]" for an action nothing was registered for, and {"user_info":{"auth":0}} (HTTP 200) for
//    wrong credentials, as real panels do;
//  - any other registered path ("/get.php" for an M3U playlist, "/xmltv.php", media files) with
//    its body; every body honours "Range" (one range gives 206 and Content-Range);
//  - 404 for anything else.
// Faults make it misbehave the way providers do: an HTTP status (401, 429 with Retry-After,
// 503), a redirect to the same path on another host or port, a delay before answering, a body
// sent slowly in timed pieces, a truncated body, or a gzip-encoded body. A fault applies to the
// next N requests, to a path, or to one player API action; path and action faults are looked at
// before next-N ones, and the first that matches is used.
//
//   FakeProvider provider;
//   provider.setAction("get_live_streams", R"([{"stream_id":1,"name":"One"}])");
//   provider.failNext(Fault::rateLimited("120"));
//   provider.failPath("/get.php", Fault::slow(1024, std::chrono::milliseconds(50)));
//
// Everything here may be called from the test thread while the server threads serve.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/loopback_server.h"

namespace zuno::test {

// How one answer goes wrong. The fields combine (a slow gzip body, a delayed 503); a status
// wins over a redirect, and both replace the body.
struct Fault {
    int status = 0;                           // answer this status (with a short text body)
    std::string retryAfter;                   // "Retry-After" with `status`, when not empty
    std::string redirectBase;                 // 302 to this base URL + the request's path and query
    std::chrono::milliseconds delay{0};       // wait before answering at all
    std::size_t pieceBytes = 0;               // send the body in pieces of this many bytes...
    std::chrono::milliseconds pieceInterval{0};  // ...with this pause before each further piece
    std::optional<std::size_t> truncateAfter;  // send only this many body bytes, then close
    bool gzip = false;                        // "Content-Encoding: gzip", whatever was asked

    static Fault httpStatus(int status, std::string retryAfter = "");
    static Fault unauthorized() { return httpStatus(401); }
    // `retryAfter`: seconds ("120") or an HTTP date (FakeProvider::httpDate).
    static Fault rateLimited(std::string retryAfter) { return httpStatus(429, std::move(retryAfter)); }
    static Fault unavailable() { return httpStatus(503); }
    // `baseUrl` as LoopbackServer::baseUrl() gives it: another host (127.0.0.2) or port.
    static Fault redirectTo(std::string baseUrl);
    static Fault delayed(std::chrono::milliseconds delay);
    static Fault slow(std::size_t pieceBytes, std::chrono::milliseconds interval);
    // The announced Content-Length is the whole body; only `sentBytes` arrive.
    static Fault truncated(std::size_t sentBytes);
    static Fault gzipped();
};

class FakeProvider {
public:
    // `host`: the loopback address to serve on.
    explicit FakeProvider(std::string host = "127.0.0.1");
    FakeProvider(const FakeProvider&) = delete;
    FakeProvider& operator=(const FakeProvider&) = delete;

    // The server underneath: its request log, and routes of its own (which take precedence).
    LoopbackServer& server() noexcept { return server_; }
    std::string baseUrl() const { return server_.baseUrl(); }
    std::string url(std::string_view pathAndQuery) const { return server_.url(pathAndQuery); }

    // --- Player API ------------------------------------------------------------------------
    // The account the API accepts; "user" / "secret" until set.
    void setCredentials(std::string username, std::string password);
    std::string username() const;
    std::string password() const;
    // Replaces the answer without action (default: an active account for the credentials).
    void setAccount(std::string json);
    void setAction(std::string action, std::string json);
    // The file is read now; a missing file fails the test set-up with an exception.
    void setActionFile(std::string action, const std::filesystem::path& file);
    // Computes the answer per request (for "vod_id" / "series_id" dependent answers).
    void setActionHandler(std::string action, std::function<std::string(const httplib::Request&)> answer);

    // --- Other resources -------------------------------------------------------------------
    void setBody(std::string path, std::string body, std::string contentType = "text/plain; charset=utf-8");
    // An M3U playlist at "/get.php".
    void setPlaylist(std::string m3u) { setBody("/get.php", std::move(m3u), "audio/x-mpegurl"); }
    // The file is read now.
    void setFile(std::string path, const std::filesystem::path& file,
                 std::string contentType = "application/octet-stream");

    // --- Faults ----------------------------------------------------------------------------
    // `count` < 0: every matching request until clearFaults().
    void failNext(Fault fault, int count = 1);
    void failPath(std::string path, Fault fault, int count = -1);
    // An empty `action` means the account request (no action).
    void failAction(std::string action, Fault fault, int count = -1);
    void clearFaults();

    // An HTTP date ("Wed, 21 Oct 2015 07:28:00 GMT") for Retry-After.
    static std::string httpDate(std::chrono::system_clock::time_point time);
    // The gzip encoding of `bytes`.
    static std::string gzip(const std::string& bytes);

private:
    struct Resource {
        std::shared_ptr<const std::string> body;
        std::string contentType;
    };
    struct FaultRule {
        enum class Scope { Next, Path, Action } scope;
        std::string key;
        Fault fault;
        int remaining;
    };

    void serve(const httplib::Request& request, httplib::Response& response);
    std::optional<Resource> answerPlayerApi(const httplib::Request& request);
    std::optional<Fault> takeFault(const std::string& path, const std::string& action);
    void deliver(httplib::Response& response, int status, Resource resource, const Fault& fault);

    mutable std::mutex mutex_;
    std::string username_ = "user";
    std::string password_ = "secret";
    std::optional<std::string> account_;
    std::map<std::string, std::function<std::string(const httplib::Request&)>> actions_;
    std::map<std::string, Resource> resources_;
    std::vector<FaultRule> faults_;

    LoopbackServer server_;  // last: it stops serving before the state above goes away
};

}  // namespace zuno::test
