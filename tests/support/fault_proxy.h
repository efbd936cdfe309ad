#pragma once

// FaultProxy: a loopback HTTP proxy in front of a real service (the sync service of the tests),
// which passes requests through unchanged until a fault is armed. Faults are matched by path
// prefix (the path without its query) and used up in the order they were armed:
//
//   FaultProxy proxy(server.baseUrl());
//   proxy.dropReplies("/rest/v1/rpc/sync_push");        // the push commits, its reply is lost
//   proxy.failRequest("/rest/v1/rpc/sync_push", 2, 503); // the 2nd push from now gets 503
//   proxy.answer401Once("/rest/v1/");                    // the next REST call gets 401
//
// It serves on its own threads; every method may be called from the test at any time.

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/loopback_server.h"

namespace zuno::test {

class FaultProxy {
public:
    // `upstream` is the service's base URL ("http://127.0.0.1:port").
    explicit FaultProxy(std::string upstream);
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    // "http://127.0.0.1:port" of the proxy, to hand to the client in place of the service's.
    std::string baseUrl() const;

    // The next `count` matching requests reach the service and are answered there, but the
    // reply is cut off after its headers: the client sees a broken connection.
    void dropReplies(std::string pathPrefix, int count = 1);
    // The `nth` matching request from now (1: the next) is answered with `status` and the body
    // {"message": "injected"} without reaching the service.
    void failRequest(std::string pathPrefix, int nth, int status = 503);
    // The next matching request that carries an Authorization header is answered 401 without
    // reaching the service.
    void answer401Once(std::string pathPrefix);
    // The next `count` matching requests reach the service only after `wait`: a slow network
    // or service, for tests that need a request to stay on its way while something else happens.
    void delayRequests(std::string pathPrefix, std::chrono::milliseconds wait, int count = 1);
    // Disarms every fault.
    void clearFaults();

    // Requests that arrived (faulted or not), oldest first.
    std::vector<RecordedRequest> requests() const;
    // When each request passed on to the service arrived here and how long the service took to
    // answer it, oldest first: how a benchmark tells the service's share from the client's.
    struct Passage {
        std::string path;
        std::chrono::steady_clock::time_point arrived;
        std::chrono::duration<double, std::milli> upstream;
    };
    std::vector<Passage> passages() const;
    std::size_t requestCount(const std::string& pathPrefix) const;

private:
    struct Fault;
    void handle(const httplib::Request& request, httplib::Response& response);

    std::string upstream_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Fault>> faults_;  // in the order they were armed
    std::vector<Passage> passages_;
    std::unique_ptr<LoopbackServer> server_;
};

}  // namespace zuno::test
