// The sign-in half of SyncService: one-time codes by mail, sessions, and device pairing.

#include <algorithm>
#include <cctype>
#include <optional>

#include <arpa/inet.h>

#include "mailer.h"
#include "pg_connection.h"
#include "request_error.h"
#include "secrets.h"
#include "sync_service.h"

namespace zuno::server {

using nlohmann::json;

namespace {

constexpr int accessSeconds = 3600;
constexpr int pairingSeconds = 600;

// The address in its stored form (trimmed, lower case), or "" when it is not one we send to.
// Only plain printable ASCII without the characters that carry meaning in mail headers.
std::string normalEmail(const json& value) {
    if (!value.is_string()) return {};
    std::string text = value.get<std::string>();
    // A trailing dot names the same mail domain.
    auto first = text.find_first_not_of(" \t");
    // Trailing dots go together with the blanks. For a text of nothing but blanks and dots this is
    // npos, and the search for "@" below refuses what is left.
    auto last = text.find_last_not_of(" \t.");
    if (first == std::string::npos) return {};
    text = text.substr(first, last - first + 1);
    if (text.size() > 254) return {};
    for (char& c : text) {
        // Where char is signed, bytes from 128 up are negative and fall under the first test;
        // where it is unsigned, the second catches them. Refusing everything up to the space also
        // keeps line breaks out, which codeHash() relies on when it joins its parts with newlines.
        if (c <= ' ' || c >= 127 || std::string_view("<>()[],;:\\\"").find(c) != std::string_view::npos) return {};
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    auto at = text.find('@');
    if (at == 0 || at == std::string::npos || text.find('@', at + 1) != std::string::npos) return {};
    auto dot = text.find('.', at + 2);
    if (dot == std::string::npos || dot + 1 >= text.size()) return {};
    return text;
}

// A missing member, or a body that is no object, reaches the type test as null from member() and
// so gets the same 400 as a number would. The length limit counts bytes, not characters.
std::string textMember(const json& body, const char* name, std::size_t maxLength) {
    const json& found = member(body, name);
    if (!found.is_string()) throw RequestError(400, "validation_failed", std::string("\"") + name + "\" must be a text");
    std::string value = found.get<std::string>();
    if (value.size() > maxLength) throw RequestError(400, "validation_failed", std::string("\"") + name + "\" is too long");
    return value;
}

// A client address as it counts for the limits per client: an IPv6 address by its /64, the
// least a single subscriber is given.
std::string clientKey(const std::string& address) {
    unsigned char bytes[16];
    // An IPv4 address does not parse as IPv6 and counts whole. Otherwise the last eight bytes are
    // cleared and the rest printed again, so different spellings of one network give one key:
    // 2001:db8:1:2:3:4:5:6 becomes "2001:db8:1:2::/64".
    if (inet_pton(AF_INET6, address.c_str(), bytes) != 1) return address;
    std::fill(bytes + 8, bytes + 16, 0);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, bytes, text, sizeof text);
    return std::string(text) + "/64";
}

// The address as it counts for the sending limits: every "+tag" of a mailbox is that mailbox.
std::string mailboxOf(const std::string& email) {
    auto at = email.find('@');
    auto plus = email.find('+');
    if (plus == std::string::npos || plus > at) return email;
    return email.substr(0, plus) + email.substr(at);
}

// `salt` as the database gives it, in its text form.
std::string codeHash(const std::string& email, const std::string& salt, const std::string& code) {
    // sendCode() and verify() must arrive at the same text here. That holds because
    // randomSaltParam() writes the salt as "\x" and lower-case hex, the same as PostgreSQL's hex
    // output of a bytea. A change to the prefix or the order of the parts makes codes already
    // issued unusable.
    return hashParam("zuno-sign-in-code\n" + email + "\n" + salt + "\n" + code);
}

// A bytea[] parameter in PostgreSQL's array text form.
std::string byteaArray(const std::vector<std::string>& values) {
    // Inside a quoted array element a backslash must be doubled, or the array parser would swallow
    // the one in "\x". One value \x0a becomes {"\\x0a"}, and an empty list becomes {}.
    std::string out = "{";
    for (const auto& value : values) {
        if (out.size() > 1) out += ',';
        out += '"';
        for (char c : value) {
            if (c == '\\' || c == '"') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

// The raw tokens go to the client here, while the queries are given only their hashes. The
// lifetime in seconds is the constant above, but the moment of expiry is the database's own value.
SyncService::Reply sessionReply(const std::string& access, const std::string& refresh, const std::string& userId,
                                const std::string& email, long long expiresAt) {
    return {200, json{{"access_token", access},
                      {"token_type", "bearer"},
                      {"expires_in", accessSeconds},
                      {"expires_at", expiresAt},
                      {"refresh_token", refresh},
                      {"user", json{{"id", userId}, {"email", email}, {"aud", "authenticated"}}}}};
}

}  // namespace

// The database decides whether a code may be issued, from the address, its mailbox and the client
// key, and is given the salt and the hash but not the code itself.
SyncService::Reply SyncService::sendCode(const json& body, const std::string& client) {
    std::string email = normalEmail(member(body, "email"));
    if (email.empty()) throw RequestError(400, "validation_failed", "Enter a valid email address");
    std::string code = randomSignInCode();
    std::string salt = randomSaltParam();
    auto status = asAnon([&](PgConnection& conn) {
        auto rows = conn.exec("select zuno_auth.issue_code($1, $2, $3::bytea, $4::bytea, $5, $6::integer)",
                              {email, mailboxOf(email), salt, codeHash(email, salt, code), clientKey(client),
                               std::to_string(options_.signInsPerClient)});
        return Reply{rows.text(0, 0) == "ok" ? 200 : 429, json()};
    });
    if (status.status == 429) {
        throw RequestError(429, "over_email_send_rate_limit", "Too many codes for this address. Wait a minute.");
    }
    // Runs after asAnon() has committed, so the hash is stored before the mail can arrive, and no
    // transaction or connection is held while mailing.
    mailer_.send(Mail{email, "Your ZUNO sign-in code",
                      "Your ZUNO sign-in code is " + code + ".\nIt works once, for 10 minutes.\n", code});
    return {200, json::object()};
}

SyncService::Reply SyncService::verify(const json& body) {
    std::string access = randomToken();
    std::string refresh = randomToken();
    // Two ways to sign in share this route: a pairing token, which pairPoll() hands out as
    // "tokenHash", or a mailed code with its address. The pairing token is hashed here like any
    // other, despite the member's name.
    if (body.is_object() && body.contains("token_hash")) {
        std::string token = textMember(body, "token_hash", 128);
        return asAnon([&](PgConnection& conn) {
            auto rows = conn.exec("select user_id, email, expires_at from zuno_auth.verify_pairing($1::bytea, $2::bytea, $3::bytea)",
                                  {hashParam(token), hashParam(access), hashParam(refresh)});
            // Throwing inside the work leaves asAnon() before its commit, unlike the refusal of a
            // mailed code below.
            if (rows.isNull(0, 0)) throw RequestError(403, "otp_expired", "The link is invalid or has expired");
            return sessionReply(access, refresh, rows.text(0, 0), rows.text(0, 1), std::stoll(rows.text(0, 2)));
        });
    }
    std::string email = normalEmail(member(body, "email"));
    std::string code = textMember(body, "token", 64);
    if (email.empty()) throw RequestError(400, "validation_failed", "Enter a valid email address");
    // Nothing but eight digits can match a code from randomSignInCode(), so other input is turned
    // down without a query. The answer is the same as for a wrong code.
    if (code.size() != 8 || !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw RequestError(403, "otp_expired", "The code is wrong or has expired");
    }
    // A wrong code must still count as a try, so the transaction commits either way.
    Reply reply = asAnon([&](PgConnection& conn) {
        // The typed code hashed with the salt of each live code of the address.
        auto salts = conn.exec("select zuno_auth.code_salts($1)", {email});
        // Each live code has its own salt, so the typed code gives one hash per row: two live
        // codes make two candidates. With no live code the list is empty and verify_code() is
        // still called.
        std::vector<std::string> hashes;
        for (int row = 0; row < salts.rows(); ++row) hashes.push_back(codeHash(email, salts.text(row, 0), code));
        auto rows = conn.exec(
            "select status, user_id, expires_at from zuno_auth.verify_code($1, $2::bytea[], $3::bytea, $4::bytea)",
            {email, byteaArray(hashes), hashParam(access), hashParam(refresh)});
        // Returned rather than thrown: an exception would skip the commit in asAnon(). The 403 is
        // only a marker, replaced by the full error once the transaction is done.
        if (rows.text(0, 0) != "ok") return Reply{403, json()};
        return sessionReply(access, refresh, rows.text(0, 1), email, std::stoll(rows.text(0, 2)));
    });
    if (reply.status == 403) throw RequestError(403, "otp_expired", "The code is wrong or has expired");
    return reply;
}

// Exchanges a refresh token for a new pair. Both new tokens are drawn before the query, because
// the database receives their hashes in the same call that checks the old one.
SyncService::Reply SyncService::refresh(const HttpRequest& request, const json& body) {
    if (request.param("grant_type").value_or("") != "refresh_token") {
        throw RequestError(400, "unsupported_grant_type", "Only grant_type=refresh_token is supported");
    }
    std::string old = textMember(body, "refresh_token", 128);
    std::string access = randomToken();
    std::string refresh = randomToken();
    // A replayed token ends its session, so the transaction commits on a refusal too.
    Reply reply = asAnon([&](PgConnection& conn) {
        auto rows = conn.exec("select user_id, email, expires_at from zuno_auth.refresh_session($1::bytea, $2::bytea, $3::bytea)",
                              {hashParam(old), hashParam(access), hashParam(refresh)});
        // A null user id means the token was refused. As in verify(), the marker status lets the
        // commit happen before the error is raised.
        if (rows.isNull(0, 0)) return Reply{400, json()};
        return sessionReply(access, refresh, rows.text(0, 0), rows.text(0, 1), std::stoll(rows.text(0, 2)));
    });
    if (reply.status == 400) throw RequestError(400, "refresh_token_not_found", "Invalid refresh token");
    return reply;
}

// asUser() has already checked the session, so a request without a valid one gets a 401 here. Any
// scope other than "global", or none, sends false for the second argument.
SyncService::Reply SyncService::logout(const HttpRequest& request) {
    return asUser(request, [&](PgConnection& conn) {
        std::string token = bearerToken(request);
        bool everywhere = request.param("scope").value_or("") == "global";
        conn.exec("select zuno_auth.end_session($1::bytea, $2::boolean)",
                  {hashParam(token), std::string(everywhere ? "true" : "false")});
        return Reply{204, json()};
    });
}

SyncService::Reply SyncService::pairStart(const json& body, const std::string& client) {
    std::string platform = textMember(body, "platform", 32);
    // The device name is optional, but if present it must be a text, so an explicit null is
    // refused. The test for an object comes first because contains() would also accept a body of
    // another type and return false.
    std::string deviceName = body.is_object() && body.contains("deviceName") ? textMember(body, "deviceName", 200) : "";
    std::string deviceCode = randomToken();
    std::string userCode = randomUserCode();
    return asAnon([&](PgConnection& conn) {
        auto rows = conn.exec("select zuno_auth.pair_start($1::bytea, $2, $3, $4, $5, $6::integer)",
                              {hashParam(deviceCode), userCode, platform, deviceName, clientKey(client),
                               std::to_string(options_.signInsPerClient)});
        // Being over the limit is a normal answer with status 200: the client reads "status" and
        // waits "retryIn" seconds. The codes drawn above are then not sent to it.
        if (rows.text(0, 0) != "pending") return Reply{200, json{{"status", "slowDown"}, {"retryIn", 30}}};
        return Reply{200, json{{"status", "pending"},
                               {"deviceCode", deviceCode},
                               {"userCode", userCode},
                               {"verificationUrl", options_.verificationUrl},
                               {"interval", 5},
                               {"expiresIn", pairingSeconds}}};
    });
}

SyncService::Reply SyncService::pairPoll(const json& body) {
    // Bad input is answered in the shape of a poll result, with "status" and "message", instead of
    // the {"code", "message"} that a RequestError would give.
    if (!member(body, "deviceCode").is_string()) {
        return {400, json{{"status", "invalid"}, {"message", "\"deviceCode\" must be a text"}}};
    }
    std::string deviceCode = body["deviceCode"].get<std::string>();
    if (deviceCode.size() > 128) return {400, json{{"status", "invalid"}, {"message", "Unknown device code"}}};
    // Offered to every poll; the database keeps its hash only when the pairing is approved.
    std::string token = randomToken();
    return asAnon([&](PgConnection& conn) {
        auto rows = conn.exec("select status, sealed_keys, poll_interval from zuno_auth.pair_poll($1::bytea, $2::bytea)",
                              {hashParam(deviceCode), hashParam(token)});
        json reply{{"status", rows.text(0, 0)}};
        if (!rows.isNull(0, 2)) reply["interval"] = std::stoi(rows.text(0, 2));
        // The raw token leaves the service only in this state. The client brings it back to
        // verify() as "token_hash"; in other states the drawn value is dropped, and the next poll
        // draws a new one.
        if (rows.text(0, 0) == "approved") {
            reply["tokenHash"] = token;
            reply["tokenType"] = "magiclink";
            if (!rows.isNull(0, 1)) reply["sealedKeys"] = rows.text(0, 1);
        }
        return Reply{200, reply};
    });
}

SyncService::Reply SyncService::pairDecide(const HttpRequest& request, const json& body, bool approve) {
    std::string typed = textMember(body, "userCode", 32);
    std::string userCode;
    // Brings a typed code back to the form that pairStart() stored: "bcdf-ghjk" and "BCDF GHJK"
    // both become "BCDFGHJK". Other characters are kept and simply lead to no match.
    for (char c : typed) {
        if (c == '-' || c == ' ') continue;
        userCode += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::optional<std::string> sealedKeys;
    // body is known to be an object by now, since textMember() above throws otherwise. A denial
    // ignores the member, and an explicit null counts as absent.
    if (approve && body.contains("sealedKeys") && !body["sealedKeys"].is_null()) {
        sealedKeys = textMember(body, "sealedKeys", 8192);
    }
    // An unknown code counts against the account, so the transaction commits on a refusal too.
    Reply reply = asUser(request, [&](PgConnection& conn) {
        auto rows = conn.exec("select zuno_auth.pair_decide($1, $2::boolean, $3)",
                              {userCode, std::string(approve ? "true" : "false"), sealedKeys});
        return Reply{200, json{{"status", rows.text(0, 0)}}};
    });
    // These checks stand outside the work because raising them inside would skip the commit. Other
    // states of the pairing pass through to the client with status 200.
    if (reply.body["status"] == "not_found") throw RequestError(404, "not_found", "Unknown or expired pairing code");
    if (reply.body["status"] == "rate_limited") throw RequestError(429, "rate_limited", "Too many unknown codes. Wait an hour.");
    return reply;
}

}  // namespace zuno::server
