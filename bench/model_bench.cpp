// The cost of one change of the application model as the screens see it: one set() on a state
// whose browse slice lists 100 000 titles and whose home rows are full (100 titles each, 100
// favourite marks), then the loop turn on which a listener is told which slices changed and
// compares the slices it draws from with the copies it drew last, as a screen does. Measured for
// a change of a small slice (the focused position) and of the home rows (a pending removal,
// which recomputes the visible rows).

#include <benchmark/benchmark.h>

#include <glib.h>

#include <string>
#include <vector>

#include "state/model_core.h"

namespace {

using namespace zuno;

constexpr int kTitles = 100000;
constexpr int kRowTitles = 100;

CatalogItem title(int i) {
    CatalogItem item;
    item.id = SharedText("movie:" + std::to_string(i));
    item.playlistId = SharedText("playlist");
    item.title = SharedText("Movie title number " + std::to_string(i));
    item.artworkUrl = SharedText("https://img.example/p/" + std::to_string(i) + ".jpg");
    return item;
}

AppState filledState() {
    AppState state;
    std::vector<CatalogItem> items;
    items.reserve(kTitles);
    for (int i = 0; i < kTitles; ++i) items.push_back(title(i));
    state.browse.items = std::move(items);
    std::vector<CatalogItem> row;
    std::set<std::string> ids;
    for (int i = 0; i < kRowTitles; ++i) {
        row.push_back(title(i * 7));
        ids.insert(row.back().id.str());
    }
    state.home.favoriteIds = std::move(ids);
    state.home.favoriteItems = row;
    state.home.continueItems = row;
    state.home.recentItems = row;
    state.home.visibleFavorites = row;
    state.home.visibleContinue = row;
    state.home.visibleRecent = row;
    return state;
}

// A screen that draws from the browse, home, navigation and settings slices.
struct Screen {
    explicit Screen(ModelCore& core) : core(core), browse(core.state().browse), home(core.state().home) {
        core.addListener([this](SliceMask changed) { update(changed); });
    }
    void update(SliceMask changed) {
        ++heard;
        const AppState& state = core.state();
        if (!changed.any({Slice::browse, Slice::home, Slice::navigation, Slice::settings})) return;
        if (!(state.browse == browse)) {
            browse = state.browse;
            ++redrawn;
        }
        if (!(state.home == home)) {
            home = state.home;
            ++redrawn;
        }
    }
    ModelCore& core;
    BrowseSlice browse;
    HomeSlice home;
    int heard = 0;
    int redrawn = 0;
};

// Runs the loop until the listener has heard of the change.
void deliver(Screen& screen) {
    const int before = screen.heard;
    while (screen.heard == before) g_main_context_iteration(nullptr, TRUE);
}

void BM_SetSmallSlice(benchmark::State& state) {
    ModelCore core(filledState());
    Screen screen(core);
    int focus = 0;
    for (auto _ : state) {
        core.set([&](AppState& next) { next.browse.focusIndex = ++focus % 1000; });
        deliver(screen);
    }
    state.counters["redrawn"] = benchmark::Counter(screen.redrawn, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SetSmallSlice)->Unit(benchmark::kMicrosecond);

void BM_SetHomeRemoval(benchmark::State& state) {
    ModelCore core(filledState());
    Screen screen(core);
    const CatalogItem removed = title(7);
    bool hidden = false;
    for (auto _ : state) {
        hidden = !hidden;
        core.set([&](AppState& next) {
            if (hidden) {
                next.home.hiddenRemovals.push_back(HomeRemoval{"ana", HomeRow::favorites, removed});
            } else {
                next.home.hiddenRemovals.clear();
            }
        });
        deliver(screen);
    }
    state.counters["visible"] = static_cast<double>(core.state().home.visibleFavorites.size());
}
BENCHMARK(BM_SetHomeRemoval)->Unit(benchmark::kMicrosecond);

// An update that changes nothing: no copy survives, nobody is told.
void BM_SetUnchanged(benchmark::State& state) {
    ModelCore core(filledState());
    for (auto _ : state) {
        benchmark::DoNotOptimize(core.set([](AppState& next) { next.browse.focusIndex = 0; }));
    }
}
BENCHMARK(BM_SetUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
