// The desktop program's cold start: a new process, with a new data folder, until its window has
// painted its first frame, under the X server of $DISPLAY (run it with xvfb-run).
//   BM_DesktopColdStart/player_before_first_frame:0: zuno-desktop as built, which loads the player
//     library (and with it libmpv and its libraries) right after its first frame.
//   BM_DesktopColdStart/player_before_first_frame:1: the same runner and application code linked
//     against the player library, so that the dynamic loader resolves libmpv and its libraries
//     before anything is drawn.
// A GTK module loaded through GTK_MODULES reports the first frame (and whether libmpv is in the
// process by then) and ends the process there. Counters: cpuMs (user + system up to the first
// frame), peakRssMB, playerLoaded (1 when libmpv was in the process at the first frame); the
// time is the wall time from the start to the report. Each runs 7 times (medians among the
// aggregates); --benchmark_enable_random_interleaving=true takes the two in turns.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/temp_dir.h"

extern char** environ;

namespace {

struct StartRun {
    bool ok = false;
    bool playerLoaded = false;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double peakRssBytes = 0;
};

StartRun startOnce(const std::string& program) {
    const zuno::test::TempDir data;
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "GTK_MODULES=", 12) != 0 && std::strncmp(*entry, "XDG_DATA_HOME=", 14) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back(std::string("GTK_MODULES=") + ZUNO_FIRST_FRAME_MODULE);
    environment.push_back("XDG_DATA_HOME=" + data.path().string());
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    int output[2];
    if (pipe(output) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    StartRun run;
    const auto started = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return run;
    }
    std::string line;
    char c = 0;
    while (read(output[0], &c, 1) == 1 && c != '\n') line += c;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    close(output[0]);
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    int loaded = 0;
    run.ok = std::sscanf(line.c_str(), "first-frame player-loaded %d", &loaded) == 1;
    run.playerLoaded = loaded == 1;
    auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakRssBytes = static_cast<double>(usage.ru_maxrss) * 1024;
    return run;
}

void BM_DesktopColdStart(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) return state.SkipWithError("no X server: run under xvfb-run");
    const std::string program =
        std::string(ZUNO_BIN_DIR) + (state.range(0) == 1 ? "/zuno-desktop-player-first" : "/zuno-desktop");
    for (auto _ : state) {
        const StartRun run = startOnce(program);
        if (!run.ok) {
            state.SkipWithError("no first frame reported");
            return;
        }
        state.SetIterationTime(run.wallSeconds);
        state.counters["cpuMs"] = run.cpuSeconds * 1e3;
        state.counters["peakRssMB"] = run.peakRssBytes / 1e6;
        state.counters["playerLoaded"] = run.playerLoaded ? 1 : 0;
    }
}
BENCHMARK(BM_DesktopColdStart)->ArgName("player_before_first_frame")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->Repetitions(7)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
