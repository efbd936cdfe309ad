/*
 * Turns HTTP requests into database work and the answers into JSON replies. install() registers
 * the paths, and route() wraps each handler with the API key check, body parsing, error mapping
 * and a log line, so a handler just returns a Reply or throws. Handlers run their SQL through
 * asAnon or asUser, which lend a pooled connection inside one transaction with its own role. That
 * transaction commits when the work returns and rolls back when it throws, so throwing also
 * decides what stays stored.
 */
#include "sync_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iostream>

#include <httplib.h>

#include "pg_connection.h"
#include "request_error.h"
#include "secrets.h"

namespace zuno::server {

using nlohmann::json;

namespace {

// Requests larger than this are refused before they are read.
constexpr std::size_t maxBodyBytes = 16 * 1024 * 1024;

// The access token of "Authorization: Bearer <token>", or "" when it has no token's shape.
std::string bearerToken(const httplib::Request& request) {
    const std::string header = request.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // 43 is the length of 32 bytes in unpadded base64url (256 bits at 6 per character, rounded
    // up), so the whole header must have 7 + 43 = 50 characters.
    if (header.size() != prefix.size() + 43 || header.compare(0, prefix.size(), prefix) != 0) return {};
    std::string token = header.substr(prefix.size());
    for (char c : token) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return {};
    }
    return token;
}

// Maps a database failure to what the client may see. Messages of the service's own functions
// (SQLSTATE P0001 and class ZS) are passed on; anything else gets a fixed text.
SyncService::Reply databaseFailure(const PgError& error) {
    const std::string& state = error.sqlstate();
    auto failure = [&](int status, const std::string& message) {
        return SyncService::Reply{status, json{{"code", state}, {"message", message}}};
    };
    if (state == "P0001" || state == "ZS400") return failure(400, error.what());
    if (state == "ZS401") return failure(401, "Not signed in");
    // Has to come before the class 23 test below, which would turn a duplicate into a 400.
    if (state == "23505") return failure(409, "Already exists");
    if (state.rfind("22", 0) == 0 || state.rfind("23", 0) == 0) return failure(400, "Invalid request");
    // Failures that a retry may cure: serialization conflicts, deadlocks, the empty state of a
    // lost connection, and the classes 08 (connection) and 57 (operator intervention).
    if (state == "40001" || state == "40P01" || state.empty() || state.rfind("08", 0) == 0 ||
        state.rfind("57", 0) == 0) {
        return failure(503, "The service is busy. Try again.");
    }
    return failure(500, "Internal error");
}

}  // namespace

SyncService::SyncService(PgPool& pool, Mailer& mailer, ServiceOptions options)
    : pool_(pool), mailer_(mailer), options_(std::move(options)) {}

// The wrapper keeps `this`, so the service must outlive the server. A method other than "GET" is
// registered as POST.
void SyncService::route(httplib::Server& server, const char* method, const std::string& path, Handler handler) {
    auto wrapped = [this, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        auto started = std::chrono::steady_clock::now();
        Reply reply;
        try {
            // Comes before parsing and the handler, so a request with a wrong key causes no
            // database work.
            if (!sameSecret(request.get_header_value("apikey"), options_.apiKey)) {
                throw RequestError(401, "invalid_api_key", "Invalid API key");
            }
            json body;
            if (!request.body.empty()) {
                // With exceptions turned off, bad JSON gives a discarded value. An empty body
                // skips this and leaves `body` null, which handlers must expect.
                body = json::parse(request.body, nullptr, false);
                if (body.is_discarded()) throw RequestError(400, "invalid_json", "The body is not JSON");
            }
            reply = handler(request, body);
        } catch (const RequestError& error) {
            // RequestError and PgError both derive from std::exception, so their handlers have to
            // stand before the general one.
            reply = {error.status(), json{{"code", error.code()}, {"message", error.what()}}};
        } catch (const PgError& error) {
            reply = databaseFailure(error);
            // The database's own text stays in the service's diagnostics.
            std::cerr << "database: " << error.sqlstate() << " " << error.what() << "\n";
        } catch (const std::exception& error) {
            reply = {500, json{{"code", "internal"}, {"message", "Internal error"}}};
            std::cerr << "failure: " << error.what() << "\n";
        }
        response.status = reply.status;
        // Ready JSON text, as rpc() returns it, wins over `body`; a null body, as with a 204,
        // sends no content.
        if (!reply.text.empty()) {
            response.set_content(std::move(reply.text), "application/json");
        } else if (!reply.body.is_null()) {
            response.set_content(reply.body.dump(), "application/json");
        }
        auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::cerr << request.method << " " << request.path << " " << reply.status << " " << millis.count() << " ms\n";
    };
    if (std::string(method) == "GET") {
        server.Get(path, wrapped);
    } else {
        server.Post(path, wrapped);
    }
}

void SyncService::install(httplib::Server& server) {
    server.set_payload_max_length(maxBodyBytes);
    // Headers and body go out in separate writes; without this a client's delayed ACK holds
    // every reply back by tens of milliseconds.
    server.set_tcp_nodelay(true);
    // Gives a body to errors the HTTP library raises itself, such as an unmatched path. Replies
    // that already carry one are left alone.
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) {
            json body = response.status == 404   ? json{{"code", "not_found"}, {"message", "Not found"}}
                        : response.status == 413 ? json{{"code", "too_large"}, {"message", "The request is too large"}}
                                                 : json{{"code", "refused"}, {"message", "Request refused"}};
            response.set_content(body.dump(), "application/json");
        }
    });
    // Reached by what escapes route(), such as dump() raising on text that is not UTF-8 after the
    // try block.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        response.status = 500;
        response.set_content(json{{"code", "internal"}, {"message", "Internal error"}}.dump(), "application/json");
    });

    route(server, "POST", "/auth/v1/otp", [this](const httplib::Request&, const json& body) { return sendCode(body); });
    route(server, "POST", "/auth/v1/verify", [this](const httplib::Request&, const json& body) { return verify(body); });
    route(server, "POST", "/auth/v1/token",
          [this](const httplib::Request& request, const json& body) { return refresh(request, body); });
    route(server, "POST", "/auth/v1/logout", [this](const httplib::Request& request, const json&) { return logout(request); });
    route(server, "GET", "/rest/v1/sync_keys", [this](const httplib::Request& request, const json&) { return readKeys(request); });
    route(server, "POST", "/rest/v1/sync_keys",
          [this](const httplib::Request& request, const json& body) { return createKeys(request, body); });
    route(server, "POST", R"(/rest/v1/rpc/([a-z_]+))", [this](const httplib::Request& request, const json& body) {
        return rpc(request, request.matches[1].str(), body);
    });
    route(server, "POST", "/functions/v1/pair-start", [this](const httplib::Request&, const json& body) { return pairStart(body); });
    route(server, "POST", "/functions/v1/pair-poll", [this](const httplib::Request&, const json& body) { return pairPoll(body); });
    route(server, "POST", "/functions/v1/pair-approve",
          [this](const httplib::Request& request, const json& body) { return pairDecide(request, body, true); });
    route(server, "POST", "/functions/v1/pair-deny",
          [this](const httplib::Request& request, const json& body) { return pairDecide(request, body, false); });
}

// `conn` is declared before `transaction`, so on a throw the rollback runs first and the lease
// returns the connection afterwards. "set local" ends with the transaction, so the next borrower
// does not inherit the role. The reply is returned only after the commit; if that raises, the
// client gets the error instead.
SyncService::Reply SyncService::asAnon(const std::function<Reply(PgConnection&)>& work) {
    auto conn = pool_.acquire();
    PgTransaction transaction(*conn);
    conn->exec("set local role anon");
    Reply reply = work(*conn);
    transaction.commit();
    return reply;
}

// Works like asAnon, but begin_request must first accept the token's hash; a null answer ends the
// request with 401 before `work` runs. The token's form is checked before acquire(), so a request
// without a usable one does not wait for a connection.
SyncService::Reply SyncService::asUser(const httplib::Request& request, const std::function<Reply(PgConnection&)>& work) {
    std::string token = bearerToken(request);
    if (token.empty()) throw RequestError(401, "no_authorization", "Sign in first");
    auto conn = pool_.acquire();
    PgTransaction transaction(*conn);
    conn->exec("set local role authenticated");
    if (conn->exec("select zuno_auth.begin_request($1::bytea)", {hashParam(token)}).isNull(0, 0)) {
        throw RequestError(401, "bad_jwt", "The session is not valid");
    }
    Reply reply = work(*conn);
    transaction.commit();
    return reply;
}

SyncService::Reply SyncService::readKeys(const httplib::Request& request) {
    // The columns the client may ask for; anything else in "select" is refused.
    static const std::vector<std::string> columns{"salt", "iterations", "verifier"};
    std::vector<std::string> wanted;
    std::string select = request.has_param("select") ? request.get_param_value("select") : "salt,iterations,verifier";
    // For "salt,verifier" the first pass takes 0 to 4 and the second 5 to 13; then `start` is 14
    // and the loop ends. The <= makes an empty text or a trailing comma yield an empty name, which
    // is refused below.
    for (std::size_t start = 0; start <= select.size();) {
        auto comma = select.find(',', start);
        if (comma == std::string::npos) comma = select.size();
        std::string column = select.substr(start, comma - start);
        if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
            throw RequestError(400, "PGRST100", "Unknown column in select");
        }
        wanted.push_back(column);
        start = comma + 1;
    }
    return asUser(request, [&](PgConnection& conn) {
        // Row-level security limits this to the caller's own row.
        auto rows = conn.exec("select salt, iterations, verifier from public.sync_keys");
        json out = json::array();
        for (int row = 0; row < rows.rows(); ++row) {
            json item = json::object();
            // The query reads all three columns and `wanted` picks from them, so the client's text
            // does not enter the SQL.
            for (const auto& column : wanted) {
                if (column == "salt") item["salt"] = rows.text(row, 0);
                if (column == "iterations") item["iterations"] = std::stoll(rows.text(row, 1));
                if (column == "verifier") item["verifier"] = rows.text(row, 2);
            }
            out.push_back(item);
        }
        return Reply{200, out};
    });
}

SyncService::Reply SyncService::createKeys(const httplib::Request& request, const json& body) {
    // value() gives null for an absent member, so missing, null and wrongly typed ones fail alike.
    // For iterations 1000 passes, while 1000.0 and "1000" do not.
    if (!body.is_object() || !body.value("salt", json()).is_string() || !body.value("verifier", json()).is_string() ||
        !body.value("iterations", json()).is_number_integer()) {
        throw RequestError(400, "PGRST102", "Expected {\"salt\", \"iterations\", \"verifier\"}");
    }
    return asUser(request, [&](PgConnection& conn) {
        // The insert leaves out user_id, which the database has to supply. An iterations value
        // beyond PostgreSQL's integer, such as 3000000000, fails there with class 22 and reaches
        // the client as a 400.
        auto rows = conn.exec(
            "insert into public.sync_keys (salt, iterations, verifier) values ($1, $2::integer, $3) "
            "on conflict (user_id) do nothing returning salt, iterations, verifier",
            {body["salt"].get<std::string>(), std::to_string(body["iterations"].get<long long>()),
             body["verifier"].get<std::string>()});
        // On a conflict "do nothing" returns no row and keeps the existing keys. The code sent is
        // the one databaseFailure would give for a duplicate.
        if (rows.rows() == 0) throw RequestError(409, "23505", "The account already has sync keys");
        if (request.get_header_value("Prefer").find("return=representation") != std::string::npos) {
            return Reply{201, json::array({json{{"salt", rows.text(0, 0)},
                                                {"iterations", std::stoll(rows.text(0, 1))},
                                                {"verifier", rows.text(0, 2)}}})};
        }
        return Reply{201, json()};
    });
}

// Only the three names below reach the database, each with fixed SQL and its arguments as
// parameters. A bad name or argument is refused before asUser looks at the token.
SyncService::Reply SyncService::rpc(const httplib::Request& request, const std::string& name, const json& body) {
    json args = body.is_null() ? json::object() : body;
    if (!args.is_object()) throw RequestError(400, "PGRST102", "Expected a JSON object");
    std::string sql;
    std::vector<PgParam> params;
    if (name == "sync_push") {
        if (!args.contains("changes")) throw RequestError(400, "PGRST102", "Expected \"changes\"");
        sql = "select public.sync_push($1::jsonb)";
        params.push_back(args["changes"].dump());
    } else if (name == "sync_pull") {
        // The defaults apply only to an absent member; an explicit null is refused as not an
        // integer.
        const json& since = args.value("since", json(0));
        const json& maxRows = args.value("max_rows", json(500));
        if (!since.is_number_integer() || !maxRows.is_number_integer()) {
            throw RequestError(400, "PGRST102", "\"since\" and \"max_rows\" must be integers");
        }
        sql = "select public.sync_pull($1::bigint, $2::integer)";
        // max_rows is brought into 1 to 500 rather than refused: 0 becomes 1 and 9000 becomes 500.
        params = {std::to_string(since.get<long long>()), std::to_string(std::clamp<long long>(maxRows.get<long long>(), 1, 500))};
    } else if (name == "sync_reset") {
        sql = "select public.sync_reset()";
    } else {
        throw RequestError(404, "PGRST202", "No such function");
    }
    return asUser(request, [&](PgConnection& conn) {
        auto rows = conn.exec(sql, params);
        // The function's JSON text is passed on as it stands, without parsing and dumping it
        // again.
        return Reply::raw(200, rows.text(0, 0));
    });
}

}  // namespace zuno::server
