// Device pairing: start, poll, approval or denial by a signed-in account, the one-time token.

#include "server/sync_server_fixture.h"

namespace zuno::test {
namespace {

using nlohmann::json;

// Wraps the three requests of a pairing. The new device starts it and polls with its deviceCode,
// without an access token; a signed-in account decides with the userCode and its own token.
class PairingTest : public SyncServerTest {
protected:
    static json start() {
        auto started = server().call("POST", "/functions/v1/pair-start", {{"platform", "linux"}, {"deviceName", "den"}});
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(started.status, 200) << started.body;
        return started.body;
    }
    static ApiReply poll(const json& started) {
        // If the object has no deviceCode, value gives an empty string instead of throwing, and
        // the server's answer shows the failure.
        return server().call("POST", "/functions/v1/pair-poll", {{"deviceCode", started.value("deviceCode", "")}});
    }
    // The action completes the route, so "approve" calls pair-approve. extra is a copy that gains
    // the userCode; an approval can carry the sealedKeys in it.
    static ApiReply decide(const std::string& action, const std::string& userCode, const SignedIn& who, json extra = json::object()) {
        extra["userCode"] = userCode;
        return server().call("POST", "/functions/v1/pair-" + action, extra, who.accessToken);
    }
};

TEST_F(PairingTest, ApprovedPairingSignsInOnceWithTheSealedKeys) {
    SignedIn phone = server().signIn(uniqueEmail("phone"));
    json started = start();
    EXPECT_EQ(started["status"], "pending");
    std::string userCode = started["userCode"];
    EXPECT_EQ(userCode.size(), 8u);
    EXPECT_EQ(started["deviceCode"].get<std::string>().size(), 43u);
    EXPECT_EQ(started["verificationUrl"], server().baseUrl() + "/pair");
    EXPECT_EQ(started["interval"], 5);
    EXPECT_EQ(poll(started).body["status"], "pending");

    // The phone types the code as shown, with its dash and in lower case.
    std::string shown = userCode.substr(0, 4) + "-" + userCode.substr(4);
    // tolower is undefined for negative values, hence the step through unsigned char.
    for (char& c : shown) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto approved = decide("approve", shown, phone, {{"sealedKeys", "AXNlYWxlZCBrZXlz"}});
    ASSERT_EQ(approved.status, 200) << approved.body;

    // This poll normally falls within the five-second interval after the previous one, yet it must
    // report the approval: a decision comes before the slow-down answer.
    auto polled = poll(started);
    ASSERT_EQ(polled.body["status"], "approved") << polled.body;
    EXPECT_EQ(polled.body["tokenType"], "magiclink");
    EXPECT_EQ(polled.body["sealedKeys"], "AXNlYWxlZCBrZXlz");
    std::string token = polled.body["tokenHash"];

    // The token goes to the ordinary verify route, with token_hash in place of an address and a
    // mailed code. The session it opens belongs to the account that approved.
    auto signedIn = server().call("POST", "/auth/v1/verify", {{"type", "magiclink"}, {"token_hash", token}});
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_EQ(signedIn.body["user"]["id"], phone.userId);
    EXPECT_EQ(server().call("GET", "/rest/v1/sync_keys", nullptr, signedIn.body["access_token"]).status, 200);

    // Once only; and the pairing is over.
    EXPECT_EQ(server().call("POST", "/auth/v1/verify", {{"type", "magiclink"}, {"token_hash", token}}).status, 403);
    // A finished pairing shows in two ways: poll names it in the body's status, while decide gets
    // a 404.
    EXPECT_EQ(poll(started).body["status"], "invalid");
    EXPECT_EQ(decide("approve", userCode, phone).status, 404);
}

// Each part starts a pairing of its own, so one outcome cannot affect the next. Expiry is brought
// about by changing the stored times instead of waiting.
TEST_F(PairingTest, DeniedExpiredAndUnknownCodes) {
    SignedIn phone = server().signIn(uniqueEmail("denier"));

    json denied = start();
    EXPECT_EQ(decide("deny", denied["userCode"], phone).status, 200);
    EXPECT_EQ(poll(denied).body["status"], "denied");
    // A decision is final: the same code cannot be approved after a denial.
    EXPECT_EQ(decide("approve", denied["userCode"], phone).status, 404);

    json expired = start();
    server().ownerConnection()->exec("update zuno_auth.pairings set expires_at = now() - interval '1 second' where user_code = $1",
                                     {expired["userCode"].get<std::string>()});
    EXPECT_EQ(poll(expired).body["status"], "expired");
    EXPECT_EQ(decide("approve", expired["userCode"], phone).status, 404);

    // An approval whose token was not used in time.
    json late = start();
    ASSERT_EQ(decide("approve", late["userCode"], phone).status, 200);
    // Polling is what delivers the token, so it has to come before the token's time is cut short.
    std::string token = poll(late).body["tokenHash"];
    // The current time is enough here, because the verify request comes later and finds the limit
    // already reached.
    server().ownerConnection()->exec("update zuno_auth.pairings set token_expires_at = now() where user_code = $1",
                                     {late["userCode"].get<std::string>()});
    EXPECT_EQ(server().call("POST", "/auth/v1/verify", {{"type", "magiclink"}, {"token_hash", token}}).status, 403);

    // Three kinds of bad request are told apart: an unknown device code is a normal reply with
    // status invalid, a missing one is a 400, and an approval without an access token is a 401.
    EXPECT_EQ(poll(json{{"deviceCode", "made-up"}}).body["status"], "invalid");
    EXPECT_EQ(server().call("POST", "/functions/v1/pair-poll", json::object()).status, 400);
    EXPECT_EQ(server().call("POST", "/functions/v1/pair-approve", {{"userCode", late["userCode"]}}).status, 401);
}

TEST_F(PairingTest, PollingFasterThanTheIntervalSlowsDown) {
    json started = start();
    EXPECT_EQ(poll(started).body["status"], "pending");
    // Sent right after the first poll, so inside the interval of 5 seconds; the reply raises that
    // interval to 10.
    auto hurried = poll(started);
    EXPECT_EQ(hurried.body["status"], "slowDown");
    EXPECT_EQ(hurried.body["interval"], 10);
}

}  // namespace
}  // namespace zuno::test
