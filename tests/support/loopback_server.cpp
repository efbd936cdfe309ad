#include "support/loopback_server.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zuno::test {

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Copies what the test may look at later, since the request itself does not outlive its handling.
// The query is cut from the raw target, so it keeps its percent-encoding, while params holds
// decoded values.
RecordedRequest record(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    auto question = request.target.find('?');
    if (question != std::string::npos) recorded.query = request.target.substr(question + 1);
    recorded.params.insert(request.params.begin(), request.params.end());
    for (const auto& [name, value] : request.headers) {
        // httplib adds these itself; they were not sent by the client.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
        recorded.headers[lowerCase(name)] = value;
    }
    recorded.localAddress = request.local_addr;
    return recorded;
}

}  // namespace

std::string RecordedRequest::param(const std::string& name) const {
    auto found = params.find(name);
    return found == params.end() ? std::string() : found->second;
}

std::string RecordedRequest::header(const std::string& name) const {
    auto found = headers.find(lowerCase(name));
    return found == headers.end() ? std::string() : found->second;
}

LoopbackServer::LoopbackServer(std::string host, std::size_t threads) : host_(std::move(host)) {
    // A client that hangs up mid-body must not kill the test program with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    server_.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // Short keep-alive so that stopping never waits long for an idle client connection.
    server_.set_keep_alive_timeout(1);
    // Answers go out at once: an answer written in pieces would otherwise wait for the client's
    // delayed acknowledgement (about 40 ms), which no real peer of ours adds.
    server_.set_tcp_nodelay(true);
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        dispatch(request, response);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    server_.Put(".*", handler);
    server_.Delete(".*", handler);
    server_.Patch(".*", handler);
    port_ = server_.bind_to_any_port(host_);
    if (port_ <= 0) throw std::runtime_error("LoopbackServer: cannot bind " + host_);
    server_.widenBacklog();
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only takes effect once the accept loop runs; wait for it so it cannot be missed.
    for (int attempt = 0; attempt < 5000 && !server_.is_running(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::Server::widenBacklog() {
    // Listening again on a listening socket only changes its backlog.
    ::listen(svr_sock_, SOMAXCONN);
}

// May be called more than once: after the first join the thread is no longer joinable. It must not
// be called from a handler, as the join would wait for that handler to finish.
void LoopbackServer::stop() {
    {
        // Setting the flag under the mutex keeps pause() from missing the wake-up between testing
        // the flag and going to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

void LoopbackServer::route(std::string method, std::string path, Handler handler) {
    std::lock_guard lock(mutex_);
    routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

void LoopbackServer::fallback(Handler handler) {
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

std::string LoopbackServer::baseUrl() const { return "http://" + host_ + ":" + std::to_string(port_); }

std::string LoopbackServer::url(std::string_view pathAndQuery) const {
    return baseUrl() + std::string(pathAndQuery);
}

std::vector<RecordedRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return log_.size();
}

std::size_t LoopbackServer::requestCount(std::string_view path) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(log_.begin(), log_.end(), [&](const RecordedRequest& r) { return r.path == path; }));
}

void LoopbackServer::clearRequests() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

// wait_for() gives the mutex up while it sleeps, so other requests are still dispatched. It yields
// true once stopping_ is set, hence the negation: true here means the full duration has passed.
bool LoopbackServer::pause(std::chrono::milliseconds duration) const {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, duration, [this] { return stopping_.load(); });
}

void LoopbackServer::dispatch(const httplib::Request& request, httplib::Response& response) {
    // The handler is copied under the lock but called after its release. Handlers may call
    // pause(), requests() or route(), which lock the same non-recursive mutex and would otherwise
    // deadlock.
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Logged before the handler runs, so a test can see a request whose answer is still
        // pending.
        log_.push_back(record(request));
        // httplib passes HEAD requests to the GET handlers, so they share the GET routes.
        auto found = routes_.find({request.method == "HEAD" ? "GET" : request.method, request.path});
        handler = found != routes_.end() ? found->second : fallback_;
    }
    if (handler) {
        handler(request, response);
    } else {
        response.status = 404;
        response.set_content("Not found", "text/plain");
    }
}

namespace {

sockaddr_in loopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// After a bind to port 0 the kernel has picked the port, and only getsockname() tells which; -1
// when that fails.
int boundPort(int socket) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
    return ntohs(address.sin_port);
}

}  // namespace

int closedLoopbackPort() {
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0) throw std::runtime_error("closedLoopbackPort: no socket");
    auto address = loopbackAddress(0);
    int port = ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ? boundPort(socket) : -1;
    if (port <= 0) {
        ::close(socket);
        throw std::runtime_error("closedLoopbackPort: no port");
    }
    // The socket stays bound and never listens, until the process ends: a connection to the
    // port is refused, and no server started meanwhile (by this test or a parallel one) can
    // take it, as it could if the port were only borrowed and given back.
    static std::mutex heldMutex;
    static std::vector<int> held;
    std::lock_guard lock(heldMutex);
    held.push_back(socket);
    return port;
}

StalledPort::StalledPort() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    auto address = loopbackAddress(0);
    // A backlog of 0 leaves room for one queued connection; once it is taken, further
    // connection attempts are dropped and their sender keeps waiting.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_, 0) != 0 || (port_ = boundPort(listener_)) <= 0) {
        // The destructor does not run when a constructor throws, so the socket has to be closed
        // here.
        if (listener_ >= 0) ::close(listener_);
        throw std::runtime_error("StalledPort: cannot listen");
    }
    address = loopbackAddress(port_);
    // One connection takes the queue's single place and the second finds it full. Non-blocking
    // sockets keep that second connect from hanging this constructor, and its result is not
    // checked because an unfinished connect is expected.
    for (int i = 0; i < 2; ++i) {
        int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (filler < 0) continue;
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        fillers_.push_back(filler);
    }
}

StalledPort::~StalledPort() {
    for (int filler : fillers_) ::close(filler);
    ::close(listener_);
}

std::string StalledPort::url(std::string_view pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

}  // namespace zuno::test
