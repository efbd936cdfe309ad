#pragma once

// The pure rules of device pairing that the pairing host and the pairing view share: the link,
// the shown code, the poll interval, the device name and which verification addresses may be
// shown. Defined with the pairing host.

#include <string>
#include <string_view>

namespace zuno {

class PairingRules {
public:
    // The link shown as the QR code: verification address, "?c=", user code, "#s=", secret.
    static std::string link(std::string_view verificationUrl, std::string_view userCode, std::string_view secret);
    // An 8-character code as "ABCD-EFGH"; any other code unchanged.
    static std::string displayCode(std::string_view code);
    // The next poll interval in seconds: 5 more after "slowDown", else the same.
    static long long nextDelay(long long interval, std::string_view status);
    // The device name from a host name: a trailing ".local" removed, trimmed, cut to its first
    // 60 characters.
    static std::string deviceNameFromHost(std::string_view hostName);
    // Whether a verification address from the service may be shown and put into the link,
    // which carries the pairing secret: an https address with a host, or a plain http one
    // only on a loopback host (a service run on this computer). No user information, spaces
    // or control characters.
    static bool acceptsVerificationUrl(std::string_view url);
};

}  // namespace zuno
