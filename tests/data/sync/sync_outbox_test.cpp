/*
 * Checks the queue of changed keys and their times that SyncOutbox keeps in the database's
 * key-value store. Keys are recorded, a push is opened with beginPush, and confirm then removes
 * what that push delivered. Building a second outbox on the same store shows what was really
 * saved, as opposed to what the first one holds in memory.
 */
#include "data/sync/sync_outbox.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data/storage/app_database.h"
#include "data/storage/sqlite_key_value_store.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using Entries = std::vector<std::pair<std::string, long long>>;

class SyncOutboxTest : public ::testing::Test {
protected:
    // Every call opens the same file, so a second call within a test stands for a restart of the
    // app.
    std::unique_ptr<AppDatabase> open() { return AppDatabase::open((directory_ / "zuno.db").string()); }

    test::TempDir directory_;
};

TEST_F(SyncOutboxTest, KeepsTheLatestTimeAndTheFirstArrivalOrderAcrossARestart) {
    {
        // The inner scope closes the outbox and the database before the file is opened again, so
        // the entries below can only come from disk.
        auto database = open();
        SyncOutbox outbox(database->keyValues());
        outbox.record("b", 500);
        outbox.record("a", 100);
        outbox.record("b", 400);  // older than the stored time: 500 stays
        outbox.record("a", 700);
    }
    auto database = open();
    SyncOutbox reloaded(database->keyValues());
    // "b" stays first because it arrived first, even though "a" was updated last; updating a key
    // does not move it.
    EXPECT_EQ(reloaded.entries(), (Entries{{"b", 500}, {"a", 700}}));
}

TEST_F(SyncOutboxTest, AKeyRecordedWhileItsPushIsOnTheWaySurvivesTheConfirmation) {
    auto database = open();
    SyncOutbox outbox(database->keyValues());
    outbox.record("sent", 1);
    outbox.record("again", 2);
    outbox.beginPush();
    outbox.record("again", 3);  // changed while the push carrying it was on its way
    // Both keys are confirmed, but "again" was recorded after beginPush, so its time 3 was not in
    // that push and must stay queued.
    outbox.confirm({"sent", "again"});
    EXPECT_EQ(outbox.entries(), (Entries{{"again", 3}}));

    // The next push carries it and, with nothing recorded meanwhile, drains it.
    outbox.beginPush();
    outbox.confirm({"again"});
    EXPECT_EQ(outbox.size(), 0u);
    SyncOutbox reloaded(database->keyValues());
    EXPECT_EQ(reloaded.size(), 0u);
}

TEST_F(SyncOutboxTest, FillingGapsNeverOverridesAQueuedTimeAndPersistsOnlyWhenAsked) {
    auto database = open();
    SyncOutbox outbox(database->keyValues());
    outbox.record("kept", 900);
    outbox.addIfAbsent("kept", 0);
    outbox.addIfAbsent("gap", 0);
    EXPECT_EQ(outbox.entries(), (Entries{{"kept", 900}, {"gap", 0}}));
    // A new outbox finds only "kept", which shows that addIfAbsent changes memory alone until
    // persist is called.
    EXPECT_EQ(SyncOutbox(database->keyValues()).size(), 1u);
    outbox.persist();
    EXPECT_EQ(SyncOutbox(database->keyValues()).entries(), (Entries{{"kept", 900}, {"gap", 0}}));
}

TEST_F(SyncOutboxTest, LoadsWhatItCanOfAStoredValue) {
    struct Case {
        const char* name;
        const char* stored;
        Entries expected;
    };
    // Unusable text loads as an empty outbox instead of failing. Fractions are cut toward zero, so
    // 12.9 gives 12 and -3.5 gives -3, and a number written as text is skipped without losing its
    // neighbours.
    const std::vector<Case> cases = {
        {"notJson", "{oops", {}},
        {"notAnObject", "[1,2]", {}},
        {"fractionsCutToIntegers", R"({"a": 12.9, "b": -3.5})", {{"a", 12}, {"b", -3}}},
        {"nonNumbersSkipped", R"({"a": "5", "b": null, "c": 7})", {{"c", 7}}},
    };
    for (const auto& c : cases) {
        auto database = open();
        // Written straight to the store, past the outbox, because record could not produce these
        // values. Each row overwrites the one before it in the same file.
        database->keyValues().set(SyncOutbox::storageKey, c.stored);
        SyncOutbox outbox(database->keyValues());
        EXPECT_EQ(outbox.entries(), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace zuno
