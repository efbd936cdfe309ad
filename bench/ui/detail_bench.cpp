// The page of a series with 500 episodes in one season (run under a virtual X server): time
// from making the screen, with the model's details already read, to its first drawn frame, and
// how many episodes got a real tile (the others hold an empty slot, and ask for no picture, until
// they scroll near the view).

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <gtkmm/window.h>

#include "bench_support.h"
#include "state/app_model.h"
#include "support/model_harness.h"
#include "ui/screens/detail_screen.h"
#include "ui/screens/screen_context.h"
#include "ui/window_bench.h"

namespace zuno {
namespace {

constexpr int kEpisodes = 500;

std::string episodesAnswer() {
    std::string list;
    for (int i = 1; i <= kEpisodes; ++i) {
        if (!list.empty()) list += ",";
        list += R"({"id":")" + std::to_string(1000 + i) + R"(","episode_num":)" + std::to_string(i) +
                R"(,"season":1,"title":"Episode )" + std::to_string(i) + R"(","container_extension":"mp4"})";
    }
    return R"({"info":{"plot":"A long series"},"episodes":{"1":[)" + list + "]}}";
}

struct SeriesPage {
    test::ModelHarness harness;
    Gtk::Window window;
    std::unique_ptr<ScreenContext> context;
    ScreenChoice choice;
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 800);

    SeriesPage() {
        harness.provider.setAction("get_series_info", episodesAnswer());
        harness.model().acceptDisclaimer();
        const std::string playlist = harness.startAtHome();
        harness.model().selectHomeItem(harness.item(test::ModelHarness::seriesId(playlist, 20)));
        harness.runUntilIdle();
        context = std::make_unique<ScreenContext>(
            ScreenContext::Parts{.model = harness.model(), .window = window, .clock = harness.clock()});
        context->noteWindowSize(1280, 800);
        choice.kind = ScreenKind::detail;
        choice.key = harness.state().detail.selected->id.str();
        window.set_default_size(1280, 800);
        window.show();
        settle();
    }
    ~SeriesPage() { cairo_surface_destroy(frame); }

    // The test clock keeps the loop busy with the model's timers, so the loop is run a bounded
    // number of turns rather than until it is empty.
    static void settle() {
        for (int i = 0; i < 200 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
    }
    // Layout, then painting, as the frame clock would.
    void drawFrame() {
        gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
        cairo_t* cr = cairo_create(frame);
        gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
        cairo_destroy(cr);
    }
};

void BM_SeriesPageFirstFrame(benchmark::State& state) {
    SeriesPage page;
    if (page.harness.state().detail.episodes.size() != static_cast<std::size_t>(kEpisodes)) {
        state.SkipWithError("the series' episodes were not read");
        return;
    }
    std::size_t tiles = 0;
    std::size_t built = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        auto screen = std::make_unique<DetailScreen>(*page.context, page.choice);
        screen->updateFor(page.harness.model(), SliceMask::all());
        page.window.add(*screen);
        screen->show();
        page.drawFrame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        tiles = screen->episodeRail().size();
        built = screen->episodeRail().tilesMade();
        page.window.remove();
        screen.reset();
        page.settle();
    }
    state.counters["episodes"] = static_cast<double>(tiles);
    state.counters["tiles_built"] = static_cast<double>(built);
    state.counters["rss_MB"] = static_cast<double>(bench::statusBytes("VmRSS:")) / 1e6;
}
BENCHMARK(BM_SeriesPageFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace zuno

int main(int argc, char** argv) { return zuno::bench::windowBenchmarkMain(argc, argv); }
