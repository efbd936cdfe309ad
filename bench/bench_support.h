#pragma once

// What the benchmark programs share: memory and time figures of the process, read from
// /proc/self and the allocator (how much the measured work raised the peak resident set), first
// runs measured in a new process, and the main that serves both.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// User and system CPU seconds of this process so far.
inline std::pair<double, double> cpuSeconds() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// Bytes the allocator has handed out and not yet got back.
inline std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What one run of a piece of work cost.
struct FreshRun {
    double seconds = 0;
    double userSeconds = 0;
    double systemSeconds = 0;   // nearly all page faults of fresh memory
    double peakGrowthBytes = 0; // growth of the peak resident set during the work
    double heldBytes = 0;       // heap held by what the work built
    double count = 0;           // what the work counts in what it built (rows, entries)
    bool ok = false;
};

// Runs `work` once and measures it; `count` tells how many things the result holds.
template <typename Work, typename Count>
FreshRun measureOnce(Work work, Count count) {
    FreshRun run;
    const std::size_t rssBefore = statusBytes("VmRSS:");
    const std::size_t heapBefore = heapInUse();
    resetPeakRss();
    const auto [userBefore, systemBefore] = cpuSeconds();
    const auto started = std::chrono::steady_clock::now();
    const auto built = work();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto [userAfter, systemAfter] = cpuSeconds();
    run.userSeconds = userAfter - userBefore;
    run.systemSeconds = systemAfter - systemBefore;
    run.peakGrowthBytes = static_cast<double>(statusBytes("VmHWM:") - rssBefore);
    run.heldBytes = static_cast<double>(heapInUse() - heapBefore);
    run.count = static_cast<double>(count(built));
    run.ok = true;
    return run;
}

// First runs. A benchmark program registers pieces of work by name; runInNewProcess starts the
// program anew with "--fresh=<name>", which prepares its input and measures that one piece of
// work (see measureOnce), so the figures are those of a first import after start: nothing of
// earlier runs in the allocator, the caches or the page tables. The program's main is
// benchmarkMain.
using FreshWork = FreshRun (*)();

inline std::vector<std::pair<std::string, FreshWork>>& freshWorks() {
    static std::vector<std::pair<std::string, FreshWork>> works;
    return works;
}

inline bool registerFreshWork(std::string name, FreshWork work) {
    freshWorks().emplace_back(std::move(name), work);
    return true;
}

inline std::optional<int> runRequestedFreshWork(int argc, char** argv) {
    constexpr std::string_view option = "--fresh=";
    if (argc != 2 || !std::string_view(argv[1]).starts_with(option)) return std::nullopt;
    const std::string_view name = std::string_view(argv[1]).substr(option.size());
    for (const auto& [registered, work] : freshWorks()) {
        if (registered != name) continue;
        const FreshRun run = work();
        return std::fwrite(&run, sizeof run, 1, stdout) == 1 && std::fflush(stdout) == 0 ? 0 : 1;
    }
    return 2;
}

inline FreshRun runInNewProcess(const std::string& name) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const std::string argument = "--fresh=" + name;
    const pid_t child = fork();
    if (child == 0) {
        dup2(channel[1], STDOUT_FILENO);
        close(channel[0]);
        close(channel[1]);
        char* const arguments[] = {const_cast<char*>("bench"), const_cast<char*>(argument.c_str()), nullptr};
        execv("/proc/self/exe", arguments);
        _exit(127);
    }
    close(channel[1]);
    FreshRun run;
    if (child < 0 || read(channel[0], &run, sizeof run) != sizeof run) run = {};
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return run;
}

// The main of a benchmark program with first runs: either the one piece of work it was started
// for, or the benchmarks.
inline int benchmarkMain(int argc, char** argv) {
    if (const auto status = runRequestedFreshWork(argc, argv)) return *status;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace zuno::bench
