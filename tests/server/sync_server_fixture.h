#pragma once

// One zuno-sync-server for a whole test (or benchmark) program: started on first use on a
// throwaway PostgreSQL cluster in a temporary directory, on a free loopback port, and stopped
// with SIGTERM (which also stops its cluster) when the program ends, or by the kernel's
// parent-death signal if the program dies. Plus a small JSON client for its routes.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pg_connection.h"

namespace zuno::test {

struct ApiReply {
    int status = 0;  // 0 when the request got no answer
    nlohmann::json body;
    std::string retryAfter;  // the Retry-After header, when sent
};

struct SignedIn {
    std::string userId;
    std::string email;
    std::string accessToken;
    std::string refreshToken;
};

// One request to the service at `baseUrl` with `apiKey`, optionally signed in with `token`.
// `body` null sends none.
ApiReply callAt(const std::string& baseUrl, const std::string& apiKey, const std::string& method, const std::string& path,
                const nlohmann::json& body = nullptr, const std::string& token = {},
                const std::vector<std::pair<std::string, std::string>>& headers = {});

// The same with the body as text as it is sent (for bodies no JSON value of ours can hold).
ApiReply sendAt(const std::string& baseUrl, const std::string& apiKey, const std::string& path, const std::string& body,
                const std::string& token = {});

// A TCP connection to the service from `source` (any address of 127.0.0.0/8, so that tests can
// play clients of several addresses), for the tests that play a hostile client.
class RawConnection {
public:
    RawConnection(const std::string& baseUrl, const std::string& source);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False when the service has closed the connection (or it never opened).
    bool send(std::string_view bytes);
    // Everything received until the service closes or `wait` has passed.
    std::string receive(std::chrono::milliseconds wait);
    // True when the service closes the connection (possibly after an answer) within `wait`.
    bool closedWithin(std::chrono::milliseconds wait);

private:
    int fd_ = -1;
};

// One zuno-sync-server process: started with its output read until the base URL appears,
// stopped with SIGTERM.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the server with `args`, its diagnostics appended to `logFile`. Returns the base
    // URL it printed, or "" when it did not get ready within two minutes. `binary` names another
    // build of the server than this tree's.
    std::string start(const std::vector<std::string>& args, const std::filesystem::path& logFile,
                      const std::string& binary = {});
    // Sends SIGTERM and waits; returns the exit status (-1 when it was not running or crashed).
    int stop();
    int pid() const { return pid_; }

private:
    int pid_ = -1;
};

class SyncServer {
public:
    // The shared server; started by the first call. When it cannot start (no PostgreSQL, not
    // allowed to run it), `unavailable()` says why and the tests skip.
    static SyncServer& shared();

    const std::string& unavailable() const { return unavailable_; }
    const std::string& baseUrl() const { return baseUrl_; }
    const std::string& apiKey() const { return apiKey_; }

    // One request with the API key, optionally signed in with `token`. `body` null sends none.
    ApiReply call(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr,
                  const std::string& token = {}, const std::vector<std::pair<std::string, std::string>>& headers = {}) const;
    ApiReply send(const std::string& path, const std::string& body, const std::string& token = {}) const {
        return sendAt(baseUrl_, apiKey_, path, body, token);
    }
    ApiReply rpc(const std::string& name, const nlohmann::json& args, const std::string& token) const {
        return call("POST", "/rest/v1/rpc/" + name, args, token);
    }

    // The code of the newest mail to `email` in the mail log, or "".
    std::string lastCode(const std::string& email) const;
    // Sends a code to `email` and verifies it. Fails the calling test on any refusal.
    SignedIn signIn(const std::string& email) const;
    // signIn() plus the account's key parameters with `verifier`.
    SignedIn signInWithKeys(const std::string& email, const std::string& verifier) const;

    const std::filesystem::path& dir() const { return dir_; }
    int pid() const { return process_.pid(); }
    std::filesystem::path clusterDir() const { return dir_ / "cluster"; }

    // CPU seconds used so far by the service: the server process and its database's processes
    // (the postmaster and every process it started). For benchmarks on a busy machine, where
    // wall time mostly measures the other work.
    double cpuSeconds() const;

    // A connection as the cluster's owner, for looking behind the HTTP layer in tests.
    std::unique_ptr<server::PgConnection> ownerConnection() const;
    // A connection as the role that requests log in with.
    std::unique_ptr<server::PgConnection> requestConnection() const;

    ~SyncServer();

private:
    SyncServer();

    std::filesystem::path dir_;
    ServerProcess process_;
    std::string unavailable_;
    std::string baseUrl_;
    std::string apiKey_ = "zuno-test-key-0123456789";
};

}  // namespace zuno::test

#include <gtest/gtest.h>

namespace zuno::test {

// Base of the service's tests: skips with the reason when the shared server cannot run.
class SyncServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server().unavailable().empty()) GTEST_SKIP() << server().unavailable();
    }
    static SyncServer& server() { return SyncServer::shared(); }
    // An address no other test of this run uses (codes are rate-limited per address).
    static std::string uniqueEmail(const std::string& name);
};

}  // namespace zuno::test
