/*
 * Tests the key-value store of AppDatabase on a real file, where reads are answered from memory
 * and writes go to both memory and the kv table. Calling reopen discards that memory, so later
 * reads show what reached the file. Some tests run SQL directly on the connection to make memory
 * and table differ.
 */
#include "data/storage/sqlite_key_value_store.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/storage/app_database.h"
#include "data/storage/temp_database.h"

namespace zuno {
namespace {

class KeyValueStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<AppDatabase> reopen() {
        // Closes the old database before the same file is opened again. The member is null until
        // the caller assigns the result, and the store has to be fetched anew from it.
        database.reset();
        return AppDatabase::open(path);
    }

    // The order matters: path needs directory and database needs path. Destruction runs backwards,
    // so the database closes before its directory is removed.
    TempDirectory directory;
    std::string path = directory.file("zuno.db");
    std::unique_ptr<AppDatabase> database = AppDatabase::open(path);
};

TEST_F(KeyValueStoreTest, SetGetRemoveAndPersistAcrossReopen) {
    auto& store = database->keyValues();
    EXPECT_EQ(store.get("poster_size"), std::nullopt);
    store.set("poster_size", "LARGER");
    EXPECT_EQ(store.get("poster_size"), "LARGER");
    store.set("poster_size", "SMALLER");
    EXPECT_EQ(store.get("poster_size"), "SMALLER");
    store.set("disclaimer_accepted", "1");
    store.set("empty", "");
    store.remove("disclaimer_accepted");
    EXPECT_EQ(store.get("disclaimer_accepted"), std::nullopt);
    // Removing an unknown key must pass without an error.
    store.remove("never-set");

    database = reopen();
    auto& reopened = database->keyValues();
    EXPECT_EQ(reopened.get("poster_size"), "SMALLER");
    EXPECT_EQ(reopened.get("empty"), "");
    EXPECT_EQ(reopened.get("disclaimer_accepted"), std::nullopt);
}

TEST_F(KeyValueStoreTest, KeysWithPrefixAreListedInOrder) {
    auto& store = database->keyValues();
    // Two keys are near misses: one lacks the colon, and the other has a semicolon, the character
    // right after the colon, so a range bound that is one too wide would include it.
    for (const char* key : {"provider_throttle:b.example", "provider_throttle:a.example", "provider_throttle",
                            "profile_settings:profile:1", "provider_throttle;x"}) {
        store.set(key, "{}");
    }
    EXPECT_EQ(store.keysWithPrefix("provider_throttle:"),
              (std::vector<std::string>{"provider_throttle:a.example", "provider_throttle:b.example"}));
    EXPECT_TRUE(store.keysWithPrefix("zuno_sync:").empty());
    EXPECT_EQ(store.keysWithPrefix("").size(), 5u);
}

TEST_F(KeyValueStoreTest, MemoryAnswersReadsUntilTheNextStart) {
    auto& store = database->keyValues();
    store.set("active_playlist:active_playlist_id", "p1");
    // Changes the table behind the store. Even the key "other", which memory does not hold, is
    // reported as absent without a look at the table.
    database->connection().execute(
        "INSERT OR REPLACE INTO kv (key, value) VALUES ('active_playlist:active_playlist_id', 'p2'), ('other', 'x')");
    EXPECT_EQ(store.get("active_playlist:active_playlist_id"), "p1");
    EXPECT_EQ(store.get("other"), std::nullopt);

    database = reopen();
    EXPECT_EQ(database->keyValues().get("active_playlist:active_playlist_id"), "p2");
    EXPECT_EQ(database->keyValues().get("other"), "x");
}

TEST_F(KeyValueStoreTest, AFailedWriteIsRaisedAfterMemoryChanged) {
    auto& store = database->keyValues();
    database->connection().execute("DROP TABLE kv");
    // Memory is updated before the write and is not rolled back, so the new value remains readable
    // although the caller gets an exception.
    EXPECT_THROW(store.set("poster_size", "LARGEST"), DatabaseError);
    EXPECT_EQ(store.get("poster_size"), "LARGEST");
}

}  // namespace
}  // namespace zuno
