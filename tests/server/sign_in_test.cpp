// Sign-in by emailed code, sessions, refresh rotation, logout, and the API key.

#include <ctime>

#include "server/sync_server_fixture.h"

namespace zuno::test {
namespace {

using nlohmann::json;

// Drives the auth, key and pairing routes of one shared server over HTTP and checks the status
// codes and JSON answers. Codes come from the server's mail log through lastCode(), and
// ownerConnection() opens the database to check or change what HTTP does not show. Time limits are
// reached by moving timestamps in the tables instead of waiting. The tests share one database, so
// they keep apart by taking fresh addresses from uniqueEmail().
class SignInTest : public SyncServerTest {};

// Follows one code from mail to session, then checks with SQL what the tables hold about it.
TEST_F(SignInTest, CodeFromTheMailSignsInAndOnlyHashesAreStored) {
    std::string email = uniqueEmail("Reader");
    // The capital R from uniqueEmail("Reader") and the added spaces are there so that the server
    // has something to normalise.
    auto sent = server().call("POST", "/auth/v1/otp", {{"email", "  " + email + " "}, {"create_user", true}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    // Addresses are kept trimmed and in lower case; the mail goes to that form.
    std::string lower = email;
    // tolower() is undefined for negative values, which a plain char can have, hence the cast to
    // unsigned char first.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // lastCode() compares addresses exactly and returns "" without a match, so the size check
    // below also fails if the mail went to another spelling.
    std::string code = server().lastCode(lower);
    ASSERT_EQ(code.size(), 8u);

    // The address goes in with its capital letter again: verify has to normalise it the same way
    // as the sending route did.
    auto verified = server().call("POST", "/auth/v1/verify", {{"type", "email"}, {"email", email}, {"token", code}});
    ASSERT_EQ(verified.status, 200) << verified.body;
    EXPECT_EQ(verified.body["user"]["email"], lower);
    EXPECT_EQ(verified.body["expires_in"], 3600);
    long long expiresAt = verified.body["expires_at"];
    // The expected time is computed after the answer has arrived, so the two differ a little. A
    // tolerance of 120 seconds absorbs a slow run.
    EXPECT_NEAR(static_cast<double>(expiresAt), static_cast<double>(std::time(nullptr) + 3600), 120);
    std::string access = verified.body["access_token"];
    std::string refresh = verified.body["refresh_token"];
    EXPECT_EQ(access.size(), 43u);
    EXPECT_NE(access, refresh);

    EXPECT_EQ(server().call("GET", "/rest/v1/sync_keys?select=salt,iterations,verifier", nullptr, access).status, 200);
    // The code works once.
    EXPECT_EQ(server().call("POST", "/auth/v1/verify", {{"type", "email"}, {"email", email}, {"token", code}}).status, 403);

    auto owner = server().ownerConnection();
    // The first count is 1 only if a single session row holds the SHA-256 of both tokens. The
    // second is 1 only if the used code's row still exists and its code_hash does not contain the
    // code's plain bytes.
    auto stored = owner->exec(
        "select (select count(*) from zuno_auth.sessions where access_hash = sha256(convert_to($1, 'UTF8')) "
        "   and refresh_hash = sha256(convert_to($2, 'UTF8'))), "
        " (select count(*) from zuno_auth.codes where email = $3 and position(convert_to($4, 'UTF8') in code_hash) = 0)",
        {access, refresh, lower, code});
    EXPECT_EQ(stored.text(0, 0), "1");
    EXPECT_EQ(stored.text(0, 1), "1");

    // The functions that reach these tables run as a role that can neither log in nor bypass
    // anything.
    auto owners = owner->exec(
        "select count(*) from pg_proc p join pg_namespace n on n.oid = p.pronamespace join pg_roles r on r.oid = p.proowner "
        "where n.nspname = 'zuno_auth' and (r.rolcanlogin or r.rolsuper or r.rolbypassrls)");
    EXPECT_EQ(owners.text(0, 0), "0");
}

// Each case takes its own address, so wrong tries counted in one case cannot affect the next.
TEST_F(SignInTest, WrongExpiredAndWornOutCodesAreRefused) {
    struct Case {
        const char* name;
        int wrongTries;       // wrong codes sent before the right one
        bool expire;          // the code's ten minutes are over
        int rightCodeStatus;  // what the right code gets afterwards
    };
    // After four wrong codes the right one is the fifth try and gets 200. After five wrong codes
    // it is the sixth try and gets 403.
    const Case cases[] = {
        {"four wrong tries leave the code usable", 4, false, 200},
        {"five wrong tries use the code up", 5, false, 403},
        {"an expired code", 0, true, 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string email = uniqueEmail("tries");
        ASSERT_EQ(server().call("POST", "/auth/v1/otp", {{"email", email}}).status, 200);
        std::string code = server().lastCode(email);
        // The wrong code must never equal the mailed one, so a mailed "00000000" switches it to
        // "11111111". Both have the full eight digits, so they are refused as wrong and not for
        // their length.
        std::string wrong = code == "00000000" ? "11111111" : "00000000";
        for (int i = 0; i < c.wrongTries; ++i) {
            auto refused = server().call("POST", "/auth/v1/verify", {{"type", "email"}, {"email", email}, {"token", wrong}});
            EXPECT_EQ(refused.status, 403);
            // A code that is merely wrong is also answered with otp_expired, so clients cannot
            // tell the two cases apart by this field.
            EXPECT_EQ(refused.body["code"], "otp_expired");
        }
        if (c.expire) {
            // Moving expires_at one second into the past is enough and saves waiting out the real
            // lifetime.
            server().ownerConnection()->exec(
                "update zuno_auth.codes set expires_at = now() - interval '1 second' where email = $1", {email});
        }
        EXPECT_EQ(server().call("POST", "/auth/v1/verify", {{"type", "email"}, {"email", email}, {"token", code}}).status,
                  c.rightCodeStatus);
    }
    // Not six digits: refused without looking further.
    EXPECT_EQ(server().call("POST", "/auth/v1/verify", {{"type", "email"}, {"email", uniqueEmail("x")}, {"token", "12a456"}}).status,
              403);
}

TEST_F(SignInTest, TooManyCodesAndBadAddresses) {
    std::string email = uniqueEmail("eager");
    ASSERT_EQ(server().call("POST", "/auth/v1/otp", {{"email", email}}).status, 200);
    // Sent straight after the first request, with no ageing of the stored code in between, so the
    // limit per address applies.
    auto again = server().call("POST", "/auth/v1/otp", {{"email", email}});
    EXPECT_EQ(again.status, 429);
    EXPECT_EQ(again.body["code"], "over_email_send_rate_limit");
    // The first code still works.
    EXPECT_EQ(server().call("POST", "/auth/v1/verify", {{"type", "email"}, {"email", email}, {"token", server().lastCode(email)}})
                  .status,
              200);

    // The list holds json values so that a number and null can stand beside the strings. The
    // address with a line break would add a header line to the mail if it were passed on as it is.
    for (const json& bad : {json("no-at-sign"), json("a@b"), json("two@@example.test"), json("x@example.test\r\nBcc: y@z.test"),
                            json(42), json(nullptr)}) {
        auto refused = server().call("POST", "/auth/v1/otp", {{"email", bad}});
        EXPECT_EQ(refused.status, 400) << bad;
        EXPECT_TRUE(refused.body.contains("message")) << bad;
    }
}

// Follows one session through a refresh and a local logout, checking after each step which tokens
// still work.
TEST_F(SignInTest, RefreshRotatesAndLogoutEndsTheSession) {
    SignedIn first = server().signIn(uniqueEmail("rotate"));
    auto refreshed = server().call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", first.refreshToken}});
    ASSERT_EQ(refreshed.status, 200) << refreshed.body;
    EXPECT_EQ(refreshed.body["user"]["id"], first.userId);
    EXPECT_EQ(refreshed.body["user"]["email"], first.email);
    std::string access = refreshed.body["access_token"];
    std::string refresh = refreshed.body["refresh_token"];
    EXPECT_NE(refresh, first.refreshToken);

    // The old access token stops working; the new one works.
    EXPECT_EQ(server().call("GET", "/rest/v1/sync_keys", nullptr, first.accessToken).status, 401);
    EXPECT_EQ(server().call("GET", "/rest/v1/sync_keys", nullptr, access).status, 200);
    // The token is valid here and only the grant type is wrong. The logout below still succeeds
    // with the access token, so this refusal must leave the session alive.
    EXPECT_EQ(server().call("POST", "/auth/v1/token?grant_type=password", {{"refresh_token", refresh}}).status, 400);

    EXPECT_EQ(server().call("POST", "/auth/v1/logout?scope=local", json::object(), access).status, 204);
    EXPECT_EQ(server().call("GET", "/rest/v1/sync_keys", nullptr, access).status, 401);
    // Logout has to end the refresh token too, or the client could simply fetch a new access
    // token.
    EXPECT_EQ(server().call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", refresh}}).status, 400);
}

// Three separate scenes in which a session ends without its own logout. Each block signs in under
// new addresses and sets its own trace text.
TEST_F(SignInTest, ReplayedRefreshTokensGlobalLogoutAndOldSessionsEndEverySessionConcerned) {
    auto refresh = [&](const std::string& token) {
        return server().call("POST", "/auth/v1/token?grant_type=refresh_token", {{"refresh_token", token}});
    };
    // Probes whether an access token is alive by reading a route that needs a session. Any status
    // other than 200 counts as dead.
    auto reads = [&](const std::string& access) { return server().call("GET", "/rest/v1/sync_keys", nullptr, access).status == 200; };
    {
        SCOPED_TRACE("a rotated refresh token shown again ends its session, and only that one");
        std::string email = uniqueEmail("replay");
        SignedIn stolen = server().signIn(email);
        auto rotated = refresh(stolen.refreshToken);
        ASSERT_EQ(rotated.status, 200);
        // Sent twice at once by one device: only refused.
        EXPECT_EQ(refresh(stolen.refreshToken).status, 400);
        EXPECT_TRUE(reads(rotated.body["access_token"]));
        // Backdates the spent tokens by a minute so that the next replay no longer looks like two
        // requests sent at once. There is no where clause: the rows of all accounts are moved,
        // which matters if tests ever run in parallel on one cluster.
        server().ownerConnection()->exec("update zuno_auth.spent_refresh_tokens set spent_at = now() - interval '1 minute'");
        // The status is 400 as it was before the backdating. What differs is the effect: the
        // access and refresh tokens from the rotation are now dead as well, which the next two
        // checks show.
        EXPECT_EQ(refresh(stolen.refreshToken).status, 400);
        EXPECT_FALSE(reads(rotated.body["access_token"]));
        EXPECT_EQ(refresh(rotated.body["refresh_token"]).status, 400);
    }
    {
        SCOPED_TRACE("global logout ends every session of the account");
        std::string email = uniqueEmail("global");
        SignedIn laptop = server().signIn(email);
        // Without this the second signIn() for the same address would meet the sending limit, get
        // 429 and fail the test.
        server().ownerConnection()->exec("update zuno_auth.codes set created_at = now() - interval '2 minutes' where email = $1",
                                         {email});
        SignedIn phone = server().signIn(email);
        SignedIn other = server().signIn(uniqueEmail("bystander"));
        // The phone logs out and the laptop's tokens are checked, which shows that the logout
        // reaches sessions other than the caller's. The bystander shows that it stops at the
        // account.
        EXPECT_EQ(server().call("POST", "/auth/v1/logout?scope=global", json::object(), phone.accessToken).status, 204);
        EXPECT_FALSE(reads(laptop.accessToken));
        EXPECT_EQ(refresh(laptop.refreshToken).status, 400);
        EXPECT_TRUE(reads(other.accessToken));
    }
    {
        SCOPED_TRACE("a session ends 90 days after sign-in however often it is refreshed");
        SignedIn old = server().signIn(uniqueEmail("old"));
        // Only the session's start is moved, to one day past the limit. The refresh token itself
        // is unused, so its refusal can only come from the session's age.
        server().ownerConnection()->exec(
            "update zuno_auth.sessions set created_at = now() - interval '91 days' where user_id = $1::uuid", {old.userId});
        EXPECT_EQ(refresh(old.refreshToken).status, 400);
    }
}

// Covers the limits tied to an address: several valid codes side by side, one sending limit per
// mailbox, and the lock after wrong guesses.
TEST_F(SignInTest, OthersCannotVoidOrMultiplyCodesAndGuessesLockTheAddressOut) {
    auto send = [&](const std::string& email) { return server().call("POST", "/auth/v1/otp", {{"email", email}}).status; };
    auto verify = [&](const std::string& email, const std::string& code) {
        return server().call("POST", "/auth/v1/verify", {{"type", "email"}, {"email", email}, {"token", code}}).status;
    };
    // Makes the address's codes old enough for another to be sent. It subtracts from created_at
    // instead of setting it, so repeated calls add up and the codes keep their order: after two
    // calls the first code is four minutes older and a later one only two.
    auto age = [&](const std::string& email) {
        server().ownerConnection()->exec(
            "update zuno_auth.codes set created_at = created_at - interval '2 minutes' where email = $1", {email});
    };
    std::string email = uniqueEmail("victim");
    ASSERT_EQ(send(email), 200);
    std::string mine = server().lastCode(email);
    age(email);
    // Someone else asks for a code for the same address: the one already mailed still works.
    ASSERT_EQ(send(email), 200);
    EXPECT_NE(server().lastCode(email), mine);
    // Two distinct salts prove both that the second request kept the first code's row and that the
    // codes do not share a salt.
    auto salts = server().ownerConnection()->exec("select count(distinct salt) from zuno_auth.codes where email = $1", {email});
    EXPECT_EQ(salts.text(0, 0), "2");
    // This is the older of the two codes, used while a newer one exists.
    EXPECT_EQ(verify(email, mine), 200);

    // A mailbox counts once for the sending limit, whatever tag or trailing dot it is written with.
    std::string box = uniqueEmail("box");
    ASSERT_EQ(send(box), 200);
    std::string tagged = box.substr(0, box.find('@')) + "+1" + box.substr(box.find('@'));
    EXPECT_EQ(send(tagged), 429);
    EXPECT_EQ(send(box + "."), 429);

    // Five wrong codes lock the address out: even a fresh right code is refused until it ends.
    std::string target = uniqueEmail("target");
    ASSERT_EQ(send(target), 200);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(verify(target, server().lastCode(target) == "00000000" ? "11111111" : "00000000"), 403);
    // The sending limit is separate from the lock: once the last code has aged, a locked address
    // is still sent a new one, and only verifying is refused.
    age(target);
    ASSERT_EQ(send(target), 200);
    EXPECT_EQ(verify(target, server().lastCode(target)), 403);
    // Checks that more than 800 seconds of the lock remain. PostgreSQL returns a boolean as the
    // text "t" or "f".
    auto lock = server().ownerConnection()->exec(
        "select extract(epoch from locked_until - now()) > 800 from zuno_auth.sign_in_failures where email = $1", {target});
    EXPECT_EQ(lock.text(0, 0), "t");
    // Ends the lock at once. The next request runs later than this now(), so it finds the lock
    // over, and the new code then gives 200.
    server().ownerConnection()->exec("update zuno_auth.sign_in_failures set locked_until = now() where email = $1", {target});
    age(target);
    ASSERT_EQ(send(target), 200);
    EXPECT_EQ(verify(target, server().lastCode(target)), 200);
}

// Needs a server of its own, because the shared one runs with a very high limit per client and
// without a trusted proxy.
TEST_F(SignInTest, LimitsCountPerClientAddressAsTheTrustedProxyNamesIt) {
    // Its destructor stops the process, also when the ASSERT below leaves the test early.
    ServerProcess proxied;
    std::string url = proxied.start({"--local", server().clusterDir().string(), "--port", "0", "--api-key", server().apiKey(),
                                     "--mail-log", (server().dir() / "proxied-mail.jsonl").string(), "--trusted-proxy",
                                     "127.0.0.1", "--sign-ins-per-client", "2"},
                                    server().dir() / "proxied.log");
    ASSERT_FALSE(url.empty());
    auto from = [&](const std::string& client, const std::string& path, const json& body) {
        return callAt(url, server().apiKey(), "POST", path, body, {}, {{"X-Forwarded-For", "10.9.9.9, " + client}});
    };
    std::string client = "203.0.113." + std::to_string(getpid() % 250);
    EXPECT_EQ(from(client, "/auth/v1/otp", {{"email", uniqueEmail("a")}}).status, 200);
    EXPECT_EQ(from(client, "/auth/v1/otp", {{"email", uniqueEmail("b")}}).status, 200);
    EXPECT_EQ(from(client, "/auth/v1/otp", {{"email", uniqueEmail("c")}}).status, 429);
    // Another client is not held back by that one.
    EXPECT_EQ(from(client + "1", "/auth/v1/otp", {{"email", uniqueEmail("d")}}).status, 200);
    json pairing{{"platform", "linux"}};
    // Pairing has a count of its own: this client has used up its code requests, yet two pairings
    // still start. The third is reported by "slowDown" in the body.
    EXPECT_EQ(from(client, "/functions/v1/pair-start", pairing).body["status"], "pending");
    EXPECT_EQ(from(client, "/functions/v1/pair-start", pairing).body["status"], "pending");
    EXPECT_EQ(from(client, "/functions/v1/pair-start", pairing).body["status"], "slowDown");
    EXPECT_EQ(from(client + "1", "/functions/v1/pair-start", pairing).body["status"], "pending");

    // IPv6 clients count by their /64.
    std::string prefix = "2001:db8:" + std::to_string(getpid() % 9000) + "::";
    // The three addresses differ only in their last digit and so lie in one /64, which makes the
    // third request exceed the limit of two.
    EXPECT_EQ(from(prefix + "1", "/auth/v1/otp", {{"email", uniqueEmail("f")}}).status, 200);
    EXPECT_EQ(from(prefix + "2", "/auth/v1/otp", {{"email", uniqueEmail("g")}}).status, 200);
    EXPECT_EQ(from(prefix + "3", "/auth/v1/otp", {{"email", uniqueEmail("h")}}).status, 429);

    // Without --trusted-proxy the header is not believed.
    server().call("POST", "/auth/v1/otp", {{"email", uniqueEmail("e")}}, {}, {{"X-Forwarded-For", "198.51.100.77"}});
    // The shared server has no --trusted-proxy, so no hit may be recorded under the address the
    // header claimed.
    EXPECT_EQ(server().ownerConnection()->exec("select count(*) from zuno_auth.client_hits where client = '198.51.100.77'").text(0, 0),
              "0");
}

TEST_F(SignInTest, AnAccountGuessingPairingCodesIsStopped) {
    SignedIn guesser = server().signIn(uniqueEmail("guesser"));
    // Started without a session, so the pairing belongs to no account yet and any signed-in
    // account may try to approve it.
    auto started = server().call("POST", "/functions/v1/pair-start", {{"platform", "linux"}});
    std::string real = started.body["userCode"];
    // Builds ten different guesses, from "BBBBCCCC" for i = 0 to "BBBBLLLL" for i = 9.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(server().call("POST", "/functions/v1/pair-deny", {{"userCode", "BBBB" + std::string(4, 'C' + static_cast<char>(i))}},
                                guesser.accessToken).status,
                  404);
    }
    // The code is right this time, so the 429 comes from the account's earlier misses. They were
    // made through pair-deny, so both routes must share one count.
    EXPECT_EQ(server().call("POST", "/functions/v1/pair-approve", {{"userCode", real}}, guesser.accessToken).status, 429);
    // Another account is not affected.
    SignedIn owner = server().signIn(uniqueEmail("owner"));
    // Success here also shows that the refused approval left the pairing open.
    EXPECT_EQ(server().call("POST", "/functions/v1/pair-approve", {{"userCode", real}}, owner.accessToken).status, 200);
}

TEST_F(SignInTest, RequestsWithoutTheKeyOrASessionAreRefusedWithJson) {
    SignedIn session = server().signIn(uniqueEmail("key"));
    struct Case {
        const char* name;
        ApiReply reply;
        int status;
    };
    SyncServer& s = server();
    auto withoutKey = [&](const std::string& path) {
        // callAt() adds the real key only if no apikey header is given, so "wrong" replaces it.
        // The session is valid, which leaves the key as the only reason for the 401.
        return s.call("GET", path, nullptr, session.accessToken, {{"apikey", "wrong"}});
    };
    // The requests run while this array is being built; the loop below only checks the stored
    // replies. The made-up token has the same 43 characters as a real one, so its length does not
    // give it away. The text with the NUL needs its explicit length of 6, or the string would end
    // at "li".
    const Case cases[] = {
        {"wrong API key", withoutKey("/rest/v1/sync_keys"), 401},
        {"no session", s.call("GET", "/rest/v1/sync_keys"), 401},
        {"made-up token", s.call("GET", "/rest/v1/sync_keys", nullptr, std::string(43, 'A')), 401},
        {"unknown route", s.call("GET", "/rest/v1/profiles", nullptr, session.accessToken), 404},
        {"unknown function", s.rpc("drop_everything", json::object(), session.accessToken), 404},
        {"unknown column", s.call("GET", "/rest/v1/sync_keys?select=user_id", nullptr, session.accessToken), 400},
        // A NUL is refused, never cut off where the text meets a C string.
        {"NUL in a text", s.call("POST", "/functions/v1/pair-start", {{"platform", std::string("li\0nux", 6)}}), 400},
        {"NUL in a parameter", s.call("GET", "/rest/v1/sync_keys?select=salt%00", nullptr, session.accessToken), 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reply.status, c.status);
        // replyOf() turns an answer that is not JSON into null, so a plain-text error page fails
        // this check.
        EXPECT_TRUE(c.reply.body.is_object() && c.reply.body.contains("message")) << c.reply.body;
    }
}

}  // namespace
}  // namespace zuno::test
