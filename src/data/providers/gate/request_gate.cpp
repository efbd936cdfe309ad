/*
 * Serializes the timing rules for requests to one host: a turn waits out the spacing, a success
 * sets the next spacing, and a failure sets a cooldown and becomes a ProviderException. Each
 * deadline is kept twice, as a monotonic time in the host's slot and as wall-clock ms in the
 * throttle store, and the later of the two wins. The slot is immune to changes of the system
 * clock, while the store still knows the deadline after a restart. The raise functions run inside
 * the catch blocks of runTurn and record the failure before they throw, so the next turn already
 * sees the cooldown.
 */
#include "data/providers/gate/request_gate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <string_view>

#include "base/text.h"
#include "data/records/error_text.h"

namespace zuno {

namespace {

// HTTP 429 answers count as strikes of one series while they come less than a day apart.
constexpr long long strikeWindow = 86400000;
constexpr long long maximumStrikes = 16;
// A larger delay-seconds value means "a very long time" just as well and keeps every sum of
// times far from overflowing.
constexpr long long maximumRetryAfterSeconds = 100LL * 365 * 24 * 3600;

constexpr ErrorText secureConnectionText = errorText::secureConnection;
constexpr ErrorText connectText = errorText::connect;
constexpr ErrorText credentialsText = errorText::credentialsRejected;

UserMessage requestLimitText(int status, long long seconds) {
    return {errorText::requestLimitKey, {status, seconds}, errorText::requestLimit(status, seconds)};
}

UserMessage requestsPausedText(long long seconds) {
    return {errorText::requestsPausedKey, {seconds}, errorText::requestsPaused(seconds)};
}

// Milliseconds from `now` until `until`, 0 when it has passed; never overflows for any stored
// value because it subtracts only when `until` is ahead.
long long remainingUntil(long long until, long long now) { return until > now ? until - now : 0; }

long long remainingUntil(MonotonicTime until, MonotonicTime now) { return until > now ? (until - now).count() : 0; }

// Rounds up so that a pause with any time left is never shown as 0 seconds: 1 ms gives 1, 1500 ms
// gives 2.
long long ceilSeconds(long long ms) { return ms / 1000 + (ms % 1000 > 0 ? 1 : 0); }

// "-?\d+"
bool isDelaySeconds(std::string_view value) {
    if (!value.empty() && value.front() == '-') value.remove_prefix(1);
    // A lone "-" is empty by now and does not count as a number.
    return !value.empty() && std::all_of(value.begin(), value.end(), text::isAsciiDigit);
}

// The result of from_chars goes unchecked because parseHttpDate has already proved these positions
// to be digits. Leading zeros are fine: "08" gives 8.
int numberAt(std::string_view text, std::size_t offset, std::size_t length) {
    int value = 0;
    std::from_chars(text.data() + offset, text.data() + offset + length, value);
    return value;
}

// The IMF-fixdate form "Sun, 06 Nov 1994 08:49:37 GMT", in wall-clock ms; none when it is not
// a real date. Parsed by hand: the result must not depend on the process locale or time zone.
std::optional<long long> parseHttpDate(std::string_view value) {
    constexpr std::string_view shape = "aaa, 00 aaa 0000 00:00:00 GMT";
    if (value.size() != shape.size()) return std::nullopt;
    // In the shape, "a" stands for any letter and "0" for any digit; every other character must
    // match exactly. Passing this makes the fixed offsets used below valid.
    for (std::size_t i = 0; i < shape.size(); ++i) {
        bool fits = shape[i] == 'a' ? text::isAsciiLetter(value[i]) : shape[i] == '0' ? text::isAsciiDigit(value[i]) : value[i] == shape[i];
        if (!fits) return std::nullopt;
    }
    constexpr std::array<std::string_view, 7> weekdays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    constexpr std::array<std::string_view, 12> months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (std::find(weekdays.begin(), weekdays.end(), value.substr(0, 3)) == weekdays.end()) return std::nullopt;
    auto month = std::find(months.begin(), months.end(), value.substr(8, 3));
    if (month == months.end()) return std::nullopt;

    using namespace std::chrono;
    // Month names count from 0 and chrono months from 1: "Nov" is at index 10 and becomes month
    // 11.
    year_month_day date{year(numberAt(value, 12, 4)), std::chrono::month(static_cast<unsigned>(month - months.begin() + 1)),
                        day(static_cast<unsigned>(numberAt(value, 5, 2)))};
    int hours = numberAt(value, 17, 2);
    int minutes = numberAt(value, 20, 2);
    int seconds = numberAt(value, 23, 2);
    // ok() rejects days the month does not have, such as 31 Feb. Second 60 is let through for leap
    // seconds and rolls over into the next minute.
    if (!date.ok() || hours > 23 || minutes > 59 || seconds > 60) return std::nullopt;
    auto at = sys_days(date) + std::chrono::hours(hours) + std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
    return duration_cast<milliseconds>(at.time_since_epoch()).count();
}

}  // namespace

ProviderHttpFailure::ProviderHttpFailure(int statusCode, std::optional<std::string> retryAfter)
    : std::runtime_error("Provider returned HTTP " + std::to_string(statusCode) + "."),
      statusCode_(statusCode),
      retryAfter_(std::move(retryAfter)) {}

long long retryAfterMillis(const std::optional<std::string>& value, long long nowMs) {
    if (!value) return 0;
    auto trimmed = text::trim(*value);
    if (trimmed.empty()) return 0;
    if (isDelaySeconds(trimmed)) {
        long long seconds = 0;
        auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), seconds);
        // A value too long for long long, such as one of 20 digits, yields 0, so the caller falls
        // back to its own cooldown.
        if (error == std::errc::result_out_of_range) return 0;  // does not parse as an integer
        if (seconds <= 0) return 0;
        // The cap comes before the multiplication, which could otherwise overflow. "120" gives
        // 120000.
        return std::min(seconds, maximumRetryAfterSeconds) * 1000;
    }
    if (auto date = parseHttpDate(trimmed)) return remainingUntil(*date, nowMs);
    return 0;
}

ProviderRequestGate::ProviderRequestGate(ProviderThrottleStore& store, Clock& clock, ProviderRequestPolicy policy)
    : store_(store), clock_(clock), policy_(policy) {}

std::string ProviderRequestGate::hostKey(const std::string& host) { return text::toLower(host); }

// The key is taken by value because the coroutine suspends and needs its own copy afterwards.
Task<void> ProviderRequestGate::awaitTurn(std::string key) {
    auto state = store_.read(key);
    checkPause(key, state);
    // A record written just before a restart may lie further ahead than any spacing; it never
    // holds a request back longer than one full spacing.
    long long persistedWait =
        std::min(remainingUntil(state.nextRequestAt, clock_.nowMs()), policy_.minimumSpacing + policy_.spacingJitter);
    const Slot& slot = slots_[key];
    long long slotWait = slot.nextAllowedAt ? remainingUntil(*slot.nextAllowedAt, clock_.monotonicNow()) : 0;
    // The in-memory wait is missing after a restart and the stored one can be off when the wall
    // clock is changed, so the longer one counts. If the clock is set back an hour, the stored
    // wait is still cut to 2500 ms under the default policy.
    long long wait = std::max(persistedWait, slotWait);
    if (wait > 0) co_await clock_.delay(Milliseconds(wait));
    // The record is read afresh because recordRateLimit can start a cooldown while this turn
    // sleeps.
    checkPause(key, store_.read(key));
}

void ProviderRequestGate::checkPause(const std::string& key, const ProviderThrottleState& state) const {
    long long now = clock_.nowMs();
    // Uses find, not [], because this method is const and a host without a slot simply has no
    // pause in memory.
    auto slot = slots_.find(key);
    long long inMemory = 0;
    if (slot != slots_.end() && slot->second.pausedUntil) {
        inMemory = remainingUntil(*slot->second.pausedUntil, clock_.monotonicNow());
    }
    long long left = std::max(inMemory, remainingUntil(state.cooldownUntil, now));
    if (left <= 0) return;
    throw ProviderException(requestsPausedText(ceilSeconds(left)),
                            {.retryable = true, .providerWide = true, .retryAt = now + left});
}

// Runs after the action has finished, so the spacing counts from the end of a request, not from
// its start.
void ProviderRequestGate::recordSuccess(const std::string& key) {
    long long jitter = clock_.jitter(Milliseconds(policy_.spacingJitter)).count();
    // The clamp keeps the spacing within the policy whatever the clock returns: 2000 to 2500 ms by
    // default.
    long long spacing = policy_.minimumSpacing + std::clamp(jitter, 0LL, policy_.spacingJitter);
    slots_[key].nextAllowedAt = clock_.monotonicNow() + Milliseconds(spacing);
    long long nextRequestAt = clock_.nowMs() + spacing;
    store_.update(key, [nextRequestAt](const ProviderThrottleState& old) { return old.withNextRequestAt(nextRequestAt); });
}

ProviderThrottleState ProviderRequestGate::recordFailure(const std::string& key, const ProviderHttpFailure& failure) {
    long long now = clock_.nowMs();
    long long retryDelay = retryAfterMillis(failure.retryAfter(), now);
    bool limited = failure.statusCode() == 429;
    auto state = store_.update(key, [&](const ProviderThrottleState& old) {
        long long base = policy_.failureCooldown;
        auto next = old;
        if (limited) {
            bool freshSeries = old.limitStrikes <= 0 || old.lastLimitedAt <= now - strikeWindow;
            // Limiting the old count to 15 before adding 1 caps the result at 16 and cannot
            // overflow, even on a huge stored value.
            long long strikes = freshSeries ? 1 : std::min(old.limitStrikes, maximumStrikes - 1) + 1;
            base = policy_.rateLimitCooldown;
            // Doubles once per strike after the first, capped at each step. By default strikes 1
            // to 5 give 5, 10, 20, 40 and 60 minutes, and later ones stay at 60.
            for (long long strike = 1; strike < strikes; ++strike) base = std::min(base * 2, policy_.maximumCooldown);
            next = next.withLimitStrikes(strikes).withLastLimitedAt(now);
        }
        // A new failure never shortens a running cooldown: a 503 worth 30 seconds leaves one with
        // 10 minutes left as it is. A longer Retry-After also wins over the base, even beyond
        // maximumCooldown.
        return next.withCooldownUntil(std::max(old.cooldownUntil, now + std::max(base, retryDelay)));
    });
    auto& slot = slots_[key];
    // Converts the stored wall-clock deadline into a monotonic one by way of the time remaining.
    MonotonicTime pausedUntil =
        clock_.monotonicNow() + Milliseconds(remainingUntil(state.cooldownUntil, clock_.nowMs()));
    slot.pausedUntil = std::max(slot.pausedUntil.value_or(pausedUntil), pausedUntil);
    return state;
}

void ProviderRequestGate::recordRateLimit(const std::string& host, ProviderHttpFailure& failure) {
    auto key = hostKey(host);
    auto& slot = slots_[key];
    MonotonicTime pausedUntil =
        clock_.monotonicNow() +
        Milliseconds(std::max(retryAfterMillis(failure.retryAfter(), clock_.nowMs()), policy_.rateLimitCooldown));
    // On the first failure value_or supplies the new deadline itself; later ones can only extend
    // the pause.
    slot.pausedUntil = std::max(slot.pausedUntil.value_or(pausedUntil), pausedUntil);
    recordFailure(key, failure);
    // Tells raiseHttpFailure to read the record instead of counting a second strike for the same
    // answer.
    failure.markRecorded();
}

void ProviderRequestGate::raiseTransportFailure(const std::string& key, const TransportError& error) {
    auto cause = std::current_exception();
    if (error.tls()) {
        // A handshake failure will not heal by waiting, so it starts no cooldown.
        throw ProviderException(secureConnectionText, {.providerWide = true, .cause = cause});
    }
    // Recorded as a 503 without Retry-After, so it takes the plain failure cooldown and adds no
    // strike.
    auto state = recordFailure(key, ProviderHttpFailure(503, std::nullopt));
    throw ProviderException(error.cutShort() ? errorText::connectionCut : connectText,
                            {.retryable = true, .providerWide = true, .retryAt = state.cooldownUntil, .cause = cause});
}

void ProviderRequestGate::raiseHttpFailure(const std::string& key, ProviderHttpFailure& failure) {
    long long now = clock_.nowMs();
    int status = failure.statusCode();
    bool limited = status == 429;
    bool serverFailure = status == 408 || status >= 500;
    bool credentials = status == 401 || status == 403;
    long long retryDelay = retryAfterMillis(failure.retryAfter(), now);

    // Other statuses start a cooldown only if they carry a usable Retry-After: a plain 404 just
    // reads the record, while a 404 with "60" pauses the whole host for a minute yet stays not
    // retryable.
    auto state = !failure.recorded() && (limited || serverFailure || retryDelay > 0) ? recordFailure(key, failure)
                                                                                     : store_.read(key);
    UserMessage message = limited       ? requestLimitText(status, ceilSeconds(remainingUntil(state.cooldownUntil, now)))
                          : credentials ? UserMessage(credentialsText)
                                        : providerHttpMessage(status);
    ProviderExceptionDetails details{
        .retryable = limited || serverFailure,
        .providerWide = limited || serverFailure || credentials || retryDelay >= 1,
        .statusCode = status,
    };
    // The record may still hold a cooldown that has already passed, which must not be offered as a
    // retry time.
    if (state.cooldownUntil > now) details.retryAt = state.cooldownUntil;
    throw ProviderException(std::move(message), std::move(details));
}

}  // namespace zuno
