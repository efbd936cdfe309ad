// Catalog search per keystroke: searchTitles over 200 000 movie titles (a fifth with genre, cast
// and director lists), for each prefix of a few typed queries, with the fold cache warm (every
// title folded before) and cold (emptied before each keystroke). The goal is under 15 ms per
// query warm.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

void BM_SearchWarm(benchmark::State& state) {
    const auto& rows = library();
    const auto& queries = typedQueries();
    warmAll();
    std::size_t next = 0, found = 0;
    for (auto _ : state) {
        const auto matches = searchTitles(rows, queries[next++ % queries.size()], true);
        found += matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matches/query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SearchWarm)->Unit(benchmark::kMillisecond)->Iterations(200);

// As the search repository runs it: the library's folded titles made once, when it is read.
void BM_SearchPrepared(benchmark::State& state) {
    const auto& rows = library();
    const auto& queries = typedQueries();
    warmAll();
    const FoldedTitles folded = FoldedTitles::of(rows);
    std::size_t next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(searchTitles(rows, folded, queries[next++ % queries.size()], true).size());
}
BENCHMARK(BM_SearchPrepared)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_SearchPreparedNoMatch(benchmark::State& state) {
    const auto& rows = library();
    warmAll();
    const FoldedTitles folded = FoldedTitles::of(rows);
    for (auto _ : state) benchmark::DoNotOptimize(searchTitles(rows, folded, "zzqx", true).size());
}
BENCHMARK(BM_SearchPreparedNoMatch)->Unit(benchmark::kMillisecond)->Iterations(50);

// Making the folded titles once per library read.
void BM_FoldTitles(benchmark::State& state) {
    const auto& rows = library();
    for (auto _ : state) benchmark::DoNotOptimize(FoldedTitles::of(rows).titles.size());
}
BENCHMARK(BM_FoldTitles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The worst keystroke: nothing matches, so every title and list is looked at.
void BM_SearchWarmNoMatch(benchmark::State& state) {
    const auto& rows = library();
    warmAll();
    for (auto _ : state) benchmark::DoNotOptimize(searchTitles(rows, "zzqx", true).size());
}
BENCHMARK(BM_SearchWarmNoMatch)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_SearchCold(benchmark::State& state) {
    const auto& rows = library();
    const auto& queries = typedQueries();
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearFoldCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(searchTitles(rows, queries[next++ % queries.size()], true).size());
    }
}
BENCHMARK(BM_SearchCold)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
