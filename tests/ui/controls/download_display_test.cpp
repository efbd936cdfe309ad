// The download display in each situation with and without a known size, and the rules of the
// downloads screens: the queue's numbering, the series groups, the episode order and the
// season button (whose "Downloading" once counted failed and paused episodes).

#include "ui/controls/download_display.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/controls/download_view_rules.h"

namespace zuno {
namespace {

// Checks the rules that turn download records into what the screens show: one download's icon,
// text, tone and share, the split of the queue, the finished movies and series, the episode order
// and the season button. No window is opened; records built in memory go into the rule functions
// and the returned values are compared. The helper here builds a plain record whose title is its
// id, and gives a file path only to a completed one. The episode helper builds on it, and the
// tests then adjust single fields for their special cases.
Download row(std::string id, DownloadState state, long long done = 0, long long total = 0) {
    Download download;
    download.id = std::move(id);
    download.playlistId = "p";
    download.title = download.id;
    download.state = state;
    download.bytesDownloaded = done;
    download.totalBytes = total;
    if (state == DownloadState::COMPLETED) download.filePath = "/d/" + download.id + ".mp4";
    return download;
}

// All episodes made here share one parent id, so they belong to the same series unless a test
// changes it. Each has 100 of 100 bytes whatever its state, which keeps the byte sums easy to
// follow. Season and number can be missing.
Download episode(std::string id, std::optional<int> season, std::optional<int> number,
                 DownloadState state = DownloadState::COMPLETED) {
    Download download = row(std::move(id), state, 100, 100);
    download.kind = ContentKind::EPISODE;
    download.parentId = "p:SERIES:9";
    download.seriesTitle = "Show";
    download.seasonNumber = season;
    download.episodeNumber = number;
    return download;
}

TEST(DownloadDisplayTest, EverySituationWithAndWithoutAKnownSize) {
    // Every case runs twice, with a total of 1000 bytes and with 0, and has one expected display
    // for each run. The id "x" adds a row of its own, while "a" and "b" pick rows already in the
    // queue.
    struct Case {
        std::string name;
        std::optional<DownloadState> state;  // none: no download
        DownloadActivity activity;
        std::string id;  // which of the queued rows (b is second among the pending)
        DownloadDisplay known;    // 250 of 1000 bytes
        DownloadDisplay unknown;  // total not known yet
    };
    const DownloadActivity idle;
    const DownloadActivity active{"a", 2000};
    // The held "p" is the playlist id that row() gives to every record, so "b" reads as paused by
    // playback and not as second in the queue.
    const DownloadActivity held{"a", 0, std::string("p")};
    // No download is active during a retry, so the waiting text falls to the first pending row;
    // the one behind it still shows its place.
    const DownloadActivity retryProvider{std::nullopt, 0, std::nullopt, DownloadWait::provider, 99};
    const DownloadActivity retryNetwork{std::nullopt, 0, std::nullopt, DownloadWait::network, 99};
    using enum DownloadTone;
    // The known share is 250 / 1000 = 0.25. Without a total the percentage leaves the text and the
    // share is empty, except for the active transfer, which reports 0.0.
    const Case cases[] = {
        {"no download", std::nullopt, idle, "x", {IconName::download, "Download", normal, std::nullopt},
         {IconName::download, "Download", normal, std::nullopt}},
        {"completed", DownloadState::COMPLETED, idle, "x", {IconName::check, "Downloaded", success, 0.25},
         {IconName::check, "Downloaded", success, std::nullopt}},
        {"failed", DownloadState::FAILED, idle, "x", {IconName::alert, "Failed · Retry", error, 0.25},
         {IconName::alert, "Failed · Retry", error, std::nullopt}},
        {"paused", DownloadState::PAUSED, idle, "x", {IconName::resume, "Paused · 25%", normal, 0.25},
         {IconName::resume, "Paused", normal, std::nullopt}},
        {"held by playback", DownloadState::QUEUED, held, "b",
         {IconName::pauseLine, "Paused while you watch", warning, 0.25},
         {IconName::pauseLine, "Paused while you watch", warning, std::nullopt}},
        {"active transfer", DownloadState::DOWNLOADING, active, "a",
         {IconName::pauseLine, "Downloading 25%", normal, 0.25},
         {IconName::pauseLine, "Downloading…", normal, 0.0}},
        {"first, provider busy", DownloadState::QUEUED, retryProvider, "a",
         {IconName::clock, "Provider busy · retrying", warning, 0.25},
         {IconName::clock, "Provider busy · retrying", warning, std::nullopt}},
        {"first, connection lost", DownloadState::QUEUED, retryNetwork, "a",
         {IconName::clock, "Connection lost · retrying", warning, 0.25},
         {IconName::clock, "Connection lost · retrying", warning, std::nullopt}},
        {"second while retrying", DownloadState::QUEUED, retryNetwork, "b", {IconName::clock, "Queued · 2", muted, 0.25},
         {IconName::clock, "Queued · 2", muted, std::nullopt}},
        {"other pending", DownloadState::QUEUED, active, "b", {IconName::clock, "Queued · 2", muted, 0.25},
         {IconName::clock, "Queued · 2", muted, std::nullopt}},
    };
    for (const Case& c : cases) {
        for (const bool sizeKnown : {true, false}) {
            SCOPED_TRACE(c.name + (sizeKnown ? " (size known)" : " (size unknown)"));
            const long long total = sizeKnown ? 1000 : 0;
            // A finished row ahead of the pending ones does not count in their places.
            std::vector<Download> all{row("done", DownloadState::COMPLETED, 5, 5), row("a", DownloadState::QUEUED, 250, total),
                                      row("b", DownloadState::QUEUED, 250, total)};
            // Stays empty in the case without a state, which stands for a title that has no
            // download.
            std::optional<Download> subject;
            if (c.state) {
                if (c.id == "x") all.push_back(row("x", *c.state, 250, total));
                for (auto& d : all) {
                    if (d.id == c.id) {
                        // The state is changed in the list before the row is copied, so the
                        // subject and the list passed along with it agree.
                        d.state = *c.state;
                        if (*c.state == DownloadState::COMPLETED) d.filePath = "/d/x.mp4";
                        subject = d;
                    }
                }
            }
            // Places are counted among pending rows only: "done" is passed over, "a" is first and
            // "b" second, hence "Queued · 2".
            EXPECT_EQ(downloadDisplay(subject, {all, c.activity}), sizeKnown ? c.known : c.unknown);
        }
    }
}

TEST(DownloadViewRulesTest, TheQueueIsNumberedAmongThePendingFromTwoUnderTheActiveCard) {
    const std::vector<Download> all{row("m1", DownloadState::COMPLETED), row("a", DownloadState::DOWNLOADING),
                                    row("f", DownloadState::FAILED), row("b", DownloadState::QUEUED),
                                    row("p", DownloadState::PAUSED), row("c", DownloadState::QUEUED)};
    // Here "a" becomes the card and holds place 1, so "b" and "c" get 2 and 3. The failed and
    // paused rows go to attention in list order, and the completed one appears nowhere.
    const QueueLayout withCard = DownloadViewRules::queue(all, {"a"});
    ASSERT_TRUE(withCard.active);
    EXPECT_EQ(withCard.active->id, "a");
    ASSERT_EQ(withCard.upNext.size(), 2u);
    EXPECT_EQ(withCard.upNext[0].download.id, "b");
    EXPECT_EQ(withCard.upNext[0].number, 2);
    EXPECT_EQ(withCard.upNext[1].number, 3);
    ASSERT_EQ(withCard.attention.size(), 2u);
    EXPECT_EQ(withCard.attention[0].id, "f");
    EXPECT_EQ(withCard.attention[1].id, "p");

    // Waiting to retry, nothing is active: no card, numbers from 1.
    const QueueLayout noCard = DownloadViewRules::queue(all, {});
    EXPECT_FALSE(noCard.active);
    // Without an active id, "a" joins the numbered rows even though its state is still
    // DOWNLOADING, giving "a", "b", "c".
    ASSERT_EQ(noCard.upNext.size(), 3u);
    EXPECT_EQ(noCard.upNext[0].download.id, "a");
    EXPECT_EQ(noCard.upNext[0].number, 1);

    // An active id that names a paused row (a report older than the pause) shows no card.
    const QueueLayout stale = DownloadViewRules::queue(all, {"p"});
    // A matching id is not enough for the card; the row's state has to allow it too.
    EXPECT_FALSE(stale.active);
    EXPECT_TRUE(DownloadViewRules::queue({row("m1", DownloadState::COMPLETED)}, {}).empty());
}

TEST(DownloadViewRulesTest, TabsShowOnlyWhatIsFinished) {
    Download movie = row("m", DownloadState::COMPLETED, 700, 700);
    Download pendingMovie = row("q", DownloadState::DOWNLOADING, 10, 700);
    Download noFile = row("n", DownloadState::COMPLETED);
    // row() gave this completed record a path. Clearing it checks that the state alone does not
    // put a movie in the tab.
    noFile.filePath.reset();
    Download other = episode("o1", 1, 1, DownloadState::QUEUED);
    // Moves the queued episode to a second series that has nothing finished, so that series must
    // produce no group.
    other.parentId = "p:SERIES:7";
    const std::vector<Download> all{movie, pendingMovie, noFile, episode("e2", 1, 2), other,
                                    episode("e1", 1, 1, DownloadState::QUEUED), episode("e3", 1, 3)};
    const auto movies = DownloadViewRules::completedMovies(all);
    ASSERT_EQ(movies.size(), 1u);
    EXPECT_EQ(movies[0].id, "m");

    // Watched: e2 fully, e3 not at all.
    auto watched = [](const Download& d) { return d.id == "e2" ? 1.0 : 0.0; };
    const auto groups = DownloadViewRules::seriesGroups(all, watched);
    ASSERT_EQ(groups.size(), 1u) << "a series whose episodes are all pending is left out";
    // "e1" comes earlier in the season but is still pending, so the first finished episode
    // represents the group.
    EXPECT_EQ(groups[0].first.id, "e2");
    EXPECT_EQ(groups[0].completedCount, 2);
    // "e2" and "e3" add 100 bytes each. The pending "e1" has 100 bytes as well, and they must not
    // be counted.
    EXPECT_EQ(groups[0].completedBytes, 200);
    EXPECT_EQ(groups[0].pendingCount, 1);
    // "e3" has a watched share of 0, which is enough to make this false; the next check has only
    // "e2", at 1.0, and gives true.
    EXPECT_FALSE(groups[0].allWatched);
    EXPECT_TRUE(DownloadViewRules::seriesGroups({episode("e2", 1, 2)}, watched)[0].allWatched);
}

TEST(DownloadViewRulesTest, EpisodesSortBySeasonThenEpisodeEvenWhenNumberedByDate) {
    const std::vector<Download> all{episode("s2e1", 2, 1), episode("s1-date", 1, 20240101), episode("none", std::nullopt, std::nullopt),
                                    episode("s1e2", 1, 2), episode("s0", std::nullopt, 5)};
    std::vector<std::string> ids;
    for (const auto& d : DownloadViewRules::episodesOf(all, "p:SERIES:9")) ids.push_back(d.id);
    // A missing season sorts before season 1, and a missing episode number before any number.
    // Season and episode are compared separately: folded into one value such as season * 1000 +
    // episode, the dated row would be 20241101 and land after "s2e1" at 2001.
    EXPECT_EQ(ids, (std::vector<std::string>{"none", "s0", "s1e2", "s1-date", "s2e1"}));
    EXPECT_TRUE(DownloadViewRules::episodesOf(all, "p:SERIES:1").empty());
    // An episode's title is prefixed with its series title; a record without a series shows its
    // own title alone.
    EXPECT_EQ(DownloadViewRules::displayTitle(all[0]), "Show · s2e1");
    EXPECT_EQ(DownloadViewRules::displayTitle(row("m", DownloadState::QUEUED)), "m");
}

TEST(DownloadViewRulesTest, TheSeasonButtonSaysDownloadingOnlyWhileSomethingMoves) {
    auto item = [](std::string id, std::optional<int> season) {
        CatalogItem item;
        item.id = id;
        item.kind = ContentKind::EPISODE;
        item.seasonNumber = season;
        return item;
    };
    // Season 1: e1 (no number: season 1), e2, e3; season 2: f1.
    const std::vector<CatalogItem> episodes{item("e1", std::nullopt), item("e2", 1), item("e3", 1), item("f1", 2)};
    // An empty season means all episodes, and the last field is how many episodes the offer hands
    // over for queuing.
    struct Case {
        std::string name;
        std::vector<Download> downloads;
        std::optional<int> season;
        SeasonDownload::Kind kind;
        IconName icon;
        std::string label;
        std::size_t queued;
    };
    using enum SeasonDownload::Kind;
    const auto c = DownloadState::COMPLETED;
    // A queue offer carries every episode in its scope, finished ones included: with "e1" done,
    // all episodes still gives 4. The icon is resume where each episode already has a record, and
    // download where some have none. "Downloading 1 of 3" counts the completed episodes and needs
    // one that is still queued; paused and failed ones alone lead back to a queue offer.
    const Case cases[] = {
        {"nothing downloaded", {}, 1, queue, IconName::download, "Download season 1", 3},
        {"all of season 1 done", {row("e1", c), row("e2", c), row("e3", c)}, 1, done, IconName::check, "Season 1 downloaded", 0},
        {"all episodes done", {row("e1", c), row("e2", c), row("e3", c), row("f1", c)}, std::nullopt, done, IconName::check,
         "All episodes downloaded", 0},
        {"one still queued", {row("e1", c), row("e2", DownloadState::QUEUED), row("e3", DownloadState::FAILED)}, 1, downloading,
         IconName::clock, "Downloading 1 of 3", 0},
        {"failed and paused, nothing moving", {row("e1", c), row("e2", DownloadState::PAUSED), row("e3", DownloadState::FAILED)}, 1,
         queue, IconName::resume, "Download season 1", 3},
        {"some never queued", {row("e1", c)}, std::nullopt, queue, IconName::download, "Download all episodes", 4},
        {"season without episodes", {}, 5, queue, IconName::download, "Download season 5", 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Finds a record by id alone and returns nothing for an episode that was never queued,
        // which is how the rule tells the two apart.
        auto lookup = [&](const std::string& id) -> std::optional<Download> {
            for (const auto& d : test.downloads) {
                if (d.id == id) return d;
            }
            return std::nullopt;
        };
        const SeasonDownload offer = DownloadViewRules::season(episodes, test.season, lookup);
        EXPECT_EQ(offer.kind, test.kind);
        EXPECT_EQ(offer.icon, test.icon);
        EXPECT_EQ(offer.label, test.label);
        // Done and downloading offers are expected to be empty, so the button then has nothing to
        // hand over for queuing.
        EXPECT_EQ(offer.episodes.size(), test.queued);
    }
}

}  // namespace
}  // namespace zuno
