// Device pairing end to end against the real service: this computer shows a link, a second
// client plays the signed-in phone that reads the code and the secret from it and approves or
// denies; an expired code and a service that cannot be reached show their notices.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "data/sync/device_pairing.h"
#include "data/sync/sync_test_device.h"
#include "support/fault_proxy.h"
#include "support/loop_wait.h"

namespace zuno::test {
namespace {

// The two keys are filled with different bytes, so swapping them on the way would fail the
// comparison.
const SyncKeys accountKeys{std::vector<unsigned char>(32, 7), std::vector<unsigned char>(32, 9), "account-verifier"};

struct LinkParts {
    std::string query;   // what the service may see
    std::string userCode;
    std::string secret;  // only in the fragment
};

// Splits a link such as BASE/pair?c=AB12#s=xyz into BASE/pair?c=AB12, AB12 and xyz. Both markers
// are three characters long, hence the + 3. If either is missing, all parts are empty.
LinkParts partsOf(const std::string& link) {
    const auto question = link.find("?c=");
    const auto hash = link.find("#s=");
    if (question == std::string::npos || hash == std::string::npos) return {};
    return {link.substr(0, hash), link.substr(question + 3, hash - question - 3), link.substr(hash + 3)};
}

class PairingServiceTest : public SyncServerTest {
protected:
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold.
    static std::string lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    // The computer's pairing through `baseUrl`; the approval signs in with the token as the
    // application model does, and stops the pairing when that worked.
    void startPairing(const std::string& baseUrl) {
        // The device comes first because the pairing is given its client and clock. The callbacks
        // capture the fixture, so they may only run while it exists.
        computer = std::make_unique<SyncTestDevice>(baseUrl, server().apiKey());
        pairing = std::make_unique<DevicePairing>(
            computer->client, "den",
            [this](PairingApproval approval) -> Task<void> {
                // Recorded before signing in, so an approval is counted even if the token is then
                // rejected.
                approvals.push_back(approval);
                co_await computer->client.verifyTokenHash(approval.tokenType, approval.tokenHash);
                // Reached only when the sign-in did not throw, so tests can take stopped() as the
                // sign that it worked.
                pairing->stop();
            },
            [this](const DevicePairingState& state) { states.push_back(state); }, computer->clock);
        pairing->start();
    }
    // Pairing moves on only while the event loop runs, so tests wait through this helper and
    // assert its result. The long limit leaves room for polls to a real service.
    bool waitFor(const std::function<bool()>& condition) { return runLoopUntil(condition, std::chrono::seconds(30)); }
    // Checks for an empty list first, since back() on an empty vector is undefined.
    bool showsCode() { return !states.empty() && states.back().phase == DevicePairingPhase::waiting; }

    std::unique_ptr<SyncTestDevice> computer;
    std::unique_ptr<DevicePairing> pairing;  // after the device: destroyed first
    std::vector<DevicePairingState> states;
    std::vector<PairingApproval> approvals;
};

TEST_F(PairingServiceTest, ThePhoneApprovesThroughTheLinkAndTheComputerSignsInWithTheKeys) {
    SyncTestDevice phone(server().baseUrl(), server().apiKey());
    const Session phoneSession = phone.signIn(lower(uniqueEmail("phone")));

    startPairing(server().baseUrl());
    ASSERT_TRUE(waitFor([&] { return showsCode(); }));
    const DevicePairingState shown = states.back();
    const LinkParts link = partsOf(*shown.link);
    EXPECT_EQ(link.userCode, shown.userCode);
    // The part before the fragment carries the code and nothing else, so the secret is not in what
    // a browser sends when the link is opened.
    EXPECT_EQ(link.query, server().baseUrl() + "/pair?c=" + *shown.userCode);
    EXPECT_EQ(link.secret.size(), 43u);

    // The phone uses only what it read from the link. The service receives the code and the sealed
    // keys, but not the secret needed to open them.
    runUntilComplete(phone.client.pairApprove(link.userCode, sealPairingKeys(link.secret, link.userCode, accountKeys)));
    ASSERT_TRUE(waitFor([&] { return pairing->stopped(); }));
    ASSERT_EQ(approvals.size(), 1u);
    // Equal keys show that the computer opened the sealed data with the secret it had put in its
    // own link.
    EXPECT_EQ(approvals[0].keys, accountKeys);
    // The callback stops the pairing after signing in, so no later state follows this one.
    EXPECT_EQ(states.back().phase, DevicePairingPhase::signingIn);
    const auto session = runUntilComplete(computer->client.currentSession());
    ASSERT_TRUE(session);
    // The computer now has a session of its own for the same user as the phone.
    EXPECT_EQ(session->userId, phoneSession.userId);
}

TEST_F(PairingServiceTest, DeniedAndExpiredCodesAreReplacedWithTheirNotices) {
    SyncTestDevice phone(server().baseUrl(), server().apiKey());
    phone.signIn(lower(uniqueEmail("denier")));
    startPairing(server().baseUrl());
    ASSERT_TRUE(waitFor([&] { return showsCode(); }));
    // Copied out of the list, because later states are appended while the loop runs and a
    // reference could become invalid.
    const std::string first = *states.back().userCode;

    runUntilComplete(phone.client.pairDeny(first));
    // Both conditions are needed: the old code is itself in the waiting phase, so only a different
    // code shows that a replacement has arrived.
    ASSERT_TRUE(waitFor([&] { return showsCode() && states.back().userCode != first; }));
    EXPECT_EQ(states.back().notice, PairingNotice::denied);
    const std::string second = *states.back().userCode;

    // Moves the expiry one second into the past in the service's database, so the test need not
    // wait for the code to run out.
    server().ownerConnection()->exec(
        "update zuno_auth.pairings set expires_at = now() - interval '1 second' where user_code = $1", {second});
    ASSERT_TRUE(waitFor([&] { return showsCode() && states.back().userCode != second; }));
    EXPECT_EQ(states.back().notice, PairingNotice::expired);
    // A replacement brings a new secret as well as a new code, so the earlier link does not reveal
    // it.
    EXPECT_NE(partsOf(*states.back().link).secret, partsOf(*states[0].link).secret);
    // No approval ran here, so nothing else has stopped the polling.
    pairing->stop();
}

TEST_F(PairingServiceTest, AnUnreachableServiceShowsOfflineUntilAPollGetsThrough) {
    FaultProxy proxy(server().baseUrl());
    startPairing(proxy.baseUrl());
    ASSERT_TRUE(waitFor([&] { return showsCode(); }));
    // The failure is set up only after a code is on display, so it hits a poll and not the start
    // of the pairing.
    proxy.failRequest("/functions/v1/pair-poll", 1, 502);
    ASSERT_TRUE(waitFor([&] { return states.back().notice == PairingNotice::offline; }));
    EXPECT_EQ(states.back().phase, DevicePairingPhase::waiting);
    ASSERT_TRUE(waitFor([&] { return !states.back().notice; }));
    // The notice came and went while the code stayed the same, so a short outage does not force
    // the user to begin again.
    EXPECT_EQ(states.back().userCode, states.front().userCode);
    pairing->stop();
}

}  // namespace
}  // namespace zuno::test
