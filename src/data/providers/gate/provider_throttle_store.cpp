#include "data/providers/gate/provider_throttle_store.h"

#include <cmath>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "data/storage/sqlite_key_value_store.h"

namespace zuno {

namespace {

// One field of the stored record: missing or null is 0, a fraction is truncated, anything that
// is not a number (or does not fit) makes the whole record unreadable.
std::optional<long long> readField(const nlohmann::json& record, const char* name) {
    auto found = record.find(name);
    if (found == record.end() || found->is_null()) return 0;
    if (found->is_number_integer() && !found->is_number_unsigned()) return found->get<long long>();
    if (found->is_number_unsigned()) {
        auto value = found->get<unsigned long long>();
        if (value > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(value);
    }
    if (found->is_number_float()) {
        double value = std::trunc(found->get<double>());
        // 2^63 itself does not fit; every double below it does.
        constexpr double limit = 9223372036854775808.0;
        if (!std::isfinite(value) || value >= limit || value < -limit) return std::nullopt;
        return static_cast<long long>(value);
    }
    return std::nullopt;
}

ProviderThrottleState decode(const std::string& text) {
    auto record = nlohmann::json::parse(text, nullptr, false);
    if (!record.is_object()) return {};
    auto nextRequestAt = readField(record, "nextRequestAt");
    auto cooldownUntil = readField(record, "cooldownUntil");
    auto lastLimitedAt = readField(record, "lastLimitedAt");
    auto limitStrikes = readField(record, "limitStrikes");
    if (!nextRequestAt || !cooldownUntil || !lastLimitedAt || !limitStrikes) return {};
    return {*nextRequestAt, *cooldownUntil, *lastLimitedAt, *limitStrikes};
}

std::string encode(const ProviderThrottleState& state) {
    nlohmann::json record = {
        {"nextRequestAt", state.nextRequestAt},
        {"cooldownUntil", state.cooldownUntil},
        {"lastLimitedAt", state.lastLimitedAt},
        {"limitStrikes", state.limitStrikes},
    };
    return record.dump();
}

}  // namespace

std::string KeyValueProviderThrottleStore::keyFor(const std::string& host) {
    return std::string(keyPrefix) + text::toLower(host);
}

ProviderThrottleState KeyValueProviderThrottleStore::read(const std::string& host) const {
    if (store_ == nullptr) return {};
    try {
        auto stored = store_->get(keyFor(host));
        return stored ? decode(*stored) : ProviderThrottleState{};
    } catch (const std::exception&) {
        return {};  // an unreadable record only costs the spacing and cooldown it held
    }
}

ProviderThrottleState KeyValueProviderThrottleStore::update(const std::string& host, const Change& change) {
    auto next = change(read(host));
    if (store_ != nullptr) {
        try {
            store_->set(keyFor(host), encode(next));
        } catch (const std::exception&) {
            // The gate goes on with the new state in memory; only a restart would forget it.
        }
    }
    return next;
}

}  // namespace zuno
