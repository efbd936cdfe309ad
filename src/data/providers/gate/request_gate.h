#pragma once

// ProviderRequestGate: the one gate that every request to a provider or the metadata server
// passes. Per host it runs requests strictly one after another, spaces successful ones 2 to 2.5
// seconds apart, refuses requests while the host cools down after errors or rate limits, and
// keeps that state in a ProviderThrottleStore so that it survives a restart. Every failure it
// lets out is a ProviderException (or the action's own error). Runs on the main loop.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "base/clock.h"
#include "base/http.h"
#include "base/mutex.h"
#include "base/task.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/provider_exception.h"

namespace zuno {

// All values in milliseconds.
struct ProviderRequestPolicy {
    long long minimumSpacing = 2000;
    long long spacingJitter = 500;
    long long rateLimitCooldown = 300000;
    long long maximumCooldown = 3600000;
    long long failureCooldown = 30000;
};

// An HTTP status of 400 or more, raised by an action inside execute() and turned there into a
// ProviderException; it never leaves the gate.
class ProviderHttpFailure : public std::runtime_error {
public:
    ProviderHttpFailure(int statusCode, std::optional<std::string> retryAfter);

    int statusCode() const noexcept { return statusCode_; }
    // The raw "Retry-After" value.
    const std::optional<std::string>& retryAfter() const noexcept { return retryAfter_; }
    // Set once the gate has recorded this rate limit, so that it is not counted twice.
    bool recorded() const noexcept { return recorded_; }
    void markRecorded() noexcept { recorded_ = true; }

private:
    int statusCode_;
    std::optional<std::string> retryAfter_;
    bool recorded_ = false;
};

// Milliseconds to wait according to a "Retry-After" value (delay seconds or an HTTP date),
// counted from `nowMs`; 0 when it is absent or unusable.
long long retryAfterMillis(const std::optional<std::string>& value, long long nowMs);

class ProviderRequestGate {
public:
    // `store` and `clock` must outlive the gate.
    ProviderRequestGate(ProviderThrottleStore& store, Clock& clock, ProviderRequestPolicy policy = {});
    ProviderRequestGate(const ProviderRequestGate&) = delete;
    ProviderRequestGate& operator=(const ProviderRequestGate&) = delete;

    // Runs `action` (a callable returning Task<R>) in `host`'s turn and returns its result.
    // Operations on one host (any case) run one at a time in the order they were asked for,
    // whether earlier ones succeeded or failed; different hosts run independently. Raises the
    // paused ProviderException without running `action` while the host cools down; maps a
    // TransportError or ProviderHttpFailure of the action to a ProviderException; lets every
    // other error of the action through unchanged. The host's turn is taken at the call.
    //
    // From a coroutine, make the action a named variable and pass std::move(action): GCC 12
    // relocates a closure temporary inside a co_await expression bytewise, and the strings it
    // captured are then freed twice.
    template <typename Action>
    auto execute(std::string host, Action action) -> std::invoke_result_t<Action&> {
        using Result = typename std::invoke_result_t<Action&>::value_type;
        std::string key = hostKey(host);
        Slot& slot = slots_[key];  // slots are never removed
        return slot.turns.withLock([this, key, action = std::move(action)]() mutable {
            return runTurn<Result>(this, key, std::move(action));
        });
    }

    // Records an HTTP 429 of `host` at once (before the action's turn ends) and marks `failure`
    // recorded.
    void recordRateLimit(const std::string& host, ProviderHttpFailure& failure);

    const ProviderRequestPolicy& policy() const noexcept { return policy_; }

private:
    struct Slot {
        Mutex turns;
        // Before this the next request waits.
        std::optional<MonotonicTime> nextAllowedAt;
        // Until this requests are refused; none before the first failure.
        std::optional<MonotonicTime> pausedUntil;
    };

    template <typename Result, typename Action>
    static Task<Result> runTurn(ProviderRequestGate* gate, std::string key, Action action) {
        co_await gate->awaitTurn(key);
        if constexpr (std::is_void_v<Result>) {
            try {
                co_await action();
            } catch (const TransportError& error) {
                gate->raiseTransportFailure(key, error);
            } catch (ProviderHttpFailure& failure) {
                gate->raiseHttpFailure(key, failure);
            }
            gate->recordSuccess(key);
        } else {
            std::optional<Result> result;
            try {
                result.emplace(co_await action());
            } catch (const TransportError& error) {
                gate->raiseTransportFailure(key, error);
            } catch (ProviderHttpFailure& failure) {
                gate->raiseHttpFailure(key, failure);
            }
            gate->recordSuccess(key);
            co_return std::move(*result);
        }
    }

    static std::string hostKey(const std::string& host);

    // Pause check, spacing wait, pause check again.
    Task<void> awaitTurn(std::string key);
    void checkPause(const std::string& key, const ProviderThrottleState& state) const;
    void recordSuccess(const std::string& key);
    ProviderThrottleState recordFailure(const std::string& key, const ProviderHttpFailure& failure);
    [[noreturn]] void raiseTransportFailure(const std::string& key, const TransportError& error);
    [[noreturn]] void raiseHttpFailure(const std::string& key, ProviderHttpFailure& failure);

    ProviderThrottleStore& store_;
    Clock& clock_;
    ProviderRequestPolicy policy_;
    std::map<std::string, Slot> slots_;
};

}  // namespace zuno
