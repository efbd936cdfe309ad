// The virtualised grid in a real window (run under a virtual X server): time to the first drawn
// frame and memory with 1 000, 100 000 and 1 000 000 items, and the frame time while the focus
// moves down by keys.

#include <chrono>

#include <benchmark/benchmark.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include "bench_support.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/virtual_grid.h"
#include "ui/window_bench.h"

namespace zuno {
namespace {

// Both benchmarks below build this one window. The grid is declared after the window, so it is
// destroyed first, while its parent still exists.
struct GridWindow {
    Gtk::Window window;
    VirtualGrid grid{VirtualGrid::Options{150, 235, 14, 18, false},
                     [] {
                         auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, 140);
                         tile->setPrimaryAction([] {});
                         return tile;
                     },
                     [](Gtk::Widget& widget, std::size_t index) {
                         // The cast holds because the factory above makes only ArtTile. Everything
                         // bound comes from the index (item 7 is "Title 7"), so a million items
                         // need no data of their own here.
                         static_cast<ArtTile&>(widget).bind(
                             {"Title " + std::to_string(index), "", static_cast<long long>(index)});
                     }};
    // At 4 bytes a pixel this is about 3.7 MB. It is allocated after the first memory reading, so
    // it is part of the growth reported.
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);

    explicit GridWindow(std::size_t count) {
        window.set_default_size(1280, 720);
        window.add(grid);
        grid.setCount(count);
    }
    ~GridWindow() { cairo_surface_destroy(frame); }

    // Runs the loop until the grid has placed its tiles (bounded).
    bool settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (grid.liveTiles() == 0 && std::chrono::steady_clock::now() < deadline) {
            while (gtk_events_pending()) gtk_main_iteration_do(false);
            // Sleeps only while there are still no tiles, so waiting does not spin. The sleep
            // falls inside the first-frame time and can add about half a millisecond.
            if (grid.liveTiles() == 0) g_usleep(500);
        }
        while (gtk_events_pending()) gtk_main_iteration_do(false);
        return grid.liveTiles() > 0;
    }
    // Draws one whole frame of the window, as the frame clock would.
    void drawFrame() { bench::drawWindowFrame(window.gobj(), frame); }
};

// Dispatches the key press directly, so its handlers have run on return. The window must already
// be realized, since the event needs its GDK window.
void sendKey(Gtk::Window& window, unsigned keyval) {
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    // The event owns a reference to its window, which gdk_event_free drops; hence the extra one
    // taken here.
    event->key.window = GDK_WINDOW(g_object_ref(window.get_window()->gobj()));
    event->key.send_event = TRUE;
    event->key.keyval = keyval;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void BM_GridFirstFrame(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    double rssGrowth = 0, tiles = 0;
    for (auto _ : state) {
        const std::size_t before = bench::statusBytes("VmRSS:");
        const auto started = std::chrono::steady_clock::now();
        auto w = std::make_unique<GridWindow>(count);
        w->window.show_all();
        // The first frame with tiles in it: the grid places them on the turn after its size.
        if (!w->settle()) {
            state.SkipWithError("the grid placed no tiles");
            return;
        }
        w->drawFrame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        // Both readings become doubles before the subtraction: should memory fall from 90 to 88
        // MB, this gives -2 MB where unsigned values would wrap. Each iteration overwrites the
        // last, so the final one is reported.
        rssGrowth = static_cast<double>(bench::statusBytes("VmRSS:")) - static_cast<double>(before);
        tiles = static_cast<double>(w->grid.pooledTiles());
        // Teardown and the events it leaves are handled outside the timed stretch, so the next
        // iteration does not pay for them.
        w.reset();
        while (gtk_events_pending()) gtk_main_iteration_do(false);
    }
    state.counters["rss_growth_MB"] = rssGrowth / 1e6;
    state.counters["rss_MB"] = static_cast<double>(bench::statusBytes("VmRSS:")) / 1e6;
    state.counters["tile_widgets"] = tiles;
}
BENCHMARK(BM_GridFirstFrame)->Arg(1000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GridKeyScrollFrame(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    GridWindow w(count);
    w.window.show_all();
    if (!w.settle()) {
        state.SkipWithError("the grid placed no tiles");
        return;
    }
    // Gives the keys a starting point; the draw after it keeps the first full paint out of the
    // timings.
    w.grid.focusIndex(0);
    w.drawFrame();
    std::size_t moves = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        // Down, and back to the top when the end is near.
        if (w.grid.focusedIndex().value_or(0) + 2 * static_cast<std::size_t>(w.grid.columns()) >= count) {
            // With 7 columns and 1000 items, index 985 still takes a key (985 + 14 = 999), while
            // 986 jumps back. The jump's frame is timed as well.
            w.grid.focusIndex(0);
        } else {
            sendKey(w.window, GDK_KEY_Down);
        }
        w.drawFrame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        ++moves;
    }
    state.counters["tile_widgets"] = static_cast<double>(w.grid.pooledTiles());
    state.counters["rss_MB"] = static_cast<double>(bench::statusBytes("VmRSS:")) / 1e6;
}
BENCHMARK(BM_GridKeyScrollFrame)->Arg(1000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace zuno

// GTK must be initialised before a benchmark creates its window, which the shared main does.
int main(int argc, char** argv) { return zuno::bench::windowBenchmarkMain(argc, argv); }
