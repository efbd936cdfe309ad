// A rail of 50 posters in a real window (run under a virtual X server): time to its first drawn
// frame and memory, and the frame after each arrow key as the focus walks along the rail (the
// focused poster scrolling into view), with the lines under the posters.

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

    RailWindow() {
        for (int i = 0; i < kPosters; ++i) keys.push_back("title-" + std::to_string(i));
        window.set_default_size(1280, 720);
        window.add(rail);
        rail.setInset(40);
        rail.tiles().update(
            keys,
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
    for (auto _ : state) {
        const std::size_t before = bench::statusBytes("VmRSS:");
        const auto started = std::chrono::steady_clock::now();
        auto w = std::make_unique<RailWindow>();
        w->window.show_all();
        while (gtk_events_pending()) gtk_main_iteration_do(false);
        w->drawFrame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        rssGrowth = static_cast<double>(bench::statusBytes("VmRSS:")) - static_cast<double>(before);
        w.reset();
        while (gtk_events_pending()) gtk_main_iteration_do(false);
    }
    state.counters["rss_growth_MB"] = rssGrowth / 1e6;
    state.counters["rss_MB"] = static_cast<double>(bench::statusBytes("VmRSS:")) / 1e6;
}
BENCHMARK(BM_RailFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RailArrowKeyFrame(benchmark::State& state) {
    RailWindow w;
    w.window.show_all();
    // Mapped and laid out before the keys: focus moves and scrolls only in a laid-out window.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!w.window.get_mapped() && std::chrono::steady_clock::now() < deadline) gtk_main_iteration_do(false);
    while (gtk_events_pending()) gtk_main_iteration_do(false);
    w.rail.tiles().widgetAt(0)->grab_focus();
    w.drawFrame();
    int position = 0;
    double farthest = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        // Along the rail to its end, then back to its start.
        if (position == kPosters - 1) {
            w.rail.tiles().widgetAt(0)->grab_focus();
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
    state.counters["rss_MB"] = static_cast<double>(bench::statusBytes("VmRSS:")) / 1e6;
}
BENCHMARK(BM_RailArrowKeyFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace zuno

int main(int argc, char** argv) { return zuno::bench::windowBenchmarkMain(argc, argv); }
