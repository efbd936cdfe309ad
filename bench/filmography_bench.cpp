// Filmography matching: keying a library of 100 000 provider-dressed movie titles into the
// packed title-key index (goal: under 400 ms), and one matchCredits of 300 credits against it
// (goal: under 5 ms), a third of the credits naming titles the library carries.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "data/catalog/filmography_matching.h"
#include "data/catalog/titles.h"
#include "title_corpus.h"

namespace {

using namespace zuno;

constexpr std::size_t kRows = 100000;
constexpr std::size_t kCredits = 300;

const std::vector<bench::CorpusTitle>& corpus() {
    static const auto titles = bench::corpusTitles(kRows);
    return titles;
}

std::vector<FilmographyRow> rows() {
    std::vector<FilmographyRow> result;
    result.reserve(kRows);
    std::size_t i = 0;
    for (const auto& title : corpus()) {
        result.push_back({"pl:MOVIE:" + std::to_string(i), title.title, title.year,
                          i % 7 == 0 ? std::optional<long long>(100000 + static_cast<long long>(i)) : std::nullopt,
                          i % 3 == 0 ? std::nullopt : std::optional<std::string>("https://img.example/p.jpg")});
        ++i;
    }
    return result;
}

std::vector<PersonCredit> credits() {
    const auto others = bench::corpusTitles(kCredits, 99);
    std::vector<PersonCredit> result;
    for (std::size_t i = 0; i < kCredits; ++i) {
        // Every third credit is a title of the library, the rest names the library may not have.
        const auto& source = i % 3 == 0 ? corpus()[i * 97 % kRows] : others[i];
        PersonCredit credit;
        credit.tmdbId = 500000 + static_cast<long long>(i);
        credit.year = source.year;
        credit.keys = titles::titleVariants(source.clean);
        result.push_back(std::move(credit));
    }
    return result;
}

void BM_IndexBuild(benchmark::State& state) {
    const auto input = rows();
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = input;
        state.ResumeTiming();
        auto library = LibraryTitles::build(std::move(copy));
        benchmark::DoNotOptimize(library->index.keys.data());
    }
    state.counters["rows"] = static_cast<double>(kRows);
}
// The build keys a large library on every core: the time is wall-clock, the CPU time that of the
// whole process.
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

// The keys of every title on one thread: most of the index build.
void BM_TitleVariants(benchmark::State& state) {
    const auto& titles = corpus();
    std::size_t keys = 0;
    for (auto _ : state) {
        for (const auto& title : titles) keys += titles::titleVariants(title.title).size();
    }
    benchmark::DoNotOptimize(keys);
}
BENCHMARK(BM_TitleVariants)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MatchCredits(benchmark::State& state) {
    const auto library = LibraryTitles::build(rows());
    const auto list = credits();
    const std::map<std::string, long long> verified = {{"pl:MOVIE:5", 500003}};
    std::size_t matched = 0;
    for (auto _ : state) {
        const auto matches = matchCredits(list, {{ContentKind::MOVIE, library.get()}}, verified, state.range(0) != 0);
        matched = matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    state.counters["matched"] = static_cast<double>(matched);
}
BENCHMARK(BM_MatchCredits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
