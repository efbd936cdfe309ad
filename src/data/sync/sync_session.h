#pragma once

// The sync service session of this device and where it is kept: the key-value store, under
// "zuno_sync:session", sealed with the device cipher. Tokens never go anywhere else (no logs,
// no messages, no text form). Main loop only.

#include <optional>
#include <string>

#include "base/task.h"

namespace zuno {

class CredentialCipher;
class SqliteKeyValueStore;

struct Session {
    std::string userId;
    std::string email;  // may be empty (a session from pairing)
    std::string accessToken;
    std::string refreshToken;
    long long expiresAt = 0;  // milliseconds since the epoch

    bool operator==(const Session&) const = default;
};

class SessionStore {
public:
    virtual ~SessionStore() = default;
    // The stored session; none when there is none or it cannot be read back.
    virtual Task<std::optional<Session>> load() = 0;
    // Stores `session`, or removes the stored one for none.
    virtual Task<void> save(std::optional<Session> session) = 0;
};

inline constexpr const char* sessionStoreKey = "zuno_sync:session";

// The program's store: the device-cipher seal of {"userId", "email", "accessToken",
// "refreshToken", "expiresAt"}. A seal that fails to open (another device key, a damaged row)
// loads as none. Saving raises what the cipher or the key-value store raises.
class SealedSessionStore final : public SessionStore {
public:
    SealedSessionStore(SqliteKeyValueStore& values, CredentialCipher& cipher) : values_(values), cipher_(cipher) {}

    Task<std::optional<Session>> load() override;
    Task<void> save(std::optional<Session> session) override;

private:
    SqliteKeyValueStore& values_;
    CredentialCipher& cipher_;
};

}  // namespace zuno
