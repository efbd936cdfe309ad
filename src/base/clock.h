#pragma once

// The program's sources of time: wall clock, a monotonic stopwatch, delays and random jitter.
// Everything that waits or stamps times takes a Clock, so tests drive it with a virtual one.
// Wall-clock and monotonic moments have distinct types that do not mix: a wall-clock time may
// be stored, shown and compared with stored times, but jumps when the system clock is set; a
// monotonic time only measures waits inside this process. Runs on the main loop.

#include <chrono>
#include <memory>
#include <random>

#include "base/task.h"

namespace zuno {

using Milliseconds = std::chrono::milliseconds;
// A moment of wall-clock time, at millisecond precision since the Unix epoch.
using WallTime = std::chrono::sys_time<Milliseconds>;
// A moment on a clock's monotonic stopwatch. Never stored: its origin is the clock's own.
using MonotonicTime = std::chrono::time_point<std::chrono::steady_clock, Milliseconds>;

// The stored form of a wall-clock time: milliseconds since the epoch, and back.
constexpr long long epochMs(WallTime time) { return time.time_since_epoch().count(); }
constexpr WallTime wallTimeFromEpochMs(long long ms) { return WallTime(Milliseconds(ms)); }

class Clock {
public:
    virtual ~Clock() = default;
    virtual WallTime now() const = 0;
    virtual MonotonicTime monotonicNow() const = 0;
    // Completes after `span` (at once for a span of 0 or less).
    virtual Task<void> delay(Milliseconds span) = 0;
    // A uniformly random span from 0 to `max` inclusive.
    virtual Milliseconds jitter(Milliseconds max) = 0;

    // now() in its stored form.
    long long nowMs() const { return epochMs(now()); }
};

// The wall clock of the system (microseconds cut to whole milliseconds) and its steady clock.
class SystemClock final : public Clock {
public:
    SystemClock();
    WallTime now() const override;
    MonotonicTime monotonicNow() const override;
    Task<void> delay(Milliseconds span) override;
    Milliseconds jitter(Milliseconds max) override;

private:
    std::mt19937_64 random_;
};

// The clock behind the records' nowMs(): by default the system clock; tests may replace it.
// Returns the previous one.
Clock& processClock();
std::shared_ptr<Clock> setProcessClock(std::shared_ptr<Clock> clock);
// The process clock as a shared owner, for a container that hands one clock to everyone.
std::shared_ptr<Clock> sharedProcessClock();

}  // namespace zuno
