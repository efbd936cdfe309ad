#pragma once

// SyncService: the HTTP face of the sync service. It routes each request to one transaction on
// a pooled database connection, run as `anon` or, for a valid access token, as `authenticated`
// with that user's id set for the transaction; all rules live in the database. It keeps no
// state between requests, so any number of instances can serve one database. Handlers run on
// the HTTP layer's connection threads.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "http_server.h"

namespace zuno::server {

class Mailer;
class PgConnection;
class PgPool;

struct ServiceOptions {
    std::string apiKey;           // the key every request carries in "apikey"
    std::string verificationUrl;  // the page a phone opens for pairing
    int signInsPerClient = 30;    // codes mailed, and pairings started, per client address an hour
};

// The access token of "Authorization: Bearer <token>", or "" when it has no token's shape.
std::string bearerToken(const HttpRequest& request);

// The member `name` of a JSON object body, by reference; null when absent or not an object.
const nlohmann::json& member(const nlohmann::json& body, const char* name);

class SyncService {
public:
    SyncService(PgPool& pool, Mailer& mailer, ServiceOptions options);

    // What the HTTP layer asks before it reads a body: the API key, and whether the route exists.
    // Lowers the body limit of the routes that take little.
    std::optional<HttpReply> screen(HttpRequest& request) const;
    // Answers a whole request: JSON body, routing, error mapping, one log line per request.
    HttpReply handle(const HttpRequest& request);

    // A reply: status and JSON body (none for 201/204), or the JSON text as the database wrote it.
    struct Reply {
        Reply() = default;
        Reply(int status, nlohmann::json body) : status(status), body(std::move(body)) {}
        static Reply raw(int status, std::string text) {
            Reply reply(status, nullptr);
            reply.text = std::move(text);
            return reply;
        }
        int status = 200;
        nlohmann::json body;
        std::string text;
    };

private:
    // A refusal for an unknown route or a wrong API key.
    std::optional<HttpReply> refusalOf(const HttpRequest& request) const;
    Reply dispatch(const HttpRequest& request, const nlohmann::json& body);

    // Runs `work` in one transaction as `anon`.
    Reply asAnon(const std::function<Reply(PgConnection&)>& work);
    // Runs `work` in one transaction as the user of the request's access token (401 without).
    Reply asUser(const HttpRequest& request, const std::function<Reply(PgConnection&)>& work);

    Reply sendCode(const nlohmann::json& body, const std::string& client);
    Reply verify(const nlohmann::json& body);
    Reply refresh(const HttpRequest& request, const nlohmann::json& body);
    Reply logout(const HttpRequest& request);
    Reply readKeys(const HttpRequest& request);
    Reply createKeys(const HttpRequest& request, const nlohmann::json& body);
    // sync_push, which takes its body as text.
    Reply push(const HttpRequest& request);
    Reply rpc(const HttpRequest& request, const std::string& name, const nlohmann::json& body);
    Reply pairStart(const nlohmann::json& body, const std::string& client);
    Reply pairPoll(const nlohmann::json& body);
    Reply pairDecide(const HttpRequest& request, const nlohmann::json& body, bool approve);

    static constexpr int maxRequestsPerSession = 2;
    // Shorter than the database's lock time-out, so that a session's queue gives up before the
    // requests ahead of it do.
    static constexpr std::chrono::milliseconds sessionWait{1500};

    PgPool& pool_;
    Mailer& mailer_;
    ServiceOptions options_;
    // Requests of each session (by token hash) now being served by this instance.
    std::mutex sessionsMutex_;
    std::condition_variable sessionFreed_;
    std::unordered_map<std::string, int> sessionsInFlight_;
};

}  // namespace zuno::server
