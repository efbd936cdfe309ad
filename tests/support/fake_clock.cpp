#include "support/fake_clock.h"

#include <algorithm>

#include <glib.h>

namespace zuno {

// Registers its sleeper while suspended; a destroyed waiting task takes its delay off the queue.
class FakeClock::DelayAwaiter {
public:
    DelayAwaiter(FakeClock& clock, long long due) noexcept : clock_(clock), sleeper_{due, 0, {}} {}
    DelayAwaiter(const DelayAwaiter&) = delete;
    DelayAwaiter& operator=(const DelayAwaiter&) = delete;
    ~DelayAwaiter() {
        if (waiting_) clock_.remove(&sleeper_);
    }
    // Even a zero delay suspends, so it takes its turn in the queue.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        sleeper_.handle = handle;
        waiting_ = true;
        clock_.add(&sleeper_);
    }
    // The clock has already dropped the sleeper, so the destructor must not remove it again.
    void await_resume() noexcept { waiting_ = false; }

private:
    FakeClock& clock_;
    Sleeper sleeper_;
    bool waiting_ = false;
};

FakeClock::FakeClock(long long startMs, Advance mode) : wallMs_(startMs), mode_(mode) {}

FakeClock::~FakeClock() {
    if (idleSource_ != 0) g_source_remove(idleSource_);
}

Task<void> FakeClock::delay(Milliseconds span) {
    // Due times count elapsed time, so setting the wall clock does not shift them.
    co_await DelayAwaiter(*this, elapsedMs_ + std::max<long long>(span.count(), 0));
}

Milliseconds FakeClock::jitter(Milliseconds max) {
    return Milliseconds(std::clamp<long long>(jitter_, 0, std::max<long long>(max.count(), 0)));
}

void FakeClock::advance(long long ms) {
    elapsedMs_ += ms;
    wallMs_ += ms;
    arm();
}

void FakeClock::advanceAndSettle(long long ms) {
    advance(ms);
    // Bounded: a task that keeps rescheduling itself at once must not hang the test.
    for (int turn = 0; turn < 100000 && g_main_context_iteration(nullptr, FALSE); ++turn) {
    }
}

bool FakeClock::advanceToNextDelay() {
    if (sleepers_.empty()) return false;
    const auto earliest = std::min_element(sleepers_.begin(), sleepers_.end(),
                                           [](const Sleeper* a, const Sleeper* b) { return a->due < b->due; });
    advance(std::max<long long>((*earliest)->due - elapsedMs_, 0));
    return true;
}

void FakeClock::add(Sleeper* sleeper) {
    sleeper->order = nextOrder_++;
    sleepers_.push_back(sleeper);
    arm();
}

void FakeClock::arm() {
    if (idleSource_ != 0 || sleepers_.empty()) return;
    if (mode_ == Advance::byHand) {
        const bool due = std::any_of(sleepers_.begin(), sleepers_.end(),
                                     [this](const Sleeper* sleeper) { return sleeper->due <= elapsedMs_; });
        if (!due) return;
    }
    // Jumping waits until the loop is otherwise idle; a delay that is due resumes like a timer.
    const int priority = mode_ == Advance::byHand ? G_PRIORITY_DEFAULT : G_PRIORITY_LOW;
    idleSource_ = g_idle_add_full(priority, onIdle, this, nullptr);
}

void FakeClock::remove(Sleeper* sleeper) { std::erase(sleepers_, sleeper); }

int FakeClock::onIdle(void* self) {
    return static_cast<FakeClock*>(self)->fireNext() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool FakeClock::fireNext() {
    if (sleepers_.empty()) {
        idleSource_ = 0;
        return false;
    }
    auto earliest = std::min_element(sleepers_.begin(), sleepers_.end(), [](const Sleeper* a, const Sleeper* b) {
        return a->due != b->due ? a->due < b->due : a->order < b->order;
    });
    Sleeper* sleeper = *earliest;
    if (mode_ == Advance::byHand && sleeper->due > elapsedMs_) {
        idleSource_ = 0;
        return false;
    }
    sleepers_.erase(earliest);
    if (sleeper->due > elapsedMs_) advance(sleeper->due - elapsedMs_);
    bool more = !sleepers_.empty();
    if (!more) idleSource_ = 0;  // a delay added while resuming arms a new source
    // byHand: the next call finds out whether another delay is due.
    // Resume last: the resumed task may add or drop delays.
    sleeper->handle.resume();
    return more;
}

}  // namespace zuno
