#include "base/clock.h"

#include "base/event_loop.h"

namespace zuno {

SystemClock::SystemClock() : started_(std::chrono::steady_clock::now()), random_(std::random_device{}()) {}

long long SystemClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000;
}

long long SystemClock::elapsedTime() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - started_).count();
}

Task<void> SystemClock::delay(long long ms) { co_await sleepFor(ms); }

long long SystemClock::jitter(long long max) {
    if (max <= 0) return 0;
    return std::uniform_int_distribution<long long>(0, max)(random_);
}

namespace {
std::shared_ptr<Clock>& currentClock() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
}  // namespace

Clock& processClock() { return *currentClock(); }

std::shared_ptr<Clock> setProcessClock(std::shared_ptr<Clock> clock) {
    return std::exchange(currentClock(), std::move(clock));
}

}  // namespace zuno
