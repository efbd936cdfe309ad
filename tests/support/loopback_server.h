#pragma once

// LoopbackServer: a real HTTP server for tests, listening on a free port of a loopback address
// (127.0.0.1 by default; 127.0.0.2 and the rest of 127.0.0.0/8 play further hosts). It serves on
// its own threads while the test drives the main loop, records every request it receives, and
// stops (joining its threads) when destroyed. Routes may be added or replaced at any time.
//
//   LoopbackServer server;
//   server.get("/hello", [](const httplib::Request&, httplib::Response& res) {
//       res.set_content("hi", "text/plain");
//   });
//   HttpRequest request{.url = server.url("/hello?x=1")};
//   ... server.requests().front().param("x") == "1"
//
// Handlers run on server threads: whatever they share with the test needs a lock or atomics.
// A handler that has to wait uses pause(), which returns early when the server stops.
// Idle keep-alive connections hold a server thread for up to a second: declare servers before
// the IoTransport of a test, so that the transport closes its connections first and stopping the
// server does not wait for them.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <httplib.h>

namespace zuno::test {

// One request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string path;    // without the query
    std::string query;   // the raw text after "?", empty when there is none
    std::multimap<std::string, std::string> params;  // decoded query parameters
    std::map<std::string, std::string> headers;      // names in lower case
    std::string localAddress;                        // the address the request came in on

    // The first value of a parameter or header (header names in any case), or "".
    std::string param(const std::string& name) const;
    std::string header(const std::string& name) const;
};

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Binds `host` (a loopback address) on a free port and starts serving at once. `threads`
    // is how many connections are served at the same time.
    explicit LoopbackServer(std::string host = "127.0.0.1", std::size_t threads = 16);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Routes: an exact path (no query) for one method; adding a route again replaces it.
    void get(std::string path, Handler handler) { route("GET", std::move(path), std::move(handler)); }
    void post(std::string path, Handler handler) { route("POST", std::move(path), std::move(handler)); }
    void route(std::string method, std::string path, Handler handler);
    // Answers every request that no route matches (default: 404).
    void fallback(Handler handler);

    const std::string& host() const noexcept { return host_; }
    int port() const noexcept { return port_; }
    // "http://127.0.0.1:port", without a trailing slash.
    std::string baseUrl() const;
    // baseUrl() followed by `pathAndQuery` (which starts with "/").
    std::string url(std::string_view pathAndQuery) const;

    // The request log, oldest first.
    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    std::size_t requestCount(std::string_view path) const;
    void clearRequests();

    // Waits `duration` on a server thread; false (at once) when the server is stopping.
    bool pause(std::chrono::milliseconds duration) const;
    bool stopping() const noexcept { return stopping_; }

    // Stops serving and joins the server threads; the destructor does it too.
    void stop();

private:
    void dispatch(const httplib::Request& request, httplib::Response& response);

    // httplib's server, given room for many connections arriving at once (its own listen
    // backlog of 5 drops the rest, which then retry only after a second).
    class Server : public httplib::Server {
    public:
        void widenBacklog();
    };

    std::string host_;
    int port_ = -1;
    Server server_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex mutex_;
    mutable std::condition_variable stopped_;
    std::map<std::pair<std::string, std::string>, Handler> routes_;
    Handler fallback_;
    std::vector<RecordedRequest> log_;
};

// A loopback port on which nothing listens, for refused connections; it stays reserved until
// the process ends.
int closedLoopbackPort();

// A loopback port whose connections never complete: it listens with a full accept queue and
// never accepts, so a client's connect waits until its own time-out (a connection time-out
// without leaving the machine).
class StalledPort {
public:
    StalledPort();
    ~StalledPort();
    StalledPort(const StalledPort&) = delete;
    StalledPort& operator=(const StalledPort&) = delete;

    int port() const noexcept { return port_; }
    // "http://127.0.0.1:port" followed by `pathAndQuery`.
    std::string url(std::string_view pathAndQuery) const;

private:
    int listener_ = -1;
    std::vector<int> fillers_;  // the connections that fill the queue
    int port_ = -1;
};

}  // namespace zuno::test
