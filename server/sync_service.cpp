/*
 * Takes an HTTP request from routing to its reply. screen() refuses a request by method, path and
 * API key, or lowers its body limit; handle() makes the same refusal test, parses the body and
 * lets dispatch() pick the handler, except that a push keeps its body as text. Handlers reach the
 * database through asAnon() or asUser(), which run their work in one transaction under a database
 * role and commit only when it returns without throwing. Errors travel up as exceptions, which
 * handle() turns into a status and a JSON body. Requests share sessionsInFlight_, guarded by
 * sessionsMutex_.
 */
#include "sync_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "log_line.h"
#include "pg_connection.h"
#include "request_error.h"
#include "secrets.h"

namespace zuno::server {

using nlohmann::json;

namespace {

// Arrays and objects nested deeper than this are refused while the body is parsed: what the
// client sends is a few levels deep, and everything that walks a JSON value recursively (its
// text form, its copies) would otherwise run out of stack on a small hostile body.
constexpr int maxJsonDepth = 32;

// Thrown out of the parser callback to stop parsing at once. It is no std::exception, so handle()
// needs a catch clause of its own for it.
struct TooDeep {};

// The body as JSON; discarded when it is not JSON; TooDeep past the nesting limit.
json parseBody(const std::string& text) {
    return json::parse(
        text,
        [](int depth, json::parse_event_t event, json&) {
            // The parser reports the depth before entering, 0 for the outermost value, so 32
            // levels pass and the 33rd throws. PushBodyCheck counts after entering and compares
            // with ">", which gives the same limit.
            if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
                depth >= maxJsonDepth) {
                throw TooDeep{};
            }
            return true;
        },
        false);
}

// Maps a database failure to what the client may see. Messages of the service's own functions
// (SQLSTATE P0001 and class ZS) are passed on; anything else gets a fixed text.
SyncService::Reply databaseFailure(const PgError& error) {
    const std::string& state = error.sqlstate();
    auto failure = [&](int status, const std::string& message) {
        return SyncService::Reply{status, json{{"code", state}, {"message", message}}};
    };
    // Only these codes and ZS413 pass the database's message on. ZS401 gets a fixed text.
    if (state == "P0001" || state == "ZS400") return failure(400, error.what());
    if (state == "ZS401") return failure(401, "Not signed in");
    if (state == "ZS413") return failure(413, error.what());
    // Must stand before the test for class 23, which would otherwise turn a duplicate key into a
    // 400.
    if (state == "23505") return failure(409, "Already exists");
    if (state.rfind("22", 0) == 0 || state.rfind("23", 0) == 0) return failure(400, "Invalid request");
    // Failures that may pass on a second try: serialization conflict, deadlock, lost connection,
    // server intervention, lock timeout. An empty state, an error without an SQLSTATE, is treated
    // alike. toHttp() adds the Retry-After header to the 503.
    if (state == "40001" || state == "40P01" || state.empty() || state.rfind("08", 0) == 0 ||
        state.rfind("57", 0) == 0 || state == "55P03") {
        return failure(503, "The service is busy. Try again.");
    }
    return failure(500, "Internal error");
}

// Reads a push body without building it: JSON, nested no deeper than the limit, an object with
// "changes". The database parses the text once; a tree of it here would cost many times its size.
class PushBodyCheck : public json::json_sax_t {
public:
    bool tooDeep = false;
    bool isObject = false;
    bool hasChanges = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        if (depth_ == 0) isObject = true;
        return enter();
    }
    bool key(string_t& name) override {
        // Depth 1 is the inside of the outermost container, so a "changes" key deeper down does
        // not count. An array at the top also has depth 1, but its objects' keys are at depth 2.
        if (depth_ == 1 && name == "changes") hasChanges = true;
        return true;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter() {
        // Returning false makes sax_parse() stop and report failure, so the flag stays set and
        // tells push() that the cause was depth, not broken JSON.
        tooDeep = ++depth_ > maxJsonDepth;
        return !tooDeep;
    }
    bool leave() {
        --depth_;
        return true;
    }
    int depth_ = 0;
};

enum class Route { none, sendCode, verify, refresh, logout, readKeys, createKeys, rpc, pairStart, pairPoll, pairApprove, pairDeny };

constexpr std::string_view rpcPrefix = "/rest/v1/rpc/";
// The one route that carries records, and so the one with a large body.
constexpr std::string_view pushPath = "/rest/v1/rpc/sync_push";

Route routeOf(const std::string& method, const std::string& path) {
    struct Entry {
        const char* method;
        const char* path;
        Route route;
    };
    static constexpr Entry routes[] = {
        {"POST", "/auth/v1/otp", Route::sendCode},
        {"POST", "/auth/v1/verify", Route::verify},
        {"POST", "/auth/v1/token", Route::refresh},
        {"POST", "/auth/v1/logout", Route::logout},
        {"GET", "/rest/v1/sync_keys", Route::readKeys},
        {"POST", "/rest/v1/sync_keys", Route::createKeys},
        {"POST", "/functions/v1/pair-start", Route::pairStart},
        {"POST", "/functions/v1/pair-poll", Route::pairPoll},
        {"POST", "/functions/v1/pair-approve", Route::pairApprove},
        {"POST", "/functions/v1/pair-deny", Route::pairDeny},
    };
    for (const auto& entry : routes) {
        if (method == entry.method && path == entry.path) return entry.route;
    }
    // Any name of lower-case letters and underscores counts as a function here, and rpc() refuses
    // those it does not know. The name must not be empty, and digits, slashes or dots give
    // Route::none.
    if (method == "POST" && path.size() > rpcPrefix.size() && path.compare(0, rpcPrefix.size(), rpcPrefix) == 0 &&
        std::all_of(path.begin() + static_cast<long>(rpcPrefix.size()), path.end(),
                    [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; })) {
        return Route::rpc;
    }
    return Route::none;
}

// Ready text wins over a JSON body, so results the database already wrote as JSON are not parsed
// and written again. With neither, as for a 204, the HTTP body stays empty.
HttpReply toHttp(SyncService::Reply reply) {
    HttpReply out;
    out.status = reply.status;
    if (!reply.text.empty()) {
        out.body = std::move(reply.text);
    } else if (!reply.body.is_null()) {
        out.body = reply.body.dump();
    }
    if (reply.status == 503) out.headers.emplace_back("Retry-After", "1");
    return out;
}

SyncService::Reply refusal(int status, const char* code, const char* message) {
    return {status, json{{"code", code}, {"message", message}}};
}

}  // namespace

std::string bearerToken(const HttpRequest& request) {
    const std::string header = request.header("Authorization");
    const std::string prefix = "Bearer ";
    // 43 characters is the length of 32 bytes in base64url without padding, the form randomToken()
    // produces. Any other header gives an empty text, which asUser() takes as not signed in. The
    // scheme is compared with its exact case.
    if (header.size() != prefix.size() + 43 || header.compare(0, prefix.size(), prefix) != 0) return {};
    std::string token = header.substr(prefix.size());
    for (char c : token) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return {};
    }
    return token;
}

// Returns a reference into body, or to a shared null when the member is missing or body is no
// object. The caller can test the type directly but must keep body alive while using the result.
const json& member(const json& body, const char* name) {
    static const json none;
    if (!body.is_object()) return none;
    auto found = body.find(name);
    return found == body.end() ? none : *found;
}

SyncService::SyncService(PgPool& pool, Mailer& mailer, ServiceOptions options)
    : pool_(pool), mailer_(mailer), options_(std::move(options)) {}

// The route is tested before the key, so an unknown path gives 404 whatever key is sent. It needs
// no body, which lets screen() use it early.
std::optional<HttpReply> SyncService::refusalOf(const HttpRequest& request) const {
    if (routeOf(request.method, request.path) == Route::none) return toHttp(refusal(404, "not_found", "Not found"));
    if (!sameSecret(request.header("apikey"), options_.apiKey)) {
        return toHttp(refusal(401, "invalid_api_key", "Invalid API key"));
    }
    return std::nullopt;
}

std::optional<HttpReply> SyncService::screen(HttpRequest& request) const {
    if (auto refused = refusalOf(request)) {
        logLine(request.method + " " + request.path + " " + std::to_string(refused->status) + " refused before the body");
        return refused;
    }
    // Only a push carries records; everything else is a few fields.
    if (request.path != pushPath) {
        // The smaller value wins, so a limit that is already below 64 KiB is not raised.
        request.maxBodyBytes = std::min<std::size_t>(request.maxBodyBytes, 64 * 1024);
    }
    return std::nullopt;
}

// Exceptions from the handlers end here as replies. The clause for std::exception has to come
// last, since RequestError derives from it and would otherwise be answered as a 500.
HttpReply SyncService::handle(const HttpRequest& request) {
    auto started = std::chrono::steady_clock::now();
    Reply reply;
    try {
        if (auto refused = refusalOf(request)) {
            reply.status = refused->status;
            reply.text = std::move(refused->body);
        } else if (request.path == pushPath) {
            // push() gets the request itself, so no JSON tree is built for the large body. On the
            // other routes an empty body stays a null value, which handlers see as having no
            // members.
            reply = push(request);
        } else {
            json body;
            if (!request.body.empty()) {
                body = parseBody(request.body);
                if (body.is_discarded()) throw RequestError(400, "invalid_json", "The body is not JSON");
            }
            reply = dispatch(request, body);
        }
    } catch (const TooDeep&) {
        reply = refusal(400, "invalid_json", "The body is nested too deeply");
    } catch (const RequestError& error) {
        reply = {error.status(), json{{"code", error.code()}, {"message", error.what()}}};
    } catch (const PgError& error) {
        reply = databaseFailure(error);
        // The database's own text stays in the service's diagnostics.
        logLine("database: " + error.sqlstate() + " " + error.what());
    } catch (const std::exception& error) {
        reply = refusal(500, "internal", "Internal error");
        logLine(std::string("failure: ") + error.what());
    }
    // Kept for the log line, because the reply is moved from in the next step.
    int status = reply.status;
    HttpReply out = toHttp(std::move(reply));
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    logLine(request.method + " " + request.path + " " + std::to_string(status) + " " + std::to_string(millis.count()) +
            " ms");
    return out;
}

SyncService::Reply SyncService::dispatch(const HttpRequest& request, const json& body) {
    switch (routeOf(request.method, request.path)) {
    case Route::sendCode: return sendCode(body, request.clientAddress);
    case Route::verify: return verify(body);
    case Route::refresh: return refresh(request, body);
    case Route::logout: return logout(request);
    case Route::readKeys: return readKeys(request);
    case Route::createKeys: return createKeys(request, body);
    case Route::rpc: return rpc(request, request.path.substr(rpcPrefix.size()), body);
    case Route::pairStart: return pairStart(body, request.clientAddress);
    case Route::pairPoll: return pairPoll(body);
    case Route::pairApprove: return pairDecide(request, body, true);
    case Route::pairDeny: return pairDecide(request, body, false);
    case Route::none: break;
    }
    return refusal(404, "not_found", "Not found");
}

SyncService::Reply SyncService::asAnon(const std::function<Reply(PgConnection&)>& work) {
    auto conn = pool_.acquire();
    PgTransaction transaction(*conn);
    // "set local" lasts until the transaction ends, so it must follow the opening of the
    // transaction, and the connection does not take the role back to the pool.
    conn->exec("set local role anon");
    Reply reply = work(*conn);
    transaction.commit();
    return reply;
}

// Limits the session's parallel requests, then opens a transaction as the signed-in role and has
// the database check the token before work runs. The hash serves as both the key of the count and
// the argument of begin_request(), so the map holds no raw token.
SyncService::Reply SyncService::asUser(const HttpRequest& request, const std::function<Reply(PgConnection&)>& work) {
    std::string token = bearerToken(request);
    if (token.empty()) throw RequestError(401, "no_authorization", "Sign in first");
    // One session may hold only a few of the instance's database connections at once: its
    // other requests wait their turn here, without a connection, and give up after a while, so
    // that requests piling up behind one account (all waiting on its lock) leave the rest to
    // others.
    std::string session = hashParam(token);
    {
        std::unique_lock lock(sessionsMutex_);
        // The test and the increment below happen under one lock, so two requests cannot both take
        // the last place. Reading the map creates a count of 0 for a new session, which passes the
        // test and becomes 1.
        if (!sessionFreed_.wait_for(lock, sessionWait, [&] { return sessionsInFlight_[session] < maxRequestsPerSession; })) {
            throw RequestError(503, "session_busy", "Too many requests of this session at once. Try again.");
        }
        ++sessionsInFlight_[session];
    }
    // Gives the place back on every way out, exceptions included. It is declared before the
    // connection and so destroyed after it: the connection handle is gone before a waiting request
    // is woken. The last request of a session removes the entry, so the map does not grow with old
    // sessions.
    struct Leave {
        SyncService& service;
        const std::string& session;
        ~Leave() {
            {
                std::lock_guard lock(service.sessionsMutex_);
                auto found = service.sessionsInFlight_.find(session);
                if (--found->second == 0) service.sessionsInFlight_.erase(found);
            }
            // Requests of all sessions wait on the same condition, so waking just one could pick a
            // request of another session and leave the right one asleep.
            service.sessionFreed_.notify_all();
        }
    } leave{*this, session};
    auto conn = pool_.acquire();
    PgTransaction transaction(*conn);
    conn->exec("set local role authenticated");
    // A null result means the token belongs to no valid session. The check comes after the place
    // is taken, so requests with an unknown token are counted as well.
    if (conn->exec("select zuno_auth.begin_request($1::bytea)", {session}).isNull(0, 0)) {
        throw RequestError(401, "bad_jwt", "The session is not valid");
    }
    Reply reply = work(*conn);
    transaction.commit();
    return reply;
}

SyncService::Reply SyncService::readKeys(const HttpRequest& request) {
    // The columns the client may ask for; anything else in "select" is refused.
    static const std::vector<std::string> columns{"salt", "iterations", "verifier"};
    std::vector<std::string> wanted;
    std::string select = request.param("select").value_or("salt,iterations,verifier");
    // The bound includes the size itself so that an empty last part is seen: "salt," gives "salt"
    // and then "", which is refused, as is an empty select. For "salt,verifier" start goes 0, 5,
    // 14 and the loop ends past the size of 13.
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
            // The query is fixed and the client's list only picks what goes into the reply, so no
            // text from the request becomes SQL. A column named twice just sets the same member
            // again.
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

SyncService::Reply SyncService::createKeys(const HttpRequest& request, const json& body) {
    // These checks also make the body[...] reads below valid: on a constant JSON value, operator[]
    // must not be used for a missing key.
    if (!member(body, "salt").is_string() || !member(body, "verifier").is_string() ||
        !member(body, "iterations").is_number_integer()) {
        throw RequestError(400, "PGRST102", "Expected {\"salt\", \"iterations\", \"verifier\"}");
    }
    return asUser(request, [&](PgConnection& conn) {
        auto rows = conn.exec(
            "insert into public.sync_keys (salt, iterations, verifier) values ($1, $2::integer, $3) "
            "on conflict (user_id) do nothing returning salt, iterations, verifier",
            {body["salt"].get<std::string>(), std::to_string(body["iterations"].get<long long>()),
             body["verifier"].get<std::string>()});
        // On a conflict the insert does nothing and returns no row, so existing keys are left as
        // they are and the client gets a 409.
        if (rows.rows() == 0) throw RequestError(409, "23505", "The account already has sync keys");
        if (request.header("Prefer").find("return=representation") != std::string::npos) {
            return Reply{201, json::array({json{{"salt", rows.text(0, 0)},
                                                {"iterations", std::stoll(rows.text(0, 1))},
                                                {"verifier", rows.text(0, 2)}}})};
        }
        return Reply{201, json()};
    });
}

SyncService::Reply SyncService::push(const HttpRequest& request) {
    PushBodyCheck check;
    bool parsed = !request.body.empty() && json::sax_parse(request.body, &check);
    // Has to be asked first: stopping at the depth limit also makes parsed false, and the client
    // would be told that the body is not JSON. An empty body passes the next two tests and fails
    // on the missing "changes".
    if (check.tooDeep) throw TooDeep{};
    if (!request.body.empty() && !parsed) throw RequestError(400, "invalid_json", "The body is not JSON");
    if (!request.body.empty() && !check.isObject) throw RequestError(400, "PGRST102", "Expected a JSON object");
    if (!check.hasChanges) throw RequestError(400, "PGRST102", "Expected \"changes\"");
    return asUser(request, [&](PgConnection& conn) {
        // The whole request text is bound as one parameter and PostgreSQL picks out "changes".
        // What that member holds is not checked here, only that it is present.
        return Reply::raw(200, conn.exec("select public.sync_push(($1::jsonb) -> 'changes')", {request.body}).text(0, 0));
    });
}

SyncService::Reply SyncService::rpc(const HttpRequest& request, const std::string& name, const json& body) {
    static const json noArguments = json::object();
    // An empty body and a literal null both count as a call without arguments.
    const json& args = body.is_null() ? noArguments : body;
    if (!args.is_object()) throw RequestError(400, "PGRST102", "Expected a JSON object");
    if (name == "sync_pull") {
        auto integer = [&](const char* member, long long fallback) {
            auto found = args.find(member);
            if (found == args.end()) return fallback;
            if (!found->is_number_integer()) {
                throw RequestError(400, "PGRST102", "\"since\" and \"max_rows\" must be integers");
            }
            return found->get<long long>();
        };
        // A page holds 1 to 500 rows: max_rows 0 becomes 1, 9000 becomes 500, and a missing value
        // gives 500. Both numbers are read before asUser(), so a bad argument is refused without
        // taking a connection.
        std::vector<PgParam> params{std::to_string(integer("since", 0)),
                                    std::to_string(std::clamp<long long>(integer("max_rows", 500), 1, 500))};
        return asUser(request, [&](PgConnection& conn) {
            return Reply::raw(200, conn.exec("select public.sync_pull($1::bigint, $2::integer)", params).text(0, 0));
        });
    }
    if (name == "sync_reset") {
        return asUser(request, [&](PgConnection& conn) {
            return Reply::raw(200, conn.exec("select public.sync_reset()").text(0, 0));
        });
    }
    throw RequestError(404, "PGRST202", "No such function");
}

}  // namespace zuno::server
