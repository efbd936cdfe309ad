#pragma once

// The per-host throttle record of the request gate (next allowed start, cooldown, rate-limit
// strikes) and where it is kept, so that cooldowns and spacing survive a restart. Runs on the
// main loop; reads and writes are synchronous.

#include <functional>
#include <string>
#include <string_view>

namespace zuno {

class SqliteKeyValueStore;

// All times are wall-clock ms since the epoch; every field is 0 until set.
struct ProviderThrottleState {
    long long nextRequestAt = 0;  // the next request should not start before this
    long long cooldownUntil = 0;  // requests are refused until this
    long long lastLimitedAt = 0;  // time of the last HTTP 429
    long long limitStrikes = 0;   // recent HTTP 429 answers, 0 to 16

    ProviderThrottleState withNextRequestAt(long long value) const {
        auto copy = *this;
        copy.nextRequestAt = value;
        return copy;
    }
    ProviderThrottleState withCooldownUntil(long long value) const {
        auto copy = *this;
        copy.cooldownUntil = value;
        return copy;
    }
    ProviderThrottleState withLastLimitedAt(long long value) const {
        auto copy = *this;
        copy.lastLimitedAt = value;
        return copy;
    }
    ProviderThrottleState withLimitStrikes(long long value) const {
        auto copy = *this;
        copy.limitStrikes = value;
        return copy;
    }

    bool operator==(const ProviderThrottleState&) const = default;
};

class ProviderThrottleStore {
public:
    using Change = std::function<ProviderThrottleState(const ProviderThrottleState&)>;

    virtual ~ProviderThrottleStore() = default;
    // The record of `host` (any case); the all-zero state when there is none or it is unreadable.
    virtual ProviderThrottleState read(const std::string& host) const = 0;
    // Replaces the record with change(old) in one step and returns the new state, which stands
    // even when it could not be written.
    virtual ProviderThrottleState update(const std::string& host, const Change& change) = 0;
};

// Keeps each host's record in the key-value store under "provider_throttle:" + the host in lower
// case, as a JSON object of four integers. Only the host name is stored: never a path, query or
// user name. A null store reads as empty and ignores writes.
class KeyValueProviderThrottleStore final : public ProviderThrottleStore {
public:
    static constexpr std::string_view keyPrefix = "provider_throttle:";

    // `store` must outlive this object.
    explicit KeyValueProviderThrottleStore(SqliteKeyValueStore* store) noexcept : store_(store) {}

    ProviderThrottleState read(const std::string& host) const override;
    ProviderThrottleState update(const std::string& host, const Change& change) override;

    static std::string keyFor(const std::string& host);

private:
    SqliteKeyValueStore* store_;
};

}  // namespace zuno
