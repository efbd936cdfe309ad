// M3U import speed and memory: parse + catalog build of a generated 200 000-entry playlist
// shaped like a real provider's m3u_plus export (live channels, movies and series episodes;
// long names; Latin, Cyrillic and Arabic titles; provider prefixes and quality tags; episode
// markers in several forms), fed in 64 KiB pieces as a download would feed it.
//
// BM_M3uStreamed is the memory figure: the text is generated piece by piece, as a download
// arrives, so it is never resident; counters: entries, inputMB, peakRssMB (VmHWM, reset just
// before the run) and peakOverInput (growth of the peak RSS during the run / input size). Run it
// first (it is registered first): later runs inherit memory the allocator keeps. Its time
// includes generating the text, so it is not a speed figure.
// The speed figures: parse + catalog build of a resident pre-generated text fed in 64 KiB
// pieces. BM_M3uCold runs it once in a new process per repetition: the first import after start,
// with all of its memory faulted in anew (this machine's page faults vary a lot from run to run;
// read the median); BM_M3uInMemory repeats the work in warm memory.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/providers/m3u/m3u_catalog.h"
#include "data/providers/m3u/m3u_parser.h"
#include "bench_support.h"

namespace {

using zuno::bench::resetPeakRss;
using zuno::bench::statusBytes;

constexpr std::size_t kEntries = 200000;
constexpr std::size_t kPiece = 64 * 1024;

// Deterministic playlist text, entry by entry.
class PlaylistGenerator {
public:
    std::string header() const {
        return "#EXTM3U url-tvg=\"http://epg.provider.example.com/xmltv.php?username=subscriber2024&password=Xk9pQ7vR2m\" "
               "x-tvg-url=\"https://epg.example.org/guides/full.xml.gz\"\n";
    }

    void append(std::size_t index, std::string& out) {
        state_ = index * 2654435761u + 12345u;
        const std::size_t kind = next() % 100;
        if (kind < 35) {
            live(index, out);
        } else if (kind < 75) {
            movie(index, out);
        } else {
            episode(index, out);
        }
    }

private:
    std::uint64_t next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return state_ >> 33;
    }

    template <std::size_t N>
    const char* pick(const char* const (&words)[N]) {
        return words[next() % N];
    }

    std::string title(std::size_t words) {
        static const char* const latin[] = {"The", "Last", "Kingdom", "Shadow", "Empire", "Night", "River",
                                            "Crown", "Secret", "Journey", "Legend", "Ocean", "Storm", "Wild",
                                            "Golden", "Silent", "Broken", "Hidden", "Midnight", "Express"};
        static const char* const cyrillic[] = {"Тайна", "Королевства", "Ночь", "Река", "Империя", "Легенда",
                                               "Бригада", "Жизнь", "Дорога", "Звезда", "Город", "Весна"};
        static const char* const arabic[] = {"ليالي", "القاهرة", "الملك", "الحب", "الصحراء", "البحر",
                                             "قصة", "الأمل", "الطريق", "النجوم", "البيت", "الحلم"};
        const std::size_t script = next() % 10;
        std::string text;
        for (std::size_t i = 0; i < words; ++i) {
            if (i > 0) text += ' ';
            text += script < 6 ? pick(latin) : script < 8 ? pick(cyrillic) : pick(arabic);
        }
        return text;
    }

    std::string prefix() {
        static const char* const prefixes[] = {"", "", "|UK| ", "FR: ", "[VIP] ", "AR: ", "RU: ", "|EN| "};
        return pick(prefixes);
    }

    std::string quality() {
        static const char* const tags[] = {"", "", " HD", " FHD", " 4K", " HEVC", " MULTI-SUB"};
        return pick(tags);
    }

    std::string logo(std::size_t index) {
        char hash[28];
        for (char& c : hash) c = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[next() % 62];
        hash[27] = '\0';
        return "https://image.tmdb.example.org/t/p/w600_and_h900_bestv2/" + std::string(hash) + "_" +
               std::to_string(index) + ".jpg";
    }

    void entry(std::string_view attributes, const std::string& name, const std::string& group,
               const std::string& url, std::string& out) {
        out += "#EXTINF:-1 ";
        out += attributes;
        out += " tvg-name=\"" + name + "\" group-title=\"" + group + "\"," + name + "\n" + url + "\n";
    }

    void live(std::size_t index, std::string& out) {
        static const char* const countries[] = {"UK", "US", "FR", "DE", "AR", "RU", "TR", "ES"};
        static const char* const categories[] = {"News", "Sports", "Kids", "Movies", "Documentary", "Music"};
        const std::string country = pick(countries);
        const std::string name = country + ": " + title(2 + next() % 3) + quality();
        const std::string attributes = "tvg-id=\"channel" + std::to_string(index) + "." + country +
                                       "\" tvg-logo=\"http://logo.provider-cdn.example.com/picons/" +
                                       std::to_string(index) + ".png\"";
        entry(attributes, name, country + " | " + pick(categories), url("live", index, "ts"), out);
    }

    void movie(std::size_t index, std::string& out) {
        static const char* const genres[] = {"Action", "Drama", "Comedy", "Thriller", "Horror", "Family"};
        const std::string name =
            prefix() + title(2 + next() % 4) + " (" + std::to_string(1960 + next() % 64) + ")" + quality();
        entry("tvg-id=\"\" tvg-logo=\"" + logo(index) + "\"", name, std::string("VOD | ") + pick(genres),
              url("movie", index, next() % 3 ? "mkv" : "mp4"), out);
    }

    void episode(std::size_t index, std::string& out) {
        static const char* const genres[] = {"Drama", "Crime", "Comedy", "Netflix", "Турецкие сериалы"};
        const std::size_t show = next() % 4000;
        state_ = show * 7919u;  // the same show always gets the same name and group
        const std::string name = title(2 + next() % 3);
        const std::string group = std::string("SERIES | ") + pick(genres);
        state_ = index * 40503u + 7u;
        const int season = 1 + static_cast<int>(next() % 8);
        const int number = 1 + static_cast<int>(next() % 24);
        char marker[64];
        switch (next() % 4) {
            case 0: std::snprintf(marker, sizeof marker, " S%02dE%02d", season, number); break;
            case 1: std::snprintf(marker, sizeof marker, " %dx%02d", season, number); break;
            case 2: std::snprintf(marker, sizeof marker, " Сезон %d Серия %d", season, number); break;
            default: std::snprintf(marker, sizeof marker, " S%02d E%02d - %s", season, number, "The Reckoning"); break;
        }
        entry("tvg-id=\"\" tvg-logo=\"" + logo(index) + "\"", prefix() + name + marker, group,
              url("series", index, "mkv"), out);
    }

    static std::string url(const char* path, std::size_t index, const char* extension) {
        return std::string("http://line.provider.example.com:8080/") + path + "/subscriber2024/Xk9pQ7vR2m/" +
               std::to_string(100000 + index) + "." + extension;
    }

    std::uint64_t state_ = 0;
};

const std::string& generatedPlaylist() {
    static const std::string text = [] {
        PlaylistGenerator generator;
        std::string out = generator.header();
        out.reserve(64u << 20);
        for (std::size_t i = 0; i < kEntries; ++i) generator.append(i, out);
        return out;
    }();
    return text;
}

void reportMemory(benchmark::State& state, std::size_t inputBytes, std::size_t rssBefore, std::size_t entries) {
    const std::size_t peak = statusBytes("VmHWM:");
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["inputMB"] = static_cast<double>(inputBytes) / 1e6;
    state.counters["peakRssMB"] = static_cast<double>(peak) / 1e6;
    state.counters["peakOverInput"] = static_cast<double>(peak - std::min(peak, rssBefore)) / static_cast<double>(inputBytes);
}

// The import as the client runs it: the text arrives piece by piece and is never resident.
void BM_M3uStreamed(benchmark::State& state) {
    std::size_t inputBytes = 0;
    std::size_t entries = 0;
    std::size_t rssBefore = 0;
    for (auto _ : state) {
        rssBefore = statusBytes("VmRSS:");
        resetPeakRss();
        PlaylistGenerator generator;
        zuno::M3uParser parser;
        std::string piece = generator.header();
        inputBytes = 0;
        for (std::size_t i = 0; i < kEntries; ++i) {
            generator.append(i, piece);
            if (piece.size() >= kPiece) {
                inputBytes += piece.size();
                parser.push(piece);
                piece.clear();
            }
        }
        inputBytes += piece.size();
        parser.push(piece);
        const zuno::M3uCatalog catalog = zuno::M3uCatalog::build(parser.finish());
        entries = catalog.snapshot()->streams().size();
        benchmark::DoNotOptimize(catalog);
        state.PauseTiming();
        reportMemory(state, inputBytes, rssBefore, entries);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_M3uStreamed)->Unit(benchmark::kMillisecond)->Iterations(1);

// Parse + catalog build in a new process: the first import after start.
zuno::bench::FreshRun buildFirstTime() {
    const std::string& text = generatedPlaylist();
    return zuno::bench::measureOnce(
        [&] {
            zuno::M3uParser parser;
            for (std::size_t at = 0; at < text.size(); at += kPiece) parser.push(std::string_view(text).substr(at, kPiece));
            return zuno::M3uCatalog::build(parser.finish());
        },
        [](const zuno::M3uCatalog& catalog) { return catalog.snapshot()->streams().size(); });
}
const bool buildFirstTimeRegistered = zuno::bench::registerFreshWork("playlist", buildFirstTime);

void BM_M3uCold(benchmark::State& state) {
    const std::size_t input = generatedPlaylist().size();
    for (auto _ : state) {
        const zuno::bench::FreshRun run = zuno::bench::runInNewProcess("playlist");
        if (!run.ok) {
            state.SkipWithError("the measuring process failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["entries"] = run.count;
        state.counters["userMs"] = run.userSeconds * 1e3;
        state.counters["systemMs"] = run.systemSeconds * 1e3;
        state.counters["peakOverInput"] = run.peakGrowthBytes / static_cast<double>(input);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input));
}
BENCHMARK(BM_M3uCold)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->UseManualTime();

// Throughput of parse + catalog build on a resident text fed in 64 KiB pieces.
void BM_M3uInMemory(benchmark::State& state) {
    const std::string& text = generatedPlaylist();
    std::size_t entries = 0;
    for (auto _ : state) {
        zuno::M3uParser parser;
        for (std::size_t at = 0; at < text.size(); at += kPiece) parser.push(std::string_view(text).substr(at, kPiece));
        const zuno::M3uCatalog catalog = zuno::M3uCatalog::build(parser.finish());
        entries = catalog.snapshot()->streams().size();
        benchmark::DoNotOptimize(catalog);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["inputMB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_M3uInMemory)->Unit(benchmark::kMillisecond)->MinTime(3);

// The parser alone, to tell its share from the catalog builder's.
void BM_M3uParseOnly(benchmark::State& state) {
    const std::string& text = generatedPlaylist();
    for (auto _ : state) {
        zuno::M3uParser parser;
        for (std::size_t at = 0; at < text.size(); at += kPiece) parser.push(std::string_view(text).substr(at, kPiece));
        benchmark::DoNotOptimize(parser.finish());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_M3uParseOnly)->Unit(benchmark::kMillisecond)->MinTime(3);

// The biggest real playlist (4.5 MB, 21 000 live channels), when the test data is present.
void BM_M3uRealPlaylist(benchmark::State& state) {
    const std::filesystem::path path = std::filesystem::path(ZUNO_TESTDATA_DIR) / "m3u/iptv-org-all.m3u";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        state.SkipWithError("no test data");
        return;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    for (auto _ : state) {
        benchmark::DoNotOptimize(zuno::M3uCatalog::build(zuno::parseM3u(text)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_M3uRealPlaylist)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zuno::bench::benchmarkMain(argc, argv);
}
