// Cold start of the program to the first frame of its real first screens, under a virtual X
// server: each run is a new process that goes through the start-up steps as the program does
// (GTK, language and theme, input watchers, the window, storage and services, the model, the
// shell's frame; the video engine's library loads after the first frame) and reports the time from its start to the first
// painted frame and each step's share. On a fresh data directory the first screen is the
// disclaimer; on one with a 100 000-title playlist imported, the run goes on to the home screen,
// fills its favourites row with 30 titles, then measures the frame after an arrow key on that
// rail and the longest main-loop stall while the playlist refreshes. Run it with xvfb-run.
//
//   zuno_first_screen_bench                         the benchmark (starts itself once per run)
//   zuno_first_screen_bench --one-start DIR [home]  one start on DIR, printing "phase-ms NAME MS"
//                                                   lines and "first-frame-ms MS"
//   zuno_first_screen_bench --prepare DIR           imports the 100 000-title playlist into DIR

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gtkmm/main.h>
#include <gdk/gdk.h>
#include <gtkmm/window.h>

#include "base/event_loop.h"
#include "base/task_scope.h"
#include "loop_stall.h"
#include "player/library_playback_engine.h"
#include "state/app_model.h"
#include "data/providers/playlist_repository.h"
#include "data/storage/active_playlist_store.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/storage/user_repository.h"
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

// A playlist file of `count` titles: a fifth live channels, the rest movies, in 50 groups.
std::string generatedPlaylist(int count) {
    std::string text = "#EXTM3U\n";
    text.reserve(static_cast<std::size_t>(count) * 110);
    for (int i = 0; i < count; ++i) {
        const bool live = i % 5 == 0;
        text += "#EXTINF:-1 tvg-id=\"c" + std::to_string(i) + "\" group-title=\"" + (live ? "Live " : "Movies ") +
                std::to_string(i % 50) + "\"," + (live ? "Channel " : "Film ") + std::to_string(i) + "\n";
        text += "http://media.example.invalid/" + std::string(live ? "live/" : "movie/") + std::to_string(i) +
                (live ? ".ts\n" : ".mp4\n");
    }
    return text;
}

int prepare(const std::string& dir) {
    auto services = zuno::runUntilComplete(zuno::Services::create(dir, zuno::sharedProcessClock()));
    services->keyValues().set("disclaimer_accepted", "1");
    zuno::runUntilComplete(services->users().saveProfile(std::nullopt, "Ana", 0));
    zuno::PlaylistInput input;
    input.name = "Big";
    input.type = zuno::PlaylistType::m3uFile;
    input.file = zuno::M3uFile{"big.m3u", generatedPlaylist(100000)};
    const std::string id = zuno::runUntilComplete(services->playlists().add(input));
    services->activePlaylist().select(id);
    std::printf("prepared %s\n", id.c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

void waitForPaint(Gtk::Window& window) {
    bool painted = false;
    GdkFrameClock* frames = gdk_window_get_frame_clock(window.get_window()->gobj());
    const gulong handler = g_signal_connect(frames, "after-paint", G_CALLBACK(notePaint), &painted);
    window.queue_draw();
    while (!painted) gtk_main_iteration_do(true);
    g_signal_handler_disconnect(frames, handler);
}

// The widget named `key` under `root`, or null.
Gtk::Widget* named(Gtk::Widget& root, const std::string& key) {
    if (root.get_name() == key) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = named(*child, key)) return found;
        }
    }
    return nullptr;
}

// Turns the loop until `condition` holds.
void loopUntil(const std::function<bool()>& condition) {
    while (!condition()) gtk_main_iteration_do(true);
}

// From the start-up screen on: the profiles read, the picker, the home screen's first frame,
// the frame after an arrow key, and the longest stall while the playlist refreshes.
void goHome(zuno::AppModel& model, zuno::Services& services, zuno::ScreenFrame& frame, Gtk::Window& window,
            Clock::time_point started) {
    auto mark = Clock::now();
    const auto phase = [&](const char* name) {
        std::printf("phase-ms %s %.2f\n", name, msSince(mark));
        mark = Clock::now();
    };
    zuno::TaskScope scope;
    scope.spawn(model.start(), "model start");
    loopUntil([&] { return frame.choice().kind == zuno::ScreenKind::profilePicker; });
    phase("home-profiles-read");
    model.selectProfile(model.state().profiles.profiles.front());
    loopUntil([&] { return frame.choice().kind == zuno::ScreenKind::home; });
    waitForPaint(window);
    phase("home-first-paint");
    std::printf("home-frame-ms %.2f\n", msSince(started));

    // Full rows: 30 favourites from the movies, then home again with the first one focused.
    model.browseActivePlaylist();
    model.selectLibrary(zuno::Library::MOVIES);
    loopUntil([&] { return model.state().browse.items && !(*model.state().browse.items)->empty(); });
    const std::vector<zuno::CatalogItem> movies = **model.state().browse.items;
    for (std::size_t i = 0; i < 30 && i < movies.size(); ++i) model.toggleFavorite(movies[i]);
    model.goHome();
    loopUntil([&] {
        return frame.choice().kind == zuno::ScreenKind::home && model.state().home.visibleFavorites.size() >= 30;
    });
    waitForPaint(window);
    Gtk::Widget* first = named(*frame.screen(), "home-tile-" + movies.front().id.str());
    if (first != nullptr) first->grab_focus();
    waitForPaint(window);
    phase("home-full-rows");

    // An arrow key as the X server sends it, to the next tile of the favourites.
    const auto pressed = Clock::now();
    gdk_test_simulate_key(window.get_window()->gobj(), -1, -1, GDK_KEY_Right, GdkModifierType(0), GDK_KEY_PRESS);
    waitForPaint(window);
    std::printf("arrow-frame-ms %.2f\n", msSince(pressed));
    gdk_test_simulate_key(window.get_window()->gobj(), -1, -1, GDK_KEY_Right, GdkModifierType(0), GDK_KEY_RELEASE);

    const std::string id = *model.state().playlists.activePlaylistId;
    zuno::bench::LoopStallMeter meter;
    zuno::runUntilComplete(services.playlists().sync(id, true));
    std::printf("refresh-stall-ms %.2f\n", meter.stop());
}

int oneStart(const std::string& dir, bool home) {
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
    // As the program does: the video engine's library loads after the first frame.
    auto engine = std::make_unique<zuno::LibraryPlaybackEngine>(std::string(ZUNO_BIN_DIR) + "/lib/libzuno-player.so");
    engine->loadAfterFirstFrame(window);
    phase("input-video");
    window.set_default_size(1440, 900);
    window.show();
    phase("window");
    auto services = zuno::runUntilComplete(zuno::Services::create(dir, zuno::sharedProcessClock()));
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
    if (home) goHome(model, *services, *frame, window, started);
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
// The prepared directory with the imported playlist, made once per benchmark process.
const std::string& preparedDir() {
    static const std::string dir = [] {
        char dirTemplate[] = "/tmp/zuno-home-prepared-XXXXXX";
        const std::string root = mkdtemp(dirTemplate) != nullptr ? dirTemplate : "";
        const std::string data = root + "/com.morvane.apps.zuno";
        FILE* pipe = popen((self + " --prepare " + data).c_str(), "r");
        char line[160];
        bool prepared = false;
        while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) prepared |= std::strncmp(line, "prepared", 8) == 0;
        if (pipe != nullptr) pclose(pipe);
        return prepared ? data : std::string();
    }();
    return dir;
}

void BM_HomeColdStart100k(benchmark::State& state) {
    const std::string& prepared = preparedDir();
    if (prepared.empty()) {
        state.SkipWithError("the 100 000-title playlist could not be imported");
        return;
    }
    std::map<std::string, double> values;
    for (auto _ : state) {
        char dirTemplate[] = "/tmp/zuno-home-XXXXXX";
        if (mkdtemp(dirTemplate) == nullptr) {
            state.SkipWithError("no temporary directory");
            return;
        }
        const std::string dir = std::string(dirTemplate) + "/com.morvane.apps.zuno";
        std::filesystem::copy(prepared, dir, std::filesystem::copy_options::recursive);
        const auto started = Clock::now();
        FILE* pipe = popen((self + " --one-start " + dir + " home").c_str(), "r");
        char line[160];
        double wall = 0;
        bool stalled = false;
        while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
            char name[40];
            double ms = 0;
            if (std::sscanf(line, "phase-ms %39s %lf", name, &ms) == 2) values[std::string(name) + "_ms"] += ms;
            for (const char* figure : {"home-frame-ms", "arrow-frame-ms", "refresh-stall-ms", "first-frame-ms"}) {
                if (std::strncmp(line, figure, std::strlen(figure)) == 0 && std::sscanf(line + std::strlen(figure), " %lf", &ms) == 1) {
                    values[figure] += ms;
                    if (std::strcmp(figure, "home-frame-ms") == 0) wall = msSince(started) / 1000.0;
                    if (std::strcmp(figure, "refresh-stall-ms") == 0) stalled = true;
                }
            }
        }
        if (pipe != nullptr) pclose(pipe);
        std::filesystem::remove_all(dirTemplate);
        if (!stalled) {
            state.SkipWithError("the home run did not finish");
            return;
        }
        state.SetIterationTime(wall);
    }
    const double runs = static_cast<double>(state.iterations());
    for (const auto& [name, total] : values) state.counters[name] = total / runs;
}
BENCHMARK(BM_HomeColdStart100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK(BM_FirstScreenColdStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char** argv) {
    // Each line reaches the benchmark as it is written, so its wall times are the child's.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc >= 3 && std::strcmp(argv[1], "--one-start") == 0) return oneStart(argv[2], argc == 4);
    if (argc == 3 && std::strcmp(argv[1], "--prepare") == 0) return prepare(argv[2]);
    self = std::filesystem::read_symlink("/proc/self/exe").string();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
