#pragma once

// The program's sources of time: wall clock, a monotonic stopwatch, delays and random jitter.
// Everything that waits or stamps times takes a Clock, so tests drive it with a virtual one.
// Runs on the main loop.

#include <chrono>
#include <memory>
#include <random>

#include "base/task.h"

namespace zuno {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock milliseconds since the Unix epoch.
    virtual long long nowMs() const = 0;
    // Milliseconds on a monotonic stopwatch started when the clock was created.
    virtual long long elapsedTime() const = 0;
    // Completes after `ms` milliseconds.
    virtual Task<void> delay(long long ms) = 0;
    // A uniformly random integer from 0 to `max` inclusive.
    virtual long long jitter(long long max = 500) = 0;
};

class SystemClock final : public Clock {
public:
    SystemClock();
    long long nowMs() const override;
    long long elapsedTime() const override;
    Task<void> delay(long long ms) override;
    long long jitter(long long max = 500) override;

private:
    std::chrono::steady_clock::time_point started_;
    std::mt19937_64 random_;
};

// The clock behind nowMs(); tests may replace it. Returns the previous one.
Clock& processClock();
std::shared_ptr<Clock> setProcessClock(std::shared_ptr<Clock> clock);

}  // namespace zuno
