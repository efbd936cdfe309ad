#pragma once

// The number of threads this process has now, for tests that check that threads end.

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace zuno::test {

inline std::size_t threadCount() {
    auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
}

}  // namespace zuno::test
