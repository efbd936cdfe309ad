/*
 * Tests UserRepository on a real database file with a fake clock and a journal that only collects
 * entries. The fixture runs each task to its end on the event loop, so the tests read as plain
 * sequences of steps. Local profile edits are validated, announced and journalled, while profiles
 * from remote are adjusted to fit and leave the journal alone. Progress is tied to existing
 * profiles and ordered by its updatedAt stamp.
 */
#include "data/storage/user_repository.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "data/records/validation.h"
#include "data/storage/app_database.h"
#include "data/sync/sync_journal.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

class RecordingJournal final : public SyncJournal {
public:
    // Keeps entries in call order, so back() is the latest change recorded.
    void record(const std::string& key, long long at) override { entries.emplace_back(key, at); }
    std::vector<std::pair<std::string, long long>> entries;
};

class UserRepositoryTest : public ::testing::Test {
protected:
    UserRepositoryTest() { users.setJournal(journal); }

    // Returns the message of a ValidationError, or "saved" when the task was accepted, so an
    // unexpected success shows up as a readable mismatch. Other exceptions pass through and fail
    // the test.
    std::string failure(Task<Profile> task) {
        try {
            runUntilComplete(std::move(task));
        } catch (const ValidationError& error) {
            return error.message();
        }
        return "saved";
    }
    Profile save(std::optional<std::string> id, std::string name, int avatar = 0) {
        return runUntilComplete(users.saveProfile(std::move(id), std::move(name), avatar));
    }
    // Playlist, content and kind are fixed, so two calls for the same profile address the same
    // record. The 1000 is the duration.
    PlaybackProgress progressOf(const std::string& profile, long long position, long long updatedAt) {
        return PlaybackProgress{profile, "p1", "p1:MOVIE:1", ContentKind::MOVIE, position, 1000, updatedAt};
    }

    // The repository is declared last because it is given the database, clock and journal. It is
    // therefore also destroyed before them.
    test::TempDir directory;
    std::unique_ptr<AppDatabase> database = AppDatabase::open((directory / "zuno.db").string());
    FakeClock clock;
    RecordingJournal journal;
    UserRepository users{*database, database->keyValues(), clock};
};

TEST_F(UserRepositoryTest, SavesProfilesInOrderWithUniqueNames) {
    int calls = 0;
    auto unsubscribe = users.onProfilesChanged([&] { ++calls; });
    const Profile ana = save(std::nullopt, "  Ana  ", 3);
    const Profile bo = save(std::nullopt, "Bo", 101);
    EXPECT_EQ(ana.name, "Ana");
    // Names are compared without regard to case, so "ANA" collides with the "Ana" that was stored
    // after trimming.
    EXPECT_EQ(failure(users.saveProfile(std::nullopt, "ANA", 0)), "That profile name is already in use.");
    EXPECT_EQ(save(ana.id, "ana", 4).name, "ana") << "renaming to its own name in other case";
    EXPECT_EQ(failure(users.saveProfile(std::string("gone"), "Cy", 0)), "This profile no longer exists.");
    EXPECT_EQ(failure(users.saveProfile(std::nullopt, "Cy", 99)), "Choose a valid avatar.");
    // The renamed profile keeps its id and its first place in the list.
    EXPECT_EQ(users.profiles(), (std::vector<Profile>{{ana.id, "ana", 4}, {bo.id, "Bo", 101}}));
    // All profiles are stored as one JSON array under a single key. The text is compared exactly,
    // including the alphabetical order of the fields and the lack of spaces.
    EXPECT_EQ(database->keyValues().get(UserRepository::profilesKey),
              R"([{"avatar":4,"id":")" + ana.id + R"(","name":"ana"},{"avatar":101,"id":")" + bo.id +
                  R"(","name":"Bo"}])");
    // Saving Ana, saving Bo and renaming Ana give one call and one journal entry each. The three
    // refused saves give neither.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(journal.entries.size(), 3u);
    unsubscribe();
    save(std::nullopt, "Cy");
    EXPECT_EQ(calls, 3);
}

TEST_F(UserRepositoryTest, CorruptProfilesRaise) {
    // A JSON object where an array is expected must raise an error and not be read as an empty
    // list.
    database->keyValues().set(UserRepository::profilesKey, R"({"id":"x"})");
    EXPECT_ANY_THROW(users.profiles());
    database->keyValues().set(UserRepository::profilesKey, R"([{"id":1,"name":2,"avatar":"3"}])");
    EXPECT_ANY_THROW(users.profiles());
    // Numbers are accepted for id and name and turned into text, but the avatar has to be a
    // number: "3" in quotes was refused above.
    database->keyValues().set(UserRepository::profilesKey, R"([{"id":1,"name":2,"avatar":3}])");
    EXPECT_EQ(users.profiles(), (std::vector<Profile>{{"1", "2", 3}}));
}

TEST_F(UserRepositoryTest, ProgressBelongsToExistingProfiles) {
    const Profile ana = save(std::nullopt, "Ana");
    runUntilComplete(users.saveProgress(progressOf(ana.id, 500, 10)));
    // Progress for an unknown profile is dropped without an error, whereas the negative position
    // on the next line is refused with one.
    runUntilComplete(users.saveProgress(progressOf("deleted", 500, 10)));
    EXPECT_THROW(runUntilComplete(users.saveProgress(progressOf(ana.id, -1, 10))), ValidationError);
    ASSERT_EQ(runUntilComplete(users.progress()).size(), 1u);
    // The last entry is still Ana's, so the dropped save for "deleted" was not journalled.
    EXPECT_EQ(journal.entries.back(), std::pair(JournalKeys::progress(ana.id, "p1", "p1:MOVIE:1", ContentKind::MOVIE),
                                                10LL));

    // A reset stamped in the future still counts as newer.
    runUntilComplete(users.saveProgress(progressOf(ana.id, 500, clock.nowMs() + 5000)));
    CatalogItem item{.id = "p1:MOVIE:1", .playlistId = "p1", .kind = ContentKind::MOVIE};
    runUntilComplete(users.forgetProgress(ana.id, item));
    // Forgetting keeps the record and sets its position to 0. The stored stamp was 5000 ahead of
    // the clock, so the reset takes 5001; using the current time would make it look older than the
    // progress it replaces.
    const PlaybackProgress reset = runUntilComplete(users.progress()).at(0);
    EXPECT_EQ(reset.positionMs, 0);
    EXPECT_EQ(reset.updatedAt, clock.nowMs() + 5001);

    // Remote progress applies only when strictly newer, and for known profiles.
    runUntilComplete(users.applyRemoteProgress(progressOf(ana.id, 700, reset.updatedAt)));
    EXPECT_EQ(runUntilComplete(users.progress()).at(0).positionMs, 0);
    runUntilComplete(users.applyRemoteProgress(progressOf(ana.id, 700, reset.updatedAt + 1)));
    EXPECT_EQ(runUntilComplete(users.progress()).at(0).positionMs, 700);
    runUntilComplete(users.applyRemoteProgress(progressOf("stranger", 700, 1)));
    EXPECT_EQ(runUntilComplete(users.progress()).size(), 1u);

    // Put straight into the database so that deleting the profile has a favorite to remove along
    // with the progress.
    database->putFavorite(FavoriteRow{ana.id, "p1", "p1:MOVIE:1", ContentKind::MOVIE, 1});
    runUntilComplete(users.deleteProfile(ana.id));
    EXPECT_TRUE(users.profiles().empty());
    EXPECT_TRUE(runUntilComplete(users.progress()).empty());
    EXPECT_TRUE(database->allFavorites().empty());
}

TEST_F(UserRepositoryTest, RemoteProfilesAreCleanedNotRefused) {
    const std::size_t journalled = journal.entries.size();
    // A blank name becomes "Profile" and the invalid avatar 500 becomes 0. The next call has a
    // name of 35 characters, which is cut to 30.
    runUntilComplete(users.applyRemoteProfile("r1", "   ", 500));
    runUntilComplete(users.applyRemoteProfile("r2", std::string(35, 'x'), 3));
    runUntilComplete(users.applyRemoteProfile("r3", "Profile", 1));  // duplicate names are accepted
    EXPECT_EQ(users.profiles(), (std::vector<Profile>{{"r1", "Profile", 0}, {"r2", std::string(30, 'x'), 3},
                                                      {"r3", "Profile", 1}}));
    // Applying remote profiles adds no entries, so a received change is not recorded as a local
    // one.
    EXPECT_EQ(journal.entries.size(), journalled);
}

}  // namespace
}  // namespace zuno
