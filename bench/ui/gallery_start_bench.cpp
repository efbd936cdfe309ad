// zuno-gallery's cold start: a new process until its first drawn frame (it reports the time
// from its start and each step's share), and the wall time until that report reaches us, under
// a virtual X server. Run it with xvfb-run.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace {

void BM_GalleryColdStart(benchmark::State& state) {
    const std::string command = std::string(ZUNO_BIN_DIR) +
                                "/zuno-gallery --timing";
    double firstFrame = 0;
    std::map<std::string, double> phases;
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
            char phase[32];
            double ms = 0;
            if (std::sscanf(line, "phase-ms %31s %lf", phase, &ms) == 2) phases[phase] += ms;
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
    const double runs = static_cast<double>(state.iterations());
    state.counters["first_frame_ms_in_process"] = firstFrame / runs;
    for (const auto& [phase, total] : phases) state.counters[phase + "_ms"] = total / runs;
}
BENCHMARK(BM_GalleryColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
