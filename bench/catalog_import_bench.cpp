// End-to-end catalog import: a 100 000-title Xtream account (30 000 channels, 50 000 movies,
// 20 000 series) and a 100 000-entry M3U link (30 000 channels, 50 000 movies, 20 000 episodes
// of 2 000 series) served by the loopback fake provider, added into a fresh database file through
// the real playlist repository, HTTP client, request gate (its spacing taken out by the virtual
// clock), decoder or parser and catalog writer. One import per iteration, each into a new database.
// Counters: items stored, peakRssMB (the process's peak resident set during the import; the
// fake provider's 40 MB of answers live in the same process) and maxStallMs, the longest time
// the main loop went without turning while the import ran (a 5 ms timer measures the gaps).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "bench_support.h"
#include "loop_stall.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/m3u/m3u_client.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/xtream/http_xtream_client.h"
#include "data/storage/app_database.h"
#include "support/fake_clock.h"
#include "support/fake_provider.h"
#include "support/temp_dir.h"

namespace {

using namespace zuno;

std::string categories(const char* prefix, int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        out += R"({"category_id":")" + std::to_string(i) + R"(","category_name":")" + prefix + " " + std::to_string(i) +
               R"("})";
    }
    return out + "]";
}

// `kind`: "live", "movie" or "series"; series carry "series_id" instead of "stream_id".
std::string titles(const char* kind, int count, int categoryCount) {
    std::string out;
    out.reserve(static_cast<std::size_t>(count) * 300);
    out += '[';
    const bool series = std::string(kind) == "series";
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ',';
        const std::string id = std::to_string(100000 + i);
        out += R"({"num":)" + std::to_string(i + 1) + R"(,"name":")" + kind + " title number " + id;
        if (!series && std::string(kind) == "movie") out += " (" + std::to_string(1950 + i % 70) + ")";
        out += R"(",)";
        out += series ? R"("series_id":)" : R"("stream_id":)";
        out += id + R"(,"stream_icon":"https:\/\/img.example\/p\/)" + id + R"(.jpg","category_id":")" +
               std::to_string(i % categoryCount) + R"(","added":")" + std::to_string(1600000000 + i) +
               R"(","rating":")" + std::to_string(i % 10) + R"(.5","container_extension":"mkv","epg_channel_id":"c)" +
               id + R"(.tv"})";
    }
    return out + "]";
}

// An M3U playlist in the shape providers export: channels, then movies, then episodes.
std::string playlist(int channels, int movies, int series, int episodesEach) {
    std::string out = "#EXTM3U url-tvg=\"http://epg.example/guide.xml\"\n";
    out.reserve(static_cast<std::size_t>(channels + movies + series * episodesEach) * 220);
    for (int i = 0; i < channels; ++i) {
        const std::string id = std::to_string(100000 + i);
        out += "#EXTINF:-1 tvg-id=\"c" + id + ".tv\" tvg-logo=\"http://img.example/l/" + id +
               ".png\" group-title=\"Live " + std::to_string(i % 40) + "\",Channel " + id +
               "\nhttp://tv.example:8080/live/user/secret/" + id + ".ts\n";
    }
    for (int i = 0; i < movies; ++i) {
        const std::string id = std::to_string(200000 + i);
        out += "#EXTINF:-1 tvg-logo=\"http://img.example/p/" + id + ".jpg\" group-title=\"Movies " +
               std::to_string(i % 60) + "\",Movie title " + id + " (" + std::to_string(1950 + i % 70) +
               ")\nhttp://tv.example:8080/movie/user/secret/" + id + ".mkv\n";
    }
    for (int s = 0; s < series; ++s) {
        for (int e = 0; e < episodesEach; ++e) {
            const std::string id = std::to_string(300000 + s * episodesEach + e);
            out += "#EXTINF:-1 tvg-logo=\"http://img.example/s/" + std::to_string(s) + ".jpg\" group-title=\"Series " +
                   std::to_string(s % 30) + "\",Show " + std::to_string(s) + " S0" + std::to_string(1 + e / 5) +
                   " E0" + std::to_string(1 + e % 5) + "\nhttp://tv.example:8080/series/user/secret/" + id + ".mkv\n";
        }
    }
    return out;
}

struct Catalog {
    test::FakeProvider provider;
    Catalog() {
        provider.setPlaylist(playlist(30000, 50000, 2000, 10));
        provider.setAction("get_live_categories", categories("Live", 40));
        provider.setAction("get_live_streams", titles("live", 30000, 40));
        provider.setAction("get_vod_categories", categories("Movies", 60));
        provider.setAction("get_vod_streams", titles("movie", 50000, 60));
        provider.setAction("get_series_categories", categories("Series", 30));
        provider.setAction("get_series", titles("series", 20000, 30));
    }
};

Catalog& catalog() {
    static Catalog shared;
    return shared;
}

void importCatalog(benchmark::State& state, const PlaylistInput& input) {
    long long stored = 0;
    double maxStallMs = 0;
    double peakRssMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto directory = std::make_unique<test::TempDir>();
        FakeClock clock;
        KeyValueProviderThrottleStore throttle{nullptr};
        ProviderRequestGate gate{throttle, clock};
        IoTransport transport;
        auto database = AppDatabase::open((*directory / "zuno.db").string());
        FileKeyCredentialCipher cipher{directory->path()};
        HttpXtreamClient xtream{gate, transport.asCall()};
        M3uClient m3u{gate, transport.asCall(), clock};
        PlaylistRepository repository{*database, cipher, xtream, m3u, clock};
        bench::resetPeakRss();
        state.ResumeTiming();

        bench::LoopStallMeter stalls;
        PlaylistRepository::ProgressCallback progress = [&](const PlaylistImportProgress& report) {
            stored = report.items;
        };
        runUntilComplete(repository.add(input, progress));
        const double longest = stalls.stop();

        state.PauseTiming();
        maxStallMs = std::max(maxStallMs, longest);
        peakRssMb = std::max(peakRssMb, static_cast<double>(bench::statusBytes("VmHWM:")) / 1e6);
        state.ResumeTiming();
    }
    state.counters["items"] = static_cast<double>(stored);
    state.counters["maxStallMs"] = maxStallMs;
    state.counters["peakRssMB"] = peakRssMb;
}
void BM_ImportXtreamCatalog(benchmark::State& state) {
    importCatalog(state, PlaylistInput{.name = "Bench", .url = catalog().provider.baseUrl(), .username = "user",
                                       .password = "secret", .allowHttp = true});
}
BENCHMARK(BM_ImportXtreamCatalog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ImportM3uCatalog(benchmark::State& state) {
    importCatalog(state, PlaylistInput{.name = "Bench",
                                       .url = catalog().provider.baseUrl() + "/get.php", .allowHttp = true,
                                       .type = PlaylistType::m3uUrl});
}
BENCHMARK(BM_ImportM3uCatalog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
