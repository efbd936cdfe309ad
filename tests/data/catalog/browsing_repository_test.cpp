#include "data/catalog/browsing_repository.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "data/catalog/sort_preferences_store.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/m3u/m3u_client.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/xtream/http_xtream_client.h"
#include "data/storage/app_database.h"
#include "data/sync/sync_journal.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

class RecordingJournal final : public SyncJournal {
public:
    void record(const std::string& key, long long) override { keys.push_back(key); }
    std::vector<std::string> keys;
};

std::vector<std::string> titlesOf(const std::vector<CatalogItem>& items) {
    std::vector<std::string> titles;
    for (const CatalogItem& item : items) titles.push_back(item.title.str());
    return titles;
}

// Browsing over a catalog written straight into a real database file; the playlist repository
// only serves its cached library lists here, so its clients never make a request.
class BrowsingRepositoryTest : public ::testing::Test {
protected:
    BrowsingRepositoryTest() {
        database->putPlaylist(PlaylistRow{.id = "p1", .name = "TV"});
        database->putMeta(sortFieldsKey("p1"), "yes");
        browsing.setJournal(journal);
    }

    ItemRow add(Library library, ContentKind kind, std::string remoteId, std::string title, long long order,
                std::string category = "p1:c1") {
        ItemRow row{.id = catalogId("p1", kind, remoteId), .playlistId = "p1", .categoryId = std::move(category),
                    .library = library, .remoteId = std::move(remoteId), .kind = kind, .title = std::move(title),
                    .sortOrder = order};
        database->putItem(row);
        return row;
    }
    void watched(const ItemRow& row, long long position, long long duration, long long at,
                 std::string profile = "ana") {
        database->putProgress(PlaybackProgress{std::move(profile), "p1", row.id.str(), row.kind, position, duration, at});
    }
    std::vector<std::string> browse(BrowseRequest request) {
        return titlesOf(*runUntilComplete(browsing.browse(std::move(request))));
    }

    test::TempDir directory;
    std::unique_ptr<AppDatabase> database = AppDatabase::open((directory / "zuno.db").string());
    FakeClock clock;
    KeyValueProviderThrottleStore throttle{nullptr};
    ProviderRequestGate gate{throttle, clock};
    IoTransport transport;
    FileKeyCredentialCipher cipher{directory.path()};
    HttpXtreamClient xtream{gate, transport.asCall()};
    M3uClient m3u{gate, transport.asCall(), clock};
    PlaylistRepository playlists{*database, cipher, xtream, m3u, clock};
    RecordingJournal journal;
    BrowsingRepository browsing{*database, playlists, clock};
};

TEST_F(BrowsingRepositoryTest, LiveChannelsKeepTheirProviderNumbersWithinACategory) {
    add(Library::LIVE, ContentKind::LIVE, "1", "Zulu", 1, "p1:news");
    add(Library::LIVE, ContentKind::LIVE, "2", "Other", 2, "p1:sport");
    add(Library::LIVE, ContentKind::LIVE, "3", "Alpha", 3, "p1:news");
    add(Library::LIVE, ContentKind::LIVE, "4", "Mike", 4, "p1:news");
    const auto items = runUntilComplete(browsing.browse(BrowseRequest{
        .playlistId = "p1", .library = Library::LIVE, .categoryId = "p1:news", .sort = TitleSort::name}));
    EXPECT_EQ(titlesOf(*items), (std::vector<std::string>{"Alpha", "Mike", "Zulu"}));
    std::vector<int> numbers;
    for (const CatalogItem& item : *items) numbers.push_back(item.channelNumber.value_or(0));
    EXPECT_EQ(numbers, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(browse({.playlistId = "p1", .library = Library::LIVE, .query = "LP"}), std::vector<std::string>{"Alpha"});
}

TEST_F(BrowsingRepositoryTest, ListsFollowTheStoredOrderAndAChangedCatalog) {
    // Written out of order, with a tie on the sort order that the id settles.
    add(Library::MOVIES, ContentKind::MOVIE, "3", "Charlie", 2);
    add(Library::MOVIES, ContentKind::MOVIE, "2", "Bravo", 1);
    add(Library::MOVIES, ContentKind::MOVIE, "1", "Alpha", 1);
    const BrowseRequest provider{.playlistId = "p1", .library = Library::MOVIES};
    const BrowseRequest byName{.playlistId = "p1", .library = Library::MOVIES, .sort = TitleSort::nameDesc};
    EXPECT_EQ(browse(provider), (std::vector<std::string>{"Alpha", "Bravo", "Charlie"}));
    EXPECT_EQ(browse(byName), (std::vector<std::string>{"Charlie", "Bravo", "Alpha"}));

    // A new import: the library and its name order are read again, never mixed with the old.
    add(Library::MOVIES, ContentKind::MOVIE, "4", "Delta", 0);
    database->changes().notify({Store::items});
    runUntilComplete([]() -> Task<void> { co_await sleepFor(5); }());  // the bus delivers on a later turn
    EXPECT_EQ(browse(byName), (std::vector<std::string>{"Delta", "Charlie", "Bravo", "Alpha"}));
    EXPECT_EQ(browse(provider), (std::vector<std::string>{"Delta", "Alpha", "Bravo", "Charlie"}));
}

TEST_F(BrowsingRepositoryTest, ValueSortsNeedTheSortFields) {
    ItemRow a = add(Library::MOVIES, ContentKind::MOVIE, "1", "Old", 1);
    ItemRow b = add(Library::MOVIES, ContentKind::MOVIE, "2", "New", 2);
    a.year = 1990;
    b.year = 2020;
    database->putItem(a);
    database->putItem(b);
    const BrowseRequest byYear{.playlistId = "p1", .library = Library::MOVIES, .sort = TitleSort::year};
    EXPECT_EQ(browse(byYear), (std::vector<std::string>{"New", "Old"}));
    EXPECT_EQ(browse({.playlistId = "p1", .library = Library::MOVIES, .sort = TitleSort::rating}),
              (std::vector<std::string>{"Old", "New"}))
        << "no ratings: provider order";

    // A catalog imported before the sort fields existed.
    database->connection().execute("DELETE FROM meta");
    EXPECT_FALSE(runUntilComplete(playlists.sortAvailability("p1", Library::MOVIES)).refreshed);
    EXPECT_EQ(browse(byYear), (std::vector<std::string>{"New", "Old"})) << "the year values are there";
}

TEST_F(BrowsingRepositoryTest, FavouritesFilterAndRows) {
    const ItemRow one = add(Library::MOVIES, ContentKind::MOVIE, "1", "One", 1);
    const ItemRow two = add(Library::MOVIES, ContentKind::MOVIE, "2", "Two", 2);
    runUntilComplete(browsing.setFavorite("ana", itemModel(two), true));
    clock.advance(10);
    runUntilComplete(browsing.setFavorite("ana", itemModel(one), true));
    EXPECT_EQ(browse({.playlistId = "p1", .library = Library::MOVIES, .profileId = "ana", .favorites = true}),
              (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(titlesOf(runUntilComplete(browsing.favorites("ana"))), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(runUntilComplete(browsing.favoriteIds("ana")), (std::set<std::string>{one.id.str(), two.id.str()}));

    // Off for a title that left the catalog still deletes and is journalled; on for it writes
    // nothing and records nothing, since a journalled missing row would push a removal.
    database->connection().prepare("DELETE FROM items WHERE id = ?1").bind(1, one.id).run();
    runUntilComplete(browsing.setFavorite("ana", itemModel(one), false));
    EXPECT_EQ(runUntilComplete(browsing.favoriteIds("ana")), (std::set<std::string>{two.id.str()}));
    runUntilComplete(browsing.setFavorite("ana", itemModel(one), true));
    EXPECT_EQ(runUntilComplete(browsing.favoriteIds("ana")), (std::set<std::string>{two.id.str()}));
    EXPECT_EQ(journal.keys.size(), 3u);
    EXPECT_EQ(journal.keys[2], JournalKeys::favorite("ana", "p1", one.id, ContentKind::MOVIE));

    runUntilComplete(browsing.applyRemoteFavorite(FavoriteRow{"ana", "p1", two.id.str(), ContentKind::MOVIE, 1}, true));
    EXPECT_TRUE(runUntilComplete(browsing.favoriteIds("ana")).empty());
    EXPECT_EQ(journal.keys.size(), 3u);
}

TEST_F(BrowsingRepositoryTest, HistoryRows) {
    const ItemRow series = add(Library::SERIES, ContentKind::SERIES, "s", "Show", 1);
    ItemRow episode = add(Library::SERIES, ContentKind::EPISODE, "e1", "Pilot", 10001);
    episode.parentId = series.id;
    database->putItem(episode);
    ItemRow drawn = add(Library::SERIES, ContentKind::SERIES, "d", "Drawn", 2);
    drawn.artworkUrl = "https://img.example/d.jpg";
    database->putItem(drawn);
    ItemRow drawnEpisode = add(Library::SERIES, ContentKind::EPISODE, "d1", "Drawn 1", 10001);
    drawnEpisode.parentId = drawn.id;
    database->putItem(drawnEpisode);
    const ItemRow movie = add(Library::MOVIES, ContentKind::MOVIE, "m", "Movie", 1);
    const ItemRow nearlyDone = add(Library::MOVIES, ContentKind::MOVIE, "n", "Nearly done", 2);
    const ItemRow briefly = add(Library::MOVIES, ContentKind::MOVIE, "b", "Briefly", 3);
    const ItemRow channel = add(Library::LIVE, ContentKind::LIVE, "c", "Channel", 1);

    watched(episode, 60000, 0, 100);
    watched(drawnEpisode, 60000, 100000, 90);
    watched(movie, 60000, 100000, 80);
    watched(nearlyDone, 96000, 100000, 70);  // 96 %
    watched(briefly, 20000, 100000, 60);     // 20 seconds
    watched(channel, 1, 0, 50);
    watched(series, 60000, 0, 40);  // series rows never appear
    database->putProgress(PlaybackProgress{"ana", "p2", movie.id.str(), ContentKind::MOVIE, 60000, 0, 30});  // other playlist

    const auto continuing = runUntilComplete(browsing.history("ana", true));
    EXPECT_EQ(titlesOf(continuing), (std::vector<std::string>{"Pilot", "Drawn 1", "Movie"}));
    EXPECT_FALSE(continuing[0].artworkUrl.has_value()) << "a series without artwork lends none";
    EXPECT_EQ(continuing[1].artworkUrl, "https://img.example/d.jpg");
    EXPECT_EQ(titlesOf(runUntilComplete(browsing.history("ana", false))),
              (std::vector<std::string>{"Pilot", "Drawn 1", "Movie", "Nearly done", "Briefly", "Channel"}));

    // The history filter of the titles screen: an episode counts for its series, latest first.
    watched(episode, 60000, 0, 95, "ana");
    EXPECT_EQ(browse({.playlistId = "p1", .library = Library::SERIES, .profileId = "ana", .history = true}),
              (std::vector<std::string>{"Show", "Drawn"}));
    EXPECT_EQ(browse({.playlistId = "p1",
                      .library = Library::SERIES,
                      .query = "draw",
                      .profileId = "ana",
                      .history = true}),
              std::vector<std::string>{"Drawn"});
}

TEST_F(BrowsingRepositoryTest, NeighbouringEpisodes) {
    const ItemRow series = add(Library::SERIES, ContentKind::SERIES, "s", "Show", 1);
    std::vector<ItemRow> episodes;
    for (const auto& [remote, order] : std::vector<std::pair<std::string, long long>>{
             {"b", 10002}, {"a", 10001}, {"c", 10002}, {"z", 20001}}) {
        ItemRow episode = add(Library::SERIES, ContentKind::EPISODE, remote, remote, order);
        episode.parentId = series.id;
        database->putItem(episode);
        episodes.push_back(episode);
    }
    auto next = [&](const ItemRow& row) {
        auto found = runUntilComplete(browsing.nextEpisode(itemModel(row)));
        return found ? found->title : "-";
    };
    auto previous = [&](const ItemRow& row) {
        auto found = runUntilComplete(browsing.previousEpisode(itemModel(row)));
        return found ? found->title : "-";
    };
    EXPECT_EQ(next(episodes[1]), "b");
    EXPECT_EQ(next(episodes[0]), "c");
    EXPECT_EQ(next(episodes[2]), "z");
    EXPECT_EQ(next(episodes[3]), "-");
    EXPECT_EQ(previous(episodes[2]), "b");
    EXPECT_EQ(previous(episodes[1]), "-");
    EXPECT_EQ(next(series), "-") << "not an episode";
}

TEST(SortPreferencesStoreTest, ReadsDefaultsForAnythingOdd) {
    test::TempDir directory;
    auto database = AppDatabase::open((directory / "zuno.db").string());
    RecordingJournal journal;
    FakeClock clock;
    SortPreferencesStore store(database->keyValues(), clock);
    store.setJournal(journal);
    const SortPreferences chosen = SortPreferences{}.withLibrary(Library::MOVIES, {CategorySort::name, TitleSort::year});
    store.save("ana", chosen);
    EXPECT_EQ(store.read("ana"), chosen);
    store.save(" ", chosen);
    EXPECT_FALSE(database->keyValues().get(SortPreferencesStore::key(" ")).has_value());
    store.save("ana", SortPreferences{}, false);
    EXPECT_EQ(journal.keys, std::vector<std::string>{JournalKeys::sorting("ana")});
    database->keyValues().set(SortPreferencesStore::key("bo"), "{not json");
    EXPECT_EQ(store.read("bo"), SortPreferences{});
    store.remove("ana");
    EXPECT_EQ(store.read("ana"), SortPreferences{});
}

}  // namespace
}  // namespace zuno
