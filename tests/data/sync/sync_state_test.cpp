/*
 * Checks the sync bookkeeping kept on the device: a two-way id map, and a state record stored as
 * JSON text in the key-value store. The state tests use a new database in a temporary directory,
 * write to it first and then load. Text that cannot be used loads as a default state, not as an
 * error.
 */
#include "data/sync/sync_state.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/storage/app_database.h"
#include "data/storage/sqlite_key_value_store.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

TEST(IdMap, UnmappedIdsAreTheSameOnBothSides) {
    IdMap map;
    map.map("remote-1", "local-1");
    EXPECT_EQ(map.localId("remote-1"), "local-1");
    EXPECT_EQ(map.remoteId("local-1"), "remote-1");
    EXPECT_TRUE(map.mapped("local-1"));
    EXPECT_EQ(map.localId("new"), "new");
    EXPECT_EQ(map.remoteId("new"), "new");
    EXPECT_FALSE(map.mapped("new"));
    // Forgetting takes the remote id but clears both directions.
    map.forget("remote-1");
    EXPECT_EQ(map.remoteId("local-1"), "local-1");
}

TEST(SyncState, SavesAndLoadsEveryMember) {
    // Declared before the database, so the directory is removed only after the database has
    // closed.
    test::TempDir directory;
    auto database = AppDatabase::open((directory / "zuno.db").string());
    SyncState state = SyncState::fresh("user-1");
    state.cursor = 42;
    state.profiles.map("rp", "lp");
    state.playlists.map("rl", "ll");
    state.lastSyncAt = 1700000000123;
    state.save(database->keyValues());
    EXPECT_EQ(SyncState::load(database->keyValues()), state);
}

TEST(SyncState, ReadsWhatTheStoredTextAllows) {
    struct Case {
        const char* name;
        const char* stored;
        SyncState expected;
    };
    SyncState numbers;
    numbers.userId = "u";
    numbers.cursor = 7;
    numbers.lastSyncAt = 12;
    SyncState notTrue;
    notTrue.userId = "u";
    // Fractions are cut, not rounded: 7.9 gives 7. A member of the wrong type discards the whole
    // state, so the cursor 3 beside a numeric `userId` is lost too, whereas a `fullPush` of 1
    // merely counts as not true.
    const std::vector<Case> cases = {
        {"notJson", "{", SyncState{}},
        {"notAnObject", "[]", SyncState{}},
        {"fractionalNumbersAreCut", R"({"userId":"u","cursor":7.9,"lastSyncAt":12.2})", numbers},
        {"fullPushOnlyForTrue", R"({"userId":"u","fullPush":1})", notTrue},
        {"userIdOfAnotherType", R"({"userId":5,"cursor":3})", SyncState{}},
        {"cursorAsText", R"({"userId":"u","cursor":"3"})", SyncState{}},
        {"mapValueNotText", R"({"userId":"u","profiles":{"a":1}})", SyncState{}},
    };
    for (const auto& c : cases) {
        test::TempDir directory;
        auto database = AppDatabase::open((directory / "zuno.db").string());
        database->keyValues().set(SyncState::storageKey, c.stored);
        EXPECT_EQ(SyncState::load(database->keyValues()), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zuno
