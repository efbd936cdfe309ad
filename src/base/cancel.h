#pragma once

// Explicit cancellation. A CancelSignal is shared by whoever may cancel an operation and the
// operation itself; a step of the operation races against it with raceCancel(). When the signal
// wins, the step's task is destroyed at once (stopping its transfers and timers) and the step
// raises CancelledError. Runs on the main loop.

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

// Runs `step` unless `signal` fires first; then raises CancelledError. The step has been
// destroyed by the time the error reaches the caller, and a finished race leaves nothing
// registered on the signal.
template <typename T>
Task<T> raceCancel(CancelSignal signal, Task<T> step) {
    signal.throwIfCancelled();
    Event ended;  // the step finished or the signal fired; outlives the runner that sets it
    auto runner = std::make_unique<detail::TaskRunner<T>>(std::move(step));
    runner->start([&ended] { ended.set(); });
    if (!runner->finished()) {
        auto cancelled = signal.event().subscribe([&ended] { ended.set(); });
        co_await ended.wait();
    }
    if (!runner->finished()) {
        runner.reset();
        throw CancelledError();
    }
    co_return runner->take();
}

}  // namespace zuno
