// zuno-gallery's cold start: a new process until its first drawn frame (it reports the time
// from its start), and the wall time until that report reaches us, under a virtual X server.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

namespace {

void BM_GalleryColdStart(benchmark::State& state) {
    const std::string command = std::string(ZUNO_BIN_DIR) +
                                "/zuno-gallery --timing --screenshot /tmp/zuno-gallery-bench.png";
    double firstFrame = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            state.SkipWithError("cannot start zuno-gallery");
            return;
        }
        char line[128];
        double reported = -1;
        double wall = 0;
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            if (std::sscanf(line, "first-frame-ms %lf", &reported) == 1) {
                wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            }
        }
        pclose(pipe);
        if (reported < 0) {
            state.SkipWithError("no first frame reported");
            return;
        }
        firstFrame += reported;
        state.SetIterationTime(wall);
    }
    state.counters["first_frame_ms_in_process"] = firstFrame / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GalleryColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
