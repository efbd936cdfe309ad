/*
 * Keeps the launch moment in a function-local static, initialised once even under concurrent first
 * calls; seconds round down, so 3999 ms gives 3.
 */
#include "ui/screens/startup_rules.h"

#include "data/records/catalog.h"

namespace zuno {

long long StartupRules::launchedAt() {
    static const long long launched = nowMs();
    return launched;
}

std::optional<int> StartupRules::elapsedSeconds(long long elapsedMs) {
    if (elapsedMs < elapsedFromMs) return std::nullopt;
    return static_cast<int>(elapsedMs / 1000);
}

}  // namespace zuno
