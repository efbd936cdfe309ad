#pragma once

// Waiting in tests for something that happens elsewhere (on a server thread, or after loop
// callbacks): the main loop keeps running meanwhile, and the wait is bounded.

#include <chrono>
#include <functional>

namespace zuno::test {

// Runs the main loop until `condition` holds or `limit` has passed; returns `condition()`.
bool runLoopUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace zuno::test
