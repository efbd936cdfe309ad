#include "data/providers/gate/request_gate.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/when_all.h"
#include "support/fake_clock.h"
#include "support/provider_failure.h"

namespace zuno {

void PrintTo(const ProviderThrottleState& state, std::ostream* out) {
    *out << "{next " << state.nextRequestAt << ", cooldown " << state.cooldownUntil << ", limited "
         << state.lastLimitedAt << ", strikes " << state.limitStrikes << "}";
}

namespace {

constexpr long long minute = 60000;

// The throttle record kept in memory, as the gate sees the key-value store.
class MemoryThrottleStore final : public ProviderThrottleStore {
public:
    ProviderThrottleState read(const std::string& host) const override {
        auto found = records.find(host);
        return found == records.end() ? ProviderThrottleState{} : found->second;
    }
    ProviderThrottleState update(const std::string& host, const Change& change) override {
        return records[host] = change(read(host));
    }
    std::map<std::string, ProviderThrottleState> records;
};

struct Span {
    std::string name;
    long long start;
    long long end;
};

// Takes `busyMs` of virtual time, logs when it ran, then ends with `failure` if one is given.
Task<std::string> work(FakeClock* clock, std::vector<Span>* spans, std::string name, long long busyMs,
                       std::exception_ptr failure) {
    long long start = clock->elapsedMs();
    co_await clock->delay(Milliseconds(busyMs));
    spans->push_back({name, start, clock->elapsedMs()});
    if (failure) std::rethrow_exception(failure);
    co_return name;
}

using test::providerFailureOf;

class RequestGateTest : public ::testing::Test {
protected:
    Task<std::string> ask(std::string host, std::string name, std::exception_ptr failure = nullptr,
                          long long busyMs = 100) {
        return gate.execute(host, [this, name, busyMs, failure] {
            return work(&clock, &spans, name, busyMs, failure);
        });
    }
    static std::exception_ptr http(int status, std::optional<std::string> retryAfter = std::nullopt) {
        return std::make_exception_ptr(ProviderHttpFailure(status, std::move(retryAfter)));
    }
    const Span& span(const std::string& name) const {
        for (const auto& each : spans) {
            if (each.name == name) return each;
        }
        throw std::logic_error(name + " did not run");
    }
    bool ran(const std::string& name) const {
        return std::any_of(spans.begin(), spans.end(), [&](const Span& each) { return each.name == name; });
    }

    FakeClock clock;
    MemoryThrottleStore store;
    ProviderRequestGate gate{store, clock};
    std::vector<Span> spans;
};

TEST(RetryAfterMillis, ReadsDelaySecondsAndHttpDates) {
    const long long now = FakeClock::defaultStartMs;  // Tue, 14 Nov 2023 22:13:20 GMT
    struct Row {
        const char* name;
        std::optional<std::string> value;
        long long expected;
    };
    const Row rows[] = {
        {"absent", std::nullopt, 0},
        {"empty", "", 0},
        {"seconds", "120", 120000},
        {"seconds with blanks", " 120\t", 120000},
        {"zero", "0", 0},
        {"negative", "-5", 0},
        {"fraction", "1.5", 0},
        {"too large for an integer", "99999999999999999999", 0},
        {"text", "soon", 0},
        {"future date", "Tue, 14 Nov 2023 22:15:20 GMT", 120000},
        {"past date", "Tue, 14 Nov 2023 22:13:00 GMT", 0},
        {"leap day", "Thu, 29 Feb 2024 00:00:00 GMT", 1709164800000 - now},
        {"impossible date", "Fri, 30 Feb 2024 00:00:00 GMT", 0},
        {"unknown month", "Tue, 14 Foo 2023 22:15:20 GMT", 0},
        {"unknown weekday", "Xyz, 14 Nov 2023 22:15:20 GMT", 0},
        {"other zone", "Tue, 14 Nov 2023 22:15:20 UTC", 0},
        {"obsolete date form", "Tuesday, 14-Nov-23 22:15:20 GMT", 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(retryAfterMillis(row.value, now), row.expected) << row.name;
    }
}

TEST_F(RequestGateTest, SpacesRequestsToOneHostByTwoToTwoAndAHalfSeconds) {
    struct Row {
        const char* name;
        long long jitter;
        long long gap;
    };
    const Row rows[] = {{"no jitter", 0, 2000}, {"some jitter", 250, 2250}, {"full jitter", 500, 2500}};
    for (const auto& row : rows) {
        FakeClock rowClock;
        MemoryThrottleStore rowStore;
        ProviderRequestGate rowGate(rowStore, rowClock);
        rowClock.setJitter(row.jitter);
        std::vector<Span> log;
        auto action = [&](std::string name) {
            return [&rowClock, &log, name] { return work(&rowClock, &log, name, 100, nullptr); };
        };
        auto first = rowGate.execute("example.com", action("a"));
        auto second = rowGate.execute("example.com", action("b"));
        runUntilComplete(whenAll(std::move(second), std::move(first)));
        ASSERT_EQ(log.size(), 2u) << row.name;
        EXPECT_EQ(log[0].name, "a") << row.name;
        EXPECT_EQ(log[1].start - log[0].end, row.gap) << row.name;
        EXPECT_EQ(rowStore.read("example.com").nextRequestAt, rowClock.nowMs() + row.gap) << row.name;
    }
}

TEST_F(RequestGateTest, OtherHostsAreNotHeldUpAndCaseDoesNotMakeANewHost) {
    std::vector<Task<std::string>> tasks;
    tasks.push_back(ask("Example.COM", "a"));
    tasks.push_back(ask("example.com", "b"));
    tasks.push_back(ask("other.example", "c"));
    runUntilComplete(whenAll(std::move(tasks)));
    EXPECT_EQ(span("c").start, 0);
    EXPECT_EQ(span("b").start, span("a").end + 2000);
    EXPECT_EQ(store.records.count("example.com"), 1u);
    EXPECT_EQ(store.records.count("Example.COM"), 0u);
}

TEST_F(RequestGateTest, AfterAFailureTheNextRequestStartsWithoutSpacing) {
    auto first = ask("example.com", "a", http(404));
    auto second = ask("example.com", "b");
    auto failure = providerFailureOf(std::move(first));
    runUntilComplete(std::move(second));
    EXPECT_EQ(failure.message(), "The provider returned HTTP 404.");
    EXPECT_EQ(span("b").start, span("a").end);
}

TEST_F(RequestGateTest, PersistedNextRequestAtWaitsAtMostOneFullSpacing) {
    struct Row {
        const char* name;
        long long ahead;
        long long wait;
    };
    const Row rows[] = {{"written before a restart", 10000, 2500}, {"one second ahead", 1000, 1000}, {"passed", -5000, 0}};
    for (const auto& row : rows) {
        FakeClock rowClock;
        MemoryThrottleStore rowStore;
        rowStore.records["example.com"] = ProviderThrottleState{}.withNextRequestAt(rowClock.nowMs() + row.ahead);
        ProviderRequestGate rowGate(rowStore, rowClock);
        std::vector<Span> log;
        runUntilComplete(rowGate.execute("example.com", [&] { return work(&rowClock, &log, "a", 0, nullptr); }));
        ASSERT_EQ(log.size(), 1u) << row.name;
        EXPECT_EQ(log[0].start, row.wait) << row.name;
    }
}

TEST_F(RequestGateTest, HttpFailuresGiveTheirTextFlagsAndCooldown) {
    struct Row {
        const char* name;
        int status;
        std::optional<std::string> retryAfter;
        const char* message;
        bool retryable;
        bool providerWide;
        long long cooldown;  // 0: nothing recorded
    };
    const Row rows[] = {
        {"not found", 404, std::nullopt, "The provider returned HTTP 404.", false, false, 0},
        {"not found with Retry-After", 404, "60", "The provider returned HTTP 404.", false, true, 60000},
        {"not found with a short Retry-After", 404, "5", "The provider returned HTTP 404.", false, true, 30000},
        {"unusable Retry-After", 404, "later", "The provider returned HTTP 404.", false, false, 0},
        {"unauthorised", 401, std::nullopt, "The provider rejected your credentials.", false, true, 0},
        {"forbidden", 403, std::nullopt, "The provider rejected your credentials.", false, true, 0},
        {"request time-out", 408, std::nullopt, "The provider returned HTTP 408.", true, true, 30000},
        {"server error", 500, std::nullopt, "The provider returned HTTP 500.", true, true, 30000},
        {"unavailable", 503, std::nullopt, "The provider returned HTTP 503.", true, true, 30000},
        {"unavailable with Retry-After", 503, "120", "The provider returned HTTP 503.", true, true, 120000},
        {"rate limited", 429, std::nullopt,
         "Provider request limit reached (HTTP 429). Sync stopped; try again in 300 seconds.", true, true, 5 * minute},
        {"rate limited with a longer Retry-After", 429, "600",
         "Provider request limit reached (HTTP 429). Sync stopped; try again in 600 seconds.", true, true, 10 * minute},
        {"rate limited with a longer HTTP date", 429, "Tue, 14 Nov 2023 22:23:20 GMT",
         "Provider request limit reached (HTTP 429). Sync stopped; try again in 600 seconds.", true, true, 10 * minute},
    };
    for (const auto& row : rows) {
        FakeClock rowClock;
        MemoryThrottleStore rowStore;
        ProviderRequestGate rowGate(rowStore, rowClock);
        std::vector<Span> log;
        auto failure = std::make_exception_ptr(ProviderHttpFailure(row.status, row.retryAfter));
        auto error = providerFailureOf(
            rowGate.execute("example.com", [&] { return work(&rowClock, &log, "a", 0, failure); }));
        long long now = rowClock.nowMs();
        EXPECT_EQ(error.message(), row.message) << row.name;
        EXPECT_EQ(error.retryable(), row.retryable) << row.name;
        EXPECT_EQ(error.providerWide(), row.providerWide) << row.name;
        EXPECT_EQ(error.statusCode(), row.status) << row.name;
        EXPECT_FALSE(error.cancelled()) << row.name;
        EXPECT_EQ(rowStore.read("example.com").cooldownUntil, row.cooldown ? now + row.cooldown : 0) << row.name;
        EXPECT_EQ(error.retryAt(), row.cooldown ? std::optional(now + row.cooldown) : std::nullopt) << row.name;
        EXPECT_EQ(rowStore.read("example.com").nextRequestAt, 0) << row.name << ": a failure moved the spacing";
    }
}

TEST_F(RequestGateTest, RateLimitStrikesDoubleTheCooldownUpToAnHourAndResetAfterADay) {
    struct Row {
        const char* name;
        long long sincePrevious;  // time since the previous 429, at least its cooldown
        long long strikes;
        long long cooldown;
    };
    const long long day = 24 * 60 * minute;
    const Row rows[] = {
        {"first", 0, 1, 5 * minute},
        {"second", 5 * minute, 2, 10 * minute},
        {"third", 10 * minute, 3, 20 * minute},
        {"fourth", 20 * minute, 4, 40 * minute},
        {"fifth", 40 * minute, 5, 60 * minute},
        {"sixth", 60 * minute, 6, 60 * minute},
        {"just under a day later", day - 1, 7, 60 * minute},
        {"a day later", day, 1, 5 * minute},
    };
    for (const auto& row : rows) {
        clock.advance(row.sincePrevious);
        auto error = providerFailureOf(ask("example.com", row.name, http(429), 0));
        auto state = store.read("example.com");
        EXPECT_EQ(state.limitStrikes, row.strikes) << row.name;
        EXPECT_EQ(state.lastLimitedAt, clock.nowMs()) << row.name;
        EXPECT_EQ(state.cooldownUntil, clock.nowMs() + row.cooldown) << row.name;
        EXPECT_EQ(error.retryAt(), clock.nowMs() + row.cooldown) << row.name;
    }
}

TEST_F(RequestGateTest, StrikesStopAtSixteen) {
    store.records["example.com"] = ProviderThrottleState{}.withLimitStrikes(16).withLastLimitedAt(clock.nowMs());
    providerFailureOf(ask("example.com", "a", http(429)));
    EXPECT_EQ(store.read("example.com").limitStrikes, 16);
    EXPECT_EQ(store.read("example.com").cooldownUntil, clock.nowMs() + 60 * minute);
}

TEST_F(RequestGateTest, ACoolingDownHostIsRefusedWithoutRunningTheAction) {
    providerFailureOf(ask("example.com", "failing", http(503)));
    long long failedAt = clock.nowMs();

    clock.advance(29500);
    auto paused = providerFailureOf(ask("EXAMPLE.com", "refused"));
    EXPECT_FALSE(ran("refused"));
    EXPECT_EQ(paused.message(), "Provider requests are paused. Try again in 1 seconds.");
    EXPECT_TRUE(paused.retryable());
    EXPECT_TRUE(paused.providerWide());
    EXPECT_EQ(paused.retryAt(), failedAt + 30000);
    EXPECT_EQ(paused.statusCode(), std::nullopt);

    clock.advance(500);
    EXPECT_EQ(runUntilComplete(ask("example.com", "allowed")), "allowed");
}

TEST_F(RequestGateTest, APersistedCooldownOutlivesTheGate) {
    providerFailureOf(ask("example.com", "failing", http(503)));
    ProviderRequestGate restarted(store, clock);
    clock.advance(10000);
    auto paused = providerFailureOf(
        restarted.execute("example.com", [this] { return work(&clock, &spans, "refused", 0, nullptr); }));
    EXPECT_EQ(paused.message(), "Provider requests are paused. Try again in 20 seconds.");
    EXPECT_FALSE(ran("refused"));
}

TEST_F(RequestGateTest, AnInMemoryRateLimitPausesEvenWhenTheRecordIsLost) {
    ProviderHttpFailure failure(429, "900");
    gate.recordRateLimit("Example.com", failure);
    EXPECT_TRUE(failure.recorded());
    store.records.clear();  // as if the write had failed
    auto paused = providerFailureOf(ask("example.com", "refused"));
    EXPECT_EQ(paused.message(), "Provider requests are paused. Try again in 900 seconds.");
}

TEST_F(RequestGateTest, AnAlreadyRecordedRateLimitCountsOnce) {
    auto failure = std::make_exception_ptr(ProviderHttpFailure(429, std::nullopt));
    auto task = gate.execute("example.com", [this, failure]() -> Task<std::string> {
        try {
            std::rethrow_exception(failure);
        } catch (ProviderHttpFailure& raised) {
            gate.recordRateLimit("example.com", raised);
        }
        return work(&clock, &spans, "a", 0, failure);
    });
    auto error = providerFailureOf(std::move(task));
    EXPECT_EQ(store.read("example.com").limitStrikes, 1);
    EXPECT_EQ(error.message(), "Provider request limit reached (HTTP 429). Sync stopped; try again in 300 seconds.");
}

TEST_F(RequestGateTest, TransportFailuresGiveTheConnectOrSecureConnectionText) {
    auto connect = providerFailureOf(ask("example.com", "a", std::make_exception_ptr(TransportError(false, "Timed out"))));
    EXPECT_EQ(connect.message(), "Could not connect to the provider. Check the server URL and connection.");
    EXPECT_TRUE(connect.retryable());
    EXPECT_TRUE(connect.providerWide());
    EXPECT_EQ(connect.retryAt(), clock.nowMs() + 30000);
    EXPECT_EQ(connect.causeText(), "Timed out");
    EXPECT_EQ(store.read("example.com").cooldownUntil, clock.nowMs() + 30000);

    // A body cut short says so, and otherwise counts as any connection failure.
    auto cut = providerFailureOf(ask("cut.example", "d", std::make_exception_ptr(TransportError(false, "Transport failure", true))));
    EXPECT_EQ(cut.message(), "The provider closed the connection before its answer was complete. Try again.");
    EXPECT_TRUE(cut.retryable() && cut.providerWide());
    EXPECT_EQ(cut.retryAt(), clock.nowMs() + 30000);

    auto secure = providerFailureOf(ask("tls.example", "b", std::make_exception_ptr(TransportError(true, "Transport failure"))));
    EXPECT_EQ(secure.message(), "Could not establish a secure connection to the provider.");
    EXPECT_FALSE(secure.retryable());
    EXPECT_TRUE(secure.providerWide());
    EXPECT_EQ(secure.retryAt(), std::nullopt);
    EXPECT_NE(secure.cause(), nullptr);
    EXPECT_EQ(store.read("tls.example"), ProviderThrottleState{});
    EXPECT_EQ(runUntilComplete(ask("tls.example", "c")), "c");
    EXPECT_EQ(span("c").start, span("b").end);
}

TEST_F(RequestGateTest, OtherErrorsOfTheActionPassUnchanged) {
    EXPECT_THROW(runUntilComplete(ask("example.com", "a", std::make_exception_ptr(std::out_of_range("bad")))),
                 std::out_of_range);
    auto own = providerFailureOf(
        ask("example.com", "b", std::make_exception_ptr(ProviderException("Own text", {.retryable = true}))));
    EXPECT_EQ(own.message(), "Own text");
    EXPECT_TRUE(own.retryable());
    EXPECT_FALSE(own.providerWide());
    EXPECT_EQ(store.read("example.com"), ProviderThrottleState{});
}

TEST_F(RequestGateTest, VoidActionsAreGatedToo) {
    int calls = 0;
    auto action = [&calls]() -> Task<void> {
        ++calls;
        return readyTask();
    };
    runUntilComplete(gate.execute("example.com", action));
    long long firstEnded = clock.elapsedMs();
    runUntilComplete(gate.execute("example.com", action));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(clock.elapsedMs(), firstEnded + 2000);
}

}  // namespace
}  // namespace zuno
