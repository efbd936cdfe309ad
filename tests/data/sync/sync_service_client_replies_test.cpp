// The sync service client against a scripted service: how each status and reply shape maps to
// a result or a SyncError, when the session is refreshed, and that an unconfigured client never
// touches the network. (The real service is in sync_service_client_test.cpp.)

#include "data/sync/sync_service_client.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/when_all.h"
#include "data/sync/sync_error.h"
#include "data/sync/scripted_sync_service.h"
#include "support/fake_clock.h"

namespace zuno {
namespace {

using test::MemorySessionStore;
using ScriptedService = test::ScriptedSyncService;

Json sessionReply(const std::string& access, std::optional<long long> expiresAt = std::nullopt) {
    Json reply{{"access_token", access}, {"refresh_token", "refresh-" + access}, {"user", {{"id", "user-1"}, {"email", "a@b.test"}}}};
    if (expiresAt) reply["expires_at"] = *expiresAt;
    return reply;
}

class ScriptedClientTest : public ::testing::Test {
protected:
    // `client` is built from `store`, `service` and `clock`, so it must stay declared after them:
    // members are constructed in declaration order. The base URL ends in a slash here and has none
    // in other tests; requests carry a single slash either way.
    ScriptedClientTest() : client(store, service.transport(), "https://sync.example/", "publishable", clock) {}

    // Writes straight into the store, past the client. Call it before the client under test first
    // reads its session, or build a new client, since an earlier one may have seen other tokens.
    void signedInUntil(long long expiresAt) {
        store.stored = Session{"user-1", "a@b.test", "old-access", "old-refresh", expiresAt};
    }
    // The failure of `task`, as kind and message; "none" when it succeeds.
    template <typename T>
    static std::pair<std::string, std::string> failureOf(Task<T> task) {
        // Only a SyncError counts as a failure to compare. Another exception leaves the helper and
        // fails the test, and a successful result is dropped.
        try {
            runUntilComplete(std::move(task));
        } catch (const SyncError& error) {
            return {std::string(syncErrorKindName(error.kind())), error.what()};
        }
        return {"none", ""};
    }

    // Milliseconds, so 1'800'000'000 in seconds; an `expires_at` of 1'900'000'000 therefore lies
    // in the future. Exact expiry checks depend on the clock standing still between the call and
    // the comparison.
    FakeClock clock{1'800'000'000'000};
    MemorySessionStore store;
    ScriptedService service;
    SyncServiceClient client;
};

TEST_F(ScriptedClientTest, UnconfiguredClientFailsEveryOperationWithoutTheNetwork) {
    SyncServiceClient unconfigured(store, service.transport(), "", "publishable", clock);
    // With an hour left on a stored session, a missing sign-in cannot be the reason for these
    // failures.
    signedInUntil(clock.nowMs() + 3'600'000);
    const std::pair<std::string, std::string> config{"config", "Sync is not available in this build."};
    EXPECT_EQ(failureOf(unconfigured.sendCode("a@b.test")), config);
    EXPECT_EQ(failureOf(unconfigured.verifyCode("a@b.test", "123456")), config);
    EXPECT_EQ(failureOf(unconfigured.verifyTokenHash("magiclink", "h")), config);
    EXPECT_EQ(failureOf(unconfigured.signOut()), config);
    EXPECT_EQ(failureOf(unconfigured.keyParameters()), config);
    EXPECT_EQ(failureOf(unconfigured.createKeyParameters({"s", 150000, "v"})), config);
    EXPECT_EQ(failureOf(unconfigured.push(Json::object())), config);
    EXPECT_EQ(failureOf(unconfigured.pull(0)), config);
    EXPECT_EQ(failureOf(unconfigured.reset()), config);
    EXPECT_EQ(failureOf(unconfigured.pairStart("linux", "den")), config);
    EXPECT_EQ(failureOf(unconfigured.pairPoll("d")), config);
    // The unconfigured client shares the recording transport, so even one request from the calls
    // above would show up here.
    EXPECT_TRUE(service.requests.empty());
}

TEST_F(ScriptedClientTest, RequestsCarryTheKeyTheJsonHeadersAndTheToken) {
    signedInUntil(clock.nowMs() + 3'600'000);
    // An empty array is a valid answer meaning that the account has no key parameters yet; the
    // client turns it into an empty optional, not an error.
    service.answer = [](const JsonRequest&) { return JsonResponse{200, Json::array()}; };
    EXPECT_FALSE(runUntilComplete(client.keyParameters()));
    // Stops the test before `front()` is used on an empty list. Exactly one request also shows
    // that a session with an hour left is not refreshed first.
    ASSERT_EQ(service.requests.size(), 1u);
    const JsonRequest& sent = service.requests.front();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.url, "https://sync.example/rest/v1/sync_keys?select=salt,iterations,verifier");
    EXPECT_EQ(sent.headers.at("apikey"), "publishable");
    EXPECT_EQ(sent.headers.at("Content-Type"), "application/json");
    EXPECT_EQ(sent.headers.at("Accept"), "application/json");
    EXPECT_EQ(sent.headers.at("Authorization"), "Bearer old-access");
}

TEST_F(ScriptedClientTest, StatusesMapToTheirErrors) {
    signedInUntil(clock.nowMs() + 3'600'000);
    struct Case {
        const char* what;
        int status;
        Json body;
        // Held as a function, not a task, so that each call is made only after the reply for its
        // row has been scripted.
        std::function<Task<void>()> call;
        std::string kind;
        std::string message;
    };
    // Gives calls with different result types the one type that the table holds. The inner task is
    // taken by value, so it lives in the coroutine's own frame and outlasts the expression that
    // created it.
    auto ignore = [](auto task) -> Task<void> { co_await std::move(task); };
    // A null body stands for a reply without one. The two iteration rows guard the range: 99999 is
    // too low although 150000 is accepted elsewhere, and 1e300 fits no integer type, so it has to
    // be refused before conversion. A 400 from pull means a changed key only with the message
    // shown; other texts are plain server errors. In the last row the 500 outweighs a body that
    // says "approved".
    const Case cases[] = {
        {"send 429", 429, nullptr, [&] { return client.sendCode("a@b.test"); }, "auth",
         "Too many codes requested. Wait a minute, then try again."},
        {"send 500", 500, nullptr, [&] { return client.sendCode("a@b.test"); }, "server",
         "Could not send the code. Check the email address and try again."},
        {"verify 400", 400, nullptr, [&] { return ignore(client.verifyCode("a@b.test", "1")); }, "code",
         "That code is wrong or has expired. Request a new one."},
        {"verify 500", 500, nullptr, [&] { return ignore(client.verifyCode("a@b.test", "1")); }, "server",
         "Could not verify the code. Try again."},
        {"token 403", 403, nullptr, [&] { return ignore(client.verifyTokenHash("magiclink", "h")); }, "code",
         "This code has expired"},
        {"verify odd reply", 200, Json{{"access_token", "a"}}, [&] { return ignore(client.verifyCode("a@b.test", "1")); },
         "server", "The sync service sent an unexpected reply."},
        {"keys 500", 500, nullptr, [&] { return ignore(client.keyParameters()); }, "server",
         "Could not read the sync settings."},
        {"keys iterations", 200, Json::array({{{"salt", "s"}, {"iterations", 99999}, {"verifier", "v"}}}),
         [&] { return ignore(client.keyParameters()); }, "server", "The sync service sent an unexpected reply."},
        {"keys huge iterations", 200, Json::array({{{"salt", "s"}, {"iterations", 1e300}, {"verifier", "v"}}}),
         [&] { return ignore(client.keyParameters()); }, "server", "The sync service sent an unexpected reply."},
        {"create 500", 500, nullptr, [&] { return ignore(client.createKeyParameters({"s", 150000, "v"})); }, "server",
         "Could not save the sync passphrase."},
        {"pull key changed", 400, Json{{"code", "P0001"}, {"message", "sync_key_changed"}},
         [&] { return ignore(client.pull(0)); }, "keyChanged",
         "The sync passphrase was reset on another device. Enter the new passphrase."},
        {"pull other 400", 400, Json{{"message", "something else"}}, [&] { return ignore(client.pull(0)); }, "server",
         "The sync service could not save the changes. Will retry."},
        {"push 503", 503, nullptr, [&] { return ignore(client.push(Json::object())); }, "server",
         "The sync service could not save the changes. Will retry."},
        {"reset 500", 500, nullptr, [&] { return ignore(client.reset()); }, "server",
         "The sync service could not save the changes. Will retry."},
        {"pull odd reply", 200, Json::array(), [&] { return ignore(client.pull(0)); }, "server",
         "The sync service sent an unexpected reply."},
        {"poll without status", 200, Json{{"tokenHash", "h"}}, [&] { return ignore(client.pairPoll("d")); }, "server",
         "Signing in with a phone is not available right now."},
        {"poll 500", 500, Json{{"status", "approved"}}, [&] { return ignore(client.pairPoll("d")); }, "server",
         "Signing in with a phone is not available right now."},
    };
    // All rows share one client and one session. A row that lost the session would make later data
    // calls fail with an auth error instead of their own.
    for (const auto& c : cases) {
        service.answer = [&c](const JsonRequest&) {
            return JsonResponse{c.status, c.body.is_null() ? std::nullopt : std::optional<Json>(c.body)};
        };
        EXPECT_EQ(failureOf(c.call()), std::make_pair(c.kind, c.message)) << c.what;
    }
    // A conflict is an answer, not a failure: false tells the caller that key parameters already
    // exist and that its own were not stored.
    service.answer = [](const JsonRequest&) { return JsonResponse{409, Json{{"message", "exists"}}}; };
    EXPECT_FALSE(runUntilComplete(client.createKeyParameters({"s", 150000, "v"})));
}

TEST_F(ScriptedClientTest, SessionRepliesFillTheirGaps) {
    // No expiry given: one hour from receipt. No email: the typed address.
    service.answer = [](const JsonRequest&) {
        return JsonResponse{200, Json{{"access_token", "a"}, {"refresh_token", "r"}, {"user", {{"id", "u"}}}}};
    };
    // Worked through, the missing expiry becomes 1'800'000'000'000 + 3'600'000 =
    // 1'800'003'600'000.
    const Session typed = runUntilComplete(client.verifyCode("typed@b.test", "123456"));
    EXPECT_EQ(typed, (Session{"u", "typed@b.test", "a", "r", clock.nowMs() + 3'600'000}));
    // The session handed back and the one saved must be identical, or the next run would continue
    // with different data.
    EXPECT_EQ(store.stored, typed);
    // From a pairing token: no address to fall back on.
    EXPECT_EQ(runUntilComplete(client.verifyTokenHash("magiclink", "h")).email, "");
    // expires_at wins, in seconds.
    service.answer = [](const JsonRequest&) { return JsonResponse{200, sessionReply("b", 1'900'000'000)}; };
    EXPECT_EQ(runUntilComplete(client.verifyCode("x@b.test", "1")).expiresAt, 1'900'000'000'000);
    EXPECT_EQ(runUntilComplete(client.verifyCode("x@b.test", "1")).email, "a@b.test");
}

TEST_F(ScriptedClientTest, ASessionIsRefreshedWhenAMinuteOrLessIsLeft) {
    // Answers by URL, because one call may send a refresh and then its own request, and each needs
    // a different shape. The clock is divided by 1000 since `sessionReply` takes seconds.
    service.answer = [this](const JsonRequest& request) {
        if (request.url.find("/auth/v1/token") != std::string::npos) {
            return JsonResponse{200, sessionReply("new-access", clock.nowMs() / 1000 + 3600)};
        }
        return JsonResponse{200, Json::array()};
    };
    // One millisecond above the limit: 60'001 left goes out with the old token, while 60'000
    // further down triggers a refresh.
    signedInUntil(clock.nowMs() + 60'001);
    runUntilComplete(client.keyParameters());
    EXPECT_EQ(service.count("/auth/v1/token"), 0u);

    // Drops the earlier request so that index 0 below is the refresh.
    service.requests.clear();
    SyncServiceClient fresh(store, service.transport(), "https://sync.example", "publishable", clock);
    signedInUntil(clock.nowMs() + 60'000);
    // Two requests that find the session expiring refresh it once.
    runUntilComplete(whenAll(fresh.keyParameters(), fresh.keyParameters()));
    EXPECT_EQ(service.count("/auth/v1/token"), 1u);
    const JsonRequest& refresh = service.requests[0];
    EXPECT_EQ(refresh.url, "https://sync.example/auth/v1/token?grant_type=refresh_token");
    EXPECT_EQ(refresh.body, (Json{{"refresh_token", "old-refresh"}}));
    // The refresh token in the body is the credential here; the expiring access token is not sent
    // along.
    EXPECT_EQ(refresh.headers.count("Authorization"), 0u);
    EXPECT_EQ(service.requests.back().headers.at("Authorization"), "Bearer new-access");
    EXPECT_EQ(store.stored->accessToken, "new-access");
    EXPECT_EQ(store.stored->email, "a@b.test");
}

TEST_F(ScriptedClientTest, RefreshFailuresSignOutOnlyWhenRefused) {
    for (int status : {400, 401, 403, 500}) {
        service.answer = [status](const JsonRequest&) { return JsonResponse{status, std::nullopt}; };
        // One second left forces a refresh before the pull, so the scripted status is the answer
        // to the refresh.
        signedInUntil(clock.nowMs() + 1000);
        // A new client for each status keeps a sign-out in one round from deciding the next.
        SyncServiceClient fresh(store, service.transport(), "https://sync.example", "publishable", clock);
        const auto failure = failureOf(fresh.pull(0));
        // A 500 says nothing about the refresh token, so the session is kept for a later attempt.
        // The message is the refresh's own; a 500 to the pull itself would speak of changes that
        // could not be saved.
        if (status == 500) {
            EXPECT_EQ(failure, std::make_pair(std::string("server"), std::string("Could not reach the sync service.")));
            EXPECT_TRUE(store.stored);
        } else {
            EXPECT_EQ(failure, std::make_pair(std::string("auth"), std::string("You were signed out of sync. Sign in again.")))
                << status;
            EXPECT_FALSE(store.stored) << status;
            // The sign-out is reported once. After that there is no session at all, and the client
            // asks for a sign-in instead.
            EXPECT_EQ(failureOf(fresh.pull(0)), std::make_pair(std::string("auth"), std::string("Sign in to sync.")));
        }
    }
}

TEST_F(ScriptedClientTest, PairingRepliesOfferACodeOrNothing) {
    struct Case {
        int status;
        Json body;
        std::optional<PairStart> expected;
    };
    // "slowDown" is passed on even with status 400, because the caller needs `retryIn`; its
    // missing interval becomes 5 and its missing texts stay empty. An error status, a 500 or a
    // reply that is not an object gives nullopt and no exception.
    const Case cases[] = {
        {200, Json{{"status", "pending"}, {"deviceCode", "d"}, {"userCode", "ABCDEFGH"}, {"verificationUrl", "https://v"}, {"interval", 3}},
         PairStart{"pending", "d", "ABCDEFGH", "https://v", 3, std::nullopt}},
        {400, Json{{"status", "slowDown"}, {"retryIn", 2}}, PairStart{"slowDown", "", "", "", 5, 2}},
        {200, Json{{"status", "error"}}, std::nullopt},
        {500, Json{{"status", "pending"}}, std::nullopt},
        {200, Json::array(), std::nullopt},
    };
    for (const auto& c : cases) {
        service.answer = [&c](const JsonRequest&) { return JsonResponse{c.status, c.body}; };
        EXPECT_EQ(runUntilComplete(client.pairStart("linux", "den")), c.expected) << c.body;
    }
    EXPECT_EQ(service.requests.back().body, (Json{{"platform", "linux"}, {"deviceName", "den"}}));
    // No session is set up in this test: starting a pairing has to work on a device that is not
    // signed in.
    EXPECT_EQ(service.requests.back().headers.count("Authorization"), 0u);
}

}  // namespace
}  // namespace zuno
