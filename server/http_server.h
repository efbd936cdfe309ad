#pragma once

// HttpServer: the service's HTTP/1.1 listener, built to face the open internet. Each connection
// has a thread of its own that waits on its socket without blocking any other, so slow or idle
// clients cost memory and a thread, never another client's answer. What a client can make it
// hold is bounded: the request head by a fixed buffer, the body by a byte limit counted as it
// arrives (chunked or not), the head and body together by a deadline, and the connections of
// one address by a cap. It keeps nothing between requests.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zuno::server {

struct HttpRequest {
    std::string method;
    std::string path;           // without the query
    std::string clientAddress;  // the peer, or what a trusted proxy says the peer was
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::pair<std::string, std::string>> query;  // decoded
    std::string body;
    // The most body this request may bring: the server's limit, lowered by the screen for routes
    // that take little.
    std::size_t maxBodyBytes = 0;

    // The value of the first header named `name` (any case), or "".
    std::string header(std::string_view name) const;
    // The value of the query parameter `name`, or nullopt when absent.
    std::optional<std::string> param(std::string_view name) const;
};

struct HttpReply {
    int status = 200;
    std::string body;  // JSON text, or empty for none
    std::vector<std::pair<std::string, std::string>> headers;
};

struct HttpOptions {
    std::size_t maxBodyBytes = 16 * 1024 * 1024;
    // Bodies of all requests being received at once; past it a connection that brings more ends.
    std::size_t maxBodyBytesInFlight = 96 * 1024 * 1024;
    // Bytes of one request head (request line and every header), and the connection's buffer.
    std::size_t maxHeadBytes = 32 * 1024;
    // From the first byte of a request to the last byte of its body; on keep-alive, from the end
    // of the previous answer.
    std::chrono::milliseconds requestDeadline{10000};
    // Open connections of one client address, and of all clients.
    unsigned connectionsPerAddress = 32;
    unsigned connectionLimit = 1000;
    // When the peer is this address, the client is the last entry of its X-Forwarded-For, and
    // the per-address cap is left to that proxy (every connection comes from it).
    std::string trustedProxy;
};

class HttpServer {
public:
    // Looks at a request whose head has arrived, before any of its body is read; a reply refuses
    // it (the body is never read and the connection closes after the answer). May lower the
    // request's maxBodyBytes.
    using Screen = std::function<std::optional<HttpReply>(HttpRequest&)>;
    // Answers a complete request. Runs on the connection's thread; may block.
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    HttpServer(HttpOptions options, Screen screen, Handler handler);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Starts serving on `host` (an IPv4 or IPv6 address) and `port` (0 picks a free one) and
    // returns the port. Raises std::runtime_error when it cannot listen.
    int start(const std::string& host, int port);
    // Stops listening and ends every connection; idempotent.
    void stop();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace zuno::server
