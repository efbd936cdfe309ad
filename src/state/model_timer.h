#pragma once

// ModelTimer: a one-shot timer on an injected clock (so tests drive it with a virtual one) that
// the model can restart or cancel at any time, also from inside its own callback. Main loop.

#include <functional>

#include "base/clock.h"
#include "base/task.h"
#include "base/task_scope.h"

namespace zuno {

class ModelTimer {
public:
    ModelTimer() = default;
    ModelTimer(const ModelTimer&) = delete;
    ModelTimer& operator=(const ModelTimer&) = delete;

    // Cancels a running wait and calls `fire` once `ms` have passed on `clock`.
    void start(Clock& clock, long long ms, std::function<void()> fire) {
        cancel();
        scope_.spawn(wait(&clock, ms, ++generation_, std::move(fire)), "model timer");
    }
    void cancel() {
        ++generation_;
        // The wait that is calling back finishes by itself; destroying it here would free the
        // frame that runs this very call.
        if (!firing_) scope_.cancelAll();
    }
    bool pending() const noexcept { return scope_.running() > (firing_ ? 1u : 0u); }

private:
    Task<void> wait(Clock* clock, long long ms, unsigned long long generation, std::function<void()> fire) {
        co_await clock->delay(Milliseconds(ms));
        if (generation != generation_) co_return;
        firing_ = true;
        try {
            fire();
        } catch (...) {
            firing_ = false;
            throw;
        }
        firing_ = false;
    }

    unsigned long long generation_ = 0;
    bool firing_ = false;
    TaskScope scope_;
};

}  // namespace zuno
