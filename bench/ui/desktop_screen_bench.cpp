// zuno-desktop's cold start under a virtual X server until the first frame that shows a real
// screen (not the empty view of the start-up): a new process running the real runner and
// application code, on a fresh data directory (the disclaimer) and on one that holds a playlist
// of 100 000 titles. (The desktop benchmark under bench/desktop times the first frame of any
// kind and what the player's libraries cost it.) The child reports the time since its own start and the screen's first text;
// the parent measures the wall time from the spawn. Run it with xvfb-run.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include "app/zuno_app.h"
#include "base/event_loop.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/storage/user_repository.h"
#include "runner/my_application.h"
#include "state/services.h"

namespace fs = std::filesystem;

namespace {

const auto processStart = std::chrono::steady_clock::now();

fs::path benchRoot() {
    static const fs::path root = [] {
        char pattern[] = "/tmp/zuno-desktop-bench-XXXXXX";
        return fs::path(mkdtemp(pattern));
    }();
    return root;
}

// --- The child: the application until its first real frame -----------------------------------

// The first few texts of `widget`'s labels, joined with " | ", to say which screen is shown.
void screenTexts(GtkWidget* widget, std::string& into, int& left) {
    if (left <= 0) return;
    if (GTK_IS_LABEL(widget) && *gtk_label_get_text(GTK_LABEL(widget)) != '\0') {
        if (!into.empty()) into += " | ";
        into += gtk_label_get_text(GTK_LABEL(widget));
        --left;
        return;
    }
    if (!GTK_IS_CONTAINER(widget)) return;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr; child = child->next) screenTexts(GTK_WIDGET(child->data), into, left);
    g_list_free(children);
}

struct Child {
    bool reported = false;
};

void afterPaint(GdkFrameClock* clock, gpointer data) {
    static Child child;
    if (child.reported || !GTK_IS_WINDOW(data)) return;
    auto* window = GTK_WINDOW(data);
    // The view is the application code's; a real screen is in it once start-up has shown one.
    GtkWidget* view = gtk_bin_get_child(GTK_BIN(window));
    GtkWidget* screen = view != nullptr && GTK_IS_BIN(view) ? gtk_bin_get_child(GTK_BIN(view)) : nullptr;
    std::string text;
    int left = 3;
    if (screen != nullptr) screenTexts(screen, text, left);
    if (text.empty()) return;
    child.reported = true;
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(afterPaint), data);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - processStart).count();
    for (char& c : text) {
        if (c == '\n') c = ' ';
    }
    std::printf("first-real-frame-ms %.1f %s\n", ms, text.c_str());
    std::fflush(stdout);
    gtk_widget_destroy(GTK_WIDGET(window));
}

int runChild() {
    MyApplication* application = my_application_new(zuno_app_create_view);
    g_signal_connect(application, "window-added", G_CALLBACK(+[](GtkApplication*, GtkWindow* window, gpointer) {
                         g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                                              g_signal_connect(gtk_widget_get_frame_clock(widget), "after-paint",
                                                               G_CALLBACK(afterPaint), widget);
                                          }),
                                          nullptr);
                     }),
                     nullptr);
    char program[] = "zuno-desktop";
    char* argv[] = {program, nullptr};
    const int status = g_application_run(G_APPLICATION(application), 1, argv);
    g_object_unref(application);
    return status;
}

// --- The parent: data directories and timed children ------------------------------------------

// A data directory whose playlist holds 100 000 movies, with the disclaimer accepted and one
// profile; made once per run with zuno-tool and the real services.
fs::path libraryHome() {
    static const fs::path home = [] {
        const fs::path dataHome = benchRoot() / "library";
        const fs::path support = dataHome / "com.morvane.apps.zuno";
        fs::create_directories(support);
        const fs::path list = benchRoot() / "movies.m3u";
        {
            std::ofstream out(list);
            out << "#EXTM3U\n";
            for (int i = 0; i < 100000; ++i) {
                out << "#EXTINF:-1 tvg-logo=\"http://127.0.0.1:9/p/" << i << ".jpg\" group-title=\"Movies "
                    << i % 40 << "\",Title " << i << " (" << 1960 + i % 60 << ")\n"
                    << "http://127.0.0.1:9/movie/u/p/" << i << ".mp4\n";
            }
        }
        const std::string command = std::string(ZUNO_BIN_DIR) + "/zuno-tool import " + list.string() +
                                    " --data-dir " + support.string() + " > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return fs::path();
        auto services = zuno::runUntilComplete(zuno::Services::create(support.string(), zuno::sharedProcessClock()));
        services->keyValues().set("disclaimer_accepted", "1");
        zuno::runUntilComplete(services->users().saveProfile(std::nullopt, "Ana", 0));
        return dataHome;
    }();
    return home;
}

// `fresh`: the data directory is emptied before every start.
void coldStart(benchmark::State& state, const fs::path& dataHome, bool fresh) {
    if (dataHome.empty()) {
        state.SkipWithError("could not prepare the data directory");
        return;
    }
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        state.SkipWithError("cannot find this program");
        return;
    }
    double inProcess = 0;
    std::string screen;
    for (auto _ : state) {
        if (fresh) fs::remove_all(dataHome);
        const std::string command = "XDG_DATA_HOME=" + dataHome.string() + " " + self + " --child";
        const auto started = std::chrono::steady_clock::now();
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            state.SkipWithError("cannot start the child");
            return;
        }
        char line[512];
        double reported = -1, wall = 0;
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            char text[400] = {};
            if (std::sscanf(line, "first-real-frame-ms %lf %399[^\n]", &reported, text) >= 1) {
                wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                screen = text;
            }
        }
        pclose(pipe);
        if (reported < 0) {
            state.SkipWithError("no real frame reported");
            return;
        }
        inProcess += reported;
        state.SetIterationTime(wall);
    }
    state.counters["in_process_ms"] = inProcess / static_cast<double>(state.iterations());
    state.SetLabel("first texts: " + screen.substr(0, 90));
}

void BM_DesktopFirstScreenFresh(benchmark::State& state) { coldStart(state, benchRoot() / "fresh", true); }

void BM_DesktopFirstScreen100kLibrary(benchmark::State& state) { coldStart(state, libraryHome(), false); }

}  // namespace

BENCHMARK(BM_DesktopFirstScreenFresh)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DesktopFirstScreen100kLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return runChild();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(benchRoot(), ignored);
    return 0;
}
