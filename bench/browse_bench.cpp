// Browsing speed on a 100 000-movie library in a real database file: browse() for each title
// sort, with and without a text filter, once the playlist repository has the library cached;
// the first browse after the catalog changed (the library read from the file again), alone and
// with the categories and sort choices that ask for the library at the same time; and the
// recent (history) and favourite rows with 50 and 100 entries.

#include <benchmark/benchmark.h>
#include <glib.h>

#include <memory>
#include <tuple>
#include <string>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "base/when_all.h"
#include "data/catalog/browsing_repository.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/m3u/m3u_client.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/xtream/http_xtream_client.h"
#include "data/storage/app_database.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace {

using namespace zuno;

// Four benchmarks share one lazily built fixture, which fills a temporary database with generated
// rows and wires the real repositories over it. Each benchmark takes the fixture before its timed
// loop starts, then drives an asynchronous repository call to its end with runUntilComplete and
// reports the size of the last result as "items". The catalog rows stay the same after the build;
// only the repository's cached copy comes and goes, when BM_BrowseAfterChange announces a change.
constexpr int kMovies = 100000;
constexpr const char* kPlaylist = "5f0c6a8e-3b7d-4e2a-9c41-8d2b7e6f1a90";

// Member order matters: the gate, the clients and the repositories are built from members declared
// above them, and destruction runs in reverse. The directory comes first so that it outlives the
// database file opened inside it.
struct Library100k {
    test::TempDir directory;
    std::unique_ptr<AppDatabase> database = AppDatabase::open((directory / "zuno.db").string());
    FakeClock clock;
    KeyValueProviderThrottleStore throttle{nullptr};
    ProviderRequestGate gate{throttle, clock};
    IoTransport transport;
    FileKeyCredentialCipher cipher{directory.path()};
    HttpXtreamClient xtream{gate, transport.asCall()};
    M3uClient m3u{gate, transport.asCall(), clock};
    PlaylistRepository playlists{*database, cipher, xtream, m3u, clock};
    BrowsingRepository browsing{*database, playlists, clock};

    Library100k() {
        database->putPlaylist(PlaylistRow{.id = kPlaylist, .name = "Bench"});
        database->putMeta(sortFieldsKey(kPlaylist), "yes");
        const SharedText playlist(kPlaylist);
        // All the rows, with their progress and favourite entries, go in under a single
        // transaction rather than one per row.
        database->transaction([&] {
            for (int i = 0; i < kMovies; ++i) {
                const std::string remote = std::to_string(100000 + i);
                // The row number decides every field, so each run sees the same data. 7919 shares
                // no factor with 100 000, so the title numbers are a permutation without repeats,
                // in an order unlike that of insertion: row 1 gets 7919 and row 13 gets 2947. The
                // largest product, 99 999 * 7919, still fits a 32-bit int; a much larger kMovies
                // would overflow it.
                ItemRow row{.id = catalogId(kPlaylist, ContentKind::MOVIE, remote),
                            .playlistId = playlist,
                            .categoryId = std::string(kPlaylist) + ":MOVIES:" + std::to_string(i % 60),
                            .library = Library::MOVIES,
                            .remoteId = remote,
                            .kind = ContentKind::MOVIE,
                            .title = (i % 3 == 0 ? "Die " : "The ") + std::string("movie title number ") +
                                     std::to_string((i * 7919) % kMovies),
                            .artworkUrl = "https://img.example/p/" + remote + ".jpg",
                            .extension = "mkv",
                            .sortOrder = i};
                // Years and ratings are left out of some rows, so sorting meets missing values
                // too. Row 57 has a rating of 5.7 but no year, row 58 has 2008 and 5.8, row 60 has
                // 2010 but no rating. No row lacks both, since a multiple of 4 is even.
                if (i % 2 == 0) row.year = 1950 + i % 70;
                if (i % 4 != 0) row.rating = (i % 100) / 10.0;
                row.added = 1600000000 + (i * 31) % kMovies;
                database->putItem(row);
                // Rows 0 to 99 go to "ana" and rows 0 to 49 to "bo" as well. The last value, 1000
                // + i, differs for each entry of a profile.
                if (i < 100) {
                    database->putProgress(
                        PlaybackProgress{"ana", kPlaylist, row.id.str(), ContentKind::MOVIE, 60000 + i, 1000000, 1000 + i});
                    database->putFavorite(FavoriteRow{"ana", kPlaylist, row.id.str(), ContentKind::MOVIE, 1000 + i});
                    if (i < 50) {
                        database->putProgress(PlaybackProgress{"bo", kPlaylist, row.id.str(), ContentKind::MOVIE, 60000 + i,
                                                               1000000, 1000 + i});
                        database->putFavorite(FavoriteRow{"bo", kPlaylist, row.id.str(), ContentKind::MOVIE, 1000 + i});
                    }
                }
            }
        });
        // Without this call the first browse measured would also pay for loading the library.
        runUntilComplete(playlists.librarySummaries(kPlaylist, Library::MOVIES));  // cached from here on
    }
};

// The static is built on the first call only, so the cost of 100 000 inserts falls once per
// process, and the benchmarks that follow reuse the same database and cache.
Library100k& library() {
    static Library100k shared;
    return shared;
}

void BM_Browse(benchmark::State& state) {
    Library100k& movies = library();
    // The cast is unchecked: the arguments 0 to 5 registered below have to be values of TitleSort.
    const auto sort = static_cast<TitleSort>(state.range(0));
    BrowseRequest request{.playlistId = kPlaylist, .library = Library::MOVIES,
                          .query = state.range(1) ? "number 12" : "", .sort = sort};
    std::size_t listed = 0;
    for (auto _ : state) listed = runUntilComplete(movies.browsing.browse(request))->size();
    state.SetLabel(std::string(storedId(sort)) + (state.range(1) ? " filtered" : ""));
    state.counters["items"] = static_cast<double>(listed);
}
// Six sorts, each without and with the filter, give twelve runs. Wall time is used because CPU
// time would leave out the time spent waiting for an answer.
BENCHMARK(BM_Browse)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The first list after a change of the catalog: the playlist repository lets its cached
// libraries go, so the library is read from the file again. With `state.range(0)`, the
// categories and the sort choices are asked for at once, as choosing a library does.
void BM_BrowseAfterChange(benchmark::State& state) {
    Library100k& movies = library();
    const BrowseRequest request{.playlistId = kPlaylist, .library = Library::MOVIES};
    std::size_t listed = 0;
    for (auto _ : state) {
        // The change and its delivery happen with the timer stopped, so only the reading that
        // follows is measured.
        state.PauseTiming();
        movies.database->changes().notify({Store::items});
        // Runs whatever is ready on the default main context and stops, without blocking, once
        // nothing is left, so that handlers queued there by the notification do not run inside the
        // timed part.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        state.ResumeTiming();
        if (state.range(0) != 0) {
            // The three requests are awaited together, so the time lasts until the slowest has
            // finished. The outer pair holds the browse result first and the inner pair second,
            // hence get<0> below.
            auto answers = runUntilComplete(
                whenAll(movies.browsing.browse(request),
                        whenAll(movies.playlists.categories(kPlaylist, Library::MOVIES),
                                movies.playlists.sortAvailability(kPlaylist, Library::MOVIES))));
            listed = std::get<0>(answers)->size();
        } else {
            listed = runUntilComplete(movies.browsing.browse(request))->size();
        }
    }
    state.SetLabel(state.range(0) != 0 ? "with categories and sort choices" : "alone");
    state.counters["items"] = static_cast<double>(listed);
}
// The iteration count is fixed at ten, so each variant reloads the library ten times however long
// the untimed part takes.
BENCHMARK(BM_BrowseAfterChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// 100 entries for "ana", 50 for "bo".
void BM_HistoryRow(benchmark::State& state) {
    Library100k& movies = library();
    // Any argument other than 100 selects "bo", so a new size needs its own profile in the
    // fixture.
    const std::string profile = state.range(0) == 100 ? "ana" : "bo";
    std::size_t listed = 0;
    for (auto _ : state) listed = runUntilComplete(movies.browsing.history(profile, false)).size();
    state.counters["items"] = static_cast<double>(listed);
}
BENCHMARK(BM_HistoryRow)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// Uses the same profiles and sizes as BM_HistoryRow, so the two rows can be compared at equal
// length.
void BM_FavoritesRow(benchmark::State& state) {
    Library100k& movies = library();
    const std::string profile = state.range(0) == 100 ? "ana" : "bo";
    std::size_t listed = 0;
    for (auto _ : state) listed = runUntilComplete(movies.browsing.favorites(profile)).size();
    state.counters["items"] = static_cast<double>(listed);
}
BENCHMARK(BM_FavoritesRow)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
