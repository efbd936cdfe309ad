#pragma once

// FakeClock: a virtual Clock for tests. Time stands still until a delay is due: when the loop
// has nothing else to do, the clock jumps to the earliest pending delay and resumes it, so code
// that waits seconds or hours runs at once and in the order real time would give. Tests may also
// move the clocks by hand. Jitter is a fixed, settable value. Runs on the main loop; must
// outlive every task that awaits one of its delays.

#include <coroutine>
#include <cstdint>
#include <vector>

#include "base/clock.h"
#include "base/task.h"

namespace zuno {

class FakeClock final : public Clock {
public:
    // A fixed day in 2023, so that wall-clock arithmetic is far from 0.
    static constexpr long long defaultStartMs = 1'700'000'000'000;

    explicit FakeClock(long long startMs = defaultStartMs);
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    ~FakeClock() override;

    WallTime now() const override { return wallTimeFromEpochMs(wallMs_); }
    MonotonicTime monotonicNow() const override { return MonotonicTime(Milliseconds(elapsedMs_)); }
    Task<void> delay(Milliseconds span) override;
    // The value set with setJitter, kept within 0..max.
    Milliseconds jitter(Milliseconds max) override;

    // Milliseconds of virtual time passed since the clock was made (the stopwatch's reading).
    long long elapsedMs() const { return elapsedMs_; }

    // Moves only the wall clock (a clock change, or a restart on another day).
    void setNowMs(long long ms) { wallMs_ = ms; }
    void advanceNowMs(long long ms) { wallMs_ += ms; }
    // Lets `ms` of time pass on both clocks; delays that fall due resume on the loop.
    void advance(long long ms);
    void setJitter(long long value) { jitter_ = value; }

    // How many delays are waiting.
    std::size_t pendingDelays() const { return sleepers_.size(); }

private:
    struct Sleeper {
        long long due;
        std::uint64_t order;
        std::coroutine_handle<> handle;
    };
    class DelayAwaiter;

    void add(Sleeper* sleeper);
    void remove(Sleeper* sleeper);
    // Called from the loop when it is otherwise idle; resumes one delay.
    bool fireNext();
    static int onIdle(void* self);

    long long wallMs_;
    long long elapsedMs_ = 0;
    long long jitter_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::vector<Sleeper*> sleepers_;
    unsigned idleSource_ = 0;
};

}  // namespace zuno
