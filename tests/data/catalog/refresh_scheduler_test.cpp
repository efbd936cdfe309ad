/*
 * Runs RefreshScheduler under a fake clock, first against scripted targets and last against the
 * real repositories with a loopback provider. In the scripted tests a case fills the playlist list
 * and the failure queues, runs a pass to its end with tick(), then reads the call log and the
 * scheduler's failure record. The log and the queues live in FakeTargets, which the scheduler
 * reaches through callbacks. Due times follow from how far a test advances the clock, so a
 * boundary can be checked to the millisecond.
 */
#include "data/catalog/refresh_scheduler.h"

#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "base/task_scope.h"
#include "data/catalog/guide_repository.h"
#include "data/catalog/xmltv_client.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/m3u/m3u_client.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/provider_exception.h"
#include "data/providers/xtream/http_xtream_client.h"
#include "data/storage/app_database.h"
#include "support/fake_clock.h"
#include "support/fake_provider.h"
#include "support/loop_wait.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

constexpr long long minute = 60000;
constexpr long long hour = 60 * minute;

// Playlists and refreshes the scheduler works on, scripted by the test: each catalog refresh
// raises the playlist's next scripted failure (none: it succeeds), or waits for `gate` when set.
struct FakeTargets {
    std::vector<Playlist> list;
    // Keyed by playlist id and used up from the front, one entry per catalog refresh. A null entry
    // is a success that still takes its turn.
    std::map<std::string, std::vector<std::exception_ptr>> failures;
    // Entries are added when a refresh begins, so the log counts attempts, including those that
    // fail or are still waiting.
    std::vector<std::string> calls;
    std::shared_ptr<Event> gate;
    bool listingFails = false;

    // The callbacks capture this object's address, so it must stay in place and outlive the
    // scheduler built from them.
    RefreshScheduler::Targets targets() {
        return RefreshScheduler::Targets{
            .playlists = [this]() -> Task<std::vector<Playlist>> {
                if (listingFails) throw std::runtime_error("database gone");
                co_return list;
            },
            .refreshCatalog = [this](std::string id) -> Task<void> { return catalog(std::move(id)); },
            .refreshGuide = [this](std::string id) -> Task<void> { return guide(std::move(id)); },
        };
    }
    Task<void> catalog(std::string id) {
        // Logged before the wait, which lets a test see that a pass has reached this playlist
        // while the gate still holds it.
        calls.push_back("catalog " + id);
        if (gate) co_await gate->wait();
        // An id with no script gets an empty queue here, and so succeeds.
        auto& queue = failures[id];
        if (!queue.empty()) {
            // Copied out first, because erasing the front entry destroys it.
            std::exception_ptr next = queue.front();
            queue.erase(queue.begin());
            if (next) std::rethrow_exception(next);
        }
    }
    Task<void> guide(std::string id) {
        calls.push_back("guide " + id);
        co_return;
    }
};

// Without retryAt the scheduler has to work out the wait itself; with it, the failure carries a
// time in clock milliseconds.
std::exception_ptr retryable(std::optional<long long> retryAt = std::nullopt) {
    return std::make_exception_ptr(ProviderException("down", {.retryable = true, .retryAt = retryAt}));
}

class RefreshSchedulerTest : public ::testing::Test {
protected:
    void tick() { runUntilComplete(scheduler.tick()); }
    // Counts log entries that begin with "catalog", each comparison adding 0 or 1. Guide entries
    // are left out.
    std::size_t catalogCalls() const {
        std::size_t n = 0;
        for (const auto& call : fake.calls) n += call.rfind("catalog", 0) == 0;
        return n;
    }

    // Declaration order matters: the scheduler takes the clock and callbacks into fake, so it is
    // built last and destroyed first.
    FakeClock clock;
    FakeTargets fake;
    RefreshScheduler scheduler{fake.targets(), clock};
};

TEST_F(RefreshSchedulerTest, RefreshesStaleAndNeverSyncedPlaylistsInOrder) {
    const long long now = clock.nowMs();
    // The ages lie an hour on either side of a day, and "new" has no sync time at all.
    fake.list = {Playlist{.id = "fresh", .lastSync = now - 23 * hour}, Playlist{.id = "stale", .lastSync = now - 25 * hour},
                 Playlist{.id = "new"}};
    tick();
    // Each guide directly follows its own catalog, before the next playlist is started.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"catalog stale", "guide stale", "catalog new", "guide new"}));
    EXPECT_FALSE(scheduler.failure("stale").has_value());
}

TEST_F(RefreshSchedulerTest, BacksOffRetryableFailuresThenPausesForADay) {
    fake.list = {Playlist{.id = "p"}};
    // Five failures in a row, then a success for the sixth attempt.
    fake.failures["p"] = {retryable(), retryable(), retryable(), retryable(), retryable(), nullptr};
    struct Step {
        long long wait;  // before the tick
        std::size_t attempts;
        int count;
        long long nextIn;  // nextAt − now after the tick
    };
    // The wait doubles with each failure: 5, 10, 20, then 40 minutes. The fifth failure sets the
    // count back to 0 and the wait to a day. Rows where attempts does not rise are ticks that came
    // too early.
    const Step steps[] = {
        {0, 1, 1, 5 * minute},
        {5 * minute - 1, 1, 1, 1},  // not yet due
        {1, 2, 2, 10 * minute},
        {10 * minute, 3, 3, 20 * minute},
        {20 * minute, 4, 4, 40 * minute},
        {40 * minute, 5, 0, 24 * hour},  // the fifth failure in a row gives up for a day
        {24 * hour - 1, 5, 0, 1},
        {1, 6, 0, 0},  // success removes the record
    };
    int row = 0;
    for (const Step& step : steps) {
        // Waits add up from row to row: 5 minutes less 1 ms is too early, and the 1 ms of the next
        // row makes the playlist due exactly at nextAt.
        clock.advanceNowMs(step.wait);
        tick();
        EXPECT_EQ(catalogCalls(), step.attempts) << "row " << row;
        const auto record = scheduler.failure("p");
        if (step.attempts == 6) {
            EXPECT_FALSE(record.has_value()) << "row " << row;
        } else {
            ASSERT_TRUE(record.has_value()) << "row " << row;
            EXPECT_EQ(record->count, step.count) << "row " << row;
            // Measured from the current clock, so a skipped tick shows 1 ms left although nextAt
            // itself has not moved.
            EXPECT_EQ(record->nextAt - clock.nowMs(), step.nextIn) << "row " << row;
        }
        ++row;
    }
}

TEST_F(RefreshSchedulerTest, PermanentFailuresPauseForADayAndRetryAtIsHonoured) {
    const long long now = clock.nowMs();
    fake.list = {Playlist{.id = "denied"}, Playlist{.id = "broken"}, Playlist{.id = "limited"},
                 Playlist{.id = "early"}};
    // A ProviderException not marked retryable and an exception of another type are treated alike:
    // count 0 and a day's pause.
    fake.failures["denied"] = {std::make_exception_ptr(ProviderException("no"))};
    fake.failures["broken"] = {std::make_exception_ptr(std::runtime_error("disk"))};
    // The later of retryAt and the normal wait wins. Two hours exceeds the first wait of 5 minutes
    // and is used; one minute for "early" does not, so 5 minutes stands.
    fake.failures["limited"] = {retryable(now + 2 * hour)};
    fake.failures["early"] = {retryable(now + minute)};
    tick();
    EXPECT_EQ(scheduler.failure("denied"), (RefreshScheduler::FailureRecord{0, now + 24 * hour}));
    EXPECT_EQ(scheduler.failure("broken"), (RefreshScheduler::FailureRecord{0, now + 24 * hour}));
    EXPECT_EQ(scheduler.failure("limited"), (RefreshScheduler::FailureRecord{1, now + 2 * hour}));
    EXPECT_EQ(scheduler.failure("early"), (RefreshScheduler::FailureRecord{1, now + 5 * minute}));
    // Four calls for four playlists also show that one failure does not keep the others from being
    // tried.
    EXPECT_EQ(fake.calls.size(), 4u) << "no guide refresh after a failed catalog";
}

TEST_F(RefreshSchedulerTest, ForgetLetsTheNextTickTryAgain) {
    fake.list = {Playlist{.id = "p"}};
    fake.failures["p"] = {std::make_exception_ptr(ProviderException("no"))};
    tick();
    // Still inside the pause, so this tick attempts nothing.
    tick();
    EXPECT_EQ(catalogCalls(), 1u);
    // The clock has not moved, so only the dropped record can explain the second attempt.
    scheduler.forget("p");
    tick();
    EXPECT_EQ(catalogCalls(), 2u);
}

TEST_F(RefreshSchedulerTest, ATickDuringAPassDoesNothing) {
    fake.list = {Playlist{.id = "p"}};
    fake.gate = std::make_shared<Event>();
    TaskScope scope;
    scope.spawn(scheduler.tick(), "first pass");
    // Once the call is logged, the first pass is suspended on the gate.
    ASSERT_TRUE(test::runLoopUntil([&] { return !fake.calls.empty(); }));
    EXPECT_TRUE(scheduler.running());
    // Waiting for the first pass here would never end, since the gate is set only afterwards.
    tick();  // returns at once
    EXPECT_EQ(catalogCalls(), 1u);
    fake.gate->set();
    ASSERT_TRUE(test::runLoopUntil([&] { return !scheduler.running(); }));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"catalog p", "guide p"}));
}

TEST_F(RefreshSchedulerTest, AFailedListingEndsThePass) {
    fake.list = {Playlist{.id = "p"}};
    fake.listingFails = true;
    // An exception leaving the pass would be rethrown here, so the scheduler has to absorb the
    // listing failure.
    tick();
    EXPECT_FALSE(scheduler.running());
    fake.listingFails = false;
    // Works with the clock unchanged: a failed listing puts no delay on the playlists.
    tick();
    EXPECT_EQ(catalogCalls(), 1u);
}

TEST_F(RefreshSchedulerTest, TicksEveryPeriodAfterStart) {
    fake.list = {Playlist{.id = "p"}};
    fake.failures["p"] = {retryable(), retryable()};
    scheduler.start();
    scheduler.start();  // one timer only
    clock.advance(RefreshScheduler::period.count() - 1);
    EXPECT_EQ(catalogCalls(), 0u) << "the first tick comes one period after start";
    clock.advance(1);
    // Advancing the clock only makes the timer due; the loop must run for the pass to happen.
    ASSERT_TRUE(test::runLoopUntil([&] { return catalogCalls() == 1; }));
    clock.advance(RefreshScheduler::period.count());  // nextAt = 5 minutes: due at this tick
    ASSERT_TRUE(test::runLoopUntil([&] { return catalogCalls() == 2; }));
    EXPECT_EQ(scheduler.failure("p")->count, 2);
}

// The production scheduler on the real repositories, against a loopback provider: a catalog a
// day old is imported again and its guide refreshed after it.
TEST(RefreshSchedulerOnRepositories, RefreshesAStaleCatalogThenItsGuide) {
    test::FakeProvider provider;
    provider.setAction("get_live_categories", R"j([{"category_id":"1","category_name":"News"}])j");
    provider.setAction("get_live_streams", R"j([{"stream_id":1,"name":"One","category_id":"1","epg_channel_id":"one"}])j");
    provider.setBody("/xmltv.php", "<tv></tv>");
    // The objects below hold on to earlier ones, so they are declared in order of dependency and
    // destroyed in reverse.
    FakeClock clock;
    KeyValueProviderThrottleStore throttle{nullptr};
    ProviderRequestGate gate{throttle, clock};
    IoTransport transport;
    test::TempDir directory;
    auto database = AppDatabase::open((directory / "zuno.db").string());
    FileKeyCredentialCipher cipher{directory.path()};
    HttpXtreamClient xtream{gate, transport.asCall()};
    M3uClient m3u{gate, transport.asCall(), clock};
    XmlTvClient xmltv{gate, transport.asCall()};
    PlaylistRepository playlists{*database, cipher, xtream, m3u, clock};
    GuideRepository guide{*database, cipher, xmltv, xtream, m3u, playlists.writer(), clock};
    RefreshScheduler scheduler{playlists, guide, clock};
    const std::string id = runUntilComplete(playlists.add(PlaylistInput{
        .name = "TV", .url = provider.baseUrl(), .username = "user", .password = "secret", .allowHttp = true}));
    // Drops the requests made while adding the playlist, so the counts below cover the ticks
    // alone.
    provider.server().clearRequests();

    clock.advance(23 * hour);
    runUntilComplete(scheduler.tick());
    EXPECT_EQ(provider.server().requestCount(), 0u) << "a catalog 23 hours old is left alone";

    // Brings the catalog's age to 25 hours, past the one-day limit.
    clock.advance(2 * hour);
    const long long tickAt = clock.nowMs();  // the gate's spacing moves the clock on meanwhile
    runUntilComplete(scheduler.tick());
    const auto requests = provider.server().requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().path, "/xmltv.php") << "the guide comes after the catalog";
    // At or after the tick, not equal to it, because the clock may move during the import.
    EXPECT_GE(database->playlist(id)->lastSync.value_or(0), tickAt);
    EXPECT_GE(guide.status(id)->lastSync.value_or(0), database->playlist(id)->lastSync.value_or(0));
}

}  // namespace
}  // namespace zuno
