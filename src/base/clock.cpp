/*
 * Supplies time from the system's wall and steady clocks, waits through the event loop, and holds
 * the one replaceable clock that the whole process shares.
 */
#include "base/clock.h"

#include "base/event_loop.h"

namespace zuno {

SystemClock::SystemClock() : random_(std::random_device{}()) {}

WallTime SystemClock::now() const {
    // Cut toward the past, also before 1970: the time point cast rounds toward zero.
    return std::chrono::floor<Milliseconds>(std::chrono::system_clock::now());
}

MonotonicTime SystemClock::monotonicNow() const {
    return std::chrono::floor<Milliseconds>(std::chrono::steady_clock::now());
}

Task<void> SystemClock::delay(Milliseconds span) { co_await sleepFor(span.count()); }

Milliseconds SystemClock::jitter(Milliseconds max) {
    // The distribution needs a lower bound no greater than its upper one, so a zero or negative
    // maximum returns early.
    if (max.count() <= 0) return Milliseconds(0);
    return Milliseconds(std::uniform_int_distribution<long long>(0, max.count())(random_));
}

namespace {
std::shared_ptr<Clock>& currentClock() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
}  // namespace

// The reference does not keep the clock alive: after a replacement it stays valid only while
// someone still owns the old clock.
Clock& processClock() { return *currentClock(); }

std::shared_ptr<Clock> sharedProcessClock() { return currentClock(); }

std::shared_ptr<Clock> setProcessClock(std::shared_ptr<Clock> clock) {
    return std::exchange(currentClock(), std::move(clock));
}

}  // namespace zuno
