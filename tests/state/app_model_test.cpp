/*
 * Exercises the app model end to end: each test builds its own harness, calls actions on the model
 * and reads the resulting state back. An action may change state at once and finish its work on
 * later loop turns, so a check placed before runUntilIdle pins the immediate part and a check
 * after it pins the settled part. Moving such a check across that call changes what is being
 * tested. Store changes are sometimes written straight through the services, bypassing the model,
 * to show that it notices them by itself. Provider faults, credentials and answers are set before
 * the action that will meet them.
 */
#include "state/app_model.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/catalog/browsing_repository.h"
#include "data/downloads/download_repository.h"
#include "data/providers/playlist_repository.h"
#include "data/storage/active_playlist_store.h"
#include "data/storage/playback_preferences_store.h"
#include "data/records/error_text.h"
#include "data/storage/profile_settings_store.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/storage/user_repository.h"
#include "support/model_harness.h"
#include "support/fake_metadata_server.h"
#include "support/loop_wait.h"

namespace zuno {
namespace {

using test::Fault;
using test::ModelHarness;

// Reduces items to their ids in list order, so a comparison covers both which titles are shown and
// their order.
std::vector<std::string> idsOf(const std::vector<CatalogItem>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item.id.str());
    return ids;
}

// A list that has not been read yet gives the same empty result as a list read as empty. Tests
// that care about the difference check the optional itself. The double dereference goes through
// the optional and then the shared value.
std::vector<std::string> idsOf(const std::optional<SharedValue<std::vector<CatalogItem>>>& items) {
    return items ? idsOf(**items) : std::vector<std::string>{};
}

// Three changes are made without letting the loop run. They must reach the listener as one call
// whose mask joins the slices touched, which here are navigation, from the two route changes, and
// downloads, from the tab.
TEST(AppModel, ListenersHearOncePerLoopTurnHoweverManyFieldsChanged) {
    ModelHarness h;
    h.start();
    int heard = 0;
    SliceMask changed;
    h.model().addListener([&](SliceMask slices) {
        ++heard;
        // Overwritten on each call rather than merged, so it equals the full set of changes only
        // because the test also requires exactly one call.
        changed = slices;
    });

    h.model().showPlaylists();
    h.model().showSettings();
    h.model().selectDownloadTab(DownloadTab::queue);
    EXPECT_EQ(heard, 0) << "listeners run on a later turn, not inside the change";
    // Waits just for the first call instead of for idle. The count after it then shows that one
    // turn was enough for all three changes.
    ASSERT_TRUE(test::runLoopUntil([&] { return heard > 0; }));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(h.state().navigation.route, AppRoute::settings);
    EXPECT_EQ(h.state().downloads.downloadTab, DownloadTab::queue);
    EXPECT_EQ(changed, (SliceMask{Slice::navigation, Slice::downloads}));
}

// The harness is built but not started at first, so the loading flags can be seen in their initial
// values. After the start the profile, its playlist and the home route must all be in place
// together.
TEST(AppModel, StartReadsProfilesAndPlaylistsAndLeavesTheStartUpState) {
    ModelHarness h;
    EXPECT_TRUE(h.state().profiles.profilesLoading);
    EXPECT_FALSE(h.state().playlists.activePlaylistLoaded);
    const auto id = h.startAtHome();
    EXPECT_FALSE(h.state().profiles.profilesLoading);
    EXPECT_FALSE(h.state().profiles.startupError);
    ASSERT_EQ(h.state().profiles.profiles.size(), 1u);
    EXPECT_EQ(h.model().activeProfile()->name, "Ana");
    EXPECT_TRUE(h.model().insideProfile());
    EXPECT_EQ(h.state().navigation.route, AppRoute::home);
    EXPECT_EQ(h.state().playlists.selectedPlaylistId, id);
    EXPECT_TRUE(h.services().runsBackgroundWork());
}

// Every row of the back table, and the special cases before it, from the home screen.
TEST(AppModel, BackFollowsTheRouteTable) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    auto& m = h.model();
    const auto live3 = h.item(ModelHarness::liveId(playlist, 3));
    const auto movie = h.item(ModelHarness::movieId(playlist, 10));
    const auto series = h.item(ModelHarness::seriesId(playlist, 20));
    // An ASSERT inside a lambda returns from that lambda only, so a row carries on after a failure
    // here. The route check before back then stops the test if the browser was not reached.
    const auto openBrowser = [&] {
        m.browseActivePlaylist();
        ASSERT_TRUE(h.runUntilIdle());
    };

    // One case of the table: reach leads from home to the screen named by from, and a single back
    // must lead to the screen named by to. The optional alsoCheck looks at what else back restored
    // or cleared, before the loop runs again.
    struct Row {
        const char* name;
        std::function<void()> reach;
        AppRoute from;
        AppRoute to;
        // The default is an empty function, which tests false, so rows without an extra check can
        // leave it out.
        std::function<void()> alsoCheck = {};
    };
    const std::vector<Row> rows{
        {"home", [] {}, AppRoute::home, AppRoute::profiles},
        {"profile editor", [&] { m.editProfile(std::nullopt); }, AppRoute::edit, AppRoute::profiles},
        {"playlists, marked", [&] { m.showPlaylists(); }, AppRoute::playlists, AppRoute::home,
         [&] { EXPECT_EQ(h.state().playlists.selectedPlaylistId, playlist); }},
        {"add playlist", [&] { m.addPlaylistScreen(); }, AppRoute::addPlaylist, AppRoute::playlists},
        {"edit playlist resets the form",
         [&] {
             // The stored playlist's values are expected in the form only after the loop has run.
             // Seeing the username filled in first gives the reset check after back something to
             // prove.
             m.editPlaylistScreen(*m.selectedPlaylist());
             ASSERT_TRUE(h.runUntilIdle());
             EXPECT_EQ(h.state().playlists.playlistForm.username, "user");
         },
         AppRoute::editPlaylist, AppRoute::playlists,
         [&] {
             EXPECT_EQ(h.state().playlists.playlistForm, PlaylistInput{});
             EXPECT_FALSE(h.state().playlists.editingPlaylistId);
         }},
        {"sync opened at home", [&] { m.showSync(); }, AppRoute::sync, AppRoute::home},
        {"sync opened at the profiles",
         [&] {
             // Going to the profiles first changes the origin the sync screen remembers. The same
             // screen opened from home returns to home, so back depends on where it was opened and
             // not on the route alone.
             m.showProfiles();
             m.showSync();
         },
         AppRoute::sync, AppRoute::profiles},
        {"about opened in settings",
         [&] {
             m.showSettings();
             m.showAbout();
         },
         AppRoute::about, AppRoute::settings},
        {"about opened at the profiles",
         [&] {
             m.showProfiles();
             m.showAbout();
         },
         AppRoute::about, AppRoute::profiles},
        {"settings", [&] { m.showSettings(); }, AppRoute::settings, AppRoute::home},
        {"downloads from home", [&] { m.showDownloads(); }, AppRoute::downloads, AppRoute::home},
        {"downloads from the profiles",
         [&] {
             m.showProfiles();
             m.showDownloads();
             // Opening a series moves deeper inside the downloads. If the second showDownloads
             // recorded its own starting point as the origin, back would lead to the series screen
             // instead of the profiles.
             m.openOfflineSeries("k");
             m.showDownloads();  // already inside the downloads: the origin stays
         },
         AppRoute::downloads, AppRoute::profiles},
        {"offline series", [&] { m.showDownloads(); m.openOfflineSeries("k"); }, AppRoute::offlineSeries,
         AppRoute::downloads},
        {"browser from home, marked", openBrowser, AppRoute::browsePlaylist, AppRoute::home,
         [&] { EXPECT_EQ(h.state().playlists.selectedPlaylistId, playlist); }},
        {"detail from the browser",
         [&] {
             // The film is selected without waiting for the movies library to load. Opening a page
             // needs the item itself, not its presence in the loaded list.
             openBrowser();
             m.selectLibrary(Library::MOVIES);
             m.selectCategoryItem(movie, 0);
         },
         AppRoute::detail, AppRoute::browsePlaylist},
        {"detail from a home row", [&] { m.selectHomeItem(movie); }, AppRoute::detail, AppRoute::home},
        {"episode detail returns to its series",
         [&] {
             openBrowser();
             m.selectLibrary(Library::SERIES);
             m.selectCategoryItem(series, 0);
             // The series page has to settle before an episode is picked from it. The route is
             // detail both before and after back, so only the selected id and the focused episode
             // show that anything moved.
             ASSERT_TRUE(h.runUntilIdle());
             m.selectEpisode(h.item(ModelHarness::episodeId(playlist, 302)));
         },
         AppRoute::detail, AppRoute::detail,
         [&] {
             EXPECT_EQ(h.state().detail.selectedId, series.id);
             EXPECT_EQ(h.state().detail.focusEpisodeId, ModelHarness::episodeId(playlist, 302));
         }},
        {"player of a movie",
         [&] {
             m.selectHomeItem(movie);
             ASSERT_TRUE(h.runUntilIdle());
             m.play(0);
             ASSERT_TRUE(h.runUntilIdle());
         },
         AppRoute::player, AppRoute::detail},
        {"player of an episode returns to its series",
         [&] {
             // No series page is opened in this row, yet back must land on one. The series has to
             // be found from the episode itself, and the episode becomes the focused one there.
             m.playEpisode(h.item(ModelHarness::episodeId(playlist, 301)), 0);
             ASSERT_TRUE(h.runUntilIdle());
         },
         AppRoute::player, AppRoute::detail,
         [&] {
             EXPECT_EQ(h.state().detail.selectedId, series.id);
             EXPECT_EQ(h.state().detail.focusEpisodeId, ModelHarness::episodeId(playlist, 301));
         }},
        {"player of a channel from the browser",
         [&] {
             openBrowser();
             // A live channel goes straight to the player with no detail page between. Back
             // therefore returns to the list it was picked from, whereas a film's player returns
             // to the film's page.
             m.selectCategoryItem(live3, 2);
             ASSERT_TRUE(h.runUntilIdle());
         },
         AppRoute::player, AppRoute::browsePlaylist},
        {"player of a channel from a home row",
         [&] {
             m.selectHomeItem(live3);
             ASSERT_TRUE(h.runUntilIdle());
         },
         AppRoute::player, AppRoute::home},
    };
    // All rows share one model, so each begins by going home and letting the loop settle. Without
    // that, an origin or a load left by the row before could decide where back goes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        m.goHome();
        ASSERT_TRUE(h.runUntilIdle());
        row.reach();
        ASSERT_TRUE(h.runUntilIdle());
        ASSERT_EQ(h.state().navigation.route, row.from) << "reached " << name(h.state().navigation.route);
        m.back();
        // Read before the loop runs again, because back must change the route inside the call
        // itself. Work it started may finish later, which the wait at the end of the row allows
        // for.
        EXPECT_EQ(h.state().navigation.route, row.to) << "went to " << name(h.state().navigation.route);
        if (row.alsoCheck) row.alsoCheck();
        ASSERT_TRUE(h.runUntilIdle());
    }
}

// While an action is busy, back and goProfiles are ignored and the import screen stays. The move
// to home is let through, and the action still runs to its end afterwards and clears the busy
// flag.
TEST(AppModel, BackAndDeepLeavingWaitForARunningActionButShowHomeDoesNot) {
    ModelHarness h;
    h.startAtHome();
    h.model().showPlaylists();
    h.model().addPlaylistScreen();
    // Holds the provider's next answer for 300 ms, so the import is certain to be unfinished when
    // the three moves are tried. It must be set before addPlaylist sends its request.
    h.provider.failNext(Fault::delayed(std::chrono::milliseconds(300)));
    h.model().addPlaylist(h.xtreamInput("Second"));
    ASSERT_TRUE(h.state().navigation.busy);
    h.model().back();
    h.model().goProfiles();
    EXPECT_EQ(h.state().navigation.route, AppRoute::initialSync);
    h.model().showHome();
    EXPECT_EQ(h.state().navigation.route, AppRoute::home);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_FALSE(h.state().navigation.busy);
}

// Two reloads of the browse list whose answers come back in reverse order: the movies library
// is not cached yet and is read on the catalog's worker thread, the live library answers at once.
TEST(AppModel, ALateBrowseAnswerNeverReplacesANewerOne) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    h.model().browseActivePlaylist();
    ASSERT_TRUE(h.runUntilIdle());
    const std::vector<std::string> channels{ModelHarness::liveId(playlist, 1), ModelHarness::liveId(playlist, 2),
                                            ModelHarness::liveId(playlist, 3)};
    ASSERT_EQ(idsOf(h.state().browse.items), channels);

    // The two selections follow each other with no loop turn between them, so both questions are
    // open at once. The list must end as the live channels whichever answer comes last.
    h.model().selectLibrary(Library::MOVIES);
    EXPECT_FALSE(h.state().browse.items) << "a new question clears the list while it loads";
    h.model().selectLibrary(Library::LIVE);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().browse.library, Library::LIVE);
    EXPECT_EQ(idsOf(h.state().browse.items), channels);

    // Only the second channel matches the typed text, which shows the search narrows the library
    // chosen last, not the movies asked for before it.
    h.model().search("tw");
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(idsOf(h.state().browse.items), std::vector<std::string>{channels[1]});
}

// Favourites and downloads are treated differently while the player is open: the favourites reload
// is put off until back, but the downloads list stays current. Both are changed here in one go, so
// the same idle wait covers both rules.
TEST(AppModel, StoreChangesDuringPlaybackWaitUntilThePlayerIsLeft) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    const auto channel = h.item(ModelHarness::liveId(playlist, 1));
    const auto movie = h.item(ModelHarness::movieId(playlist, 10));
    const auto profile = *h.state().profiles.activeProfileId;
    h.model().browseActivePlaylist();
    ASSERT_TRUE(h.runUntilIdle());
    h.model().selectCategoryItem(channel, 0);
    ASSERT_TRUE(h.runUntilIdle());
    ASSERT_EQ(h.state().navigation.route, AppRoute::player);

    // Written through the repository rather than the model's own toggle, so the model can learn of
    // it only from the store's change notice.
    h.complete(h.services().browsing().setFavorite(profile, movie, true));
    h.services().downloads().enqueue({movie});
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_TRUE(h.state().home.favoriteIds.empty()) << "favourites must not reload while a title plays";
    ASSERT_EQ(h.state().downloads.downloads.size(), 1u) << "the downloads list reloads during playback";

    // Leaving the player must release the postponed reload. The favourite was stored long before
    // this point, and nothing else happens here that could bring it into the home rows.
    h.model().back();
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().navigation.route, AppRoute::browsePlaylist);
    EXPECT_TRUE(h.state().home.favoriteIds->contains(movie.id.str()));
    EXPECT_EQ(idsOf(*h.state().home.favoriteItems), std::vector<std::string>{movie.id.str()});
}

// The model did not ask for this deletion, so it has to notice that the playlist it is browsing is
// gone. It must leave the browser and clear both the selected and the active id, or later actions
// would use a playlist that no longer exists.
TEST(AppModel, ThePlaylistBeingBrowsedDeletedElsewhereSendsTheUserHome) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    h.model().browseActivePlaylist();
    ASSERT_TRUE(h.runUntilIdle());
    // What the sync engine does for a deletion on another device: not journalled again.
    h.complete(h.services().playlists().remove(playlist, false));
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().navigation.route, AppRoute::home);
    EXPECT_FALSE(h.state().playlists.selectedPlaylistId);
    EXPECT_FALSE(h.state().playlists.activePlaylistId);
    EXPECT_TRUE(h.state().playlists.playlists.empty());
}

// A removal first only hides the title and starts a timer. The store changes when the timer runs
// out or when the user leaves home, whichever is first, and until then undo needs to write nothing
// back.
TEST(AppModel, HomeRowRemovalCanBeUndoneExpiresAfterFiveSecondsAndIsWrittenOnLeaving) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    auto& m = h.model();
    const auto movie = h.item(ModelHarness::movieId(playlist, 10));
    m.toggleFavorite(movie);
    ASSERT_TRUE(h.runUntilIdle());
    ASSERT_TRUE(h.state().home.favoriteIds->contains(movie.id.str()));
    // Applies the hidden removals to the favourites as read, the way the row is shown. Comparing
    // this with the stored favourite ids separates a title that is merely hidden from one that is
    // really removed.
    const auto shown = [&] {
        return idsOf(HomeRules::visible(h.state().home.favoriteItems, HomeRow::favorites, h.state().home.hiddenRemovals));
    };

    // Undo within the five seconds.
    m.removeFromHome(HomeRow::favorites, movie);
    EXPECT_TRUE(shown().empty());
    EXPECT_TRUE(m.removalTimerPending());
    m.undoHomeRemoval();
    EXPECT_EQ(shown(), std::vector<std::string>{movie.id.str()});
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_TRUE(h.state().home.favoriteIds->contains(movie.id.str())) << "undone: still a favourite";

    // Left alone: written when the five seconds are up.
    m.removeFromHome(HomeRow::favorites, movie);
    const long long removedAt = h.clock().elapsedMs();
    // Running until idle includes waiting out the undo timer, so this one call covers the whole
    // five seconds. The elapsed time is compared with at least that length, since the loop may
    // stop a little later.
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_GE(h.clock().elapsedMs() - removedAt, AppModel::homeUndoMs);
    EXPECT_FALSE(h.state().home.favoriteIds->contains(movie.id.str()));
    EXPECT_TRUE(h.state().home.hiddenRemovals.empty());
    EXPECT_FALSE(h.state().home.homeRemoval);

    // Leaving the home screen writes it at once.
    m.toggleFavorite(movie);
    ASSERT_TRUE(h.runUntilIdle());
    ASSERT_TRUE(h.state().home.favoriteIds->contains(movie.id.str()));
    m.removeFromHome(HomeRow::favorites, movie);
    // The pending removal and its timer must both be gone as soon as the route changes. A timer
    // left running could write the same removal a second time, and an undo after this point has
    // nothing to bring back.
    m.showSettings();
    EXPECT_FALSE(h.state().home.homeRemoval);
    EXPECT_FALSE(m.removalTimerPending());
    m.undoHomeRemoval();  // too late
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_FALSE(h.state().home.favoriteIds->contains(movie.id.str()));
}

// One saved position puts a title in both the continue and the recent row. Removing it from the
// first must hide it in both at once, while the lists as read stay whole until the store is
// written and reloaded.
TEST(AppModel, RemovingFromContinueWatchingHidesFromRecentUntilWritten) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    const auto movie = h.item(ModelHarness::movieId(playlist, 10));
    const auto profile = *h.state().profiles.activeProfileId;
    // One minute into a ten-minute film: far enough to count as started and well short of the end,
    // so the title belongs in the continue row.
    h.complete(h.services().users().saveProgress(
        PlaybackProgress{profile, playlist, movie.id.str(), ContentKind::MOVIE, 60000, 600000, h.clock().nowMs()}));
    ASSERT_TRUE(h.runUntilIdle());
    ASSERT_EQ(idsOf(*h.state().home.continueItems), std::vector<std::string>{movie.id.str()});
    ASSERT_EQ(idsOf(*h.state().home.recentItems), std::vector<std::string>{movie.id.str()});

    h.model().removeFromHome(HomeRow::continueWatching, movie);
    EXPECT_TRUE(h.state().home.visibleRecent.empty()) << "a continue-watching removal hides from recent too";
    EXPECT_TRUE(h.state().home.visibleContinue.empty());
    EXPECT_FALSE(h.state().home.recentItems.empty()) << "the rows as read keep the title until it is written";
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_TRUE(h.state().home.continueItems.empty());
    EXPECT_TRUE(h.state().home.recentItems.empty());
    EXPECT_TRUE(h.state().home.hiddenRemovals.empty());
}

// Covers three rules of playback: resuming starts ten seconds early, changing channel wraps round
// at both ends of the list, and a channel that has gone leaves the current one playing.
TEST(AppModel, PlaybackRewindsOnResumeAndSwitchesChannelsRoundTheLineup) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    auto& m = h.model();
    const auto movie = h.item(ModelHarness::movieId(playlist, 10));
    m.selectHomeItem(movie);
    ASSERT_TRUE(h.runUntilIdle());

    struct Start {
        long long requested;
        long long expected;
    };
    // Ten seconds are taken off and the result never drops below zero: 25000 gives 15000, 5000
    // would give -5000 and becomes 0, and 0 stays 0. Each pass ends with back, so the next play
    // starts from the film's page again.
    for (const Start start : {Start{25000, 15000}, Start{5000, 0}, Start{0, 0}}) {
        m.play(start.requested);
        ASSERT_TRUE(h.runUntilIdle());
        EXPECT_EQ(h.state().navigation.route, AppRoute::player);
        EXPECT_EQ(h.state().playback.startPositionMs, start.expected) << "resume at " << start.requested;
        EXPECT_FALSE(h.state().playback.playingOffline);
        // The address must be the provider's stream for this film, built from the login and the
        // film's id. It confirms from the other side that no local copy was used.
        EXPECT_NE(h.state().playback.playing->streamUrl.view().find("/movie/user/secret/10.mp4"), std::string::npos);
        m.back();
    }

    const auto channelIds = std::vector<std::string>{ModelHarness::liveId(playlist, 1),
                                                     ModelHarness::liveId(playlist, 2),
                                                     ModelHarness::liveId(playlist, 3)};
    m.browseActivePlaylist();
    ASSERT_TRUE(h.runUntilIdle());
    m.selectCategoryItem(h.item(channelIds[2]), 2);
    ASSERT_TRUE(h.runUntilIdle());
    ASSERT_TRUE(m.canChangeChannel());
    struct Step {
        int step;
        std::string expected;
        int focus;
    };
    // The start is index 2 of three channels. One step forward wraps to 0, one back wraps to 2 and
    // one more back gives 1. The selected id and the browser's focus must follow, so that back
    // lands on the channel being watched.
    for (const Step& s : {Step{1, channelIds[0], 0}, Step{-1, channelIds[2], 2}, Step{-1, channelIds[1], 1}}) {
        m.changeChannel(s.step);
        ASSERT_TRUE(h.runUntilIdle());
        EXPECT_EQ(h.state().playback.playing->id, s.expected) << "step " << s.step;
        EXPECT_EQ(h.state().detail.selectedId, s.expected);
        EXPECT_EQ(h.state().browse.focusIndex, s.focus);
        EXPECT_EQ(h.state().playback.startPositionMs, 0);
    }

    // A channel that left the playlist.
    h.provider.setAction("get_live_streams", R"j([{"stream_id":2,"name":"Two","category_id":"1"}])j");
    h.complete(h.services().playlists().sync(playlist, true));
    ASSERT_TRUE(h.runUntilIdle());
    m.changeChannel(1);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().navigation.notice, UserMessage(errorText::channelGone));
    EXPECT_EQ(h.state().playback.playing->id, channelIds[1]);

    // A single channel cannot switch.
    m.back();
    // Opened from a home row there is no list around the channel, so there is nothing to step
    // through, even though the same channel could be switched from the browser.
    m.selectHomeItem(h.item(channelIds[1]));
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().navigation.route, AppRoute::player);
    EXPECT_FALSE(m.canChangeChannel());
}

// A finished download takes the place of the provider's stream even when the film is opened from a
// home row. It also frees the provider connection, so other downloads are not held back during
// playback.
TEST(AppModel, ADownloadedCopyPlaysEvenFromTheProviderList) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    const auto movie = h.item(ModelHarness::movieId(playlist, 10));
    // The file has to be in place before the download is asked for, because the test waits for the
    // completed state and a failed transfer would never reach it.
    h.provider.setBody("/movie/user/secret/10.mp4", std::string(4096, 'v'), "video/mp4");
    h.model().download({movie}, std::nullopt);
    ASSERT_TRUE(h.runUntil([&] {
        auto d = h.model().downloadFor(movie.id.str());
        return d && d->state == DownloadState::COMPLETED;
    }));

    h.model().selectHomeItem(movie);
    ASSERT_TRUE(h.runUntilIdle());
    h.model().play(0);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().navigation.route, AppRoute::player);
    EXPECT_TRUE(h.state().playback.playingOffline);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the address begins with the file scheme.
    EXPECT_EQ(h.state().playback.playing->streamUrl.view().rfind("file:", 0), 0u) << h.state().playback.playing->streamUrl;
    EXPECT_FALSE(h.services().downloads().activity().heldPlaylistId) << "a local copy holds no downloads";

    // From the downloads screen, with the profile's progress as the start.
    h.model().back();
    h.complete(h.services().users().saveProgress(PlaybackProgress{
        *h.state().profiles.activeProfileId, playlist, movie.id.str(), ContentKind::MOVIE, 120000, 600000, h.clock().nowMs()}));
    ASSERT_TRUE(h.runUntilIdle());
    h.model().showDownloads();
    // Nothing runs the loop before the checks, so the start position must be known within the
    // call. The saved 120000 less the ten-second rewind gives 110000. The origin is set to
    // downloads, which makes back skip the film's page.
    h.model().playDownload(*h.model().downloadFor(movie.id.str()));
    EXPECT_EQ(h.state().playback.startPositionMs, 110000);
    EXPECT_EQ(h.state().navigation.detailOrigin, AppRoute::downloads);
    h.model().back();
    EXPECT_EQ(h.state().navigation.route, AppRoute::downloads);

    h.model().removeDownloads({movie.id.str()});
    ASSERT_TRUE(h.runUntilIdle());
    // A bare record with only the id stands for a row still on screen after its file was removed.
    // The model must look the download up again rather than rely on the record it is given.
    h.model().playDownload(Download{.id = movie.id.str()});
    EXPECT_EQ(h.state().navigation.notice, UserMessage(errorText::downloadGone));
}

// Follows three endings of an import: refused, cancelled and completed. A refusal returns to the
// form, but a cancelled import stays on its own screen, where it can be retried.
TEST(AppModel, ImportScreenFailsCancelsAndRetries) {
    ModelHarness h;
    h.startAtHome();
    auto& m = h.model();

    // A refused login goes back to the form with what was typed.
    h.provider.setCredentials("user", "other");
    m.addPlaylistScreen();
    const auto input = h.xtreamInput("Refused");
    m.addPlaylist(input);
    EXPECT_EQ(h.state().navigation.route, AppRoute::initialSync);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().navigation.route, AppRoute::addPlaylist);
    EXPECT_EQ(h.state().playlists.playlistForm, input);
    EXPECT_EQ(h.state().navigation.notice, UserMessage(errorText::inactiveAccount));
    h.provider.setCredentials("user", "secret");

    // An import cancelled while a library is loading stays on the import screen, failed.
    h.provider.failAction("get_vod_streams", Fault::delayed(std::chrono::milliseconds(400)));
    m.addPlaylist(h.xtreamInput("Slow"));
    // Cancelling too early would only test the login step. The delayed film list holds the import
    // in the middle of its work, and the wait ends once the report names that library.
    ASSERT_TRUE(h.runUntil([&] {
        const auto& report = h.state().playlists.importProgress;
        return report && report->stage == ImportStage::IMPORTING && report->library == Library::MOVIES;
    }));
    m.cancelImport();
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().navigation.route, AppRoute::initialSync);
    ASSERT_TRUE(h.state().playlists.importProgress);
    EXPECT_EQ(h.state().playlists.importProgress->stage, ImportStage::FAILED);
    EXPECT_TRUE(h.state().playlists.importProgress->cancelled);
    EXPECT_FALSE(h.state().navigation.busy);

    // Retry with clearing imports again from an empty catalog and goes home.
    h.provider.clearFaults();
    m.retryImport(true);
    // The failed report must be replaced within the call, so the screen stops showing the old
    // failure before the new attempt has had any answer.
    EXPECT_EQ(h.state().playlists.importProgress->stage, ImportStage::VALIDATING);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().playlists.importProgress->stage, ImportStage::COMPLETE);
    EXPECT_EQ(h.state().navigation.route, AppRoute::home);
    // The playlist from the start and the retried one make two. The refused attempt must have left
    // nothing behind, and the retry must not have added a second copy.
    EXPECT_EQ(h.state().playlists.playlists.size(), 2u);
}

TEST(AppModel, DeletingTheActivePlaylistClearsTheChoice) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    h.model().deletePlaylist(playlist);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_FALSE(h.state().playlists.activePlaylistId);
    // The choice is also kept in its own store. If only the state were cleared, the next start
    // would read back the id of a deleted playlist.
    EXPECT_FALSE(h.services().activePlaylist().get());
    EXPECT_TRUE(h.state().playlists.playlists.empty());
}

// Settings are looked up for the profile first and then for the device. Switching between one
// profile with its own values and one without shows which values follow the profile and which fall
// back.
TEST(AppModel, LanguagePosterSizeAndSortsFollowTheProfile) {
    std::vector<std::string> applied;
    // The callback records each language the model applies and accepts it unchanged. The list it
    // fills is declared before the harness, so it is still there while the harness shuts down.
    ModelHarness h(AppModelOptions{.deviceLanguage = "de", .applyLanguage = [&](std::string_view code) {
                                       applied.emplace_back(code);
                                       return std::string(code);
                                   }});
    h.start();
    auto& m = h.model();
    const auto ana = h.createProfile("Ana");
    const auto bo = h.createProfile("Bo");
    EXPECT_EQ(h.state().settings.language, "de");

    // Without a profile only the device-wide poster size changes.
    m.savePosterSize(PosterSize::larger);
    EXPECT_EQ(m.posterSize(), PosterSize::larger);
    EXPECT_FALSE(h.services().profileSettings().posterSize(ana.id));

    m.selectProfile(ana);
    EXPECT_EQ(h.state().settings.language, "de") << "a profile without a language follows the device";
    m.saveLanguage("fr");
    // Saving inside a profile also updates the device-wide size, which was larger until now. That
    // is why Bo, who has no size of his own, later sees smaller.
    m.savePosterSize(PosterSize::smaller);
    m.saveSort(Library::MOVIES, LibrarySort{CategorySort::name, TitleSort::name});
    EXPECT_EQ(h.state().settings.language, "fr");
    // Choosing Ana at first applied nothing, since the language was already the device's. Only a
    // real change reaches the callback, so the full run is fr when saved, de for Bo and fr again
    // for Ana.
    EXPECT_EQ(applied, std::vector<std::string>{"fr"});

    m.goProfiles();
    m.selectProfile(bo);
    EXPECT_EQ(h.state().settings.language, "de");
    EXPECT_EQ(h.state().settings.sorts, SortPreferences{});
    EXPECT_EQ(m.posterSize(), PosterSize::smaller) << "Bo has none of his own: the device-wide size";

    m.goProfiles();
    m.selectProfile(ana);
    EXPECT_EQ(h.state().settings.language, "fr");
    EXPECT_EQ(h.state().settings.sorts.movies.titles, TitleSort::name);
    EXPECT_EQ(applied, (std::vector<std::string>{"fr", "de", "fr"}));
    ASSERT_TRUE(h.runUntilIdle());
}

// An empty name keeps the editor open with a notice, while a valid one saves and returns to the
// profiles. Deleting a profile must also drop its playback preferences, so reading them afterwards
// gives the defaults.
TEST(AppModel, ProfilesAreSavedAndDeletedThroughTheEditor) {
    ModelHarness h;
    h.start();
    auto& m = h.model();
    m.editProfile(std::nullopt);
    m.saveProfile("", 0);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().navigation.route, AppRoute::edit);
    EXPECT_EQ(h.state().navigation.notice, UserMessage(errorText::profileName));

    m.saveProfile("Ana", 3);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().navigation.route, AppRoute::profiles);
    ASSERT_EQ(h.state().profiles.profiles.size(), 1u);
    // A copy, because the list it comes from is empty by the end of the test and the id is still
    // needed then.
    const auto ana = h.state().profiles.profiles[0];
    m.selectProfile(ana);
    m.savePlaybackPreferences(PlaybackPreferences{}.copyWith({.speed = 1.5}));
    EXPECT_EQ(h.state().settings.preferences.speed, 1.5);

    m.goProfiles();
    m.editProfile(ana);
    // Takes no id and acts on the profile open in the editor, so editProfile has to come first.
    m.deleteProfile();
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_TRUE(h.state().profiles.profiles.empty());
    EXPECT_EQ(h.services().playbackPreferences().read(ana.id), PlaybackPreferences{});
}

}  // namespace
}  // namespace zuno

namespace zuno {
namespace {

using test::ModelHarness;

// Titles and people are searched by separate rules: both wait for a pause in typing, but people
// are asked for only from three letters on. Opening a result must remember the search as the place
// to return to, and only for that one visit.
TEST(AppModelSearch, TypingSearchesAfterAPauseAndOpensWhatWasFound) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    auto& m = h.model();
    m.showSearch();
    ASSERT_EQ(h.state().navigation.route, AppRoute::search);
    // Three keystrokes arrive with no loop turn between them, so each restarts the pause. The
    // result's query shows that the last text was the one searched.
    for (const char* typed : {"f", "fi", "fil"}) m.setSearchQuery(typed);
    EXPECT_FALSE(h.state().search.results) << "nothing is searched before the pause";
    EXPECT_EQ(h.state().search.peopleBusy, m.peopleSearchEnabled());
    ASSERT_TRUE(h.runUntilIdle());
    ASSERT_TRUE(h.state().search.results);
    EXPECT_EQ(h.state().search.results->query, "fil");
    ASSERT_EQ(h.state().search.results->movies.size(), 2u);
    EXPECT_FALSE(h.state().search.peopleBusy);

    // Shortening the text must settle the people part within the call: it stops being busy and
    // shows an empty list, so people found for the longer text do not linger beside the new query.
    m.setSearchQuery("fi");
    EXPECT_FALSE(h.state().search.peopleBusy) << "two letters ask for no people";
    EXPECT_TRUE(h.state().search.people && h.state().search.people->empty());
    m.setSearchQuery(" ");
    EXPECT_FALSE(h.state().search.results) << "a blank query clears the results";
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_FALSE(h.state().search.results && !h.state().search.results->movies.empty());

    // A title found opens its page; back returns to the search.
    m.setSearchQuery("film");
    ASSERT_TRUE(h.runUntilIdle());
    const auto film = h.state().search.results->movies.at(0).item;
    m.openSearchItem(film);
    EXPECT_EQ(h.state().navigation.route, AppRoute::detail);
    // The browser's library follows the title that was opened, so the page and the browser behind
    // it agree on the kind of content.
    EXPECT_EQ(h.state().browse.library, Library::MOVIES);
    ASSERT_TRUE(h.runUntilIdle());
    m.back();
    EXPECT_EQ(h.state().navigation.route, AppRoute::search);

    // A category found opens the browser; back returns to the search once.
    m.setSearchQuery("film");
    // Typed over the query before it within the pause. The longer word still matches the category
    // named Films, whose id and library the browser must then open with.
    m.setSearchQuery("films");
    ASSERT_TRUE(h.runUntilIdle());
    ASSERT_FALSE(h.state().search.results->categories.empty());
    const auto category = h.state().search.results->categories.at(0);
    EXPECT_EQ(category.name, "Films");
    m.openSearchCategory(category);
    EXPECT_EQ(h.state().navigation.route, AppRoute::browsePlaylist);
    EXPECT_EQ(h.state().browse.library, Library::MOVIES);
    EXPECT_EQ(h.state().browse.categoryId, category.id);
    ASSERT_TRUE(h.runUntilIdle());
    m.back();
    EXPECT_EQ(h.state().navigation.route, AppRoute::search);
    m.back();
    EXPECT_EQ(h.state().navigation.route, AppRoute::home);
    // The return to search was used up by the visit before. If it were kept, this visit from home
    // would wrongly lead back to a search the user had already left.
    m.browseActivePlaylist();
    m.back();
    EXPECT_EQ(h.state().navigation.route, AppRoute::home) << "a later visit from home goes back home";
    EXPECT_EQ(h.state().playlists.selectedPlaylistId, playlist);
}

// Person → title → another person → back, back, back: the second person's title, the first
// person, then the first detail page, each restored as it was left.
TEST(AppModelPeople, BackUnwindsPeopleAndLinkedTitlesInOrder) {
    // Declared before the harness so that it is destroyed after it and stays reachable while the
    // model may still be asking it something.
    test::FakeMetadataServer metadata("127.0.0.2");
    ModelHarness h({}, std::nullopt, metadata.baseUrl());
    const auto playlist = h.startAtHome();
    auto& m = h.model();
    const auto film = h.item(ModelHarness::movieId(playlist, 10));
    const auto other = h.item(ModelHarness::movieId(playlist, 11));
    const MediaCredit first{1, "First Person", "Lead", std::nullopt};
    const MediaCredit second{2, "Second Person", "Director", std::nullopt};

    m.selectHomeItem(film);
    ASSERT_TRUE(h.runUntilIdle());
    m.openPerson(first);
    EXPECT_EQ(h.state().navigation.route, AppRoute::person);
    EXPECT_TRUE(h.state().person->busy);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_FALSE(h.state().person->busy);

    m.selectLinkedTitle(other);
    EXPECT_EQ(h.state().navigation.route, AppRoute::detail);
    EXPECT_EQ(h.state().detail.selectedId, other.id);
    ASSERT_TRUE(h.runUntilIdle());
    m.openPerson(second);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().person->credit.id, 2);

    // The expected screen after one back. The title id is compared only on detail steps and the
    // person id only on person steps.
    struct Step {
        AppRoute route;
        std::optional<std::string> selectedId;
        std::optional<long long> personId;
    };
    const std::vector<Step> steps{{AppRoute::detail, other.id.str(), std::nullopt},
                                  {AppRoute::person, other.id.str(), 1},
                                  {AppRoute::detail, film.id.str(), std::nullopt},
                                  {AppRoute::home, film.id.str(), std::nullopt}};
    // The loop settles after each back, so a reload started by a restored page has finished before
    // its ids are read and cannot disturb the next step.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        m.back();
        ASSERT_TRUE(h.runUntilIdle());
        EXPECT_EQ(h.state().navigation.route, steps[i].route) << "back " << i + 1 << " went to " << name(h.state().navigation.route);
        if (steps[i].route == AppRoute::person) {
            EXPECT_EQ(h.state().person->credit.id, steps[i].personId) << "back " << i + 1;
        } else if (steps[i].route == AppRoute::detail) {
            EXPECT_EQ(h.state().detail.selectedId, steps[i].selectedId) << "back " << i + 1;
        }
    }
    // The linked title was opened from a person, which gave it a different origin. Restoring the
    // film's page must restore its own origin too, or the last back would not have reached home.
    EXPECT_EQ(h.state().navigation.detailOrigin, AppRoute::home) << "the first page's origin came back with it";

    // A person opened from search goes back to search.
    m.showSearch();
    m.openSearchPerson(PersonResult{.id = 3, .name = "Found"});
    EXPECT_EQ(h.state().navigation.route, AppRoute::person);
    ASSERT_TRUE(h.runUntilIdle());
    m.back();
    EXPECT_EQ(h.state().navigation.route, AppRoute::search);
    // Leaving the last person page clears the person as well as changing the route, so nothing of
    // it remains for a later visit.
    EXPECT_FALSE(h.state().person);
}

}  // namespace
}  // namespace zuno
