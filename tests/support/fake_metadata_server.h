#pragma once

// FakeMetadataServer: a loopback metadata server for tests, built on LoopbackServer. It answers
// the four queries under "/v1": "lookup" by its "title" parameter, "person" by "id", "related"
// by "kind" + ":" + "id" and "people" by "query", each with the body registered for that key
// (JSON text, or a fixture from tests/fixtures/metadata read by fixture()), else with the
// body registered for the empty key, else with "not found" ({"source":"none","media":null},
// {"person":null}, empty related lists, no people).
//
// Failure switches: fail(status) answers every request with that HTTP status (429 with
// "Retry-After: 60") until fail(0); failNext(n, status) only the next n requests; a status of -1
// answers 200 with text that is not JSON. Everything here may be called while the server serves.
//
//   FakeMetadataServer server;
//   server.answer("lookup", "The Matrix", FakeMetadataServer::fixture("lookup_matrix.json"));
//   MetadataServerClient client(gate, transport.asCall(), server.baseUrl());

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "support/loopback_server.h"

namespace zuno::test {

class FakeMetadataServer {
public:
    FakeMetadataServer();

    // "http://127.0.0.1:port" (the metadata base address has no path of its own).
    std::string baseUrl() const { return server_.baseUrl(); }
    LoopbackServer& server() noexcept { return server_; }

    // `query` is "lookup", "people", "person" or "related".
    void answer(std::string query, std::string key, std::string body);
    void fail(int status);
    void failNext(int count, int status);

    // The text of tests/fixtures/metadata/<name>; raises when it cannot be read.
    static std::string fixture(std::string_view name);

private:
    void serve(const std::string& query, const std::string& key, httplib::Response& response);

    LoopbackServer server_;
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> answers_;
    int failStatus_ = 0;
    int failCount_ = 0;  // -1: every request
};

}  // namespace zuno::test
