#pragma once

// SyncServiceClient: the program's whole view of the sync service. One method per operation;
// a session kept in the sealed session store, used while it has more than a minute left and
// refreshed one caller at a time; every failure mapped once to a SyncError with its user text.
// It never retries on its own beyond the one refresh-and-resend after a 401. Main loop only.
//
// Every request carries "apikey" (the client key), "Content-Type" and "Accept"
// ("application/json"); an authenticated one also "Authorization: Bearer <access token>".
// Every operation of an unconfigured client (empty base address) raises SyncError `config`
// "Sync is not available in this build." before any network activity.
//
// Failures common to every operation: the transport's `offline` errors; for an authenticated
// request, `auth` "Sign in to sync." without a session, and `auth` "You were signed out of
// sync. Sign in again." (session dropped) when a refresh is refused (400, 401, 403) or a request
// is answered 401 both before and after a forced refresh; `server` "Could not reach the sync
// service." (session kept) when a refresh fails otherwise; `server` "The sync service sent an
// unexpected reply." for a session reply of the wrong shape.

#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/json.h"
#include "base/mutex.h"
#include "base/task.h"
#include "data/sync/sync_crypto.h"
#include "data/sync/sync_records.h"
#include "data/sync/sync_session.h"
#include "data/sync/sync_transport.h"

namespace zuno {

// The reply to a pairing start that offers a code ("pending") or asks to wait ("slowDown").
struct PairStart {
    std::string status;
    std::string deviceCode;
    std::string userCode;
    std::string verificationUrl;
    long long interval = 5;  // seconds
    std::optional<long long> retryIn;  // seconds
    bool operator==(const PairStart&) const = default;
};

// The reply to a pairing poll: "pending", "slowDown", "approved", "denied", "expired",
// "invalid" or anything else the service says.
struct PairPoll {
    std::string status;
    std::optional<std::string> tokenHash;
    std::optional<std::string> tokenType;
    std::optional<std::string> sealedKeys;
    bool operator==(const PairPoll&) const = default;
};

class SyncServiceClient {
public:
    // `baseUrl` loses its trailing "/"s; empty means this build has no service. The store, the
    // clock (and whatever the transport refers to) must outlive the client.
    SyncServiceClient(SessionStore& store, JsonTransport transport, std::string baseUrl, std::string clientKey,
                      Clock& clock);
    SyncServiceClient(const SyncServiceClient&) = delete;
    SyncServiceClient& operator=(const SyncServiceClient&) = delete;

    bool configured() const noexcept { return !baseUrl_.empty(); }
    const std::string& baseUrl() const noexcept { return baseUrl_; }

    // Asks for a one-time code by email. 429: `auth` "Too many codes requested. Wait a minute,
    // then try again."; any other status outside 2xx: `server` "Could not send the code. Check
    // the email address and try again.".
    Task<void> sendCode(std::string email);

    // Signs in with the emailed code and stores the session (its email falls back to `email`).
    // 400, 401, 403: `code` "That code is wrong or has expired. Request a new one."; other
    // refusals: `server` "Could not verify the code. Try again.".
    Task<Session> verifyCode(std::string email, std::string code);

    // Signs in with a pairing token and stores the session (email empty when the reply has
    // none). 400, 401, 403: `code` "This code has expired"; other refusals as verifyCode.
    Task<Session> verifyTokenHash(std::string type, std::string hash);

    // Logs the session out at the service when there is one, ignoring every failure of that,
    // and drops it here in every case. Raises only `config`.
    Task<void> signOut();

    // The account's key parameters, or none when it has none yet. Refusals: `server` "Could not
    // read the sync settings."; an iteration count outside the supported bounds: `server` "The
    // sync service sent an unexpected reply." (never run).
    Task<std::optional<KeyParameters>> keyParameters();
    // Creates the account's key parameters: true when created, false when it already had some
    // (409). Other refusals: `server` "Could not save the sync passphrase.".
    Task<bool> createKeyParameters(KeyParameters parameters);

    // The database functions. A refusal whose body says "sync_key_changed": `keyChanged` "The
    // sync passphrase was reset on another device. Enter the new passphrase."; any other status
    // outside 2xx: `server` "The sync service could not save the changes. Will retry.".
    // push sends {"changes": changes} and gives the reply's body (none when empty).
    Task<std::optional<Json>> push(Json changes);
    // One page of at most 500 rows after `since`; a reply of the wrong shape raises `server`
    // "The sync service sent an unexpected reply.".
    Task<PullReply> pull(long long since);
    // Erases the account's records and key parameters at the service.
    Task<Json> reset();

    // Unauthenticated. None when the service offers no pairing now (any status but 200 and 400,
    // a body that is not an object, a "status" other than "pending" and "slowDown").
    Task<std::optional<PairStart>> pairStart(std::string platform, std::string deviceName);
    // Raises `server` "Signing in with a phone is not available right now." when the reply
    // carries no text "status".
    Task<PairPoll> pairPoll(std::string deviceCode);

    // The approving device's side (a signed-in phone; the tool plays it): approves `userCode`
    // handing over `sealedKeys` (see DevicePairing::sealPairingKeys), or denies it. 404 or 410:
    // `code` "This code has expired"; other refusals: `server` "Signing in with a phone is not
    // available right now.".
    Task<void> pairApprove(std::string userCode, std::string sealedKeys);
    Task<void> pairDeny(std::string userCode);

    // The session in memory, loaded from the store on the first call of the program run.
    Task<std::optional<Session>> currentSession();

private:
    struct Reply {
        int status = 0;
        std::optional<Json> body;
    };

    Task<Reply> call(std::string method, std::string path, std::optional<Json> body, bool authenticated,
                     std::map<std::string, std::string> extraHeaders = {});
    Task<Reply> rpc(std::string name, Json parameters);
    Task<Session> validSession();
    Task<Session> refresh(bool forced);
    Task<Session> refreshNow(bool forced);
    Task<void> storeSession(std::optional<Session> session);
    Session sessionFromReply(const std::optional<Json>& body, const std::string& fallbackEmail) const;
    std::map<std::string, std::string> baseHeaders() const;
    void requireConfigured() const;

    SessionStore& store_;
    JsonTransport transport_;
    std::string baseUrl_;
    std::string clientKey_;
    Clock& clock_;
    std::optional<Session> session_;
    bool sessionLoaded_ = false;
    Mutex refreshLock_;
};

}  // namespace zuno
