// Xtream import speed and memory: decoding a generated 100 000-stream "get_vod_streams" answer
// (about 40 MB) into item rows, shaped like real panels' answers: numbers as strings and strings
// as numbers, empty and null fields, escaped slashes in picture URLs (some carrying a token),
// long names, Latin, Cyrillic and Arabic titles, years in brackets or after a dash, series-like
// names with episode markers, duplicate stream ids and titles without a known category.
//
// "Cold" decodes once with a fresh decoder in a new process (see runInNewProcess): the
// first import after start, when all of the parser's and the rows' memory is faulted in anew.
// It repeats, as this machine's page faults vary a lot from run to run; read the median.
// Counters: items (rows kept), inputMB, userMs and systemMs (CPU time; system time is nearly all
// page faults), rowsMB (heap held by the returned rows), peakDeltaMB (growth of the peak RSS
// during the decode, the input already resident) and the two memory figures over the input.
// "Warm" repeats the decode with one long-lived decoder, as a client refreshing its libraries
// does; userMBps is input over user CPU time. "ListOnly" walks the same answer without building
// rows: the share of the JSON reading itself.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "data/providers/xtream/xtream_decoder.h"
#include "bench_support.h"

namespace {

using zuno::bench::cpuSeconds;
using zuno::bench::FreshRun;

constexpr std::size_t kStreams = 100000;
constexpr std::size_t kCategories = 60;
constexpr const char* kPlaylistId = "5f0c6a8e-3b7d-4e2a-9c41-8d2b7e6f1a90";

// Deterministic answer text.
class AnswerGenerator {
public:
    std::string vodStreams(std::size_t count) {
        std::string out;
        out.reserve(count * 420);
        out += '[';
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) out += ',';
            stream(i, out);
        }
        out += ']';
        return out;
    }

    std::string vodCategories() {
        std::string out = "[";
        for (std::size_t i = 0; i < kCategories; ++i) {
            if (i > 0) out += ',';
            out += R"({"category_id":")" + std::to_string(i + 1) + R"(","category_name":"Category )" +
                   std::to_string(i + 1) + R"( | Filmes e S\u00e9ries","parent_id":0})";
        }
        out += ']';
        return out;
    }

private:
    std::uint64_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 33;
    }

    void name(std::string& out) {
        static const char* const latin[] = {"The Long Night of the Returning Stranger", "Summer Adventure",
                                            "Pequenos Pecados [L]", "Berlim e a Dama com Arminho",
                                            "Medical Heroes: The Complete Collection Extended Edition"};
        static const char* const cyrillic[] = {"\u0412\u043e\u0439\u043d\u0430 \u0438 \u043c\u0438\u0440",
                                               "\u0421\u043b\u0443\u0436\u0435\u0431\u043d\u044b\u0439 "
                                               "\u0440\u043e\u043c\u0430\u043d"};
        static const char* const arabic[] = {"\u0627\u0644\u0631\u062d\u0644\u0629 \u0627\u0644\u0623\u062e\u064a\u0631\u0629",
                                             "\u0645\u0633\u0644\u0633\u0644 \u0627\u0644\u0628\u064a\u062a"};
        const std::uint64_t pick = next() % 100;
        const unsigned year = 1960 + static_cast<unsigned>(next() % 65);
        if (pick < 45) {
            out += latin[next() % 5];
            out += " (" + std::to_string(year) + ")";
        } else if (pick < 60) {
            out += cyrillic[next() % 2];
            out += " [" + std::to_string(year) + "]";
        } else if (pick < 75) {
            out += arabic[next() % 2];
            out += " - " + std::to_string(year);
        } else if (pick < 90) {
            out += latin[next() % 5];
            out += " S0" + std::to_string(1 + next() % 9) + " E" + std::to_string(10 + next() % 80);
        } else {
            out += "EN| ";
            out += latin[next() % 5];
            out += " 4K HDR";
        }
    }

    void stream(std::size_t index, std::string& out) {
        state_ = index * 2654435761u + 12345u;
        // About 1 % re-sends an earlier stream id, as panels listing a title twice do.
        const std::size_t id = next() % 100 == 0 && index > 0 ? 500000 + index - 1 : 500000 + index;
        out += R"({"num":)" + std::to_string(index + 1) + R"(,"name":")";
        name(out);
        out += R"(","stream_type":"movie","stream_id":)";
        out += next() % 4 == 0 ? "\"" + std::to_string(id) + "\"" : std::to_string(id);
        out += R"(,"stream_icon":")";
        if (next() % 20 == 0) {
            out += R"(http:\/\/cdn.provider.example:8080\/images\/)" + std::to_string(id) +
                   R"(.jpg?token=a81f0c2e9b7d)";
        } else {
            out += R"(https:\/\/image.tmdb.org\/t\/p\/w600_and_h900_bestv2\/l4WzNZC5o9KXnps4smVt45v)" +
                   std::to_string(id) + ".jpg";
        }
        out += R"(","rating":)";
        const std::uint64_t rating = next() % 100;
        out += rating % 3 == 0 ? "\"" + std::to_string(rating / 10) + "\"" : std::to_string(rating / 10) + ".4";
        out += R"(,"rating_5based":)" + std::to_string(rating / 20) + ".2";
        out += R"(,"added":")";
        if (next() % 10 != 0) out += std::to_string(1700000000 + index * 37);
        out += R"(","is_adult":0,"category_id":)";
        const std::uint64_t category = next() % (kCategories + 3);
        if (category < kCategories) {
            out += "\"" + std::to_string(category + 1) + "\"";
        } else {
            out += category == kCategories ? "null" : "\"9999\"";
        }
        out += R"(,"category_ids":[)" + std::to_string(category + 1) + R"(,2,11],"container_extension":")";
        out += next() % 3 == 0 ? "mkv" : "mp4";
        out += R"(","custom_sid":null,"direct_source":"","tmdb":)";
        out += next() % 2 == 0 ? "\"" + std::to_string(1000 + index) + "\"" : "\"\"";
        out += R"(,"trailer":"ANMZvvO-SCk"})";
    }

    std::uint64_t state_ = 0;
};

const std::string& vodStreams() {
    static const std::string answer = AnswerGenerator().vodStreams(kStreams);
    return answer;
}

const std::vector<zuno::CategoryRow>& vodCategories() {
    static const std::vector<zuno::CategoryRow> rows =
        zuno::XtreamDecoder().categories(AnswerGenerator().vodCategories(), kPlaylistId, zuno::Library::MOVIES);
    return rows;
}

// Repeated decodes with one long-lived decoder, as a client refreshing its libraries does.
void BM_XtreamVodStreamsWarm(benchmark::State& state) {
    static zuno::XtreamDecoder decoder;
    const std::string& answer = vodStreams();
    const auto& categories = vodCategories();
    zuno::LibrarySnapshot snapshot;
    double user = 0;
    for (auto _ : state) {
        state.PauseTiming();
        snapshot = {};  // the previous rows go outside the timed part
        const double userBefore = cpuSeconds().first;
        state.ResumeTiming();
        snapshot = decoder.titles(answer, kPlaylistId, zuno::Library::MOVIES, categories);
        state.PauseTiming();
        user += cpuSeconds().first - userBefore;
        state.ResumeTiming();
    }
    const double input = static_cast<double>(answer.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
    state.counters["items"] = static_cast<double>(snapshot.items.size());
    state.counters["userMBps"] = input / 1e6 / (user / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_XtreamVodStreamsWarm)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// One decode with a fresh decoder in a new process: the first import after start.
FreshRun decodeFirstTime() {
    const std::string& answer = vodStreams();
    const auto& categories = vodCategories();
    return zuno::bench::measureOnce(
        [&] { return zuno::XtreamDecoder().titles(answer, kPlaylistId, zuno::Library::MOVIES, categories); },
        [](const zuno::LibrarySnapshot& snapshot) { return snapshot.items.size(); });
}
const bool decodeFirstTimeRegistered = zuno::bench::registerFreshWork("vod-streams", decodeFirstTime);

void BM_XtreamVodStreamsCold(benchmark::State& state) {
    const double input = static_cast<double>(vodStreams().size());
    for (auto _ : state) {
        const FreshRun run = zuno::bench::runInNewProcess("vod-streams");
        if (!run.ok) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["items"] = run.count;
        state.counters["inputMB"] = input / 1e6;
        state.counters["userMs"] = run.userSeconds * 1e3;
        state.counters["systemMs"] = run.systemSeconds * 1e3;
        state.counters["rowsMB"] = run.heldBytes / 1e6;
        state.counters["peakDeltaMB"] = run.peakGrowthBytes / 1e6;
        state.counters["peakOverInput"] = run.peakGrowthBytes / input;
        state.counters["rowsOverInput"] = run.heldBytes / input;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * vodStreams().size()));
}
BENCHMARK(BM_XtreamVodStreamsCold)->Iterations(1)->Repetitions(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_XtreamVodStreamsListOnly(benchmark::State& state) {
    const std::string& answer = vodStreams();
    zuno::JsonReader reader;
    zuno::JsonFields fields({"stream_id", "name", "category_id", "stream_icon", "added", "rating"});
    std::size_t elements = 0;
    for (auto _ : state) {
        elements = 0;
        reader.forEachElement(zuno::splitJsonList(answer), [&](simdjson::ondemand::value element) {
            simdjson::ondemand::object object;
            if (element.get_object().get(object) == simdjson::SUCCESS) fields.read(object);
            ++elements;
        });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * answer.size()));
    state.counters["elements"] = static_cast<double>(elements);
}
BENCHMARK(BM_XtreamVodStreamsListOnly)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    return zuno::bench::benchmarkMain(argc, argv);
}
