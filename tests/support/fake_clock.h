#pragma once

// FakeClock: the virtual Clock of every test. Time stands still until the test or the loop moves
// it. Advancing whenIdle (the default), the clock jumps to the earliest pending delay whenever
// the loop has nothing else to do, so code that waits seconds or hours runs at once and in the
// order real time would give. Advancing byHand, time moves only through advance() (a window
// test, or one that waits for the network, must not see every wait fast-forwarded); the delays
// that fall due then resume on the loop, earliest first. Jitter is a fixed, settable value. Runs
// on the main loop; must outlive every task that awaits one of its delays.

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

    enum class Advance { whenIdle, byHand };

    explicit FakeClock(long long startMs = defaultStartMs, Advance mode = Advance::whenIdle);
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
    // advance(), then runs the loop until nothing is ready any more (bounded): what the passing
    // time set off has run, as far as it does not wait for anything else. For byHand clocks.
    void advanceAndSettle(long long ms);
    // Lets time pass up to the earliest pending delay (none: false, nothing moves).
    bool advanceToNextDelay();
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
    void arm();
    // Called from the loop; resumes one delay (byHand: only one that is due).
    bool fireNext();
    static int onIdle(void* self);

    long long wallMs_;
    Advance mode_;
    long long elapsedMs_ = 0;
    long long jitter_ = 0;
    std::uint64_t nextOrder_ = 0;
    std::vector<Sleeper*> sleepers_;
    unsigned idleSource_ = 0;
};

}  // namespace zuno
