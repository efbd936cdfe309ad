#pragma once

// Memory figures of the benchmark process, read from /proc/self: the benchmarks report how much
// the measured work raised the peak resident set.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zuno::bench {

// A "Vm...:" field of /proc/self/status (for example "VmRSS:" or "VmHWM:"), in bytes.
inline std::size_t statusBytes(const char* field) {
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr) return 0;
    char line[256];
    std::size_t kib = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, field, length) == 0) {
            kib = std::strtoull(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return kib * 1024;
}

// Makes the kernel start the high-water mark afresh from the current resident set.
inline void resetPeakRss() {
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

}  // namespace zuno::bench
