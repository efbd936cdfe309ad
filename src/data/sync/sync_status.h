#pragma once

// What the sync screen and the application model see of the sync engine: its phase, the signed-in
// address, whether the account has a passphrase, whether an action or a sync is running, when the
// last sync ended, and the last failure's message. Replaced as a whole on every change.

#include <optional>
#include <string>
#include <string_view>

#include "data/records/user_message.h"

namespace zuno {

enum class SyncPhase {
    unavailable,  // the build has no sync service
    signedOut,
    codeSent,  // a one-time code was sent and is awaited
    locked,    // signed in; the passphrase has not been entered on this device
    ready,     // signed in and unlocked: syncing
};

constexpr std::string_view name(SyncPhase phase) {
    switch (phase) {
        case SyncPhase::unavailable: return "unavailable";
        case SyncPhase::signedOut: return "signedOut";
        case SyncPhase::codeSent: return "codeSent";
        case SyncPhase::locked: return "locked";
        case SyncPhase::ready: return "ready";
    }
    return "signedOut";
}

struct SyncStatus {
    SyncPhase phase = SyncPhase::signedOut;
    std::optional<std::string> email = {};
    std::optional<bool> passphraseExists = {};  // none: not known yet
    bool busy = false;                          // a user action is running
    bool syncing = false;
    std::optional<long long> lastSyncAt = {};
    std::optional<UserMessage> error = {};

    bool operator==(const SyncStatus&) const = default;
};

}  // namespace zuno
