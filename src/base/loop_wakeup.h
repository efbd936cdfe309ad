#pragma once

// LoopWakeup: how a library thread (libmpv's event thread) asks the main loop to do some work.
// signal() may be called from any thread; it posts at most one pending idle callback, which
// runs the handler on the main loop. Signals that arrive before the handler runs are merged,
// so the handler drains whatever queue it serves. Destroying the wakeup (on the main loop)
// guarantees the handler never runs again, even for a signal already posted.

#include <functional>
#include <memory>

namespace zuno {

class LoopWakeup {
public:
    explicit LoopWakeup(std::function<void()> handler);
    ~LoopWakeup();
    LoopWakeup(const LoopWakeup&) = delete;
    LoopWakeup& operator=(const LoopWakeup&) = delete;

    // Thread-safe and never blocks.
    void signal() noexcept;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace zuno
