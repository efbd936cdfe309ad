// The sync engine between devices against the real sync service on a throwaway cluster, with a
// fault proxy in front of it where the network has to misbehave.

#include "data/sync/sync_engine.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/task_scope.h"
#include "data/records/error_text.h"
#include "data/sync/sync_device.h"
#include "server/sync_server_fixture.h"
#include "support/fake_provider.h"
#include "support/fault_proxy.h"
#include "support/loop_wait.h"

namespace zuno {
namespace {

using test::SyncDevice;

// Must reach the eight-character minimum that the first test runs into with "short".
constexpr const char* passphrase = "correct horse battery";
constexpr const char* pushPath = "/rest/v1/rpc/sync_push";

// Takes its strings by value because it is run detached: the coroutine has to own them across
// suspensions. The repository is only referred to, so it must outlive the task.
Task<void> rename(UserRepository& users, std::string id, std::string name) {
    co_await users.saveProfile(std::move(id), std::move(name), 1);
}

// Devices of one test share this clock and provider and differ in their data directories, so
// moving the clock moves it for all of them. They refer to the clock, and as locals of the test
// body they are gone before the fixture is.
class SyncEngineTest : public test::SyncServerTest {
protected:
    // One film with stream id 42 is the whole film catalogue; the first test builds its content id
    // from that number.
    SyncEngineTest() {
        provider.setCredentials("alice", "s3cret-login");
        provider.setAction("get_vod_categories", R"j([{"category_id":"8","category_name":"Films"}])j");
        provider.setAction("get_vod_streams",
                           R"j([{"stream_id":42,"name":"Film","category_id":"8","container_extension":"mp4"}])j");
    }

    // Without an address the device talks to the service directly. Passing a proxy's address puts
    // the faults in the way of this device only, while the others keep a working line.
    std::unique_ptr<SyncDevice> device(const std::string& baseUrl = {}) {
        return std::make_unique<SyncDevice>(baseUrl.empty() ? server().baseUrl() : baseUrl, server().apiKey(), clock);
    }

    // Signs the device in with the code the service mailed. Codes are limited to one a minute
    // per address, so earlier ones are aged first.
    void signIn(SyncDevice& device, const std::string& email) {
        server().ownerConnection()->exec(
            "update zuno_auth.codes set created_at = created_at - interval '2 minutes' where email = $1", {email});
        device.run(device.engine.sendCode(email));
        // A fatal assertion ends only this helper, not the test that called it.
        ASSERT_EQ(device.engine.status().phase, SyncPhase::codeSent) << device.engine.status().error.value_or("");
        device.run(device.engine.verifyCode(server().lastCode(email)));
        ASSERT_EQ(device.engine.status().error, std::nullopt);
    }

    // Signs in and unlocks; both devices of a test then hold the same keys.
    void join(SyncDevice& device, const std::string& email) {
        signIn(device, email);
        device.run(device.engine.unlock(passphrase));
        ASSERT_EQ(device.engine.status().phase, SyncPhase::ready) << device.engine.status().error.value_or("");
        sync(device);
    }

    // Returns normally even when the pass fails, so a test has to read the outcome from the
    // engine's status and outbox.
    static void sync(SyncDevice& device) { device.run(device.engine.syncNow()); }

    // Each device adds the same provider address and login whatever name is given; the twins test
    // relies on that to get two playlists that count as one.
    std::string addPlaylist(SyncDevice& device, const std::string& name) {
        return device.run(device.playlists.add(PlaylistInput{.name = name,
                                                             .url = provider.baseUrl(),
                                                             .username = provider.username(),
                                                             .password = provider.password(),
                                                             .allowHttp = true}));
    }

    static std::vector<std::string> profileNames(SyncDevice& device) {
        std::vector<std::string> names;
        for (const auto& profile : device.users.profiles()) names.push_back(profile.name);
        return names;
    }

    // Every row of every table of the service's database, as text.
    std::string serviceDatabase() {
        // The table list comes from the database itself, so a table added later is searched too.
        // Casting the row alias to text yields all its columns at once, without naming them. The
        // information schema lists only tables the connected role may access, hence the owner's
        // connection.
        auto owner = server().ownerConnection();
        auto tables = owner->exec(
            "select quote_ident(table_schema) || '.' || quote_ident(table_name) from information_schema.tables "
            "where table_schema not in ('pg_catalog', 'information_schema') and table_type = 'BASE TABLE'");
        std::string all;
        for (int row = 0; row < tables.rows(); ++row) {
            auto rows = owner->exec("select t::text from " + tables.text(row, 0) + " t");
            for (int r = 0; r < rows.rows(); ++r) all += rows.text(r, 0) + "\n";
        }
        return all;
    }

    // Time moves only where a test says: the engine waits for the network in real time.
    FakeClock clock{FakeClock::defaultStartMs, FakeClock::Advance::byHand};
    test::FakeProvider provider;
};

// Walks one account through its whole life: the first device sets the passphrase, the second has
// to match it, then additions and deletions cross over, and at the end the service's tables are
// searched for plain text.
TEST_F(SyncEngineTest, TwoDevicesShareProfilesPlaylistsProgressAndFavouritesAndTheServiceSeesNoLogin) {
    auto first = device();
    auto second = device();
    const auto email = uniqueEmail("two-devices");

    signIn(*first, email);
    EXPECT_EQ(first->engine.status().phase, SyncPhase::locked);
    // No passphrase exists yet, so the next accepted unlock sets it. For the second device one
    // exists, and unlock checks against it instead.
    EXPECT_EQ(first->engine.status().passphraseExists, false);
    first->run(first->engine.unlock("short"));
    EXPECT_EQ(first->engine.status().error,
              UserMessage(errorText::passphraseLengthKey, {8}, errorText::passphraseLength(8)));
    EXPECT_EQ(first->engine.status().phase, SyncPhase::locked);
    first->run(first->engine.unlock(passphrase));
    ASSERT_EQ(first->engine.status().phase, SyncPhase::ready) << first->engine.status().error.value_or("");

    signIn(*second, email);
    EXPECT_EQ(second->engine.status().passphraseExists, true);
    second->run(second->engine.unlock("not the passphrase"));
    EXPECT_EQ(second->engine.status().error, UserMessage(errorText::wrongPassphrase));
    EXPECT_EQ(second->engine.status().phase, SyncPhase::locked);
    second->run(second->engine.unlock(passphrase));
    ASSERT_EQ(second->engine.status().phase, SyncPhase::ready);

    // Made on the first device.
    const auto playlistId = addPlaylist(*first, "Living Room TV");
    auto profile = first->run(first->users.saveProfile(std::nullopt, "Kids", 3));
    // The content id is built from the playlist's id, which is why the checks on the second device
    // rebuild it from the playlist id held there.
    const auto movieId = catalogId(playlistId, ContentKind::MOVIE, "42");
    first->run(first->users.saveProgress(
        {profile.id, playlistId, movieId, ContentKind::MOVIE, 5000, 60000, clock.nowMs()}));
    auto movie = first->run(first->playlists.item(movieId));
    ASSERT_TRUE(movie.has_value());
    first->run(first->browsing.setFavorite(profile.id, *movie, true));
    sync(*first);
    EXPECT_EQ(first->engine.outbox().size(), 0u);
    EXPECT_EQ(first->engine.status().error, std::nullopt);

    sync(*second);
    EXPECT_EQ(second->engine.status().error, std::nullopt);
    EXPECT_EQ(profileNames(*second), std::vector<std::string>{"Kids"});
    auto playlists = second->run(second->playlists.playlists());
    ASSERT_EQ(playlists.size(), 1u);
    EXPECT_EQ(playlists[0].name, "Living Room TV");
    // Filled by the engine's callback; exactly one entry means the arriving playlist was reported
    // once.
    EXPECT_EQ(second->changedPlaylists, std::vector<std::string>{playlists[0].id});
    auto row = second->database->playlist(playlists[0].id);
    ASSERT_TRUE(row.has_value());
    // Each device has a cipher over its own directory, so a readable login here shows that it
    // arrived in a form this device could take in and store for itself, not as the first device's
    // stored row.
    auto login = second->run(second->playlists.readCredentials(*row));
    EXPECT_EQ(login.username, "alice");
    EXPECT_EQ(login.password, "s3cret-login");
    auto progress = second->run(second->users.progress());
    ASSERT_EQ(progress.size(), 1u);
    EXPECT_EQ(progress[0].positionMs, 5000);
    EXPECT_EQ(progress[0].contentId, catalogId(playlists[0].id, ContentKind::MOVIE, "42"));
    auto favourites = second->database->allFavorites();
    ASSERT_EQ(favourites.size(), 1u);
    EXPECT_EQ(favourites[0].contentId, progress[0].contentId);
    // Applying remote values journals nothing back.
    EXPECT_EQ(second->engine.outbox().size(), 0u);

    // Deletions travel.
    first->run(first->browsing.setFavorite(profile.id, *movie, false));
    sync(*first);
    sync(*second);
    EXPECT_TRUE(second->database->allFavorites().empty());
    first->run(first->playlists.remove(playlistId));
    sync(*first);
    sync(*second);
    EXPECT_TRUE(second->run(second->playlists.playlists()).empty());
    EXPECT_EQ(second->removedPlaylists, std::vector<std::string>{playlists[0].id});

    // The account's email is not among the strings looked for, since the service itself keeps it
    // beside the sign-in codes.
    const auto stored = serviceDatabase();
    // The element type is spelled out because the list mixes literals with a std::string, from
    // which none could be deduced.
    for (const std::string& secret : std::vector<std::string>{"alice", "s3cret-login", provider.baseUrl(), "Living Room TV"}) {
        EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
    }
}

// Three passes are needed: the first brings one device's records to the service, the second makes
// the twins meet on the other device, and the third carries the outcome back. Both devices are
// then counted, as each has to settle on a single record.
TEST_F(SyncEngineTest, TwinsMadeBeforeTheDevicesMetBecomeOne) {
    auto first = device();
    auto second = device();
    const auto email = uniqueEmail("twins");
    join(*first, email);
    join(*second, email);
    // The same profile name and the same login, made on both before either synced them.
    first->run(first->users.saveProfile(std::nullopt, "Dad", 1));
    // Differs from the other device's name only in case, so the match has to ignore case. The
    // playlists below differ in name altogether and match by their login.
    second->run(second->users.saveProfile(std::nullopt, "dad", 2));
    addPlaylist(*first, "Mine");
    addPlaylist(*second, "Also mine");
    sync(*first);
    sync(*second);
    sync(*first);
    EXPECT_EQ(first->users.profiles().size(), 1u);
    EXPECT_EQ(second->users.profiles().size(), 1u);
    EXPECT_EQ(first->run(first->playlists.playlists()).size(), 1u);
    EXPECT_EQ(second->run(second->playlists.playlists()).size(), 1u);
}

// With the reply gone, the device cannot tell whether its push was applied. It therefore keeps the
// entry and sends it again, and the repeat must not make a second profile.
TEST_F(SyncEngineTest, APushWhoseReplyIsLostIsNotDuplicatedAndDrainsNextTime) {
    test::FaultProxy proxy(server().baseUrl());
    auto first = device(proxy.baseUrl());
    auto second = device();
    const auto email = uniqueEmail("lost-reply");
    join(*first, email);
    join(*second, email);

    first->run(first->users.saveProfile(std::nullopt, "Grandma", 4));
    // Has to be used up by the first sync, because the second is expected to succeed with nothing
    // reset.
    proxy.dropReplies(pushPath);
    sync(*first);
    EXPECT_TRUE(first->engine.status().error.has_value());
    EXPECT_EQ(first->engine.outbox().size(), 1u);
    sync(*first);
    EXPECT_EQ(first->engine.status().error, std::nullopt);
    EXPECT_EQ(first->engine.outbox().size(), 0u);

    sync(*second);
    EXPECT_EQ(profileNames(*second), std::vector<std::string>{"Grandma"});
    // Pulls once more on the sender, where a duplicate made by the repeated push would show up as
    // a second name.
    sync(*first);
    EXPECT_EQ(profileNames(*first), std::vector<std::string>{"Grandma"});
}

// Batches are settled one by one: those confirmed before a failure leave the outbox, the failed
// one stays, and the ones after it are not tried in that pass.
TEST_F(SyncEngineTest, AFailingBatchKeepsItselfAndTheRestQueued) {
    test::FaultProxy proxy(server().baseUrl());
    auto first = device(proxy.baseUrl());
    join(*first, uniqueEmail("batches"));
    auto profile = first->run(first->users.saveProfile(std::nullopt, "Viewer", 0));
    sync(*first);
    const auto base = clock.nowMs();
    for (int i = 0; i < 600; ++i) {
        first->run(first->users.saveProgress({profile.id, "pl", catalogId("pl", ContentKind::EPISODE, std::to_string(i)),
                                              ContentKind::EPISODE, 1000, 2000, base + i}));
    }
    // Each episode has a content id of its own, so no two changes fall under one key, and 600
    // entries give the batch sizes below.
    ASSERT_EQ(first->engine.outbox().size(), 600u);

    // Three record pushes of 250, 250 and 100 keys; the second fails.
    proxy.failRequest(pushPath, 2, 503);
    // Joining and the first sync may have pushed already, so only the difference from here is
    // compared.
    const auto before = proxy.requestCount(pushPath);
    sync(*first);
    EXPECT_EQ(first->engine.status().error, UserMessage(errorText::syncSave));
    // The third batch was never sent: the pass stops at the failure.
    EXPECT_EQ(proxy.requestCount(pushPath) - before, 2u);
    // 600 less the 250 confirmed leaves 350: the 250 that failed and the 100 not tried.
    EXPECT_EQ(first->engine.outbox().size(), 350u);

    sync(*first);
    EXPECT_EQ(first->engine.status().error, std::nullopt);
    EXPECT_EQ(first->engine.outbox().size(), 0u);
}

// The rename is made from the request hook, when the push already carries the old name. The reply
// to that push may not clear the newer entry, or the new name would never leave the device.
TEST_F(SyncEngineTest, AChangeRecordedWhileItsPushIsOnTheWayGoesOutAgain) {
    auto first = device();
    auto second = device();
    const auto email = uniqueEmail("in-flight");
    join(*first, email);
    join(*second, email);
    auto profile = first->run(first->users.saveProfile(std::nullopt, "Ann", 1));
    const auto key = JournalKeys::profile(profile.id);

    bool renamed = false;
    first->beforeRequest = [&](const JsonRequest& request) {
        // The hook runs for every request, but only the first push may trigger the rename;
        // otherwise the second sync would record another change and the outbox would not drain.
        if (renamed || request.url.find("sync_push") == std::string::npos) return;
        renamed = true;
        // Gives the new name a later time than the one already on its way.
        clock.advance(10);
        detach(rename(first->users, profile.id, "Anne"), "rename");
    };
    sync(*first);
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(first->engine.outbox().contains(key));
    first->beforeRequest = nullptr;
    sync(*first);
    EXPECT_FALSE(first->engine.outbox().contains(key));
    sync(*second);
    EXPECT_EQ(profileNames(*second), std::vector<std::string>{"Anne"});
}

// Covers both ends of a 401: a refresh that works, which the user never notices, and one that is
// refused, which signs the device out without losing what it had queued.
TEST_F(SyncEngineTest, ARefusedSessionSignsOutKeepingKeysAndOutboxUntilTheSameAccountReturns) {
    test::FaultProxy proxy(server().baseUrl());
    auto first = device(proxy.baseUrl());
    auto second = device();
    const auto email = uniqueEmail("session");
    join(*first, email);
    join(*second, email);

    // A 401 is answered by one refresh and the request is sent again.
    first->run(first->users.saveProfile(std::nullopt, "One", 1));
    proxy.answer401Once(pushPath);
    sync(*first);
    EXPECT_EQ(first->engine.status().error, std::nullopt);
    EXPECT_EQ(first->engine.status().phase, SyncPhase::ready);
    EXPECT_EQ(first->engine.outbox().size(), 0u);

    // A refused refresh signs the device out; keys and outbox stay.
    first->run(first->users.saveProfile(std::nullopt, "Two", 2));
    // The two faults work together: the 401 makes the client ask for a new token, and the 400
    // refuses it.
    proxy.answer401Once(pushPath);
    proxy.failRequest("/auth/v1/token", 1, 400);
    sync(*first);
    EXPECT_EQ(first->engine.status().phase, SyncPhase::signedOut);
    EXPECT_EQ(first->engine.status().error, UserMessage(errorText::signedOut));
    EXPECT_TRUE(first->engine.keys().has_value());
    EXPECT_EQ(first->engine.outbox().size(), 1u);
    first->run(first->users.saveProfile(std::nullopt, "Three", 3));  // still queued while signed out
    EXPECT_EQ(first->engine.outbox().size(), 2u);

    signIn(*first, email);
    // Ready straight after signing in, with no unlock, because the keys were kept and the account
    // is the same.
    EXPECT_EQ(first->engine.status().phase, SyncPhase::ready);
    sync(*first);
    EXPECT_EQ(first->engine.outbox().size(), 0u);
    sync(*second);
    // "One" went out after the working refresh; "Two" and "Three" were queued before and after the
    // sign-out and go out only now.
    EXPECT_EQ(second->users.profiles().size(), 3u);
}

// A reset makes the first device's keys and cursor worthless, but not its data. It learns of the
// reset at its next sync, drops both, and marks a full push to fill the emptied account again.
TEST_F(SyncEngineTest, AResetOnAnotherDeviceLocksThisOneWhichThenPushesEverything) {
    auto first = device();
    auto second = device();
    const auto email = uniqueEmail("reset");
    join(*first, email);
    join(*second, email);
    first->run(first->users.saveProfile(std::nullopt, "Kept", 2));
    sync(*first);
    // Without a cursor above zero here, the check for zero after the reset would prove nothing.
    ASSERT_GT(first->engine.state().cursor, 0);

    second->run(second->engine.resetAccount());
    EXPECT_EQ(second->engine.status().passphraseExists, false);
    first->run(first->users.saveProfile(std::nullopt, "Queued", 3));
    sync(*first);
    EXPECT_EQ(first->engine.status().phase, SyncPhase::locked);
    EXPECT_EQ(first->engine.status().error, UserMessage(errorText::keyChanged));
    EXPECT_FALSE(first->engine.keys().has_value());
    EXPECT_EQ(first->engine.state().cursor, 0);
    EXPECT_TRUE(first->engine.state().fullPush);
    // The change queued before the reset was noticed survives the lock.
    EXPECT_EQ(first->engine.outbox().size(), 1u);

    // A new passphrase on the other device; this one unlocks with it and pushes everything.
    second->run(second->engine.unlock("a brand new passphrase"));
    ASSERT_EQ(second->engine.status().phase, SyncPhase::ready) << second->engine.status().error.value_or("");
    first->run(first->engine.unlock("a brand new passphrase"));
    ASSERT_EQ(first->engine.status().phase, SyncPhase::ready) << first->engine.status().error.value_or("");
    sync(*first);
    EXPECT_EQ(first->engine.outbox().size(), 0u);
    sync(*second);
    auto names = profileNames(*second);
    // The order of profiles is not what is tested, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    // "Kept" had left the first device's outbox before the reset, so the outbox alone would bring
    // only "Queued"; the full push is what sends the other.
    EXPECT_EQ(names, (std::vector<std::string>{"Kept", "Queued"}));
}

// Contrast with the refused session: a different account keeps neither keys nor outbox. The local
// data stays, and the full push takes it to the new account.
TEST_F(SyncEngineTest, SigningInAsAnotherAccountStartsAfreshAndPushesEverythingThere) {
    auto first = device();
    join(*first, uniqueEmail("first-account"));
    auto profile = first->run(first->users.saveProfile(std::nullopt, "Mine", 4));
    // Makes sure something is queued for the first account, so that the empty outbox below shows
    // it was cleared.
    ASSERT_EQ(first->engine.outbox().size(), 1u);

    const auto other = uniqueEmail("other-account");
    signIn(*first, other);
    EXPECT_EQ(first->engine.status().phase, SyncPhase::locked);
    EXPECT_FALSE(first->engine.keys().has_value());
    EXPECT_EQ(first->engine.outbox().size(), 0u);
    EXPECT_TRUE(first->engine.state().fullPush);
    EXPECT_EQ(first->engine.state().cursor, 0);

    first->run(first->engine.unlock(passphrase));
    ASSERT_EQ(first->engine.status().phase, SyncPhase::ready);
    sync(*first);
    auto second = device();
    join(*second, other);
    EXPECT_EQ(profileNames(*second), std::vector<std::string>{"Mine"});
    // The profile keeps its id on the way to another device; a match by name alone would not show
    // that.
    EXPECT_EQ(second->users.profiles().at(0).id, profile.id);
}

// Counts requests while the clock is moved to just before and then onto each deadline. The clock
// stands still while requests run, so the times add up exactly.
TEST_F(SyncEngineTest, TimersPushAfterTheirDelaysAndSyncPeriodicallyAndOnForeground) {
    auto first = device();
    const auto email = uniqueEmail("timers");
    signIn(*first, email);
    first->run(first->users.saveProfile(std::nullopt, "Before unlock", 0));
    EXPECT_EQ(first->engine.outbox().size(), 0u) << "a locked device queues nothing";
    first->run(first->engine.unlock(passphrase));
    ASSERT_EQ(first->engine.status().phase, SyncPhase::ready);
    // Unlocking starts a sync of its own.
    ASSERT_TRUE(test::runLoopUntil(
        [&] { return first->engine.status().lastSyncAt.has_value() && !first->engine.status().syncing; }));
    const auto profile = first->users.profiles().at(0);

    int pushes = 0;
    int pulls = 0;
    first->beforeRequest = [&](const JsonRequest& request) {
        if (request.url.find("sync_push") != std::string::npos) ++pushes;
        if (request.url.find("sync_pull") != std::string::npos) ++pulls;
    };
    // An empty outbox alone is not enough, as the pass that emptied it may still be running.
    auto idle = [&] { return !first->engine.status().syncing && first->engine.outbox().size() == 0; };

    // Progress waits 30 s; a later change of anything else brings the push forward to 1.5 s
    // after it, and one push carries both.
    first->run(first->users.saveProgress(
        {profile.id, "pl", catalogId("pl", ContentKind::MOVIE, "1"), ContentKind::MOVIE, 10, 20, clock.nowMs()}));
    clock.advance(1000);
    first->sortPreferences.save(profile.id, SortPreferences{});
    clock.advance(1499);
    // The condition is never true, so this just runs the loop for 200 ms of real time, giving a
    // push that comes too early the chance to show itself.
    test::runLoopUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(pushes, 0);
    // Taking the progress change as 0, the preferences were saved at 1000 and the push is due at
    // 1000 + 1500 = 2500. The clock stood at 2499 until this step; the progress alone would have
    // waited until 30000.
    clock.advance(1);
    ASSERT_TRUE(test::runLoopUntil(idle));
    EXPECT_EQ(pushes, 1);
    EXPECT_EQ(pulls, 1);

    // In the foreground: a sync only when the last one ended more than 15 s ago.
    clock.advance(15000);
    // The last sync ended at 2500 and it is now 17500: exactly 15 s, which is not yet more than 15
    // s. One millisecond further on, the same call starts a sync.
    first->engine.onForeground();
    test::runLoopUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(pulls, 1);
    clock.advance(1);
    first->engine.onForeground();
    ASSERT_TRUE(test::runLoopUntil([&] { return pulls == 2 && idle(); }));

    // The periodic sync, every minute from reaching ready.
    clock.advance(60000);
    // Ready was reached at 0, so the step from 17501 to 77501 crosses the one-minute mark once and
    // stops short of the second at 120000.
    ASSERT_TRUE(test::runLoopUntil([&] { return pulls == 3 && idle(); }));
}

// Passes that find a sync running must collapse into a single follow-up; if each queued its own, a
// slow network would be met with a burst of syncs once it recovered.
TEST_F(SyncEngineTest, PassesThatComeWhileASyncIsHeldUpMakeOneFollowingSync) {
    test::FaultProxy proxy(server().baseUrl());
    auto first = device(proxy.baseUrl());
    join(*first, uniqueEmail("held"));
    // The sync that unlocking started of its own ends first.
    test::runLoopUntil([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_FALSE(first->engine.status().syncing);
    int pulls = 0;
    first->beforeRequest = [&](const JsonRequest& request) {
        if (request.url.find("sync_pull") != std::string::npos) ++pulls;
    };
    // The next pull stays on its way while ten minutes of periodic passes come.
    proxy.delayRequests("/rest/v1/rpc/sync_pull", std::chrono::milliseconds(1500));
    // Holds the sync as a running task, since the helper that runs a task to its end would not
    // return while the pull is delayed.
    TaskScope held;
    held.spawn(first->engine.syncNow(), "held sync");
    // The hook has counted the pull, so the request is going out before time starts to move.
    ASSERT_TRUE(test::runLoopUntil([&] { return pulls == 1; }));
    // Goes a minute at a time so that each periodic deadline is reached on its own, not all in one
    // ten-minute jump.
    for (int minute = 0; minute < 10; ++minute) clock.advanceAndSettle(60000);
    // The delay is in real time while the minutes are virtual; had the sync ended early, the
    // passes would not have met a running one and the count below would mean nothing.
    ASSERT_TRUE(first->engine.status().syncing) << "the held sync ended before the passes came";

    ASSERT_TRUE(test::runLoopUntil([&] { return held.running() == 0 && !first->engine.status().syncing; }));
    // Leaves time for any surplus sync to start and be counted.
    test::runLoopUntil([] { return false; }, std::chrono::milliseconds(300));
    // One pull for the held sync and one for the follow-up; a sync for each of the ten passes
    // would give eleven.
    EXPECT_EQ(pulls, 2) << "each pass during the held sync queued a sync of its own";
    EXPECT_FALSE(first->engine.status().syncing);
}

}  // namespace
}  // namespace zuno
