/*
 * Runs PlaylistRepository from end to end: a test adds, syncs, edits, removes or applies a
 * playlist, then reads the result back from SQLite, the meta keys, the sync journal and the
 * requests the loopback provider received. The fixture sets up a small catalog of two channels,
 * two films and one series, which tests change through setAction, failAction or setPlaylist before
 * the next import. Repository calls are tasks, so they go through runUntilComplete, or through
 * keepOutcome in a TaskScope when the test has to act while they run.
 */
#include "data/providers/playlist_repository.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "base/task_scope.h"
#include "base/text.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/xtream/http_xtream_client.h"
#include "data/providers/m3u/m3u_client.h"
#include "data/providers/provider_exception.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/storage/app_database.h"
#include "data/sync/sync_journal.h"
#include "support/fake_clock.h"
#include "support/fake_provider.h"
#include "support/loop_wait.h"
#include "support/provider_failure.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using test::Fault;
using test::providerFailureOf;

// Spelled out here instead of taken from errorText, so a change in the wording the user sees fails
// a test.
constexpr const char* incompleteText = "The provider returned an incomplete catalog.";
constexpr const char* inactiveText = "The provider account is inactive or the credentials are incorrect.";
constexpr const char* nameText = "Enter a playlist name of 1–80 characters.";

// Keeps the keys in the order they were recorded and ignores the second argument. Tests use it to
// see which changes were journalled, and that refused or remote ones were not.
class RecordingJournal final : public SyncJournal {
public:
    void record(const std::string& key, long long) override { keys.push_back(key); }
    std::vector<std::string> keys;
};

// Runs a task in the background and keeps its outcome, for tests that act while it runs.
struct Running {
    // Set last, after failure, so a test that sees it true can read the final failure text.
    bool done = false;
    // The exception's text; stays empty when the task ended without one.
    std::string failure;
};

// The coroutine shares ownership of the outcome, so it can still write to it after the test body
// has given up its own pointer. The exception ends here and does not reach the scope that runs the
// task.
Task<void> keepOutcome(Task<void> task, std::shared_ptr<Running> outcome) {
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        outcome->failure = error.what();
    }
    outcome->done = true;
}

// The repository on a real database file, with the real Xtream and M3U clients talking through
// the real gate and transport to a loopback provider. The fake clock takes the gate's spacing out.
class PlaylistRepositoryTest : public ::testing::Test {
protected:
    PlaylistRepositoryTest() {
        provider.setAction("get_live_categories", R"j([{"category_id":"1","category_name":"News"}])j");
        // Only channel 1 has an added time. That is enough for sortAvailability to offer the order
        // by date added for live channels.
        provider.setAction("get_live_streams",
                           R"j([{"stream_id":1,"name":"One","category_id":"1","added":"1700000000"},
                               {"stream_id":2,"name":"Two","category_id":"1"}])j");
        provider.setAction("get_vod_categories", R"j([{"category_id":"8","category_name":"Films"}])j");
        // No film has a year field; the year that sortAvailability later finds for movies comes
        // from the title "Film (1999)".
        provider.setAction("get_vod_streams",
                           R"j([{"stream_id":10,"name":"Film (1999)","category_id":"8","container_extension":"mp4"},
                               {"stream_id":11,"name":"Other","category_id":"8"}])j");
        provider.setAction("get_series_categories", R"j([{"category_id":"5","category_name":"Shows"}])j");
        provider.setAction("get_series", R"j([{"series_id":20,"name":"Show","category_id":"5"}])j");
        provider.setAction("get_vod_info", R"j({"info":{"plot":"Loaded plot","tmdb_id":"603"}})j");
        // The two episodes come from this details call, not from the import. They are stored with
        // a parentId once the show's details are loaded.
        provider.setAction("get_series_info",
                           R"j({"info":{"plot":"Series plot"},"episodes":{"1":[
                               {"id":"301","episode_num":1,"title":"Pilot","container_extension":"mkv"},
                               {"id":"302","episode_num":2,"title":"Second","container_extension":"mkv"}]}})j");
        // Set before a test can add anything, so an empty key list at the end proves that nothing
        // was journalled.
        repository->setJournal(journal);
    }

    // allowHttp has to be true because the loopback provider is reached over plain http, which the
    // repository refuses otherwise.
    PlaylistInput xtreamInput(std::string name = "My TV") {
        return PlaylistInput{.name = std::move(name), .url = provider.baseUrl(), .username = "user",
                             .password = "secret", .allowHttp = true};
    }

    // Returns the new playlist's id once the import has ended, even if a library failed. The
    // caller's vector is filled while the loop runs, so it is complete on return.
    std::string add(PlaylistInput input, std::vector<PlaylistImportProgress>* reports = nullptr) {
        PlaylistRepository::ProgressCallback onProgress;
        if (reports) onProgress = [reports](const PlaylistImportProgress& p) { reports->push_back(p); };
        return runUntilComplete(repository->add(std::move(input), onProgress));
    }

    // The query must use ?1 and give an integer in its first column. A COUNT without grouping
    // gives exactly one row, so the result of step needs no check.
    long long count(const std::string& sql, const std::string& playlistId) {
        auto statement = database->connection().prepare(sql);
        statement.bind(1, playlistId);
        statement.step();
        return statement.integer(0);
    }
    // Counts top-level rows only; without the parentId condition, loaded episodes would add to the
    // number of their library.
    long long items(const std::string& id, Library library) {
        auto statement = database->connection().prepare(
            "SELECT COUNT(*) FROM items WHERE playlistId = ?1 AND library = ?2 AND parentId IS NULL");
        statement.bind(1, id).bind(2, name(library));
        statement.step();
        return statement.integer(0);
    }
    // value() throws when the playlist is not stored, so a missing row ends the test here.
    PlaylistRow row(const std::string& id) { return database->playlist(id).value(); }
    // Counts since the start of the test or the last clearRequests, so requests made by an earlier
    // add are included. The account check sends no action and is counted under the empty string.
    std::size_t actionRequests(const std::string& action) {
        std::size_t n = 0;
        for (const auto& request : provider.server().requests()) n += request.param("action") == action;
        return n;
    }

    // The order of the members matters: they are built from top to bottom and destroyed in
    // reverse, and the gate, the clients and the repository are each built from members above
    // them. A new member must come before whatever takes it as an argument.
    test::FakeProvider provider;
    FakeClock clock;
    KeyValueProviderThrottleStore throttle{nullptr};
    ProviderRequestGate gate{throttle, clock};
    IoTransport transport;
    // Holds the database file and is the cipher's directory, so it has to outlive both.
    test::TempDir directory;
    std::unique_ptr<AppDatabase> database = AppDatabase::open((directory / "zuno.db").string());
    FileKeyCredentialCipher cipher{directory.path()};
    HttpXtreamClient xtream{gate, transport.asCall()};
    M3uClient m3u{gate, transport.asCall(), clock};
    RecordingJournal journal;
    std::unique_ptr<PlaylistRepository> repository =
        std::make_unique<PlaylistRepository>(*database, cipher, xtream, m3u, clock);
};

TEST_F(PlaylistRepositoryTest, AddsAnXtreamPlaylistAndImportsEveryLibrary) {
    std::vector<PlaylistImportProgress> reports;
    const std::string id = add(xtreamInput(), &reports);

    const PlaylistRow stored = row(id);
    EXPECT_EQ(stored.name, "My TV");
    // Only a complete import sets lastSync; SeriesListWithoutIdsFailsOnlyTheSeries shows it left
    // empty after a partial one.
    EXPECT_EQ(stored.lastSync, clock.nowMs());
    EXPECT_FALSE(stored.syncing);
    EXPECT_FALSE(stored.error.has_value());
    EXPECT_EQ(stored.credentials.find("secret"), std::string::npos) << "the login is sealed";
    EXPECT_EQ(items(id, Library::LIVE), 2);
    EXPECT_EQ(items(id, Library::MOVIES), 2);
    EXPECT_EQ(items(id, Library::SERIES), 1);
    // Written at the end of a complete import. When the series fail, the sort mark is left out.
    EXPECT_EQ(database->getMeta(sortFieldsKey(id)), "yes");
    EXPECT_EQ(database->getMeta("guide-mapping-v3:" + id), "yes");
    // One entry for the whole add: importing the three libraries is not journalled.
    EXPECT_EQ(journal.keys, std::vector<std::string>{JournalKeys::playlist(id)});
    EXPECT_EQ(actionRequests(""), 1u) << "the account is checked once";

    // Validating, then each library before and after it is stored, then complete.
    ASSERT_EQ(reports.size(), 8u);
    EXPECT_EQ(reports[0].stage, ImportStage::VALIDATING);
    // There is no id yet, because nothing is stored until the provider has accepted the account.
    EXPECT_FALSE(reports[0].playlistId.has_value());
    EXPECT_EQ(reports[1].library, Library::LIVE);
    EXPECT_EQ(reports[2].completed, std::vector<Library>{Library::LIVE});
    EXPECT_EQ(reports[2].items, 2);
    EXPECT_EQ(reports[7].stage, ImportStage::COMPLETE);
    // The count runs over all libraries: 2 channels + 2 films + 1 series = 5.
    EXPECT_EQ(reports[7].items, 5);
    EXPECT_EQ(reports[7].completed, (std::vector<Library>{Library::LIVE, Library::MOVIES, Library::SERIES}));

    const auto categories = runUntilComplete(repository->categories(id, Library::LIVE));
    ASSERT_TRUE(categories.has_value());
    ASSERT_EQ(categories->size(), 1u);
    EXPECT_EQ((*categories)[0].name, "News");
    EXPECT_EQ((*categories)[0].itemCount, 2);
    // An unknown playlist gives no value here, which differs from a known one whose list is empty.
    EXPECT_FALSE(runUntilComplete(repository->categories("missing", Library::LIVE)).has_value());
    const SortAvailability live = runUntilComplete(repository->sortAvailability(id, Library::LIVE));
    EXPECT_EQ(live, (SortAvailability{.added = true, .year = false, .rating = false, .refreshed = true}));
    const SortAvailability movies = runUntilComplete(repository->sortAvailability(id, Library::MOVIES));
    EXPECT_TRUE(movies.year);

    const auto playlists = runUntilComplete(repository->playlists());
    ASSERT_EQ(playlists.size(), 1u);
    EXPECT_EQ(playlists[0].id, id);

    const auto summaries = runUntilComplete(repository->librarySummaries(id, Library::MOVIES));
    ASSERT_EQ(summaries->size(), 2u);
    const CatalogItem film = runUntilComplete(repository->item((*summaries)[0].id.str())).value();
    const CatalogItem playable = runUntilComplete(repository->resolvePlayback(film));
    // Made of the base URL, the login, stream id 10 and its extension mp4. The film is the first
    // summary because it comes first in the provider's list.
    EXPECT_EQ(playable.streamUrl, provider.baseUrl() + "/movie/user/secret/10.mp4");
}

// A library large enough to be read in pieces at once: rows of another library and episodes lie
// between its rows, some rows are out of the stored order and some tie on it. The listing must be
// what one ordered read gives, each item beside its own row.
TEST_F(PlaylistRepositoryTest, ALargeLibraryReadInPiecesKeepsTheOrderOfOneRead) {
    database->putPlaylist(PlaylistRow{.id = "p1", .name = "Big"});
    const SharedText playlist("p1");
    // One transaction for all rows; with a commit for each of the 40000 inserts, SQLite would take
    // far longer.
    database->transaction([&] {
        for (int i = 0; i < 40000; ++i) {
            const std::string remote = std::to_string(i);
            // The two patterns overlap: i = 58 leaves 4 when divided by 9 and 6 when divided by
            // 13, so some rows are both in the other library and episodes.
            const bool other = i % 9 == 4;
            const bool episode = i % 13 == 6;
            // The order is mostly i / 3, so i = 9, 10 and 11 share 3 and only the id can break the
            // tie. Where i divides by 101 it is 40000 - i: i = 101 gets 39899, beyond the highest
            // i / 3, which is 13333, and so lands far from its neighbours.
            ItemRow row{.id = catalogId("p1", other ? ContentKind::LIVE : ContentKind::MOVIE, remote),
                        .playlistId = playlist,
                        .categoryId = "p1:MOVIES:" + std::to_string(i % 7),
                        .library = other ? Library::LIVE : Library::MOVIES,
                        .remoteId = remote,
                        .kind = other ? ContentKind::LIVE : ContentKind::MOVIE,
                        .title = "Title " + remote,
                        .extension = "mkv",
                        .sortOrder = i % 101 == 0 ? 40000 - i : i / 3};
            if (episode) row.parentId = SharedText(catalogId("p1", ContentKind::SERIES, "s" + remote));
            // Artwork on every second row and a year on every third leave rows with both, one or
            // neither, so an item paired with a neighbour's row shows up in the comparison below.
            if (i % 2 == 0) row.artworkUrl = "https://img.example/" + remote + ".jpg";
            if (i % 3 == 0) row.year = 1990 + i % 30;
            database->putItem(row);
        }
    });
    // The reference is a single SELECT with the same filter and ORDER BY sortOrder, id. The id is
    // needed there, as SQL leaves the order of ties open.
    std::vector<std::string> expected;
    auto ordered = database->connection().prepare(
        "SELECT id FROM items WHERE playlistId = 'p1' AND library = 'MOVIES' AND parentId IS NULL "
        "ORDER BY sortOrder, id");
    while (ordered.step()) expected.push_back(ordered.text(0));

    const auto listing = runUntilComplete(repository->libraryListing("p1", Library::MOVIES));
    std::vector<std::string> ids;
    for (const ItemRow& row : listing->rows) ids.push_back(row.id.str());
    EXPECT_EQ(ids, expected);
    // Has to hold before the loop, which uses the same index for both vectors.
    ASSERT_EQ(listing->items.size(), listing->rows.size());
    for (std::size_t i = 0; i < listing->rows.size(); ++i) {
        // ASSERT stops at the first difference; one shifted item would otherwise report thousands
        // of them.
        ASSERT_EQ(listing->items[i], itemModel(listing->rows[i])) << "item " << i;
    }
    // A library without items still gives a listing, with no rows in it.
    EXPECT_TRUE(runUntilComplete(repository->libraryListing("p1", Library::SERIES))->rows.empty());
}

TEST_F(PlaylistRepositoryTest, RefusedAccountStoresNothing) {
    PlaylistInput input = xtreamInput();
    input.password = "wrong";
    // The account is checked before the playlist is written, so a refusal has nothing to undo.
    EXPECT_EQ(providerFailureOf(repository->add(input)).message(), inactiveText);
    EXPECT_TRUE(database->allPlaylists().empty());
    // ?1 = ?1 is true for every row, so this counts the whole table while still using the
    // parameter that count binds.
    EXPECT_EQ(count("SELECT COUNT(*) FROM items WHERE ?1 = ?1", ""), 0);
    EXPECT_TRUE(journal.keys.empty());
}

TEST_F(PlaylistRepositoryTest, RejectsBadFormInputBeforeAnyRequest) {
    struct Case {
        const char* name;
        PlaylistInput input;
        const char* message;
    };
    // One character over the limit; the accepted add at the end uses exactly 80.
    PlaylistInput longName = xtreamInput(std::string(81, 'a'));
    PlaylistInput tab = xtreamInput("My\tTV");
    PlaylistInput blank = xtreamInput("   ");
    PlaylistInput noPassword = xtreamInput();
    noPassword.password = "";
    PlaylistInput noLink{.name = "List", .url = "  ", .type = PlaylistType::m3uUrl};
    PlaylistInput noFile{.name = "List", .type = PlaylistType::m3uFile};
    PlaylistInput plainHttp = xtreamInput();
    plainHttp.allowHttp = false;
    // A null message means that any ValidationError will do; the other rows fix the exact text.
    const std::vector<Case> cases = {
        {"81 characters", longName, nameText},
        {"tab", tab, nameText},
        {"blank", blank, nameText},
        {"no password", noPassword, "Enter a username and password."},
        {"no link", noLink, "Enter the M3U link."},
        {"no file", noFile, "Choose the M3U file again to refresh this playlist."},
        {"plain http not allowed", plainHttp, nullptr},
    };
    for (const Case& c : cases) {
        // Only ValidationError is caught. A refusal that came from the provider would have another
        // type, escape the loop and fail the test.
        try {
            runUntilComplete(repository->add(c.input));
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const ValidationError& error) {
            if (c.message) {
                EXPECT_EQ(error.message(), c.message) << c.name;
            }
        }
    }
    EXPECT_EQ(std::string(80, 'a'), row(add(xtreamInput(std::string(80, 'a')))).name) << "80 characters are fine";
    // One account check plus categories and items for each of the three libraries: 1 + 3 × 2 = 7.
    // A request from any refused case would raise the number.
    EXPECT_EQ(provider.server().requestCount(), 7u) << "only the accepted add reached the provider";
}

TEST_F(PlaylistRepositoryTest, PastedPlaylistLinkFillsTheAccount) {
    // No username or password is given here; both have to be taken from the link's query.
    PlaylistInput input{.name = "Pasted",
                        .url = provider.url("/get.php?username=user&password=secret&type=m3u_plus"),
                        .allowHttp = true};
    const std::string id = add(input);
    // The path and query are cut off, so the login in the link does not end up in the base URL.
    EXPECT_EQ(row(id).baseUrl, provider.baseUrl() + "/");
    EXPECT_EQ(runUntilComplete(repository->editable(id)).username, "user");
    EXPECT_EQ(items(id, Library::LIVE), 2);
}

TEST_F(PlaylistRepositoryTest, SeriesListWithoutIdsFailsOnlyTheSeries) {
    // One entry without a series_id makes the whole list incomplete, so show 20, which is valid,
    // is not stored either.
    provider.setAction("get_series", R"j([{"series_id":20,"name":"Show","category_id":"5"},{"name":"No id"}])j");
    std::vector<PlaylistImportProgress> reports;
    const std::string id = add(xtreamInput(), &reports);

    const PlaylistRow stored = row(id);
    // Stored with its key, so that it shows in every language: the failed library, then why.
    EXPECT_EQ(stored.error, librariesFailedMessage({Library::SERIES}, errorText::incompleteCatalog));
    EXPECT_EQ(stored.error->text, std::string("Series refresh failed. ") + incompleteText);
    EXPECT_FALSE(stored.syncing);
    // Two libraries were stored, yet the playlist does not count as synced.
    EXPECT_FALSE(stored.lastSync.has_value());
    EXPECT_EQ(items(id, Library::LIVE), 2);
    EXPECT_EQ(items(id, Library::MOVIES), 2);
    EXPECT_EQ(items(id, Library::SERIES), 0);
    EXPECT_FALSE(database->getMeta(sortFieldsKey(id)).has_value());
    EXPECT_EQ(reports.back().stage, ImportStage::FAILED);
    EXPECT_EQ(reports.back().error, stored.error);
    EXPECT_FALSE(reports.back().cancelled);
}

TEST_F(PlaylistRepositoryTest, UnauthorizedDuringMoviesEndsTheImportKeepingLiveChannels) {
    const std::string id = add(xtreamInput());
    // One channel instead of the earlier two, so the stored count tells which import the live rows
    // come from.
    provider.setAction("get_live_streams", R"j([{"stream_id":3,"name":"Three","category_id":"1"}])j");
    provider.failAction("get_vod_categories", Fault::unauthorized());
    clock.advanceNowMs(PlaylistRepository::staleMs);

    // A provider-wide failure makes sync itself throw, while a bad list in a single library is
    // only noted on the playlist and the import goes on.
    const ProviderException failure = providerFailureOf(repository->sync(id, true));
    EXPECT_TRUE(failure.providerWide());
    const PlaylistRow stored = row(id);
    EXPECT_EQ(stored.error, failure.userMessage());
    EXPECT_FALSE(stored.syncing);
    EXPECT_EQ(items(id, Library::LIVE), 1) << "the new live library was stored before the failure";
    EXPECT_EQ(items(id, Library::MOVIES), 2) << "the previous movies stay";
    // The single request is the one made by the add at the top of the test.
    EXPECT_EQ(actionRequests("get_series"), 1u) << "series are not asked for after a provider-wide failure";
}

TEST_F(PlaylistRepositoryTest, CancellingDuringASlowDownloadFailsAsCancelled) {
    const std::string id = add(xtreamInput());
    // The answer is drawn out so that the download is still running when the cancel arrives.
    provider.failAction("get_vod_streams", Fault::slow(16, std::chrono::milliseconds(200)));
    std::vector<PlaylistImportProgress> reports;
    auto outcome = std::make_shared<Running>();
    // Declared after reports, which the progress callback refers to, so the scope is destroyed
    // first if an ASSERT leaves the test early.
    TaskScope scope;
    scope.spawn(keepOutcome(repository->sync(id, true, [&](const PlaylistImportProgress& p) { reports.push_back(p); }),
                            outcome),
                "sync");
    // The first request came from the add, so a count of 2 means the sync's own film download has
    // reached the provider. Cancelling before that would test a different moment.
    ASSERT_TRUE(test::runLoopUntil([&] { return actionRequests("get_vod_streams") == 2; }));
    // The mark is in the database while the import runs, and each way out has to clear it again; a
    // process that stops here leaves it set for refreshStale to repair.
    EXPECT_TRUE(row(id).syncing);
    repository->cancelSync(id);
    ASSERT_TRUE(test::runLoopUntil([&] { return outcome->done; }, std::chrono::seconds(2)))
        << "the cancel ends the wait at once";

    EXPECT_EQ(outcome->failure, "Refresh cancelled.");
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().stage, ImportStage::FAILED);
    // The stage is FAILED for a cancel as for an error; only this flag tells them apart.
    EXPECT_TRUE(reports.back().cancelled);
    EXPECT_EQ(reports.back().error, UserMessage(errorText::refreshCancelled));
    const PlaylistRow stored = row(id);
    EXPECT_FALSE(stored.syncing);
    EXPECT_EQ(stored.error, UserMessage(errorText::refreshCancelled));
    // The films of the first import stay, as the new list never arrived in full.
    EXPECT_EQ(items(id, Library::MOVIES), 2);
}

TEST_F(PlaylistRepositoryTest, ReimportKeepsLoadedDetailsAndDropsOrphanedEpisodes) {
    const std::string id = add(xtreamInput());
    const auto movies = runUntilComplete(repository->librarySummaries(id, Library::MOVIES));
    const CatalogItem film = itemModel((*movies)[0]);
    runUntilComplete(repository->loadDetails(film, false));
    const auto series = runUntilComplete(repository->librarySummaries(id, Library::SERIES));
    const CatalogItem show = itemModel((*series)[0]);
    runUntilComplete(repository->loadDetails(show, false));
    ASSERT_EQ(runUntilComplete(repository->episodes(show.id.str())).size(), 2u);
    // The id from get_vod_info goes into a meta key that ends with the item's id.
    EXPECT_EQ(database->getMeta("provider-tmdb:" + film.id.str()), "603");
    const std::size_t detailRequests = actionRequests("get_vod_info");
    runUntilComplete(repository->loadDetails(film, false));
    EXPECT_EQ(actionRequests("get_vod_info"), detailRequests) << "details younger than a day are kept";

    // Kept from before the new import, so the check below can tell preserved details from details
    // loaded again.
    const std::optional<long long> loadedAt = database->item(film.id.str())->detailSync;
    ASSERT_TRUE(loadedAt.has_value());
    // Show 20 leaves the list, so its two episodes lose their parent. The film list stays the
    // same, so the film must keep its loaded details.
    provider.setAction("get_series", R"j([{"series_id":21,"name":"Other show","category_id":"5"}])j");
    runUntilComplete(repository->sync(id, true));
    const ItemRow reloaded = database->item(film.id.str()).value();
    // The plot is not in the film list, so it can only have survived from the earlier details.
    EXPECT_EQ(reloaded.description, "Loaded plot");
    EXPECT_EQ(reloaded.detailSync, loadedAt);
    EXPECT_TRUE(runUntilComplete(repository->episodes(show.id.str())).empty());
    // Looks at the table itself: episodes() asks for one parent and would not show rows left under
    // another.
    EXPECT_EQ(count("SELECT COUNT(*) FROM items WHERE playlistId = ?1 AND parentId IS NOT NULL", id), 0);
}

TEST_F(PlaylistRepositoryTest, EditingTheNameOnlyNeverContactsTheProvider) {
    const std::string id = add(xtreamInput());
    const PlaylistInput form = runUntilComplete(repository->editable(id));
    EXPECT_EQ(form.username, "user");
    // The stored password is not handed to the form. The field starts empty, and update takes
    // empty as no change.
    EXPECT_EQ(form.password, "");
    EXPECT_TRUE(form.allowHttp);
    const std::size_t before = provider.server().requestCount();

    PlaylistInput renamed = form;
    renamed.name = "Renamed";
    // update returns false when only the name changes, and true in the file test, where the
    // playlist's content is replaced.
    EXPECT_FALSE(runUntilComplete(repository->update(id, renamed))) << "an empty password keeps the stored one";
    EXPECT_EQ(provider.server().requestCount(), before);
    EXPECT_EQ(row(id).name, "Renamed");
    EXPECT_EQ(runUntilComplete(repository->readCredentials(row(id))).password, "secret");

    PlaylistInput otherUser = renamed;
    // Another user name is a change of connection, so the account is checked before anything is
    // saved.
    otherUser.username = "someone";
    EXPECT_EQ(providerFailureOf(repository->update(id, otherUser)).message(), inactiveText);
    EXPECT_EQ(runUntilComplete(repository->readCredentials(row(id))).username, "user") << "nothing saved";
    EXPECT_EQ(providerFailureOf(repository->editable("gone")).message(), "This playlist has been removed.");
}

TEST_F(PlaylistRepositoryTest, DeletingRemovesEveryRowAndKeyOfThatPlaylistOnly) {
    // Two playlists whose ids share a prefix, created the way sync creates them.
    const SyncDetails details{"TV", provider.baseUrl(), "user", "secret", std::nullopt};
    // A removal that matched keys by "p1" as a prefix would also hit p10, which must keep all its
    // rows and keys.
    for (const char* id : {"p1", "p10"}) {
        EXPECT_EQ(runUntilComplete(repository->applyRemote(id, details)), RemoteResult::created);
        runUntilComplete(repository->sync(id, true));
        // The import fills items and categories; the other tables are filled by hand, as the
        // checks below need p10 to have a row in every one.
        database->putProgress(PlaybackProgress{"prof", id, std::string(id) + ":MOVIE:10", ContentKind::MOVIE, 5, 9, 1});
        database->putFavorite(FavoriteRow{"prof", id, std::string(id) + ":MOVIE:10", ContentKind::MOVIE, 1});
        database->putGuideStatus(GuideStatus{.playlistId = id});
        database->connection()
            .prepare("INSERT INTO programmes VALUES (?1, 'c', 1, 2, 't', 'd')")
            .bind(1, std::string(id))
            .run();
        // These keys have the playlist id in the middle, followed by a colon and the rest, while
        // the m3u keys below end with it. The removal has to find both forms.
        for (const std::string prefix : {"tmdb-info:", "provider-tmdb:"}) database->putMeta(prefix + id + ":x", "1");
        database->putMeta("m3u:" + std::string(id), "sealed");
        database->putMeta("m3u-file:" + std::string(id), "sealed");
    }
    std::vector<std::string> removedDownloads;
    // The repository calls this hook for the files it does not manage itself. The id is taken by
    // value, so the coroutine keeps its own copy.
    repository->setDownloadRemoval([&](std::string id) -> Task<void> {
        removedDownloads.push_back(id);
        co_return;
    });

    runUntilComplete(repository->remove("p1"));

    EXPECT_EQ(removedDownloads, std::vector<std::string>{"p1"});
    // The removal is journalled under the same key as an add. It is the only entry here, since
    // applyRemote and sync record none.
    EXPECT_EQ(journal.keys.back(), JournalKeys::playlist("p1"));
    EXPECT_FALSE(database->playlist("p1").has_value());
    for (const char* table : {"progress", "favorites", "programmes", "categories", "items", "guideStatus"}) {
        const std::string sql = std::string("SELECT COUNT(*) FROM ") + table + " WHERE playlistId = ?1";
        EXPECT_EQ(count(sql, "p1"), 0) << table;
        EXPECT_GT(count(sql, "p10"), 0) << table;
    }
    // The colons on both sides keep ":p1:" from matching a key of p10.
    const std::string metaSql = "SELECT COUNT(*) FROM meta WHERE key LIKE '%' || ?1 || '%'";
    EXPECT_EQ(count(metaSql, ":p1:"), 0);
    // The two are the tmdb-info and provider-tmdb keys; those that end with the id have no colon
    // after it and are checked by name below.
    EXPECT_EQ(count(metaSql, ":p10:"), 2);
    for (const std::string prefix : {"m3u:", "m3u-file:", "sort-fields-v1:", "guide-mapping-v3:"}) {
        EXPECT_FALSE(database->getMeta(prefix + "p1").has_value()) << prefix;
        EXPECT_TRUE(database->getMeta(prefix + "p10").has_value()) << prefix;
    }
    EXPECT_TRUE(runUntilComplete(repository->librarySummaries("p1", Library::LIVE))->empty());
}

TEST_F(PlaylistRepositoryTest, ClearingKeepsThePlaylistFavouritesAndProgress) {
    const std::string id = add(xtreamInput());
    // The item id is made of the playlist, the kind and the remote id, so the next import can
    // bring back the item this favourite points to.
    database->putFavorite(FavoriteRow{"prof", id, id + ":MOVIE:10", ContentKind::MOVIE, 1});
    runUntilComplete(repository->clearSaved(id));
    const PlaylistRow stored = row(id);
    EXPECT_FALSE(stored.lastSync.has_value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM items WHERE playlistId = ?1", id), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM favorites WHERE playlistId = ?1", id), 1);
    // The sort mark describes the rows that were just removed, so it goes with them.
    EXPECT_FALSE(database->getMeta(sortFieldsKey(id)).has_value());
}

TEST_F(PlaylistRepositoryTest, RefreshStaleRepairsInterruptedRunsAndRefreshesOldCatalogs) {
    const std::string fresh = add(xtreamInput("Fresh"));
    const std::string old = add(xtreamInput("Old"));
    // Put into the state of a run that was cut off: still marked as syncing, and exactly staleMs
    // old, which already counts as stale.
    PlaylistRow interrupted = row(old);
    interrupted.syncing = true;
    interrupted.lastSync = clock.nowMs() - PlaylistRepository::staleMs;
    database->putPlaylist(interrupted);
    // Drops the requests of the two adds, so the count below covers the refresh alone.
    provider.server().clearRequests();

    runUntilComplete(repository->refreshStale());
    EXPECT_FALSE(row(old).syncing);
    EXPECT_EQ(row(old).lastSync, clock.nowMs());
    EXPECT_EQ(actionRequests("get_live_streams"), 1u) << "only the old catalog is imported again";

    // This catalog is not old enough to be imported again, so only the repair could clear its
    // mark, and that has already run in this process.
    interrupted = row(fresh);
    interrupted.syncing = true;
    database->putPlaylist(interrupted);
    runUntilComplete(repository->refreshStale());
    EXPECT_TRUE(row(fresh).syncing) << "stale marks are repaired once per process";
}

// A file in another encoding, with a name in another encoding too, imports: text and name are
// repaired as the parser reads them before they are sealed (the sealed store holds UTF-8 only),
// on adding and on editing, and no sealed text is ever left without its playlist.
TEST_F(PlaylistRepositoryTest, AFilePlaylistInAnotherEncodingImportsWithItsTextRepaired) {
    const std::string raw = "#EXTM3U\n#EXTINF:-1 group-title=\"Actualit\xE9s\",Cha\xEEne\nhttp://tv.example/live/1.ts\n";
    // In ASCII ';' comes right after ':', so the range covers exactly the keys that begin with
    // "m3u-file:". That prefix has 9 characters and substr counts from 1, so the playlist id
    // starts at 10.
    auto orphans = [this] {
        auto statement = database->connection().prepare(
            "SELECT COUNT(*) FROM meta WHERE key >= 'm3u-file:' AND key < 'm3u-file;' AND "
            "substr(key, 10) NOT IN (SELECT id FROM playlists)");
        statement.step();
        return statement.integer(0);
    };
    // Reads through a store of its own on the same database and cipher, so it sees what was really
    // written.
    auto storedText = [this](const std::string& id) {
        SealedMetaM3uStore store(*database, cipher);
        return runUntilComplete(store.read("m3u-file:" + id));
    };
    const std::string id = add(PlaylistInput{.name = "Local", .type = PlaylistType::m3uFile,
                                             .file = M3uFile{"liste-\xE9t\xE9.m3u", raw}});
    EXPECT_EQ(row(id).error, std::nullopt);
    EXPECT_EQ(items(id, Library::LIVE), 1);
    EXPECT_EQ(runUntilComplete(repository->editable(id)).file->name, "liste-\xEF\xBF\xBDt\xEF\xBF\xBD.m3u");
    EXPECT_EQ(storedText(id), text::sanitizeUtf8(raw));

    // Adds an entry with another bad byte, so the edited text needs a repair of its own.
    const std::string edited = raw + "#EXTINF:-1,Deuxi\xE8me\nhttp://tv.example/live/2.ts\n";
    PlaylistInput edit{.name = "Local", .type = PlaylistType::m3uFile, .file = M3uFile{"autre-\xE9.m3u", edited}};
    EXPECT_TRUE(runUntilComplete(repository->update(id, edit)));
    EXPECT_EQ(runUntilComplete(repository->editable(id)).file->name, "autre-\xEF\xBF\xBD.m3u");
    EXPECT_EQ(storedText(id), text::sanitizeUtf8(edited));
    EXPECT_EQ(orphans(), 0);
}

// Sealed texts left by earlier versions without their playlist (a stop between the two writes)
// go at the first refresh after start; those of existing playlists stay.
TEST_F(PlaylistRepositoryTest, TheStartUpRepairRemovesSealedTextsWithoutAPlaylist) {
    const std::string kept = add(PlaylistInput{.name = "Local", .type = PlaylistType::m3uFile,
                                               .file = M3uFile{"list.m3u", "#EXTM3U\n#EXTINF:-1,One\nhttp://a.example/1.ts\n"}});
    // The value "x" is no sealed text; the repair has to decide by the key alone.
    for (const char* key : {"m3u-file:gone", "m3u:gone", "tmdb-info:gone:1"}) database->putMeta(key, "x");
    runUntilComplete(repository->refreshStale());
    for (const std::string key : {"m3u-file:gone", "m3u:gone"}) {
        EXPECT_EQ(database->getMeta(key), std::nullopt) << key;
    }
    EXPECT_TRUE(database->getMeta("m3u-file:" + kept).has_value());
    // A file playlist has a key under both prefixes, and the repair must spare each of them.
    EXPECT_TRUE(database->getMeta("m3u:" + kept).has_value());
    EXPECT_TRUE(database->getMeta("tmdb-info:gone:1").has_value()) << "other keys are not this repair's";
}

TEST_F(PlaylistRepositoryTest, RemotePlaylistsApplyByType) {
    // Details without a type stand for an Xtream playlist; the M3U kinds name theirs.
    const SyncDetails xtreamDetails{"TV", provider.baseUrl(), "user", "secret", std::nullopt};
    const SyncDetails link{"List", provider.url("/get.php?x=1"), "", "", "m3u-url"};
    EXPECT_EQ(runUntilComplete(repository->applyRemote("p1", xtreamDetails)), RemoteResult::created);
    EXPECT_EQ(runUntilComplete(repository->applyRemote("p1", xtreamDetails)), RemoteResult::unchanged);
    EXPECT_EQ(runUntilComplete(repository->applyRemote("p1", link)), RemoteResult::unchanged)
        << "an M3U link arriving for an Xtream playlist is left alone";
    SyncDetails renamed = xtreamDetails;
    // A name from the form with a tab is refused, but a remote one is cleaned. Nothing is left of
    // this one, so the playlist is called "Playlist".
    renamed.name = "\t";
    EXPECT_EQ(runUntilComplete(repository->applyRemote("p1", renamed)), RemoteResult::renamed);
    EXPECT_EQ(row("p1").name, "Playlist");
    renamed.password = "other";
    // A changed login is reported as connection, which is a different result from a mere change of
    // name.
    EXPECT_EQ(runUntilComplete(repository->applyRemote("p1", renamed)), RemoteResult::connection);
    EXPECT_EQ(runUntilComplete(repository->syncDetails("p1"))->password, "other");
    // These details carry a link but no file text, so there is nothing to create p2 from.
    SyncDetails file = link;
    file.type = "m3u-file";
    EXPECT_EQ(providerFailureOf(repository->applyRemote("p2", file)).message(),
              "The link did not return an M3U playlist.");
    EXPECT_TRUE(journal.keys.empty()) << "remote changes are not journalled again";
}

TEST_F(PlaylistRepositoryTest, M3uLinkPlaylistImportsAndResolvesStreams) {
    provider.setPlaylist(
        "#EXTM3U\n"
        "#EXTINF:-1 group-title=\"News\",News 24\nhttp://tv.example/live/101.ts\n"
        "#EXTINF:-1 group-title=\"Films\",Film (2001)\nhttp://tv.example/movie/5.mp4\n");
    const std::string id = add(PlaylistInput{.name = "List",
                                             .url = provider.url("/get.php?token=abc"),
                                             .allowHttp = true,
                                             .type = PlaylistType::m3uUrl});
    // The base URL holds only the origin. The full link with its token is kept apart and comes
    // back through editable.
    EXPECT_EQ(row(id).baseUrl, provider.baseUrl() + "/");
    EXPECT_FALSE(row(id).error.has_value());
    EXPECT_EQ(items(id, Library::LIVE), 1);
    const auto live = runUntilComplete(repository->librarySummaries(id, Library::LIVE));
    const CatalogItem channel = runUntilComplete(repository->resolvePlayback(itemModel((*live)[0])));
    // For an M3U playlist the address is the one from the entry itself, not one built from a base
    // URL and login as for Xtream.
    EXPECT_EQ(channel.streamUrl, "http://tv.example/live/101.ts");
    EXPECT_EQ(runUntilComplete(repository->syncDetails(id))->type, "m3u-url");
    EXPECT_EQ(runUntilComplete(repository->editable(id)).url, provider.url("/get.php?token=abc"));
}

}  // namespace
}  // namespace zuno
