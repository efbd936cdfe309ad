// The sync service under the client's load: one account pushes 10 000 progress records in the
// client's batches of 250 and a second device of the account pulls them all in pages of 500.
// The argument is the number of other accounts in the database, each holding 10 000 records,
// to show that an account's pull does not grow with the rest of the database.

#include <chrono>

#include <benchmark/benchmark.h>

#include "server/sync_server_fixture.h"

namespace {

using nlohmann::json;
using zuno::test::SyncServer;

constexpr int records = 10000;
constexpr int pushBatch = 250;
constexpr int pullPage = 500;
const std::string verifier = "YmVuY2htYXJrYmVuY2htYXJrYmVuY2htYXJrYmVuY2g=";

// Other accounts are written straight into the tables by the owner: the figure of interest is
// what they cost one account's pull, not how long filling them takes.
void ensureOtherAccounts(int accounts) {
    static int present = 0;
    if (accounts <= present) return;
    auto owner = SyncServer::shared().ownerConnection();
    owner->exec(
        "with accounts as (select gen_random_uuid() as id from generate_series(1, $1::integer)), "
        "made as (insert into public.sync_accounts (user_id, last_seq) select id, $2::bigint from accounts returning user_id) "
        "insert into public.sync_records (user_id, kind, record_key, seq, updated_at, deleted, data) "
        "select m.user_id, 'progress', jsonb_build_array('prof', 'pl', 'm' || n, 'MOVIE')::text, n, 1000 + n, false, "
        "       jsonb_build_object('profile_id', 'prof', 'playlist_id', 'pl', 'content_ref', 'm' || n, 'kind', 'MOVIE', "
        "                          'position_ms', n, 'duration_ms', 7200000, 'updated_at', 1000 + n) "
        "from made m, generate_series(1, $2::integer) n",
        {std::to_string(accounts - present), std::to_string(records)});
    owner->exec("analyze public.sync_records");
    present = accounts;
}

void pushThenPull(benchmark::State& state) {
    SyncServer& server = SyncServer::shared();
    if (!server.unavailable().empty()) {
        state.SkipWithError(server.unavailable().c_str());
        return;
    }
    ensureOtherAccounts(static_cast<int>(state.range(0)));
    static int round = 0;
    double pushSeconds = 0, pullSeconds = 0, pushCpu = 0, pullCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto who = server.signInWithKeys("bench" + std::to_string(getpid()) + "." + std::to_string(++round) + "@example.test", verifier);
        std::vector<json> batches;
        for (int first = 0; first < records; first += pushBatch) {
            json progress = json::array();
            for (int i = first; i < first + pushBatch; ++i) {
                progress.push_back({{"profile_id", "prof"}, {"playlist_id", "pl"}, {"content_ref", "movie-" + std::to_string(i)},
                                    {"kind", "MOVIE"}, {"position_ms", i * 1000}, {"duration_ms", 7200000},
                                    {"updated_at", 1700000000000LL + i}});
            }
            batches.push_back({{"changes", {{"verifier", verifier}, {"progress", progress}, {"favorites", json::array()},
                                            {"preferences", json::array()}}}});
        }
        state.ResumeTiming();

        double cpuStart = server.cpuSeconds();
        auto started = std::chrono::steady_clock::now();
        for (const auto& batch : batches) {
            if (server.call("POST", "/rest/v1/rpc/sync_push", batch, who.accessToken).status != 200) {
                state.SkipWithError("push refused");
                return;
            }
        }
        auto pushed = std::chrono::steady_clock::now();
        double cpuPushed = server.cpuSeconds();
        long long cursor = 0;
        std::size_t pulled = 0;
        for (bool more = true; more;) {
            auto page = server.rpc("sync_pull", {{"since", cursor}, {"max_rows", pullPage}}, who.accessToken);
            if (page.status != 200) {
                state.SkipWithError("pull refused");
                return;
            }
            pulled += page.body["progress"].size();
            cursor = page.body["cursor"];
            more = page.body["more"];
        }
        auto done = std::chrono::steady_clock::now();
        double cpuDone = server.cpuSeconds();
        pushCpu += cpuPushed - cpuStart;
        pullCpu += cpuDone - cpuPushed;
        if (pulled != records) state.SkipWithError("pull incomplete");
        pushSeconds += std::chrono::duration<double>(pushed - started).count();
        pullSeconds += std::chrono::duration<double>(done - pushed).count();
    }
    state.counters["push_s"] = benchmark::Counter(pushSeconds / static_cast<double>(state.iterations()));
    state.counters["pull_s"] = benchmark::Counter(pullSeconds / static_cast<double>(state.iterations()));
    // CPU seconds the service (HTTP layer and database) spent: what the wall time would be on
    // an otherwise idle machine with one core for the service, less the client's share.
    state.counters["push_cpu_s"] = benchmark::Counter(pushCpu / static_cast<double>(state.iterations()));
    state.counters["pull_cpu_s"] = benchmark::Counter(pullCpu / static_cast<double>(state.iterations()));
    state.counters["records/s"] = benchmark::Counter(2.0 * records * static_cast<double>(state.iterations()) / (pushSeconds + pullSeconds));
}

BENCHMARK(pushThenPull)->Arg(0)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
