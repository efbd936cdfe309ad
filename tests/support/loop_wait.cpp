#include "support/loop_wait.h"

#include <thread>

#include <glib.h>

namespace zuno::test {

bool runLoopUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is checked after every dispatch: a source that is always ready (a busy
    // socket) must not keep the wait from seeing it, or from ending at the limit.
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

}  // namespace zuno::test
