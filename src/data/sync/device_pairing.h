#pragma once

// DevicePairing: signs this computer in to sync from a phone that is already signed in and
// unlocked. It asks the service for a code, shows it as a link (the pairing secret travels only
// in the link's fragment, never to the service), polls until the phone approves, denies or the
// code expires, starts over with a fresh code when needed, and on approval opens the account's
// keys that the phone sealed with the secret and hands everything to the approval callback.
// Network failures never end it: they show the `offline` notice and retry. All waits are on
// the injected clock. Main loop only.
//
// One task drives it; at most one wait or request is pending. After stop() no callback is
// called, no request is started, and replies that arrive later are dropped. The object may be
// stopped from inside its callbacks, but must not be destroyed there: stop it, destroy it later.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/task.h"
#include "base/task_scope.h"
#include "data/sync/device_pairing_state.h"
#include "data/sync/pairing_rules.h"
#include "data/sync/sync_crypto.h"

namespace zuno {

class SyncServiceClient;

struct PairingApproval {
    std::string tokenType;
    std::string tokenHash;
    std::optional<SyncKeys> keys;  // none when the phone sent none or they did not open
};


// The pairing secret: 32 secure random bytes as Base64url without padding (43 characters).
std::string newPairingSecret();
std::string toBase64Url(const std::vector<unsigned char>& bytes);
// Accepts the text with or without padding; none when it is not Base64url.
std::optional<std::vector<unsigned char>> fromBase64Url(std::string_view text);
// This computer's name as pairing shows it to the phone; "" when the host name is unreadable.
std::string pairingDeviceName();

// Opens the keys the approving device sealed with `secret` for `userCode`. Raises
// CipherFormatError "Invalid pairing secret" (not 32 bytes of Base64url), "Unsupported pairing
// keys" (not Base64, fewer than 30 bytes, version not 1), "Invalid pairing keys" (cleartext not
// an object with text "enc", "mac" and "verifier", keys not Base64 of 32 bytes);
// CipherAuthenticationError for another secret, user code or any changed byte.
SyncKeys openPairingKeys(std::string_view secret, std::string_view userCode, std::string_view sealedKeys);
// The approving side: seals `keys` for `userCode` under `secret` as openPairingKeys expects.
// Raises CipherFormatError "Invalid pairing secret" for a bad secret.
std::string sealPairingKeys(std::string_view secret, std::string_view userCode, const SyncKeys& keys);

class DevicePairing {
public:
    // Fails when the sign-in did not work; the pairing then starts over with notice `failed`.
    using ApprovalCallback = std::function<Task<void>(PairingApproval)>;
    using StateCallback = std::function<void(const DevicePairingState&)>;
    using SecretGenerator = std::function<std::string()>;

    static constexpr std::string_view platform = "linux";

    // The client and clock must outlive the pairing.
    DevicePairing(SyncServiceClient& client, std::string deviceName, ApprovalCallback onApproval,
                  StateCallback onState, Clock& clock, SecretGenerator newSecret = newPairingSecret);
    DevicePairing(const DevicePairing&) = delete;
    DevicePairing& operator=(const DevicePairing&) = delete;
    ~DevicePairing();

    // Begins without a notice (again after a stop: from a new code).
    void start();
    void stop();

    const DevicePairingState& state() const noexcept { return state_; }
    bool stopped() const noexcept { return stopped_; }

private:
    Task<void> run(std::optional<PairingNotice> notice, std::uint64_t generation);
    Task<void> waitSeconds(long long seconds);
    void setState(DevicePairingState state);

    SyncServiceClient& client_;
    std::string deviceName_;
    ApprovalCallback onApproval_;
    StateCallback onState_;
    Clock& clock_;
    SecretGenerator newSecret_;
    DevicePairingState state_;
    bool stopped_ = true;
    std::uint64_t generation_ = 0;  // a driving task runs only while this is the one it began with
    int callbackDepth_ = 0;  // inside a callback, the driving task must not be destroyed
    std::string deviceCode_;
    std::string secret_;
    long long interval_ = 5;
    TaskScope driver_;
};

}  // namespace zuno
