#pragma once

// How long measured work holds the main loop at a time: a 5 ms timer ticks on the loop while the
// meter lives, and the longest gap between two ticks is the longest stall.

#include <algorithm>
#include <chrono>

#include "base/event_loop.h"

namespace zuno::bench {

class LoopStallMeter {
public:
    LoopStallMeter() = default;
    LoopStallMeter(const LoopStallMeter&) = delete;
    LoopStallMeter& operator=(const LoopStallMeter&) = delete;

    // Stops the ticks; the longest gap between two of them (or since the start), in ms.
    double stop() {
        ticker_.cancel();
        return longestMs_;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    double longestMs_ = 0;
    Timer ticker_ = Timer::every(5, [this] {
        const auto now = std::chrono::steady_clock::now();
        longestMs_ = std::max(longestMs_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    });
};

}  // namespace zuno::bench
