#include "base/loop_wakeup.h"

#include <atomic>
#include <exception>
#include <mutex>

#include <glib.h>

namespace zuno {

// Shared between the owner and every posted callback: the callback keeps it alive, the owner
// clears `handler` under the lock when it goes away.
struct LoopWakeup::Shared {
    std::mutex lock;
    std::function<void()> handler;
    std::atomic<bool> posted{false};
};

namespace {

gboolean runWakeup(gpointer data) {
    auto shared = *static_cast<std::shared_ptr<LoopWakeup::Shared>*>(data);
    // Cleared before running, so a signal raised while the handler runs posts again.
    shared->posted.store(false);
    std::function<void()> handler;
    {
        std::lock_guard guard(shared->lock);
        handler = shared->handler;
    }
    if (handler) {
        try {
            handler();
        } catch (const std::exception& e) {
            g_warning("loop wakeup handler failed: %s", e.what());
        } catch (...) {
            g_warning("loop wakeup handler failed");
        }
    }
    return G_SOURCE_REMOVE;
}

void dropShared(gpointer data) { delete static_cast<std::shared_ptr<LoopWakeup::Shared>*>(data); }

}  // namespace

LoopWakeup::LoopWakeup(std::function<void()> handler) : shared_(std::make_shared<Shared>()) {
    shared_->handler = std::move(handler);
}

LoopWakeup::~LoopWakeup() {
    std::lock_guard guard(shared_->lock);
    shared_->handler = nullptr;
}

void LoopWakeup::signal() noexcept {
    if (shared_->posted.exchange(true)) return;
    try {
        auto* holder = new std::shared_ptr<Shared>(shared_);
        // g_idle_add_full is safe from any thread; it attaches to the default main context.
        g_idle_add_full(G_PRIORITY_DEFAULT, runWakeup, holder, dropShared);
    } catch (...) {
        shared_->posted.store(false);
    }
}

}  // namespace zuno
