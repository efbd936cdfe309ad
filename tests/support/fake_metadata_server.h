#pragma once

// FakeMetadataServer: a loopback metadata server for tests, built on LoopbackServer. It answers
// the four queries under "/v1": "lookup" by "tmdb:" + its "tmdbId" parameter when it has one and
// a body is registered for that key, else by its "title" parameter, "person" by "id", "related"
// by "kind" + ":" + "id" and "people" by "query", each with the body registered for that key
// (JSON text, or a fixture from tests/fixtures/metadata read by fixture()), else with the
// body registered for the empty key, else with "not found" ({"source":"none","media":null},
// {"person":null}, empty related lists, no people).
//
// Failure switches: fail(status) answers every request with that HTTP status (429 with
// "Retry-After: 60") until fail(0); failNext(n, status) only the next n requests; a status of -1
// answers 200 with text that is not JSON. hold(query, key) keeps the answers registered for that key
// waiting until release() (or the server's end), so a test can decide when an answer arrives.
// Everything here may be called while the server serves.
//
//   FakeMetadataServer server;
//   server.answer("lookup", "The Matrix", FakeMetadataServer::fixture("lookup_matrix.json"));
//   MetadataServerClient client(gate, transport.asCall(), server.baseUrl());

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/loopback_server.h"

namespace zuno::test {

class FakeMetadataServer {
public:
    // `host`: the loopback address to serve on; another than the provider's keeps the two apart
    // in the request gate, which runs each host's requests one at a time.
    explicit FakeMetadataServer(std::string host = "127.0.0.1");
    ~FakeMetadataServer();

    // "http://<host>:port" (the metadata base address has no path of its own).
    std::string baseUrl() const { return server_.baseUrl(); }
    LoopbackServer& server() noexcept { return server_; }

    // `query` is "lookup", "people", "person" or "related".
    void answer(std::string query, std::string key, std::string body);
    void fail(int status);
    void failNext(int count, int status);
    void hold(std::string query, std::string key);
    void release();
    // How many requests of that query arrived so far, held ones included.
    int requests(const std::string& query) const;

    // The text of tests/fixtures/metadata/<name>; raises when it cannot be read.
    static std::string fixture(std::string_view name);

private:
    // `keys`: the keys to look up in order before the empty one.
    void serve(const std::string& query, std::vector<std::string> keys, httplib::Response& response);

    LoopbackServer server_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::pair<std::string, std::string>, std::string> answers_;
    std::set<std::pair<std::string, std::string>> held_;
    std::map<std::string, int> requests_;
    int failStatus_ = 0;
    int failCount_ = 0;  // -1: every request
};

}  // namespace zuno::test
