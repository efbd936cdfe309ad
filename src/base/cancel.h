#pragma once

// Explicit cancellation. A CancelSignal is shared by whoever may cancel an operation and the
// operation itself; a step of the operation races against it with raceCancel(). When the signal
// wins, the step's task is destroyed at once (stopping its transfers and timers) and the step
// raises CancelledError. Runs on the main loop.

#include <functional>
#include <memory>
#include <stdexcept>

#include "base/event_loop.h"
#include "base/task.h"

namespace zuno {

class CancelledError : public std::runtime_error {
public:
    CancelledError() : std::runtime_error("Cancelled") {}
};

class CancelSignal {
public:
    CancelSignal() : event_(std::make_shared<Event>()) {}

    void cancel() const { event_->set(); }
    bool isCancelled() const noexcept { return event_->isSet(); }
    // Raises CancelledError when the signal has fired.
    void throwIfCancelled() const {
        if (isCancelled()) throw CancelledError();
    }
    Event& event() const noexcept { return *event_; }

private:
    std::shared_ptr<Event> event_;  // copies of a signal share one state
};

namespace detail {

struct RaceState {
    Event finished;  // the step ended or the signal fired
    Driver driver{};
    bool stepDone = false;
    // The signal's callback may outlive this state; it reaches the state only through this.
    std::shared_ptr<RaceState*> alive = std::make_shared<RaceState*>(this);
    ~RaceState() {
        *alive = nullptr;
        if (driver.handle) driver.handle.destroy();
    }
};

template <typename T>
Driver raceStep(Task<T>& task, RaceState& state) {
    co_await completionOf(task);
    state.stepDone = true;
    state.finished.set();
}

}  // namespace detail

// Runs `step` unless `signal` fires first; then raises CancelledError.
template <typename T>
Task<T> raceCancel(CancelSignal signal, Task<T> step) {
    signal.throwIfCancelled();
    {
        auto state = std::make_unique<detail::RaceState>();
        state->driver = detail::raceStep(step, *state);
        state->driver.handle.resume();
        if (!state->stepDone) {
            signal.event().onSet([alive = state->alive] {
                if (*alive) (*alive)->finished.set();
            });
            co_await state->finished.wait();
            if (!state->stepDone) throw CancelledError();  // `state` destroys the step
        }
    }
    co_return co_await step;
}

}  // namespace zuno
