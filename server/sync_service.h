#pragma once

// SyncService: the HTTP face of the sync service. It routes each request to one transaction on
// a pooled database connection, run as `anon` or, for a valid access token, as `authenticated`
// with that user's id set for the transaction; all rules live in the database. It keeps no
// state between requests, so any number of instances can serve one database. Handlers run on
// cpp-httplib's worker threads.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace zuno::server {

class Mailer;
class PgConnection;
class PgPool;

struct ServiceOptions {
    std::string apiKey;           // the key every request carries in "apikey"
    std::string verificationUrl;  // the page a phone opens for pairing
};

class SyncService {
public:
    SyncService(PgPool& pool, Mailer& mailer, ServiceOptions options);

    // Registers every route on `server`.
    void install(httplib::Server& server);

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
    using Handler = std::function<Reply(const httplib::Request&, const nlohmann::json& body)>;
    // Wraps a handler: API key check, JSON body, error mapping, one diagnostic line per request.
    void route(httplib::Server& server, const char* method, const std::string& path, Handler handler);

    // Runs `work` in one transaction as `anon`.
    Reply asAnon(const std::function<Reply(PgConnection&)>& work);
    // Runs `work` in one transaction as the user of the request's access token (401 without).
    Reply asUser(const httplib::Request& request, const std::function<Reply(PgConnection&)>& work);

    Reply sendCode(const nlohmann::json& body);
    Reply verify(const nlohmann::json& body);
    Reply refresh(const httplib::Request& request, const nlohmann::json& body);
    Reply logout(const httplib::Request& request);
    Reply readKeys(const httplib::Request& request);
    Reply createKeys(const httplib::Request& request, const nlohmann::json& body);
    Reply rpc(const httplib::Request& request, const std::string& name, const nlohmann::json& body);
    Reply pairStart(const nlohmann::json& body);
    Reply pairPoll(const nlohmann::json& body);
    Reply pairDecide(const httplib::Request& request, const nlohmann::json& body, bool approve);

    PgPool& pool_;
    Mailer& mailer_;
    ServiceOptions options_;
};

}  // namespace zuno::server
