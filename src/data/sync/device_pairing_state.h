#pragma once

// What the pairing view shows while a device pairing runs: plain values (DevicePairing keeps
// them current).

#include <optional>
#include <string>

namespace zuno {

enum class DevicePairingPhase {
    starting,     // asking for a code
    waiting,      // a code is shown; polling
    signingIn,    // approved; signing in
    unavailable,  // the service offers no pairing now (final until the view is reopened)
};

enum class PairingNotice {
    expired,  // the previous code expired or became invalid
    denied,   // the phone cancelled
    offline,  // the service cannot be reached; retrying
    failed,   // the approved sign-in did not work
};

struct DevicePairingState {
    DevicePairingPhase phase = DevicePairingPhase::starting;
    std::optional<std::string> userCode;
    std::optional<std::string> verificationUrl;
    std::optional<std::string> link;  // holds the secret: shown only as the QR code
    std::optional<PairingNotice> notice;

    DevicePairingState withPhase(DevicePairingPhase value) const;
    DevicePairingState withNotice(std::optional<PairingNotice> value) const;
    DevicePairingState withoutNotice() const { return withNotice(std::nullopt); }
    bool operator==(const DevicePairingState&) const = default;
};

}  // namespace zuno
