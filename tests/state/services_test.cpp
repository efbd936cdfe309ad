/*
 * Builds the complete set of services on a temporary directory and checks what is on disk and how
 * the parts are connected. runUntilComplete turns the main loop until an asynchronous call has its
 * result. A restart is played by destroying one instance before creating the next on the same
 * directory, so the second can only know what was stored. Two instances alive at once stand for
 * two windows: the first to start background work holds the lock, and it alone runs the download
 * queue, sync and the refresh scheduler.
 */
#include "state/services.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <glib.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "data/catalog/metadata_repository.h"
#include "data/catalog/metadata_settings_store.h"
#include "data/catalog/search_repository.h"
#include "data/catalog/sort_preferences_store.h"
#include "data/downloads/download_repository.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/gate/gated_get.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/provider_exception.h"
#include "data/storage/active_playlist_store.h"
#include "data/storage/app_database.h"
#include "data/storage/schema.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/storage/temp_database.h"
#include "data/storage/user_repository.h"
#include "data/sync/sync_engine.h"
#include "data/catalog/refresh_scheduler.h"
#include "state/app_config.h"

namespace fs = std::filesystem;

namespace zuno {
namespace {

// Looks at the file through a separate read-only connection, which cannot create a missing
// database. If opening, preparing or stepping fails, the result stays -1 and the comparison with
// the schema version fails.
long long userVersionOf(const fs::path& file) {
    sqlite3* db = nullptr;
    long long version = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            version = sqlite3_column_int64(statement, 0);
        }
        // The statement is still null when preparing failed; finalizing null does nothing.
        sqlite3_finalize(statement);
    }
    // SQLite usually hands back a handle even when opening fails, so it is closed on both paths.
    sqlite3_close(db);
    return version;
}

TEST(Services, CreatesTheDirectoryAndAMigratedDatabase) {
    TempDirectory temp;
    // None of the three levels below the temporary directory exists yet, so create has to make the
    // parents too.
    const fs::path directory = fs::path(temp.file("one")) / "two" / "com.morvane.apps.zuno";

    auto services = runUntilComplete(Services::create(directory.string(), sharedProcessClock()));
    ASSERT_NE(services, nullptr);
    EXPECT_TRUE(fs::is_directory(directory));
    EXPECT_TRUE(fs::is_regular_file(directory / "zuno.db"));
    EXPECT_FALSE(fs::exists(directory / "device.key")) << "the device key is not touched at start";
    EXPECT_FALSE(fs::exists(directory / "downloads")) << "the downloads directory is not made here";
    // The services let go of the database before the file is read from outside.
    services.reset();

    EXPECT_EQ(userVersionOf(directory / "zuno.db"), currentSchemaVersion);
}

TEST(Services, ReopensExistingStorageWithWhatItHolds) {
    TempDirectory temp;
    const std::string directory = temp.file("com.morvane.apps.zuno");
    std::string profileId;
    {
        // The block ends this instance's life, so the checks further down read from storage and
        // not from objects still in memory.
        auto services = runUntilComplete(Services::create(directory, sharedProcessClock()));
        services->keyValues().set("probe", "kept");
        // Saved without an id; the returned one is kept because the sort preferences are stored
        // per profile.
        profileId = runUntilComplete(services->users().saveProfile(std::nullopt, "Ana", 0)).id;
        services->activePlaylist().select("p1");
        services->sortPreferences().save(profileId, SortPreferences{}.withLibrary(Library::LIVE, {CategorySort::name}));
        const SyncDetails account{"TV", "http://tv.example", "user", "secret", std::nullopt};
        EXPECT_EQ(runUntilComplete(services->playlists().applyRemote("p1", account)), RemoteResult::created);
    }
    auto services = runUntilComplete(Services::create(directory, sharedProcessClock()));
    EXPECT_EQ(services->keyValues().get("probe"), "kept");
    EXPECT_EQ(services->users().profiles().at(0).name, "Ana");
    EXPECT_EQ(services->activePlaylist().get(), "p1");
    EXPECT_EQ(services->sortPreferences().read(profileId).live.categories, CategorySort::name);
    EXPECT_EQ(runUntilComplete(services->playlists().syncDetails("p1"))->password, "secret");
}

TEST(Services, WiresTheCipherAndTheGateToThisDevicesStorage) {
    TempDirectory temp;
    const std::string directory = temp.file("com.morvane.apps.zuno");
    std::string sealed;
    {
        auto services = runUntilComplete(Services::create(directory, sharedProcessClock()));
        // Sealing is what brings device.key into being; the first test shows that creating the
        // services does not. The sealed text outlives this instance so that the next one has to
        // open it with the stored key.
        sealed = runUntilComplete(services->cipher().seal("secret"));
        EXPECT_TRUE(fs::is_regular_file(fs::path(directory) / "device.key"));
        // A cooldown left by an earlier run, far in the future.
        services->keyValues().set("provider_throttle:provider.invalid",
                                  R"({"nextRequestAt":0,"cooldownUntil":99999999999999,"lastLimitedAt":0,"limitStrikes":0})");
    }
    auto services = runUntilComplete(Services::create(directory, sharedProcessClock()));
    EXPECT_EQ(runUntilComplete(services->cipher().open(sealed)), "secret");

    // The restarted gate refuses the paused host before anything reaches the network.
    HttpRequest request;
    // The host is in capitals here but in small letters in the stored key, so the pause is found
    // only if the case of the host is ignored.
    request.url = "http://PROVIDER.invalid/player_api.php";
    try {
        // Must throw; reaching the next line is the failure. An exception of another type is not
        // caught below and fails the test as well.
        runUntilComplete(gatedGet(services->gate(), services->transport().asCall(), request, "redirect"));
        ADD_FAILURE() << "the paused host was contacted";
    } catch (const ProviderException& e) {
        EXPECT_TRUE(e.retryable());
        EXPECT_TRUE(e.providerWide());
        EXPECT_NE(std::string(e.what()).find("Provider requests are paused."), std::string::npos);
    }
}

TEST(Services, MetadataAndSearchFollowTheBuildConfiguration) {
    TempDirectory temp;
    auto services = runUntilComplete(Services::create(temp.file("support"), sharedProcessClock()));
    // Built from the same configuration as the services, so the expectations hold whether or not
    // this build has a metadata server. When it has none, there is no people source and people
    // search is reported as unavailable.
    const MetadataSettingsStore expected(AppConfig::current().metadataUrl);
    EXPECT_EQ(services->metadataSettings().baseUrl(), expected.baseUrl());
    EXPECT_EQ(services->metadata().people() != nullptr, expected.enabled());
    EXPECT_EQ(services->search().peopleSearchAvailable(), expected.enabled());
    // Search reads the playlist repository's libraries: an unknown playlist has nothing.
    const SearchResults results = runUntilComplete(services->search().search("missing", "anything"));
    EXPECT_TRUE(results.movies.empty() && results.series.empty() && results.channels.empty() && results.categories.empty());
}

TEST(Services, StorageThatCannotBeOpenedRaises) {
    // Each case spoils the path at a different stage, from making the directory to reading the
    // database. The preparation is a plain function pointer, so its lambdas cannot capture and
    // receive the root as an argument.
    struct Case {
        const char* name;
        // Prepares the temporary directory and returns the application-support directory.
        fs::path (*prepare)(const fs::path& root);
    };
    const Case cases[] = {
        {"below a regular file",
         [](const fs::path& root) {
             // The temporary stream closes at the end of the statement, so the file is complete
             // before create sees it. No directory can be made below a regular file.
             std::ofstream(root / "file") << "x";
             return root / "file" / "com.morvane.apps.zuno";
         }},
        {"a regular file itself",
         [](const fs::path& root) {
             std::ofstream(root / "com.morvane.apps.zuno") << "x";
             return root / "com.morvane.apps.zuno";
         }},
        {"database path is a directory",
         [](const fs::path& root) {
             // The support directory itself is fine here; the failure comes only when zuno.db is
             // opened as a file.
             fs::create_directories(root / "support" / "zuno.db");
             return root / "support";
         }},
        {"database file is not a database",
         [](const fs::path& root) {
             fs::create_directories(root / "support");
             // SQLite opens a file without reading it, so 4096 bytes with no valid header are
             // noticed only at the first real access. Create must reach that point before it
             // reports success.
             std::ofstream(root / "support" / "zuno.db") << std::string(4096, 'z');
             return root / "support";
         }},
    };
    for (const Case& c : cases) {
        // A fresh directory for each case keeps one case's leftovers from deciding the next.
        TempDirectory temp;
        const fs::path root = fs::path(temp.file(""));
        const fs::path directory = c.prepare(root);
        // Only the fact that it throws is checked; the type of the exception is left open.
        EXPECT_ANY_THROW(runUntilComplete(Services::create(directory.string(), sharedProcessClock()))) << c.name;
    }
}

TEST(Services, OneWindowOnADataDirectoryRunsTheDownloadQueue) {
    TempDirectory temp;
    auto first = runUntilComplete(Services::create(temp.file("support"), sharedProcessClock()));
    auto second = runUntilComplete(Services::create(temp.file("support"), sharedProcessClock()));
    // The order decides who gets the lock: the first caller holds it as soon as the call returns,
    // with no loop turn needed.
    first->startBackgroundWork();
    second->startBackgroundWork();
    EXPECT_TRUE(first->runsBackgroundWork());
    EXPECT_FALSE(second->runsBackgroundWork());
    EXPECT_TRUE(second->downloads().all().empty());  // it still reads the queue

    // Destroying the holder frees the lock. The second instance asked for it earlier and takes
    // over while the loop runs, without a new call.
    first.reset();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!second->runsBackgroundWork() && std::chrono::steady_clock::now() < deadline) {
        // TRUE lets the iteration sleep until a source is ready, so the deadline is looked at only
        // between iterations.
        g_main_context_iteration(nullptr, TRUE);
    }
    EXPECT_TRUE(second->runsBackgroundWork());
}

TEST(Services, OnlyTheWindowThatRunsTheBackgroundWorkStartsSync) {
    TempDirectory temp;
    // Built without a sync service (the test build's ZUNO_SYNC_URL is empty): a started engine
    // says so, one that was never started still shows its initial phase.
    auto unavailable = runUntilComplete(Services::create(temp.file("one"), sharedProcessClock()));
    auto second = runUntilComplete(Services::create(temp.file("one"), sharedProcessClock()));
    unavailable->startBackgroundWork();
    second->startBackgroundWork();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop may also end at the deadline, which is why the phase is checked again after it.
    while (unavailable->syncEngine().status().phase != SyncPhase::unavailable &&
           std::chrono::steady_clock::now() < deadline) {
        // FALSE returns at once when nothing is pending, so the deadline is checked on every pass.
        g_main_context_iteration(nullptr, FALSE);
    }
    EXPECT_EQ(unavailable->syncEngine().status().phase, SyncPhase::unavailable);
    EXPECT_FALSE(second->runsBackgroundWork());
    // The first engine reached unavailable on the same build, so a phase still at its initial
    // value shows that this one was not started.
    EXPECT_EQ(second->syncEngine().status().phase, SyncPhase::signedOut);  // never started
}

TEST(Services, OnlyTheBackgroundLockHolderRunsTheRefreshScheduler) {
    TempDirectory temp;
    auto first = runUntilComplete(Services::create(temp.file("support"), sharedProcessClock()));
    auto second = runUntilComplete(Services::create(temp.file("support"), sharedProcessClock()));
    // Creating the services must not start the scheduler, not even for the instance that will get
    // the lock.
    EXPECT_FALSE(first->scheduler().started()) << "idle until the model starts the background work";
    first->startBackgroundWork();
    second->startBackgroundWork();
    // Checked without turning the loop: the lock holder starts its scheduler within the
    // startBackgroundWork call.
    EXPECT_TRUE(first->scheduler().started());
    EXPECT_FALSE(second->scheduler().started());
}

}  // namespace
}  // namespace zuno
