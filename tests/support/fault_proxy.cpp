/*
 * Puts a loopback server in front of an upstream service and spoils chosen requests. The test arms
 * faults in a list; server threads run handle(), which lets at most one fault claim a request,
 * then holds it, answers it here, or forwards it and relays or cuts the reply. The mutex guards
 * the fault list and the timings, while the request log lives in the server.
 */
#include "support/fault_proxy.h"

#include <algorithm>

namespace zuno::test {

struct FaultProxy::Fault {
    enum class Kind { dropReply, fail, unauthorized, delay };
    Kind kind;
    std::string prefix;
    int remaining = 1;  // dropReply: replies still to drop
    int nth = 1;        // fail: which matching request
    int status = 503;
    int seen = 0;       // matching requests since it was armed
    std::chrono::milliseconds wait{0};  // delay: how long a request is held
};

FaultProxy::FaultProxy(std::string upstream) : upstream_(std::move(upstream)) {
    server_ = std::make_unique<LoopbackServer>();
    // No route is registered on this server, so its fallback takes every request.
    server_->fallback([this](const httplib::Request& request, httplib::Response& response) { handle(request, response); });
}

// Stopping joins the server threads, which may still be inside handle(), before the members it
// uses are destroyed. Fault is complete in this file, as deleting the list's elements requires.
FaultProxy::~FaultProxy() { server_->stop(); }

std::string FaultProxy::baseUrl() const { return server_->baseUrl(); }

void FaultProxy::dropReplies(std::string pathPrefix, int count) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::make_unique<Fault>(Fault{Fault::Kind::dropReply, std::move(pathPrefix), count}));
}

void FaultProxy::failRequest(std::string pathPrefix, int nth, int status) {
    std::lock_guard lock(mutex_);
    // Initialized by position: the 1 only fills `remaining`, which this kind does not read, so
    // reordering Fault's fields would change what is armed here.
    faults_.push_back(std::make_unique<Fault>(Fault{Fault::Kind::fail, std::move(pathPrefix), 1, nth, status}));
}

void FaultProxy::answer401Once(std::string pathPrefix) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::make_unique<Fault>(Fault{Fault::Kind::unauthorized, std::move(pathPrefix)}));
}

void FaultProxy::clearFaults() {
    std::lock_guard lock(mutex_);
    // A request that has already picked its fault keeps it, because handle() copies the decision
    // into locals.
    faults_.clear();
}

std::vector<RecordedRequest> FaultProxy::requests() const { return server_->requests(); }

std::size_t FaultProxy::requestCount(const std::string& pathPrefix) const {
    auto all = requests();
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [&](const RecordedRequest& request) { return request.path.starts_with(pathPrefix); }));
}

void FaultProxy::delayRequests(std::string pathPrefix, std::chrono::milliseconds wait, int count) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::make_unique<Fault>(
        Fault{.kind = Fault::Kind::delay, .prefix = std::move(pathPrefix), .remaining = count, .wait = wait}));
}

std::vector<FaultProxy::Passage> FaultProxy::passages() const {
    std::lock_guard lock(mutex_);
    return passages_;
}

void FaultProxy::handle(const httplib::Request& request, httplib::Response& response) {
    const auto arrived = std::chrono::steady_clock::now();
    enum class Action { forward, drop, fail } action = Action::forward;
    int status = 0;
    // The decision is carried out of the lock in these locals, so a held or slow request does not
    // block other requests or the arming of faults.
    std::chrono::milliseconds hold{0};
    {
        std::lock_guard lock(mutex_);
        for (auto it = faults_.begin(); it != faults_.end(); ++it) {
            Fault& fault = **it;
            if (!request.path.starts_with(fault.prefix)) continue;
            if (fault.kind == Fault::Kind::delay) {
                hold = fault.wait;
                // Erasing invalidates `it` and `fault`, so the wait is copied first and the loop
                // is left right after.
                if (--fault.remaining <= 0) faults_.erase(it);
                break;
            }
            if (fault.kind == Fault::Kind::unauthorized) {
                // A request without the header leaves this fault armed and may still match a later
                // one.
                if (!request.has_header("Authorization")) continue;
                action = Action::fail;
                status = 401;
                faults_.erase(it);
                break;
            }
            if (fault.kind == Fault::Kind::fail) {
                // With nth = 2, the first match makes seen 1 and moves on to later faults; the
                // second makes it 2 and fires. Requests claimed by an earlier fault are not
                // counted.
                if (++fault.seen < fault.nth) continue;
                action = Action::fail;
                status = fault.status;
                faults_.erase(it);
                break;
            }
            action = Action::drop;
            if (--fault.remaining <= 0) faults_.erase(it);
            break;
        }
    }
    // Ends early when the server stops, so a long delay does not hold up the destructor.
    if (hold.count() > 0) server_->pause(hold);
    if (action == Action::fail) {
        response.status = status;
        response.set_content(R"({"message":"injected"})", "application/json");
        return;
    }

    httplib::Client client(upstream_);
    client.set_read_timeout(60, 0);
    client.set_tcp_nodelay(true);
    httplib::Headers headers;
    for (const auto& [name, value] : request.headers) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // These describe the connection to the proxy, or were added by httplib on receipt; the
        // client below produces its own for the upstream connection.
        if (lower == "host" || lower == "content-length" || lower == "connection" || lower.starts_with("remote_") ||
            lower.starts_with("local_")) {
            continue;
        }
        headers.emplace(name, value);
    }
    std::string target = request.path;
    if (!request.params.empty()) target += "?" + httplib::detail::params_to_query_str(request.params);
    std::string contentType = request.get_header_value("Content-Type");
    // Taken after the hold, so an injected delay does not count as upstream time, whereas
    // `arrived` precedes it.
    const auto sent = std::chrono::steady_clock::now();
    httplib::Result result = request.method == "GET" ? client.Get(target, headers)
                                                     : client.Post(target, headers, request.body, contentType);
    {
        std::lock_guard lock(mutex_);
        passages_.push_back({request.path, arrived, std::chrono::steady_clock::now() - sent});
    }
    if (!result) {
        response.status = 502;
        return;
    }
    if (action == Action::drop) {
        // Headers go out announcing a body that never comes, then the connection closes.
        std::size_t length = std::max<std::size_t>(result->body.size(), 1);
        response.status = result->status;
        response.set_content_provider(length, "application/json",
                                      [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        return;
    }
    response.status = result->status;
    response.set_content(result->body, result->get_header_value("Content-Type"));
}

}  // namespace zuno::test
