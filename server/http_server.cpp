/*
 * Serves HTTP through libmicrohttpd with one thread per connection and hands each request that
 * arrives whole to a single handler. The library calls access repeatedly for one request: first
 * with the head, which readHead fills in and may refuse, then with each body piece, and last with
 * none, when the handler runs and its reply is queued. A Pending object carries the request
 * between those calls until completed deletes it. The connection threads share State with a
 * watchdog thread, which cuts connections that are too slow to deliver a request.
 */
#include "http_server.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include <arpa/inet.h>
#include <malloc.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace zuno::server {

namespace {

// The size check must come first, because std::equal reads as many characters of b as a has. The
// casts matter because std::tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A null address or another address family gives an empty string. The buffer size for IPv6 text
// also fits IPv4.
std::string addressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address && address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address && address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    }
    return text;
}

// Both texts go into the JSON unescaped, so they must hold no quotes, backslashes or control
// characters.
std::string errorBody(const char* code, const char* message) {
    return std::string(R"({"code":")") + code + R"(","message":")" + message + "\"}";
}

// One request on its way in: what has arrived so far, and whether it was answered.
struct Pending {
    HttpRequest request;
    // Also set once the handler has answered, so that access takes nothing more for this request
    // either way.
    bool refused = false;
    std::size_t counted = 0;  // body bytes of this request in the in-flight count
};

// A connection as the deadline watchdog sees it.
struct Tracked {
    int fd = -1;
    sockaddr_storage peer{};
    socklen_t peerLength = 0;
    std::chrono::steady_clock::time_point deadline;
    bool answering = false;  // the request is complete: the handler or the reply has the time
    bool cut = false;
};

}  // namespace

struct HttpServer::State {
    HttpOptions options;
    Screen screen;
    // Runs on the connection threads, so several calls can overlap.
    Handler handler;
    MHD_Daemon* daemon = nullptr;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    // Guarded by mutex: connection threads add, change and erase entries while the watchdog goes
    // through them.
    std::unordered_map<MHD_Connection*, Tracked> connections;
    std::thread watchdog;
    std::atomic<std::size_t> bodyBytesInFlight{0};

    // Counts `bytes` more of `pending`'s body in flight, or refuses when that passes a limit.
    bool take(Pending& pending, std::size_t bytes) {
        if (pending.request.body.size() + bytes > pending.request.maxBodyBytes) return false;
        // fetch_add returns the count before the addition, so adding bytes again gives this
        // thread's own total even when others count at the same moment. With a limit of 100 and 90
        // in flight, a piece of 20 makes 110, is taken back and refused; a piece of 10 just fits.
        if (bodyBytesInFlight.fetch_add(bytes) + bytes > options.maxBodyBytesInFlight) {
            bodyBytesInFlight.fetch_sub(bytes);
            return false;
        }
        pending.counted += bytes;
        return true;
    }
    void release(Pending& pending) {
        bodyBytesInFlight.fetch_sub(pending.counted);
        // Zeroed so that a second release takes nothing off: access releases after the handler,
        // and completed does so again.
        pending.counted = 0;
    }

    void setAnswering(MHD_Connection* connection, bool answering) {
        std::lock_guard lock(mutex);
        auto found = connections.find(connection);
        // A connection that notify could not record has no entry here, and so no deadline.
        if (found == connections.end()) return;
        found->second.answering = answering;
        // The end of one request starts the time for the next, so a connection kept open must
        // deliver its next request whole within requestDeadline, idle time included.
        if (!answering) found->second.deadline = std::chrono::steady_clock::now() + options.requestDeadline;
    }

    // Cuts the connections whose request did not arrive whole in time. The socket is shut down,
    // not closed, so the connection's own thread notices and cleans up; the peer check makes sure
    // the descriptor still belongs to that connection.
    void watch() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            // Waiting gives up the mutex, so connections can come and go between scans. A deadline
            // is noticed up to about 100 ms late, and an early wake only means an extra scan.
            wake.wait_for(lock, std::chrono::milliseconds(100));
            auto now = std::chrono::steady_clock::now();
            for (auto& [connection, tracked] : connections) {
                if (tracked.answering || tracked.cut || now < tracked.deadline) continue;
                sockaddr_storage peer{};
                socklen_t length = sizeof peer;
                if (getpeername(tracked.fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 &&
                    length == tracked.peerLength && std::memcmp(&peer, &tracked.peer, length) == 0) {
                    shutdown(tracked.fd, SHUT_RDWR);
                }
                // Set even when the peer did not match, so that later scans leave this entry
                // alone.
                tracked.cut = true;
            }
        }
    }
};

namespace {

using State = HttpServer::State;

// The body is copied because the caller's reply is gone before the library has finished sending.
// Destroying the response only drops this function's reference; a queued response keeps its own.
MHD_Result queue(MHD_Connection* connection, const HttpReply& reply) {
    MHD_Response* response = MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    if (!reply.body.empty()) MHD_add_response_header(response, "Content-Type", "application/json");
    for (const auto& [name, value] : reply.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
    MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return queued;
}

// Called once per header or query argument, so repeated names are kept as separate entries. An
// argument without "=" comes with a null value and is stored as empty.
MHD_Result collect(void* into, MHD_ValueKind, const char* key, size_t keySize, const char* value, size_t valueSize) {
    auto& values = *static_cast<std::vector<std::pair<std::string, std::string>>*>(into);
    values.emplace_back(std::string(key, keySize), value ? std::string(value, valueSize) : std::string());
    return MHD_YES;
}

bool hasNul(const std::vector<std::pair<std::string, std::string>>& values) {
    return std::any_of(values.begin(), values.end(), [](const auto& entry) {
        return entry.first.find('\0') != std::string::npos || entry.second.find('\0') != std::string::npos;
    });
}

// Everything but the body, when the head has arrived; or a refusal.
std::optional<HttpReply> readHead(State& state, MHD_Connection* connection, const char* url, const char* method,
                                  HttpRequest& request) {
    request.method = method;
    request.path = url;
    request.maxBodyBytes = state.options.maxBodyBytes;
    MHD_get_connection_values_n(connection, MHD_HEADER_KIND, &collect, &request.headers);
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, &collect, &request.query);
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    request.clientAddress = addressText(info ? info->client_addr : nullptr);
    // The header counts only when the connection itself comes from the configured proxy; from
    // others it is ignored, since a client can write anything there.
    if (!state.options.trustedProxy.empty() && request.clientAddress == state.options.trustedProxy) {
        std::string forwarded = request.header("X-Forwarded-For");
        // A proxy appends the address it saw, so only the last entry is its own word. For "a, b"
        // the comma is at 1, the rest is " b" and the result "b". A missing or blank header leaves
        // the socket's address in place.
        auto comma = forwarded.rfind(',');
        forwarded = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
        auto first = forwarded.find_first_not_of(' ');
        auto last = forwarded.find_last_not_of(' ');
        if (first != std::string::npos) request.clientAddress = forwarded.substr(first, last - first + 1);
    }
    // A NUL would cut a value short wherever it is used as a C string: refused, not cut.
    if (request.path.find('\0') != std::string::npos || hasNul(request.headers) || hasNul(request.query)) {
        return HttpReply{400, errorBody("invalid_request", "The request holds a NUL character"), {}};
    }
    // Runs after the client address is settled and before any body is accepted, so a refusal here
    // costs no body memory.
    if (auto refusal = state.screen(request)) return refusal;
    std::string length = request.header("Content-Length");
    if (!length.empty()) {
        // strtoull reports overflow through errno but never clears it, so an old error would
        // otherwise refuse a good length. A request without the header passes here, and take
        // limits its body as it arrives.
        errno = 0;
        char* end = nullptr;
        unsigned long long bytes = std::strtoull(length.c_str(), &end, 10);
        if (errno != 0 || bytes > request.maxBodyBytes) {
            return HttpReply{413, errorBody("too_large", "The request is too large"), {}};
        }
    }
    return std::nullopt;
}

MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char* upload, size_t* uploadSize, void** requestState) {
    auto& state = *static_cast<State*>(cls);
    auto* pending = static_cast<Pending*>(*requestState);
    if (!pending) {
        pending = new Pending;
        *requestState = pending;
        // Pending is stored before this call, so completed frees it even when the head is refused.
        if (auto refusal = readHead(state, connection, url, method, pending->request)) {
            pending->refused = true;
            return queue(connection, *refusal);
        }
        return MHD_YES;
    }
    if (*uploadSize != 0) {
        // Counted as it arrives: a body past the limit ends the connection before more is kept.
        if (pending->refused || !state.take(*pending, *uploadSize)) return MHD_NO;
        pending->request.body.append(upload, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    if (pending->refused) return MHD_NO;
    // From here the watchdog leaves the connection alone, so a slow handler is not cut off for the
    // client's deadline.
    state.setAnswering(connection, true);
    HttpReply reply;
    try {
        // An exception must not unwind into the C library that called this function, so it becomes
        // a 500 reply without its text.
        reply = state.handler(pending->request);
    } catch (const std::exception&) {
        reply = HttpReply{500, errorBody("internal", "Internal error"), {}};
    }
    pending->refused = true;  // answered: nothing more is taken for this request
    bool large = pending->request.body.size() > 1024 * 1024;
    // Swapping frees the buffer, where clear() would keep its capacity. The size had to be read
    // first, and releasing the count now means a client slow to read its reply does not hold up
    // other bodies.
    std::string().swap(pending->request.body);
    state.release(*pending);
    // What a large request used goes back to the system rather than staying with this thread.
    if (large) malloc_trim(0);
    return queue(connection, reply);
}

void completed(void* cls, MHD_Connection* connection, void** requestState, MHD_RequestTerminationCode) {
    // Covers requests that ended before the handler ran, such as a client leaving mid-body. The
    // state is null when access was never called.
    if (auto* pending = static_cast<Pending*>(*requestState)) static_cast<State*>(cls)->release(*pending);
    delete static_cast<Pending*>(*requestState);
    *requestState = nullptr;
    static_cast<State*>(cls)->setAnswering(connection, false);
}

void notify(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code) {
    auto& state = *static_cast<State*>(cls);
    std::lock_guard lock(state.mutex);
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        state.connections.erase(connection);
        return;
    }
    Tracked tracked;
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (!info) return;
    tracked.fd = info->connect_fd;
    tracked.peerLength = sizeof tracked.peer;
    // The peer is recorded now so that watch can later tell whether the descriptor still belongs
    // to this connection.
    if (getpeername(tracked.fd, reinterpret_cast<sockaddr*>(&tracked.peer), &tracked.peerLength) != 0) return;
    tracked.deadline = std::chrono::steady_clock::now() + state.options.requestDeadline;
    state.connections[connection] = tracked;
}

}  // namespace

// The first match wins, ignoring case, and a missing header looks the same as an empty one.
std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) return value;
    }
    return {};
}

// Names match exactly, case included; unlike header, a missing argument differs from an empty one.
std::optional<std::string> HttpRequest::param(std::string_view name) const {
    for (const auto& [key, value] : query) {
        if (key == name) return value;
    }
    return std::nullopt;
}

HttpServer::HttpServer(HttpOptions options, Screen screen, Handler handler) : state_(std::make_unique<State>()) {
    state_->options = std::move(options);
    state_->screen = std::move(screen);
    state_->handler = std::move(handler);
}

HttpServer::~HttpServer() { stop(); }

int HttpServer::start(const std::string& host, int port) {
    sockaddr_storage address{};
    unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    // Only numeric addresses are accepted; host names are not looked up.
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
    } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        flags |= MHD_USE_IPv6;
    } else {
        throw std::runtime_error("not an IP address: " + host);
    }
    const HttpOptions& o = state_->options;
    // The per-address cap is the proxy's to apply when every connection comes through it.
    unsigned perAddress = o.trustedProxy.empty() ? o.connectionsPerAddress : 0;
    // The library's inactivity timeout stays above requestDeadline, so the watchdog acts first: 10
    // seconds gives 30, and 60 gives 61. It also ends connections whose client stops reading a
    // reply, which the watchdog skips.
    auto idleSeconds = static_cast<unsigned>(std::max<long long>(
        30, std::chrono::duration_cast<std::chrono::seconds>(o.requestDeadline).count() + 1));
    state_->daemon = MHD_start_daemon(
        flags, static_cast<uint16_t>(port), nullptr, nullptr, &access, state_.get(),
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
        MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, o.maxHeadBytes,
        MHD_OPTION_CONNECTION_LIMIT, o.connectionLimit,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, perAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, idleSeconds,
        MHD_OPTION_THREAD_STACK_SIZE, static_cast<size_t>(1024 * 1024),
        MHD_OPTION_NOTIFY_COMPLETED, &completed, state_.get(),
        MHD_OPTION_NOTIFY_CONNECTION, &notify, state_.get(),
        MHD_OPTION_END);
    if (!state_->daemon) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    // Started only once the daemon runs, so the throw above leaves no thread to join. Connections
    // accepted meanwhile already have their deadlines from notify.
    state_->watchdog = std::thread([state = state_.get()] { state->watch(); });
    // Asks for the bound port because port 0 lets the system choose one.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(state_->daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : port;
}

void HttpServer::stop() {
    // Makes stop harmless before start and when the destructor repeats it.
    if (!state_->daemon) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    // Joined without holding the mutex, which watch needs in order to leave its loop, and before
    // the daemon closes the sockets that watch uses.
    state_->watchdog.join();
    // Ending the connections still calls completed and notify, so State must outlive this call.
    MHD_stop_daemon(state_->daemon);
    state_->daemon = nullptr;
}

}  // namespace zuno::server
