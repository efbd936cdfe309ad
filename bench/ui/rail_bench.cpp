// A rail of posters in a real window (run under a virtual X server): time to its first drawn
// frame and the memory it takes, for 50 posters and for ten and a hundred times as many (the
// rail makes tiles only near the view, so neither should grow with the count), and the frame
// after each arrow key as the focus walks along a rail of 50 (the focused poster scrolling into
// view, the posters beyond it made as they come near), with the lines under the posters.

#include <algorithm>
#include <chrono>

#include <benchmark/benchmark.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/window.h>

#include "bench_support.h"
#include "support/window_input.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/rail.h"
#include "ui/window_bench.h"

namespace zuno {
namespace {

constexpr int kPosters = 50;

struct RailWindow {
    Gtk::Window window;
    Rail rail{"Favorites"};
    std::vector<std::string> keys;
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);

    explicit RailWindow(int posters = kPosters) {
        for (int i = 0; i < posters; ++i) keys.push_back("title-" + std::to_string(i));
        window.set_default_size(1280, 720);
        window.add(rail);
        rail.setInset(40);
        rail.update(
            keys, 160,
            [](std::size_t) {
                auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, 160, true);
                tile->setPrimaryAction([] {});
                return tile;
            },
            [this](Gtk::Widget& widget, std::size_t i) {
                static_cast<ArtTile&>(widget).bind(
                    {.title = "Title " + keys[i], .seed = static_cast<long long>(i), .favorite = i % 5 == 0, .subtitle = "Movie"});
            });
    }
    ~RailWindow() { cairo_surface_destroy(frame); }

    void drawFrame() { bench::drawWindowFrame(window.gobj(), frame); }
};

void BM_RailFirstFrame(benchmark::State& state) {
    double rssGrowth = 0;
    std::size_t made = 0;
    for (auto _ : state) {
        const std::size_t before = bench::statusBytes("VmRSS:");
        const auto started = std::chrono::steady_clock::now();
        auto w = std::make_unique<RailWindow>(static_cast<int>(state.range(0)));
        w->window.show_all();
        while (gtk_events_pending()) gtk_main_iteration_do(false);
        w->drawFrame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        rssGrowth = static_cast<double>(bench::statusBytes("VmRSS:")) - static_cast<double>(before);
        made = w->rail.tilesMade();
        w.reset();
        while (gtk_events_pending()) gtk_main_iteration_do(false);
    }
    state.counters["tiles_made"] = static_cast<double>(made);
    state.counters["rss_growth_MB"] = rssGrowth / 1e6;
    state.counters["rss_MB"] = static_cast<double>(bench::statusBytes("VmRSS:")) / 1e6;
}
BENCHMARK(BM_RailFirstFrame)->Arg(kPosters)->Arg(10 * kPosters)->Arg(100 * kPosters)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RailArrowKeyFrame(benchmark::State& state) {
    RailWindow w;
    w.window.show_all();
    // Mapped and laid out before the keys: focus moves and scrolls only in a laid-out window.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!w.window.get_mapped() && std::chrono::steady_clock::now() < deadline) gtk_main_iteration_do(false);
    while (gtk_events_pending()) gtk_main_iteration_do(false);
    w.rail.tileAt(0)->grab_focus();
    w.drawFrame();
    int position = 0;
    double farthest = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        // Along the rail to its end, then back to its start.
        if (position == kPosters - 1) {
            w.rail.tileAt(0)->grab_focus();
            position = 0;
        } else {
            // Through the real event path: focus moves by the toolkit's key bindings.
            test::sendKey(w.window, GDK_KEY_Right, 0, true);
            ++position;
        }
        w.drawFrame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        farthest = std::max(farthest, w.rail.scroller().get_hadjustment()->get_value());
    }
    // How far the focus scrolled the rail (0 would mean the keys did not move it).
    state.counters["farthest_scroll_px"] = farthest;
    state.counters["tiles_made"] = static_cast<double>(w.rail.tilesMade());
    state.counters["rss_MB"] = static_cast<double>(bench::statusBytes("VmRSS:")) / 1e6;
}
BENCHMARK(BM_RailArrowKeyFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace zuno

int main(int argc, char** argv) { return zuno::bench::windowBenchmarkMain(argc, argv); }
