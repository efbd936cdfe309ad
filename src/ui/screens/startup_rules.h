#pragma once

// The start-up screen's rules: when it adds the elapsed time and when the slow-start text with
// Retry, counted from the process's launch. GTK-free.

#include <optional>

namespace zuno {

class StartupRules {
public:
    static constexpr long long elapsedFromMs = 3000;
    static constexpr long long slowFromMs = 20000;

    // Wall-clock milliseconds of the first call in this process; later calls (a retry, a second
    // start-up screen) return the same value.
    static long long launchedAt();

    // The whole seconds to show, from elapsedFromMs on; none before.
    static std::optional<int> elapsedSeconds(long long elapsedMs);
    // Whether the slow-start text and Retry are shown.
    static bool slow(long long elapsedMs) { return elapsedMs >= slowFromMs; }
};

}  // namespace zuno
