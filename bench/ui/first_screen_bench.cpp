// Cold start of the program to the first frame of its real first screen, under a virtual X
// server: each run is a new process that goes through the start-up steps as the program does
// (GTK, language and theme, input watchers and the video engine, the window, storage and
// services, the model, the shell's frame) on a fresh data directory, so the first screen is the
// disclaimer, and reports the time from its start to the first painted frame and each step's
// share. Run it with xvfb-run.
//
//   zuno_first_screen_bench                  the benchmark (starts itself once per run)
//   zuno_first_screen_bench --one-start DIR  one start on DIR, printing "phase-ms NAME MS" lines
//                                            and "first-frame-ms MS"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "base/event_loop.h"
#include "player/playback_engine.h"
#include "state/app_model.h"
#include "state/services.h"
#include "ui/input/input_mode.h"
#include "ui/language_switch.h"
#include "ui/screens/screen_frame.h"
#include "ui/screens/screen_registry.h"
#include "ui/strings/languages.h"
#include "ui/theme/theme.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

void notePaint(GdkFrameClock*, gpointer painted) { *static_cast<bool*>(painted) = true; }

int oneStart(const std::string& dir) {
    const auto started = Clock::now();
    auto mark = started;
    const auto phase = [&](const char* name) {
        std::printf("phase-ms %s %.2f\n", name, msSince(mark));
        mark = Clock::now();
    };
    Gtk::Main kit;
    phase("gtk");
    Gtk::Window window;
    zuno::applyLanguage(zuno::deviceLanguage());
    zuno::theme::installTheme(window.get_screen());
    phase("language-theme");
    zuno::watchInputMode();
    auto engine = std::make_unique<zuno::PlaybackEngine>();
    phase("input-video");
    window.set_default_size(1440, 900);
    window.show();
    phase("window");
    auto services = zuno::runUntilComplete(zuno::Services::create(dir));
    phase("services");
    zuno::AppModel model(*services, {.deviceLanguage = zuno::deviceLanguage(),
                                     .applyLanguage = [](std::string_view code) { return zuno::applyLanguage(code); }});
    phase("model");
    auto* frame = Gtk::manage(new zuno::ScreenFrame(
        zuno::ScreenContext::Parts{.model = model, .window = window, .playbackEngine = engine.get(),
                                   .clock = services->clock()},
        zuno::installedScreens()));
    window.add(*frame);
    static_cast<Gtk::Widget*>(frame)->show();
    phase("frame");
    bool painted = false;
    GdkFrameClock* frames = gdk_window_get_frame_clock(window.get_window()->gobj());
    g_signal_connect(frames, "after-paint", G_CALLBACK(notePaint), &painted);
    window.queue_draw();
    while (!painted) gtk_main_iteration_do(true);
    phase("first-paint");
    std::printf("first-frame-ms %.2f\n", msSince(started));
    std::printf("screen %s\n", std::string(zuno::name(frame->choice().kind)).c_str());
    std::fflush(stdout);
    // Measured; the process ends without tearing the window and the model down.
    std::_Exit(0);
}

std::string self;

void BM_FirstScreenColdStart(benchmark::State& state) {
    std::map<std::string, double> phases;
    double firstFrame = 0;
    for (auto _ : state) {
        char dirTemplate[] = "/tmp/zuno-first-screen-XXXXXX";
        if (mkdtemp(dirTemplate) == nullptr) {
            state.SkipWithError("no temporary directory");
            return;
        }
        const std::string command = self + " --one-start " + dirTemplate + "/com.morvane.apps.zuno";
        const auto started = Clock::now();
        FILE* pipe = popen(command.c_str(), "r");
        char line[160];
        double reported = -1, wall = 0;
        std::string screen;
        while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
            char name[40];
            double ms = 0;
            if (std::sscanf(line, "phase-ms %39s %lf", name, &ms) == 2) phases[name] += ms;
            if (std::sscanf(line, "first-frame-ms %lf", &reported) == 1) wall = msSince(started) / 1000.0;
            if (std::sscanf(line, "screen %39s", name) == 1) screen = name;
        }
        if (pipe != nullptr) pclose(pipe);
        std::filesystem::remove_all(dirTemplate);
        if (reported < 0 || screen != "disclaimer") {
            state.SkipWithError(("no first frame of the disclaimer (" + screen + ")").c_str());
            return;
        }
        firstFrame += reported;
        state.SetIterationTime(wall);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["first_frame_ms_in_process"] = firstFrame / runs;
    for (const auto& [name, total] : phases) state.counters[name + "_ms"] = total / runs;
}
BENCHMARK(BM_FirstScreenColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--one-start") == 0) return oneStart(argv[2]);
    self = std::filesystem::read_symlink("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
