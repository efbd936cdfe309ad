#pragma once

// SyncError: the one failure of the sync service client, the sync engine and pairing. Its
// message is user-visible English text (the interface localises it); it never carries a token,
// a key or an address.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "data/records/user_message.h"

namespace zuno {

enum class SyncErrorKind {
    offline,     // the service is not reachable or too slow
    auth,        // no valid session, or sign-in refused
    code,        // a wrong or expired one-time code or pairing token
    keyChanged,  // the account's passphrase was reset on another device
    server,      // any other refusal, or a malformed reply
    config,      // the build has no service address
    locked,      // a wrong passphrase (raised by the engine)
};

// The value's name, as written in the enumeration ("keyChanged").
std::string_view syncErrorKindName(SyncErrorKind kind);

class SyncError : public std::runtime_error {
public:
    SyncError(SyncErrorKind kind, UserMessage message)
        : std::runtime_error(message.text), kind_(kind), message_(std::move(message)) {}
    SyncErrorKind kind() const noexcept { return kind_; }
    // The text with its string-table key; what() is the English text.
    const UserMessage& userMessage() const noexcept { return message_; }

private:
    SyncErrorKind kind_;
    UserMessage message_;
};

}  // namespace zuno
