// The sync service client against the real service on a throwaway cluster, with the fault
// proxy in front where a fault is needed: sign-in by emailed code, the sealed session, key
// parameters, push, pull and reset, the 401-refresh-resend rule, lost replies and pairing calls.

#include <string>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "data/sync/device_pairing.h"
#include "data/sync/sync_error.h"
#include "data/sync/sync_test_device.h"
#include "support/fault_proxy.h"
#include "support/loopback_server.h"

namespace zuno::test {
namespace {

// Kind first, then message, as `syncFailureOf` returns them. Two routes end here: a second 401
// after a refresh, and a refresh that the service refuses.
const std::pair<std::string, std::string> signedOutFailure{"auth", "You were signed out of sync. Sign in again."};

class SyncServiceClientTest : public SyncServerTest {
protected:
    // Addresses are compared exactly with what the service returns, so they are lowered before
    // use. The cast to unsigned char is needed because `std::tolower` is undefined for negative
    // values other than EOF.
    static std::string lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    // `slot` owns the device and the returned reference is good only while the slot keeps it.
    // Callers declare the slot after the proxy, so the device is destroyed first and never
    // outlives the proxy it talks to.
    static SyncTestDevice& device(std::unique_ptr<SyncTestDevice>& slot, const std::string& baseUrl) {
        slot = std::make_unique<SyncTestDevice>(baseUrl, server().apiKey());
        return *slot;
    }
    // An account with key parameters whose verifier is `verifier`; the device is signed in.
    static void signInWithKeys(SyncTestDevice& phone, const std::string& email, const std::string& verifier) {
        phone.signIn(email);
        // True means that this call stored the parameters, so the account must not have any yet. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(runUntilComplete(phone.client.createKeyParameters({"AAAAAAAAAAAAAAAAAAAAAA==", 150000, verifier})));
    }
};

TEST_F(SyncServiceClientTest, SignsInByTheEmailedCodeAndKeepsTheSessionSealed) {
    const std::string email = lower(uniqueEmail("reader"));
    SyncTestDevice device(server().baseUrl(), server().apiKey());
    runUntilComplete(device.client.sendCode(email));
    // The wrong code is tried first on purpose: a failed attempt must not use up the emailed code,
    // which is accepted right after.
    EXPECT_EQ(syncFailureOf(device.client.verifyCode(email, "000000")),
              std::make_pair(std::string("code"), std::string("That code is wrong or has expired. Request a new one.")));
    const Session session = runUntilComplete(device.client.verifyCode(email, server().lastCode(email)));
    EXPECT_EQ(session.email, email);
    EXPECT_FALSE(session.userId.empty());
    // Two minutes of slack either way, because the expiry comes from the service while the
    // expectation is worked out from the device's clock.
    EXPECT_NEAR(static_cast<double>(session.expiresAt), static_cast<double>(device.clock.nowMs() + 3'600'000), 120'000);

    // Stored only sealed: no token in the clear, and readable by the next run of the program.
    const std::string stored = device.database->keyValues().get("zuno_sync:session").value_or("");
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find(session.accessToken), std::string::npos);
    EXPECT_EQ(stored.find(session.refreshToken), std::string::npos);
    // A second client on the same session store has no session in memory, so an equal result must
    // have been read back and unsealed.
    SyncServiceClient nextRun(device.sessions, ioJsonTransport(device.transport), server().baseUrl(), server().apiKey(),
                              device.clock);
    EXPECT_EQ(runUntilComplete(nextRun.currentSession()), session);

    // A second code within the minute is refused by the service's rate limit.
    EXPECT_EQ(syncFailureOf(device.client.sendCode(email)),
              std::make_pair(std::string("auth"), std::string("Too many codes requested. Wait a minute, then try again.")));

    runUntilComplete(device.client.signOut());
    EXPECT_FALSE(runUntilComplete(device.client.currentSession()));
    EXPECT_FALSE(device.database->keyValues().get("zuno_sync:session"));
    // The service dropped the session too.
    EXPECT_EQ(server().call("GET", "/rest/v1/sync_keys", nullptr, session.accessToken).status, 401);
}

TEST_F(SyncServiceClientTest, KeyParametersPushPullAndReset) {
    SyncTestDevice device(server().baseUrl(), server().apiKey());
    device.signIn(lower(uniqueEmail("pusher")));
    EXPECT_FALSE(runUntilComplete(device.client.keyParameters()));
    const KeyParameters parameters{"AAECAwQFBgcICQoLDA0ODw==", 150000, "verifier-one"};
    EXPECT_TRUE(runUntilComplete(device.client.createKeyParameters(parameters)));
    // Creating is first come, first served: the second call reports false and leaves the stored
    // parameters alone, as the read that follows confirms.
    EXPECT_FALSE(runUntilComplete(device.client.createKeyParameters({"AAAAAAAAAAAAAAAAAAAAAA==", 150000, "other"})));
    EXPECT_EQ(runUntilComplete(device.client.keyParameters()), parameters);

    AccountPush account{"verifier-one", {{"profile-1", "Anna", 3, 1000, false}}, {}, SettingsRecord{std::nullopt, 1000}};
    auto merges = pushMergesFromJson(runUntilComplete(device.client.push(toJson(account))));
    EXPECT_TRUE(merges.profiles.empty());
    // The progress record names profile-1, which the account push just before it has stored.
    RecordPush records{"verifier-one", {{"profile-1", "pl-1", "vod:7", "MOVIE", 5000, 60000, 2000}}, {}, {}, {}, {}};
    runUntilComplete(device.client.push(toJson(records)));

    // Cursor 0 asks for everything from the start. The cursor that comes back marks what has been
    // delivered, so pulling from it brings no profile again.
    const PullReply page = runUntilComplete(device.client.pull(0));
    EXPECT_EQ(page.verifier, "verifier-one");
    EXPECT_FALSE(page.more);
    EXPECT_GT(page.cursor, 0);
    EXPECT_EQ(page.profiles, account.profiles);
    EXPECT_EQ(page.progress, records.progress);
    EXPECT_EQ(page.settings, account.settings);
    EXPECT_TRUE(runUntilComplete(device.client.pull(page.cursor)).profiles.empty());

    const auto keyChanged = std::make_pair(
        std::string("keyChanged"), std::string("The sync passphrase was reset on another device. Enter the new passphrase."));
    // The verifier in a push must match the one stored for the account. A device still using
    // another passphrase is turned away before its records mix with the others.
    account.verifier = "verifier-two";
    EXPECT_EQ(syncFailureOf(device.client.push(toJson(account))), keyChanged);
    runUntilComplete(device.client.reset());
    EXPECT_FALSE(runUntilComplete(device.client.keyParameters()));
    // Even the verifier that used to be right is refused now: the reset removed the key
    // parameters, so there is nothing left for it to match.
    account.verifier = "verifier-one";
    EXPECT_EQ(syncFailureOf(device.client.push(toJson(account))), keyChanged);
}

TEST_F(SyncServiceClientTest, A401IsRefreshedAndSentAgainOnceAndTwiceSignsOut) {
    FaultProxy proxy(server().baseUrl());
    std::unique_ptr<SyncTestDevice> slot;
    // The class name is required: the local variable `device` is already in scope in its own
    // initializer and hides the helper.
    SyncTestDevice& device = SyncServiceClientTest::device(slot, proxy.baseUrl());
    signInWithKeys(device, lower(uniqueEmail("refreshed")), "v");
    const Session before = *runUntilComplete(device.client.currentSession());

    // The access token is still good by the clock, so only the 401 can cause this refresh. The
    // call nevertheless succeeds, because the client sends the request again with the new token.
    proxy.answer401Once("/rest/v1/");
    EXPECT_TRUE(runUntilComplete(device.client.keyParameters()));
    EXPECT_EQ(proxy.requestCount("/auth/v1/token"), 1u);
    const Session after = *runUntilComplete(device.client.currentSession());
    EXPECT_NE(after.accessToken, before.accessToken);
    // The refresh token changes along with the access token. Both have to be saved, as an outdated
    // refresh token is refused.
    EXPECT_NE(after.refreshToken, before.refreshToken);
    EXPECT_EQ(after.email, before.email);

    // Two are armed: the first meets the pull, the second meets its resend after the refresh. The
    // client then gives up and signs out instead of refreshing in a loop.
    proxy.answer401Once("/rest/v1/");
    proxy.answer401Once("/rest/v1/");
    EXPECT_EQ(syncFailureOf(device.client.pull(0)), signedOutFailure);
    EXPECT_FALSE(runUntilComplete(device.client.currentSession()));
    EXPECT_FALSE(device.database->keyValues().get("zuno_sync:session"));
}

TEST_F(SyncServiceClientTest, ARefusedRefreshSignsOut) {
    SyncTestDevice device(server().baseUrl(), server().apiKey());
    Session session = device.signIn(lower(uniqueEmail("stale")));
    // The refresh token was rotated away by another run: the service refuses it.
    session.refreshToken = "no-longer-valid";
    // Thirty seconds is inside the one-minute limit, so the next client must refresh before it can
    // ask for anything.
    session.expiresAt = device.clock.nowMs() + 30'000;
    runUntilComplete(device.sessions.save(session));
    // The altered session was saved past `device.client`, which may still hold the working one; a
    // new client has to take it from the store.
    SyncServiceClient nextRun(device.sessions, ioJsonTransport(device.transport), server().baseUrl(), server().apiKey(),
                              device.clock);
    EXPECT_EQ(syncFailureOf(nextRun.keyParameters()), signedOutFailure);
    EXPECT_FALSE(device.database->keyValues().get("zuno_sync:session"));
}

TEST_F(SyncServiceClientTest, UnreachableServiceAndLostRepliesAreOffline) {
    const auto offline =
        std::make_pair(std::string("offline"), std::string("Could not reach the sync service. Check the connection."));
    {
        SyncTestDevice nowhere("http://127.0.0.1:" + std::to_string(closedLoopbackPort()), server().apiKey());
        EXPECT_EQ(syncFailureOf(nowhere.client.sendCode("someone@example.test")), offline);
        // Unusable replies make `pairStart` return nullopt, but getting no reply at all is still
        // thrown as offline.
        EXPECT_EQ(syncFailureOf(nowhere.client.pairStart("linux", "den")), offline);
    }
    FaultProxy proxy(server().baseUrl());
    std::unique_ptr<SyncTestDevice> slot;
    SyncTestDevice& device = SyncServiceClientTest::device(slot, proxy.baseUrl());
    signInWithKeys(device, lower(uniqueEmail("lost")), "v");

    // The push reached the service and was stored; only its reply was lost.
    proxy.dropReplies("/rest/v1/rpc/sync_push");
    AccountPush account{"v", {{"profile-9", "Ben", 1, 1000, false}}, {}, std::nullopt};
    // The client cannot tell a lost reply from a lost request, so both are offline. Callers must
    // expect that a push reported as failed may have been stored, as the pull below shows.
    EXPECT_EQ(syncFailureOf(device.client.push(toJson(account))), offline);
    EXPECT_EQ(runUntilComplete(device.client.pull(0)).profiles, account.profiles);

    // One pull is answered with 503 and the next goes through. The session survives, so no new
    // sign-in is needed; the message speaks of saving because push, pull and reset share it.
    proxy.failRequest("/rest/v1/rpc/sync_pull", 1, 503);
    EXPECT_EQ(syncFailureOf(device.client.pull(0)),
              std::make_pair(std::string("server"), std::string("The sync service could not save the changes. Will retry.")));
    EXPECT_EQ(runUntilComplete(device.client.pull(0)).profiles.size(), 1u);
}

TEST_F(SyncServiceClientTest, PairingCallsFromBothSides) {
    SyncTestDevice phone(server().baseUrl(), server().apiKey());
    const Session phoneSession = phone.signIn(lower(uniqueEmail("phone")));
    // The computer has no session until it redeems the token below; starting and polling work
    // without one.
    SyncTestDevice computer(server().baseUrl(), server().apiKey());

    const auto started = runUntilComplete(computer.client.pairStart("linux", "den"));
    ASSERT_TRUE(started);
    EXPECT_EQ(started->status, "pending");
    EXPECT_EQ(started->userCode.size(), 8u);
    EXPECT_EQ(started->verificationUrl, server().baseUrl() + "/pair");
    EXPECT_EQ(runUntilComplete(computer.client.pairPoll(started->deviceCode)).status, "pending");

    // The two codes have separate roles: the phone approves with the user code, while the computer
    // polls with the device code. The sealed keys reach the computer unchanged.
    runUntilComplete(phone.client.pairApprove(started->userCode, "AXNlYWxlZA=="));
    const PairPoll approved = runUntilComplete(computer.client.pairPoll(started->deviceCode));
    ASSERT_EQ(approved.status, "approved");
    EXPECT_EQ(approved.sealedKeys, "AXNlYWxlZA==");
    // Both are optional and are dereferenced next, so the test has to stop here if either is
    // missing.
    ASSERT_TRUE(approved.tokenHash && approved.tokenType);
    // The computer gets a session of its own for the phone's account, and it is saved like one
    // from an emailed code.
    const Session paired = runUntilComplete(computer.client.verifyTokenHash(*approved.tokenType, *approved.tokenHash));
    EXPECT_EQ(paired.userId, phoneSession.userId);
    EXPECT_EQ(*runUntilComplete(computer.client.currentSession()), paired);

    const auto expired = std::make_pair(std::string("code"), std::string("This code has expired"));
    // Everything in a pairing works once: the token hash cannot be redeemed again, the user code
    // cannot be approved again, and a further poll gets "invalid" instead of the sealed keys.
    EXPECT_EQ(syncFailureOf(computer.client.verifyTokenHash(*approved.tokenType, *approved.tokenHash)), expired);
    EXPECT_EQ(syncFailureOf(phone.client.pairApprove(started->userCode, "")), expired);
    EXPECT_EQ(runUntilComplete(computer.client.pairPoll(started->deviceCode)).status, "invalid");
}

}  // namespace
}  // namespace zuno::test
