// The search screen in the real shell over the model on real services (run under a virtual X
// server), with 200 000 provider-like movie titles imported: from the end of the typing pause
// after a keystroke in the field to the frame that shows the results for it. The pause itself
// (the model's debounce) is let pass on the test clock and is not part of the figure. Reports
// the share of the search itself and of drawing the frame; the rest is the screen's update.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/main.h>
#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "state/app_model.h"
#include "support/model_harness.h"
#include "support/screen_harness.h"
#include "support/window_input.h"
#include "title_corpus.h"
#include "ui/theme/theme.h"
#include "window_bench.h"

namespace zuno {
namespace {

constexpr std::size_t kTitles = 200000;
// Longer than the catalog search's typing pause, shorter than the people search's.
constexpr long long kPauseMs = 150;

std::string moviesJson(std::size_t count) {
    nlohmann::json movies = nlohmann::json::array();
    std::size_t i = 0;
    for (auto& title : bench::corpusTitles(count)) {
        movies.push_back({{"stream_id", 100000 + i}, {"name", title.title}, {"category_id", std::to_string(8 + i % 20)},
                          {"container_extension", "mp4"}});
        ++i;
    }
    return movies.dump();
}

// One imported playlist of 200 000 movies with the search screen open at 1440 × 900.
struct Search {
    test::ModelHarness model;
    std::unique_ptr<test::ScreenHarness> screen;
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1440, 900);

    Search() {
        model.provider.setAction("get_vod_streams", moviesJson(kTitles));
        model.model().acceptDisclaimer();
        model.startAtHome();
        screen = std::make_unique<test::ScreenHarness>(
            test::ScreenHarness::Model{model.model(), model.clock(), [this] { return model.runUntilIdle(std::chrono::minutes(5)); }},
            installedScreens(), test::ScreenHarness::Options{.width = 1440, .height = 900});
        model.model().showSearch();
        screen->settle();
        // The first search reads and folds the libraries; the figure is for typing after that.
        type("a");
        clear();
    }
    ~Search() { cairo_surface_destroy(frame); }

    void type(const std::string& text) {
        for (char c : text) test::sendKey(screen->window(), gdk_unicode_to_keyval(static_cast<unsigned char>(c)));
        screen->settle();
    }
    void clear() {
        model.model().setSearchQuery("");
        screen->settle();
    }
};

// The keystrokes of a few typed queries, each one the text after that key.
const std::vector<std::string>& typed() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (const std::string query : {"the night", "news", "zzqx", "amelie"}) {
            for (std::size_t n = 1; n <= query.size(); ++n) out.push_back(query.substr(0, n));
        }
        return out;
    }();
    return all;
}

void BM_SearchKeystrokeFrame(benchmark::State& state) {
    Search s;
    std::size_t next = 0;
    double searchMs = 0;
    double drawMs = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const std::string& query = typed()[next];
        next = (next + 1) % typed().size();
        if (query.size() == 1) s.clear();
        test::sendKey(s.screen->window(), gdk_unicode_to_keyval(static_cast<unsigned char>(query.back())));
        // The key reached the model; the typing pause passes on the test clock.
        while (s.model.state().search.query != query && gtk_events_pending()) gtk_main_iteration_do(false);
        const auto started = std::chrono::steady_clock::now();
        s.model.clock().advance(kPauseMs);
        const auto deadline = started + std::chrono::seconds(10);
        bool answered = false;
        while (std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
            const auto& results = s.model.state().search.results;
            if (!answered && results && results->query == query) {
                answered = true;
                searchMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                hits += results->movies.size();
            }
            // The screen has heard of the results once no change waits for the listeners.
            if (answered && !s.model.model().changePending()) break;
        }
        const auto drawing = std::chrono::steady_clock::now();
        bench::drawWindowFrame(s.screen->window().gobj(), s.frame);
        drawMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - drawing).count();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    state.counters["search_ms"] = searchMs / static_cast<double>(state.iterations());
    state.counters["draw_ms"] = drawMs / static_cast<double>(state.iterations());
    state.counters["movie_hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.counters["titles"] = static_cast<double>(kTitles);
    state.counters["rss_MB"] = static_cast<double>(bench::statusBytes("VmRSS:")) / 1e6;
}
BENCHMARK(BM_SearchKeystrokeFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
}  // namespace zuno

int main(int argc, char** argv) { return zuno::bench::windowBenchmarkMain(argc, argv); }
