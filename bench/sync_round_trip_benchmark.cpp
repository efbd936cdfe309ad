// From "Sync now" on one device to the change shown on a second device's home screen, through
// the sync service on a throwaway cluster: two devices (each the application model on real
// services and its own data directory) signed in to one account; the first marks a movie as a
// favourite and syncs now, the second syncs now once the first's sync has ended (in use it pulls
// on its next minute's pass or when its window is focused), and the time runs until the second
// model's home favourites hold the movie. A timing proxy in front of the service tells the parts:
//   push delay: Sync now to the push reaching the service (the first device's own work),
//   service:    the service answering the first device's push and pull and the second's pull,
//   first client: the rest of the first device's sync (its own pull after the push),
//   pull:       the second device's Sync now to the stored favourite reaching its change bus,
//               without the service's share (request, apply, store),
//   reload:     from there to its model's home row holding the title (the row a home screen
//               draws), which can come before the engine has finished its sync.
// The loop is run by hand during a measurement, so the virtual clock of the models stands still
// and no timer of theirs fires: what is measured is the path itself.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <benchmark/benchmark.h>
#include <glib.h>
#include <unistd.h>

#include "data/providers/playlist_repository.h"
#include "data/storage/app_database.h"
#include "data/sync/device_pairing.h"
#include "data/sync/sync_engine.h"
#include "data/sync/sync_service_client.h"
#include "server/sync_server_fixture.h"
#include "support/fault_proxy.h"
#include "support/model_harness.h"

namespace {

using zuno::test::FaultProxy;
using zuno::test::ModelHarness;
using zuno::test::SyncServer;
using Clock = std::chrono::steady_clock;

constexpr const char* passphrase = "a long and private passphrase";

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Devices {
    // `direct`: the devices talk to the service itself, without the timing proxy (whose new
    // connection to the service for every request adds to the service's share).
    explicit Devices(bool direct);

    FaultProxy proxy{SyncServer::shared().baseUrl()};
    const std::string endpoint;
    ModelHarness first{zuno::AppModelOptions{}, zuno::SyncEndpoint{endpoint, SyncServer::shared().apiKey()}};
    ModelHarness second{zuno::AppModelOptions{}, zuno::SyncEndpoint{endpoint, SyncServer::shared().apiKey()}};
    std::string playlist;
    std::string error;
    // When the second device's change bus last told of stored favourites.
    std::optional<Clock::time_point> favoritesStored;
    std::function<void()> unsubscribe;

    static bool ready(ModelHarness& device) {
        const auto& status = device.state().sync.syncStatus;
        return status.phase == zuno::SyncPhase::ready && !status.busy && !status.syncing && status.lastSyncAt;
    }

    bool signIn(ModelHarness& device, const std::string& email) {
        auto& model = device.model();
        model.syncSendCode(email);
        if (!device.runUntil([&] { return device.state().sync.syncStatus.phase == zuno::SyncPhase::codeSent; },
                             std::chrono::seconds(60))) {
            return false;
        }
        model.syncVerifyCode(SyncServer::shared().lastCode(email));
        if (!device.runUntil(
                [&] {
                    const auto& status = device.state().sync.syncStatus;
                    return status.phase == zuno::SyncPhase::locked && status.passphraseExists.has_value() && !status.busy;
                },
                std::chrono::seconds(60))) {
            return false;
        }
        model.syncUnlock(passphrase);
        return device.runUntil([&] { return ready(device); }, std::chrono::seconds(120));
    }

    // The second device shows a pairing code, which the first approves as a phone would (one
    // account asks for one mailed code a minute).
    bool pair() {
        second.model().startPairing();
        if (!second.runUntil([&] { return second.state().sync.pairingState && second.state().sync.pairingState->link; },
                             std::chrono::seconds(60))) {
            return false;
        }
        const std::string link = *second.state().sync.pairingState->link;
        const std::string userCode = *second.state().sync.pairingState->userCode;
        const auto keys = first.services().syncEngine().keys();
        if (!keys) return false;
        first.complete(first.services().syncClient().pairApprove(
            userCode, zuno::sealPairingKeys(link.substr(link.find("#s=") + 3), userCode, *keys)));
        return second.runUntil([&] { return ready(second); }, std::chrono::seconds(120));
    }

    void setUp(bool direct) {
        const std::string email =
            std::string(direct ? "direct" : "roundtrip") + std::to_string(getpid()) + "@example.test";
        first.model().acceptDisclaimer();
        playlist = first.startAtHome();
        if (!signIn(first, email)) {
            error = "the first device did not reach sync";
            return;
        }
        // Heard before the model hears it (listeners are told in the order they came).
        unsubscribe = second.services().database().changes().subscribe([this](const std::set<zuno::Store>& stores) {
            if (stores.contains(zuno::Store::favorites) && !favoritesStored) favoritesStored = Clock::now();
        });
        second.model().acceptDisclaimer();
        second.start();
        if (!pair()) {
            const auto& status = second.state().sync.syncStatus;
            error = "the second device did not reach sync: phase " + std::to_string(static_cast<int>(status.phase)) +
                    " " + (status.error ? status.error->text : std::string());
            return;
        }
        // The second device takes the first one's profile and playlist, imports the catalog and
        // shows that profile's home.
        const std::string movie = ModelHarness::movieId(playlist, 10);
        const bool imported = second.runUntil(
            [&] {
                if (second.state().profiles.profiles.empty()) return false;
                auto item = second.complete(second.services().playlists().item(movie));
                return item.has_value();
            },
            std::chrono::seconds(120));
        if (!imported) {
            error = "the second device did not import the synced playlist";
            return;
        }
        second.model().selectProfile(second.state().profiles.profiles.front());
        second.runUntilIdle();
        second.model().goHome();
        second.runUntilIdle();
    }

    // Runs the loops of both devices until `done`, without moving their clocks.
    static bool spin(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(100);
        }
        return true;
    }
};

Devices::Devices(bool direct) : endpoint(direct ? SyncServer::shared().baseUrl() : proxy.baseUrl()) { setUp(direct); }

bool hasFavorite(const ModelHarness& device, const std::string& id) {
    for (const auto& item : device.state().home.visibleFavorites.get()) {
        if (item.id == id) return true;
    }
    return false;
}

void syncNowToSecondHome(benchmark::State& state, bool direct) {
    if (!SyncServer::shared().unavailable().empty()) {
        state.SkipWithError(SyncServer::shared().unavailable().c_str());
        return;
    }
    static std::unique_ptr<Devices> devices[2];
    auto& made = devices[direct ? 1 : 0];
    if (!made) made = std::make_unique<Devices>(direct);
    Devices& d = *made;
    if (!d.error.empty()) {
        state.SkipWithError(d.error.c_str());
        return;
    }
    const zuno::CatalogItem movie = d.first.item(ModelHarness::movieId(d.playlist, 10));
    const std::string shownId = ModelHarness::movieId(d.playlist, 10);
    double pushDelay = 0, service = 0, firstRest = 0, pull = 0, reload = 0, total = 0;
    int rounds = 0;
    for (auto _ : state) {
        // Each round adds the favourite, or takes it off again: the second home shows the change.
        const bool adding = !hasFavorite(d.second, shownId);
        d.first.model().toggleFavorite(movie);
        // Written, with the clock standing still: the push timer it started does not fire, so
        // the push below is the one that carries the change.
        if (!Devices::spin([&] { return !d.first.state().navigation.busy && d.first.model().runningWork() == 0; })) {
            state.SkipWithError("the favourite was not written");
            return;
        }
        const auto before = d.proxy.passages().size();
        const auto lastFirst = d.first.state().sync.syncStatus.lastSyncAt;

        // The end of a sync is told by its time stamp, on clocks that otherwise stand still.
        d.first.clock().advanceNowMs(1);
        d.second.clock().advanceNowMs(1);
        const auto started = Clock::now();
        d.first.model().syncNow();
        if (!Devices::spin([&] { return Devices::ready(d.first) && d.first.state().sync.syncStatus.lastSyncAt != lastFirst; })) {
            state.SkipWithError("the first device's sync did not end");
            return;
        }
        const auto firstDone = Clock::now();
        const auto lastSecond = d.second.state().sync.syncStatus.lastSyncAt;
        d.favoritesStored.reset();
        std::optional<Clock::time_point> shownAt;
        // The home row may show the change before the engine has finished its sync (it still
        // stores the cursor): both are watched.
        const auto notice = [&] {
            if (!shownAt && hasFavorite(d.second, shownId) == adding && !d.second.model().changePending()) {
                shownAt = Clock::now();
            }
        };
        d.second.model().syncNow();
        if (!Devices::spin([&] {
                notice();
                return Devices::ready(d.second) && d.second.state().sync.syncStatus.lastSyncAt != lastSecond;
            })) {
            state.SkipWithError("the second device's sync did not end");
            return;
        }
        const auto secondDone = Clock::now();
        if (!Devices::spin([&] {
                notice();
                return shownAt.has_value();
            }) || !d.favoritesStored) {
            state.SkipWithError("the second home did not show the change");
            return;
        }
        const auto shown = std::max(*shownAt, secondDone);
        state.SetIterationTime(msBetween(started, shown) / 1000);

        // The service's share: the first device's push, the second's pull pages.
        const auto passages = d.proxy.passages();
        double firstService = 0, secondService = 0;
        Clock::time_point pushArrived = firstDone;
        for (std::size_t i = before; i < passages.size(); ++i) {
            const auto& passage = passages[i];
            if (passage.arrived < firstDone) {
                if (passage.path.ends_with("/sync_push") && pushArrived == firstDone) pushArrived = passage.arrived;
                firstService += passage.upstream.count();
            } else if (passage.arrived < secondDone) {
                secondService += passage.upstream.count();
            }
        }
        if (!direct && pushArrived == firstDone) {
            state.SkipWithError("the first device's sync pushed nothing");
            return;
        }
        pushDelay += msBetween(started, pushArrived);
        service += firstService + secondService;
        firstRest += msBetween(pushArrived, firstDone) - firstService;
        pull += msBetween(firstDone, *d.favoritesStored) - secondService;
        reload += msBetween(*d.favoritesStored, *shownAt);
        total += msBetween(started, shown);
        ++rounds;
    }
    state.counters["total_ms"] = total / rounds;
    if (direct) return;  // the parts are told by the proxy
    state.counters["push_delay_ms"] = pushDelay / rounds;
    state.counters["service_ms"] = service / rounds;
    state.counters["first_client_ms"] = firstRest / rounds;
    state.counters["pull_ms"] = pull / rounds;
    state.counters["reload_ms"] = reload / rounds;
}

void BM_SyncNowToSecondHome(benchmark::State& state) { syncNowToSecondHome(state, false); }
void BM_SyncNowToSecondHomeDirect(benchmark::State& state) { syncNowToSecondHome(state, true); }
BENCHMARK(BM_SyncNowToSecondHome)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncNowToSecondHomeDirect)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
