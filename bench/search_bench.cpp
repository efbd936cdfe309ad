// Catalog search per keystroke over 200 000 movie titles (a fifth with genre, cast and director
// lists), for each prefix of a few typed queries. The warm figures run the path the search screen
// runs: SearchRepository, which folds a library once when it is read and then scans the folded
// buffers on every keystroke (goal: under 15 ms per query). The cold figure is the first
// keystroke after the library was read (folding included); the row-by-row figures are the search
// without prepared folding, through the fold cache.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/event_loop.h"
#include "data/catalog/search_repository.h"
#include "data/catalog/search_text.h"
#include "title_corpus.h"

namespace {

using namespace zuno;

constexpr std::size_t kTitles = 200000;

const std::vector<ItemRow>& library() {
    static const std::vector<ItemRow> rows = [] {
        std::vector<ItemRow> result;
        result.reserve(kTitles);
        const SharedText playlist("pl");
        std::size_t i = 0;
        for (auto& title : bench::corpusTitles(kTitles)) {
            ItemRow row;
            row.id = "pl:MOVIE:" + std::to_string(i++);
            row.playlistId = playlist;
            row.title = std::move(title.title);
            if (!title.genre.empty()) {
                row.genre = SharedText(title.genre);
                row.cast = SharedText(title.cast);
                row.director = SharedText(title.director);
            }
            result.push_back(std::move(row));
        }
        return result;
    }();
    return rows;
}

// The keystrokes of one typed query: "m", "ma", "mat", ...
std::vector<std::string> keystrokes(const std::string& query) {
    std::vector<std::string> out;
    for (std::size_t n = 1; n <= query.size(); ++n) out.push_back(query.substr(0, n));
    return out;
}

const std::vector<std::string>& typedQueries() {
    static const std::vector<std::string> queries = [] {
        std::vector<std::string> all;
        for (const char* typed : {"the night", "amelie", "zzqx", "news"}) {
            for (auto& q : keystrokes(typed)) all.push_back(q);
        }
        return all;
    }();
    return queries;
}

void warmAll() {
    for (const ItemRow& row : library()) fold(row.title);
}

// A repository over the movie library; live channels and series are empty.
SearchRepository repository() {
    static const auto movies = std::shared_ptr<const std::vector<ItemRow>>(&library(), [](const auto*) {});
    static const auto none = std::make_shared<const std::vector<ItemRow>>();
    return SearchRepository(
        [](std::string, Library kind) -> Task<std::shared_ptr<const std::vector<ItemRow>>> {
            co_return kind == Library::MOVIES ? movies : none;
        },
        [](std::string, Library) -> Task<std::optional<std::vector<Category>>> { co_return std::vector<Category>{}; },
        {});
}

void BM_SearchWarm(benchmark::State& state) {
    const auto& queries = typedQueries();
    SearchRepository search = repository();
    runUntilComplete(search.search("pl", "warm"));  // the library is read and folded once
    std::size_t next = 0, found = 0;
    for (auto _ : state) {
        const SearchResults results = runUntilComplete(search.search("pl", queries[next++ % queries.size()]));
        found += results.movies.size();
        benchmark::DoNotOptimize(results.movies.data());
    }
    state.counters["matches/query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchWarm)->Unit(benchmark::kMillisecond)->Iterations(200);

// The worst keystroke: nothing matches, so every title and list entry is looked at.
void BM_SearchWarmNoMatch(benchmark::State& state) {
    SearchRepository search = repository();
    runUntilComplete(search.search("pl", "warm"));
    for (auto _ : state) benchmark::DoNotOptimize(runUntilComplete(search.search("pl", "zzqx")).movies.size());
}
BENCHMARK(BM_SearchWarmNoMatch)->Unit(benchmark::kMillisecond)->Iterations(50);

// The first keystroke after a library was read: its titles and lists are folded, then searched.
void BM_SearchCold(benchmark::State& state) {
    const auto& queries = typedQueries();
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearFoldCache();
        SearchRepository search = repository();
        state.ResumeTiming();
        benchmark::DoNotOptimize(runUntilComplete(search.search("pl", queries[next++ % queries.size()])).movies.size());
    }
}
BENCHMARK(BM_SearchCold)->Unit(benchmark::kMillisecond)->Iterations(10);

// Making the folded buffers once per library read.
void BM_FoldTitles(benchmark::State& state) {
    const auto& rows = library();
    for (auto _ : state) benchmark::DoNotOptimize(FoldedTitles::of(rows).titles.size());
}
BENCHMARK(BM_FoldTitles)->Unit(benchmark::kMillisecond)->Iterations(3);

// searchTitles without folded buffers, the fold cache warm.
void BM_SearchRowByRowWarm(benchmark::State& state) {
    const auto& rows = library();
    const auto& queries = typedQueries();
    warmAll();
    std::size_t next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(searchTitles(rows, queries[next++ % queries.size()], true).size());
}
BENCHMARK(BM_SearchRowByRowWarm)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_SearchRowByRowWarmNoMatch(benchmark::State& state) {
    const auto& rows = library();
    warmAll();
    for (auto _ : state) benchmark::DoNotOptimize(searchTitles(rows, "zzqx", true).size());
}
BENCHMARK(BM_SearchRowByRowWarmNoMatch)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
