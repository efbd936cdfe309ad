// Device pairing against a scripted service on virtual time: the waits between starts and
// polls, slow-downs, the notices, restarts with a new code, opening the sealed keys, and stop.
// The rules and the sealed-key format are checked on their own. (Pairing with the real service
// is in device_pairing_service_test.cpp.)

#include "data/sync/device_pairing.h"

#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/aes_gcm.h"
#include "base/base64.h"
#include "data/sync/scripted_sync_service.h"
#include "data/sync/sync_error.h"
#include "data/sync/sync_service_client.h"
#include "support/fake_clock.h"
#include "support/loop_wait.h"

namespace zuno {
namespace {

using test::runLoopUntil;

// The two keys are filled with different bytes, so a mix-up of one with the other would show in a
// comparison.
const SyncKeys phoneKeys{std::vector<unsigned char>(32, 1), std::vector<unsigned char>(32, 2), "verifier"};

// The n-th secret the pairing under test makes (a real one: 32 bytes, here all n).
std::string testSecret(int n) { return toBase64Url(std::vector<unsigned char>(32, static_cast<unsigned char>(n))); }

// The device code is derived from the user code, so a test can tell from a poll's body which start
// it belongs to. The interval is in seconds, while the fake clock counts milliseconds.
JsonResponse pending(long long interval = 5, const std::string& userCode = "ABCDEFGH") {
    return {200, Json{{"status", "pending"}, {"deviceCode", "device-" + userCode}, {"userCode", userCode},
                      {"verificationUrl", "https://sync.example/pair"}, {"interval", interval}}};
}

JsonResponse polled(const std::string& status, Json extra = Json::object()) {
    extra["status"] = status;
    return {200, extra};
}

// The service as pairing sees it: start and poll replies in order (a poll with none left is
// "pending"; a reply of status 0 is a transport failure), and when each request came.
class PairingTest : public ::testing::Test {
protected:
    PairingTest() {
        // The end of the address decides which queue answers; a request that is not a start counts
        // as a poll. The time is noted before the reply is chosen, so failed requests appear in
        // the time lists too.
        service.answer = [this](const JsonRequest& request) {
            const bool start = request.url.ends_with("/pair-start");
            (start ? startTimes : pollTimes).push_back(clock.elapsedMs());
            auto& queue = start ? starts : polls;
            JsonResponse reply = queue.empty() ? polled("pending") : queue.front();
            if (!queue.empty()) queue.pop_front();
            // Thrown after the reply was taken from the queue, so a scripted failure happens once
            // and the next request gets the next reply.
            if (reply.status == 0) throw SyncError(SyncErrorKind::offline, "offline");
            return reply;
        };
    }

    void startPairing() {
        pairing = std::make_unique<DevicePairing>(
            client, "den",
            [this](PairingApproval approval) -> Task<void> {
                approvals.push_back(approval);
                // Throws before stop is reached, so the pairing is still running and has to deal
                // with the failed sign-in itself. On success the callback stops the pairing from
                // inside its own call, which the pairing must tolerate.
                if (failApproval) throw SyncError(SyncErrorKind::auth, "Pairing sign-in failed");
                pairing->stop();
                co_return;
            },
            [this](const DevicePairingState& state) { states.push_back(state); }, clock,
            [this] { return testSecret(++secrets); });
        // Started after the assignment, because the approval callback reaches the object through
        // the pairing member.
        pairing->start();
    }
    bool runUntil(const std::function<bool()>& condition) { return runLoopUntil(condition); }

    FakeClock clock;
    test::MemorySessionStore store;
    test::ScriptedSyncService service;
    // Built from the store, the service and the clock, which therefore have to be declared above
    // it.
    SyncServiceClient client{store, service.transport(), "https://sync.example", "publishable", clock};
    std::deque<JsonResponse> starts;
    std::deque<JsonResponse> polls;
    std::vector<long long> startTimes;
    std::vector<long long> pollTimes;
    std::vector<DevicePairingState> states;
    std::vector<PairingApproval> approvals;
    bool failApproval = false;
    // Counts the secrets handed out, so the first code uses testSecret(1), the second
    // testSecret(2), and so on.
    int secrets = 0;
    // Declared last and so destroyed first, while the lists, the client and the clock used by its
    // callbacks still exist.
    std::unique_ptr<DevicePairing> pairing;
};

TEST_F(PairingTest, StartSlowDownsWaitAtLeastFiveSecondsAndAnIntervalOfZeroPollsEverySecond) {
    // The first reply asks for 2 seconds but the wait is raised to 5, so the second start comes at
    // 5000. That reply names no time and costs 30 seconds, giving 35000. An interval of 0 is
    // raised to 1 second, so the polls follow at 36000, 37000 and 38000.
    starts = {{400, Json{{"status", "slowDown"}, {"retryIn", 2}}}, {400, Json{{"status", "slowDown"}}}, pending(0)};
    startPairing();
    ASSERT_TRUE(runUntil([&] { return pollTimes.size() >= 3; }));
    EXPECT_EQ(startTimes, (std::vector<long long>{0, 5000, 35000}));
    EXPECT_EQ(pollTimes, (std::vector<long long>{36000, 37000, 38000}));
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), (DevicePairingState{DevicePairingPhase::waiting, "ABCDEFGH", "https://sync.example/pair",
                                                  "https://sync.example/pair?c=ABCDEFGH#s=" + testSecret(1), std::nullopt}));
    // The exact bodies show that the secret does not go to the service: a start carries the
    // platform and device name, a poll the device code alone. The secret appears in the link after
    // the #, a part that browsers do not send to a server.
    EXPECT_EQ(service.requests.front().body, (Json{{"platform", "linux"}, {"deviceName", "den"}}));
    EXPECT_EQ(service.requests.back().body, (Json{{"deviceCode", "device-ABCDEFGH"}}));
}

TEST_F(PairingTest, PollSlowDownsAddFiveSecondsAndPendingKeepsTheInterval) {
    starts = {pending(5)};
    // The first poll comes after 5 seconds. Each slow-down adds 5 for good, so the gaps grow to 10
    // and then 15. The pending reply and the incomplete approval leave it at 15, which gives
    // 30000, 45000, 60000 and 75000.
    polls = {polled("slowDown"), polled("slowDown"), polled("pending"), polled("approved", {{"tokenHash", "h"}})};
    startPairing();
    ASSERT_TRUE(runUntil([&] { return pollTimes.size() >= 6; }));
    // An approval without a token type is no approval: polling goes on.
    EXPECT_EQ(pollTimes, (std::vector<long long>{5000, 15000, 30000, 45000, 60000, 75000}));
    EXPECT_TRUE(approvals.empty());
}

TEST_F(PairingTest, FailedRequestsShowOfflineAndRetryUntilTheNextSuccessfulPoll) {
    // The failed start is repeated after 15 seconds, and the code it then gets is first polled 5
    // seconds later, at 20000. Three failed polls wait 10 seconds each; the success at 50000
    // brings the wait back to 5, hence 55000.
    starts = {{0, std::nullopt}, pending(5)};
    polls = {{0, std::nullopt}, {0, std::nullopt}, {0, std::nullopt}, polled("pending")};
    startPairing();
    ASSERT_TRUE(runUntil([&] { return pollTimes.size() >= 5; }));
    EXPECT_EQ(startTimes, (std::vector<long long>{0, 15000}));
    // Twice the interval after each failure; the interval itself is unchanged.
    EXPECT_EQ(pollTimes, (std::vector<long long>{20000, 30000, 40000, 50000, 55000}));
    std::vector<std::optional<PairingNotice>> notices;
    for (const auto& state : states) notices.push_back(state.notice);
    // The start's offline notice stays with the first code until a poll succeeds.
    EXPECT_EQ(notices, (std::vector<std::optional<PairingNotice>>{PairingNotice::offline, std::nullopt,
                                                                   PairingNotice::offline, PairingNotice::offline,
                                                                   PairingNotice::offline, std::nullopt}));
    // The start had failed, so there was no code to show yet and the phase is still starting.
    EXPECT_EQ(states[0].phase, DevicePairingPhase::starting);
}

TEST_F(PairingTest, ExpiredAndDeniedCodesStartOverWithANewCodeAndANotice) {
    starts = {pending(5, "AAAAAAAA"), pending(5, "BBBBBBBB"), pending(5, "CCCCCCCC"), pending(5, "DDDDDDDD")};
    // A poll status of invalid is handled like an expired code: a new start and the expired
    // notice.
    polls = {polled("expired"), polled("denied"), polled("invalid")};
    startPairing();
    ASSERT_TRUE(runUntil([&] { return startTimes.size() >= 4; }));
    ASSERT_EQ(states.size(), 4u);
    const std::optional<PairingNotice> expected[] = {std::nullopt, PairingNotice::expired, PairingNotice::denied,
                                                     PairingNotice::expired};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(states[i].phase, DevicePairingPhase::waiting);
        EXPECT_EQ(states[i].notice, expected[i]) << i;
        // A new secret for every code.
        EXPECT_EQ(states[i].link, "https://sync.example/pair?c=" + std::string(4 * 2, char('A' + i)) + "#s=" +
                                      testSecret(static_cast<int>(i + 1)));
    }
}

TEST_F(PairingTest, NoPairingAtTheServiceIsUnavailableForGood) {
    // A 503 without a body means that pairing is not offered. It is final, unlike a transport
    // failure, which is retried.
    starts = {{503, std::nullopt}};
    startPairing();
    ASSERT_TRUE(runUntil([&] { return !states.empty(); }));
    EXPECT_EQ(states.back().phase, DevicePairingPhase::unavailable);
    EXPECT_FALSE(states.back().userCode);
    clock.advance(3'600'000);
    // The condition is never true, so the loop just runs for 50 ms of real time. That gives a
    // stray retry the chance to show up after the hour that was skipped on the fake clock.
    runLoopUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(clock.pendingDelays(), 0u);
}

TEST_F(PairingTest, ApprovalOpensTheSealedKeysAndAFailedSignInStartsOver) {
    starts = {pending(5, "AAAAAAAA"), pending(5, "BBBBBBBB")};
    // Both replies are sealed with testSecret(1). That fits the first code, but by the second one
    // the pairing uses testSecret(2), so those keys cannot be opened.
    polls = {polled("approved", {{"tokenHash", "hash-1"}, {"tokenType", "magiclink"},
                                 {"sealedKeys", sealPairingKeys(testSecret(1), "AAAAAAAA", phoneKeys)}}),
             polled("approved", {{"tokenHash", "hash-2"}, {"tokenType", "magiclink"},
                                 {"sealedKeys", sealPairingKeys(testSecret(1), "BBBBBBBB", phoneKeys)}})};
    failApproval = true;
    startPairing();
    ASSERT_TRUE(runUntil([&] { return approvals.size() == 1 && startTimes.size() == 2; }));
    EXPECT_EQ(approvals[0].tokenType, "magiclink");
    EXPECT_EQ(approvals[0].tokenHash, "hash-1");
    EXPECT_EQ(approvals[0].keys, phoneKeys);
    // The failed sign-in leads to a second start, and its notice is shown together with the new
    // code.
    EXPECT_EQ(states.back().notice, PairingNotice::failed);
    EXPECT_EQ(states.back().userCode, "BBBBBBBB");

    // Keys sealed with another secret do not open: the sign-in goes ahead without them.
    failApproval = false;
    ASSERT_TRUE(runUntil([&] { return approvals.size() == 2; }));
    EXPECT_EQ(approvals[1].tokenHash, "hash-2");
    // Keys that do not open are left empty and the token is still used, so the approval is not
    // lost with them.
    EXPECT_FALSE(approvals[1].keys);
    EXPECT_EQ(states.back().phase, DevicePairingPhase::signingIn);
    EXPECT_FALSE(states.back().notice);
    EXPECT_TRUE(pairing->stopped());
    EXPECT_EQ(clock.pendingDelays(), 0u);
}

TEST_F(PairingTest, AfterStopALateReplyChangesNothing) {
    starts = {pending(5)};
    // Handled normally, this reply would cause a new start. After stop it must not, so the request
    // count stays at one start and one poll.
    polls = {polled("expired")};
    startPairing();
    // Stopped while the first poll is on its way.
    ASSERT_TRUE(runUntil([&] { return service.count("/pair-poll") == 1; }));
    pairing->stop();
    // Taken after stop, so a state reported by stop itself would not count as a late change.
    const auto seen = states.size();
    clock.advance(600'000);
    runLoopUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(states.size(), seen);
    EXPECT_EQ(service.requests.size(), 2u);
    EXPECT_EQ(clock.pendingDelays(), 0u);

    // Started again: from a new code.
    starts = {pending(5, "ZZZZZZZZ")};
    pairing->start();
    ASSERT_TRUE(runUntil([&] { return states.size() > seen; }));
    EXPECT_EQ(states.back().userCode, "ZZZZZZZZ");
}

TEST_F(PairingTest, AVerificationAddressThatIsNotHttpsIsNoPairingAndShowsNoLink) {
    for (const std::string address : {"http://sync.example/pair", "", "javascript:alert(1)"}) {
        SCOPED_TRACE(address);
        states.clear();
        // Starts from a valid reply and changes just the address, so nothing else can be the
        // reason for the refusal.
        JsonResponse start = pending();
        (*start.body)["verificationUrl"] = address;
        starts = {start};
        startPairing();
        ASSERT_TRUE(runUntil([&] { return !states.empty(); }));
        EXPECT_EQ(states.back().phase, DevicePairingPhase::unavailable);
        for (const auto& state : states) EXPECT_FALSE(state.link) << "the secret never leaves in a link";
        EXPECT_EQ(clock.pendingDelays(), 0u) << "no polling";
        // Ends this round's pairing before the next address is tried, so a request still under way
        // cannot add to the states of the next round.
        pairing.reset();
    }
}

TEST(PairingRulesTest, OnlyHttpsVerificationAddressesOrPlainHttpOnLoopback) {
    struct Case {
        std::string url;
        bool accepted;
    };
    const Case cases[] = {
        {"https://sync.example/pair", true},
        {"HTTPS://sync.example:8443", true},
        {"http://127.0.0.1:54321/pair", true},
        {"http://localhost/pair", true},
        {"http://[::1]:80/pair", true},
        {"http://sync.example/pair", false},
        {"http://127.0.0.1.evil.example/pair", false},
        {"http://localhost@evil.example/pair", false},
        {"https://user@sync.example/pair", false},
        {"https:///pair", false},
        {"https://sync.example/pa ir", false},
        {"ftp://sync.example/pair", false},
        {"sync.example/pair", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(PairingRules::acceptsVerificationUrl(c.url), c.accepted) << c.url;
}

TEST(PairingRulesTest, CodesDelaysNamesAndLinks) {
    EXPECT_EQ(PairingRules::displayCode("ABCDEFGH"), "ABCD-EFGH");
    // In these two cases the eight-letter code is split in the middle, while the six-letter one is
    // returned as it is.
    EXPECT_EQ(PairingRules::displayCode("ABCDEF"), "ABCDEF");
    EXPECT_EQ(PairingRules::nextDelay(5, "slowDown"), 10);
    EXPECT_EQ(PairingRules::nextDelay(5, "pending"), 5);
    EXPECT_EQ(PairingRules::link("https://v/pair", "ABCDEFGH", "s3"), "https://v/pair?c=ABCDEFGH#s=s3");
    struct Case {
        std::string host;
        std::string name;
    };
    // Surrounding spaces go, and so does the ending .local, but just as a complete ending, so
    // .localdomain stays. The result is cut to 60 characters.
    const Case cases[] = {
        {"studio.local", "studio"},
        {"  studio  ", "studio"},
        {"studio.localdomain", "studio.localdomain"},
        {std::string(70, 'x'), std::string(60, 'x')},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PairingRules::deviceNameFromHost(c.host), c.name) << c.host;
    // The real host name differs from machine to machine, so the limit is the one thing that can
    // be checked.
    EXPECT_LE(pairingDeviceName().size(), 60u);
}

TEST(PairingKeysTest, SecretsAndSealedKeysRoundTripAndRefuseWhatIsWrong) {
    const std::string secret = newPairingSecret();
    // 32 bytes are 256 bits; at 6 bits per character that makes 42.67, so 43 characters without
    // padding.
    EXPECT_EQ(secret.size(), 43u);
    EXPECT_EQ(secret.find('='), std::string::npos);
    EXPECT_EQ(fromBase64Url(secret)->size(), 32u);
    EXPECT_EQ(fromBase64Url(secret + "="), fromBase64Url(secret));
    EXPECT_NE(newPairingSecret(), secret);

    const std::string sealed = sealPairingKeys(secret, "ABCDEFGH", phoneKeys);
    EXPECT_EQ(openPairingKeys(secret, "ABCDEFGH", sealed), phoneKeys);
    // The user code is bound into the sealed text, so one wrong letter in it fails authentication
    // exactly as a wrong secret does in the next check.
    EXPECT_THROW(openPairingKeys(secret, "ABCDEFGX", sealed), CipherAuthenticationError);
    EXPECT_THROW(openPairingKeys(newPairingSecret(), "ABCDEFGH", sealed), CipherAuthenticationError);

    // Turns the outcome into text so that one table can cover the different messages. An exception
    // of another type is not caught and fails the test.
    auto failure = [&](std::string_view useSecret, const std::string& keys) -> std::string {
        try {
            openPairingKeys(useSecret, "ABCDEFGH", keys);
        } catch (const CipherFormatError& error) {
            return error.what();
        } catch (const CipherAuthenticationError&) {
            return "authentication";
        }
        return "opened";
    };
    const auto key = *fromBase64Url(secret);
    // Seals arbitrary text with the right key and the right bound code, so such a payload
    // authenticates and the checks after decryption are reached. The version can be chosen to test
    // its refusal separately.
    auto sealText = [&](const std::string& clear, std::uint8_t version) {
        return sealAesGcm(key, asBytes(clear), asBytes("zuno-pairing:ABCDEFGH"), version);
    };
    std::vector<unsigned char> twentyNine(29, 0);
    twentyNine[0] = 1;
    struct Case {
        std::string secret;
        std::string keys;
        std::string failure;
    };
    // The order of the checks shows in the messages. A bad secret is reported although the sealed
    // keys are fine. A payload that is too short, has version 2 or is not base64 is unsupported,
    // before authentication matters. The last three authenticate, but their contents are no usable
    // keys.
    const Case cases[] = {
        {"short", sealed, "Invalid pairing secret"},
        {secret, base64Encode(twentyNine), "Unsupported pairing keys"},
        {secret, sealText(syncKeysToJson(phoneKeys).dump(), 2), "Unsupported pairing keys"},
        {secret, "%%%", "Unsupported pairing keys"},
        {secret, sealText(R"({"enc":"AAAA","mac":"AAAA","verifier":"v"})", 1), "Invalid pairing keys"},
        {secret, sealText(R"({"enc":1})", 1), "Invalid pairing keys"},
        {secret, sealText("not json", 1), "Invalid pairing keys"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.secret, c.keys), c.failure) << c.keys;
}

}  // namespace
}  // namespace zuno
