// The actions the screens call that the flow tests do not reach: start-up retry, playlist
// editing and refreshing, the guide, the stale refresh, download controls and the people
// search's retry, each through the model as a screen calls it.

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "data/providers/playlist_repository.h"
#include "state/app_model.h"
#include "support/fake_metadata_server.h"
#include "support/model_harness.h"
#include "support/xmltv_time.h"

namespace zuno {
namespace {

using test::Fault;
using test::ModelHarness;

// How many player API requests of `action` the provider has answered.
int asked(ModelHarness& h, const std::string& action) {
    // Counts since the harness was created, the first import included. Tests therefore note the
    // number beforehand and compare the difference.
    int count = 0;
    for (const auto& request : h.provider.server().requests()) {
        if (request.param("action") == action) ++count;
    }
    return count;
}

TEST(AppModelActions, RetryStartupReadsTheProfilesWhileTheyAreStillLoading) {
    ModelHarness h;
    h.createProfile("Ana");
    // The precondition of the test: nothing has read the profiles yet, so what appears below comes
    // from the retry.
    ASSERT_TRUE(h.state().profiles.profilesLoading);
    h.model().retryStartup();
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_FALSE(h.state().profiles.profilesLoading);
    EXPECT_FALSE(h.state().profiles.startupError);
    ASSERT_EQ(h.state().profiles.profiles.size(), 1u);
    EXPECT_EQ(h.state().profiles.profiles[0].name, "Ana");
}

TEST(AppModelActions, SavingAPlaylistRefreshesItOnlyWhenItsLoginChanged) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    auto& m = h.model();
    // Opens the form for the only playlist and returns a copy, which a test can change before
    // saving. It uses EXPECT throughout because a fatal ASSERT returns without a value and cannot
    // be used in a lambda that returns one.
    const auto edit = [&] {
        m.editPlaylistScreen(h.state().playlists.playlists.at(0));
        EXPECT_TRUE(h.runUntilIdle());
        EXPECT_EQ(h.state().navigation.route, AppRoute::editPlaylist);
        EXPECT_EQ(h.state().playlists.editingPlaylistId, playlist);
        return h.state().playlists.playlistForm;
    };

    auto form = edit();
    EXPECT_EQ(form.username, "user");
    // Taken after the import at start-up, so any further request comes from a save.
    const int before = asked(h, "get_live_streams");
    form.name = "Renamed";
    m.savePlaylist(form);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().navigation.route, AppRoute::playlists);
    EXPECT_FALSE(h.state().playlists.editingPlaylistId);
    EXPECT_EQ(h.state().playlists.playlists.at(0).name, "Renamed");
    EXPECT_EQ(asked(h, "get_live_streams"), before) << "a new name alone imports nothing";

    // The provider has to accept the new login before the form is saved, because saving fetches
    // the catalog with it. The password stays the same; only the user name changes.
    h.provider.setCredentials("other", "secret");
    form = edit();
    form.username = "other";
    m.savePlaylist(form);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().navigation.route, AppRoute::playlists);
    EXPECT_EQ(asked(h, "get_live_streams"), before + 1) << "a new login imports the catalog again";

    // A refused login stays on the form with the notice.
    form = edit();
    // The provider now knows only "other", so this login is refused.
    form.username = "nobody";
    m.savePlaylist(form);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.state().navigation.route, AppRoute::editPlaylist);
    EXPECT_TRUE(h.state().navigation.notice);
    // The refusal must end the busy state as a success does, while the route stays on the form.
    EXPECT_FALSE(h.state().navigation.busy);
}

TEST(AppModelActions, ClearingAndRefreshingImportsTheCatalogAgain) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    const int before = asked(h, "get_vod_streams");
    h.model().clearAndRefreshPlaylist(playlist);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(asked(h, "get_vod_streams"), before + 1);
    EXPECT_FALSE(h.state().navigation.notice);
    // Looked up by the id the film had before the clearing, so the new import gives it the same
    // one.
    EXPECT_EQ(h.item(ModelHarness::movieId(playlist, 10)).title, "Film") << "the titles are back";
}

TEST(AppModelActions, TheStaleRefreshWaitsForADayOfAge) {
    ModelHarness h;
    h.startAtHome();
    const int before = asked(h, "get_live_streams");
    h.model().refreshStale();
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(asked(h, "get_live_streams"), before) << "a playlist imported just now is fresh";

    // One millisecond past the limit on the harness's own clock, so the test does not have to
    // wait.
    h.clock().advance(PlaylistRepository::staleMs + 1);
    h.model().refreshStale();
    h.model().refreshStale();  // the window gaining focus twice runs one refresh
    ASSERT_TRUE(h.runUntilIdle());
    // One more request and not two: the second call came before the first refresh had a chance to
    // finish.
    EXPECT_EQ(asked(h, "get_live_streams"), before + 1);
}

TEST(AppModelActions, TheBrowsedPlaylistsGuideLoadsAndRefreshesOnRequest) {
    ModelHarness h;
    // The epg_channel_id ties the channel to its programmes, so it must be the same "one.tv" that
    // the guide's XML names.
    h.provider.setAction("get_live_streams",
                         R"j([{"stream_id":1,"name":"One","category_id":"1","epg_channel_id":"one.tv"}])j");
    // The programme runs from an hour before to an hour after the harness's time, so it is on air
    // whenever the test runs.
    const long long now = h.clock().nowMs();
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n<programme start=\"" +
                            test::xmltvTime(now - 3'600'000) + "\" stop=\"" + test::xmltvTime(now + 3'600'000) +
                            "\" channel=\"one.tv\"><title>News at Noon</title></programme>\n</tv>\n";
    h.provider.setBody("/xmltv.php", xml, "application/xml");
    h.startAtHome();
    auto& m = h.model();
    m.browseActivePlaylist();
    ASSERT_TRUE(h.runUntilIdle());
    ASSERT_TRUE(h.state().guide.guideStatus);
    ASSERT_TRUE(h.state().guide.guide->contains("one.tv"));
    EXPECT_EQ(h.state().guide.guide->at("one.tv").at(0).title, "News at Noon");

    // Noted once the first guide has loaded, so the difference below is the forced refresh alone.
    const auto guideRequests = h.provider.server().requestCount("/xmltv.php");
    m.refreshGuide();
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(h.provider.server().requestCount("/xmltv.php"), guideRequests + 1) << "a forced refresh asks again";

    m.selectLibrary(Library::MOVIES);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_TRUE(h.state().guide.guide->empty()) << "only the live library shows a guide";
}

TEST(AppModelActions, DownloadsPauseAndResumeOneOrAll) {
    ModelHarness h;
    const auto playlist = h.startAtHome();
    auto& m = h.model();
    const auto film = h.item(ModelHarness::movieId(playlist, 10));
    const auto other = h.item(ModelHarness::movieId(playlist, 11));
    h.provider.setBody("/movie/user/secret/10.mp4", std::string(4096, 'v'), "video/mp4");
    h.provider.setBody("/movie/user/secret/11.mp4", std::string(4096, 'w'), "video/mp4");
    // An item without a download counts as FAILED. That cannot satisfy the waits for COMPLETED or
    // PAUSED by accident, but it would pass a check for "not COMPLETED", so the test first waits
    // until both downloads exist.
    const auto stateOf = [&](const CatalogItem& item) {
        const auto download = m.downloadFor(item.id.str());
        return download ? download->state : DownloadState::FAILED;
    };

    // Paused before anything is queued; files of 4096 bytes could otherwise finish before the
    // pause took hold.
    m.pauseAllDownloads();
    m.download({film, other}, std::nullopt);
    ASSERT_TRUE(h.runUntil([&] { return m.downloadFor(film.id.str()) && m.downloadFor(other.id.str()); }));
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_NE(stateOf(film), DownloadState::COMPLETED) << "a paused queue starts nothing";

    // Resuming one item lets it run although the queue as a whole was paused, and the other one
    // stays held.
    m.resumeDownload(film.id.str());
    ASSERT_TRUE(h.runUntil([&] { return stateOf(film) == DownloadState::COMPLETED; }));
    EXPECT_NE(stateOf(other), DownloadState::COMPLETED);

    m.resumeAllDownloads();
    ASSERT_TRUE(h.runUntil([&] { return stateOf(other) == DownloadState::COMPLETED; }));

    // The finished download has to go first, so that the same item can be queued afresh for the
    // pause test.
    m.removeDownloads({other.id.str()});
    // Holds the answer back for 300 ms. Without the delay the small file could be complete before
    // pauseDownload is called.
    h.provider.failPath("/movie/user/secret/11.mp4", Fault::delayed(std::chrono::milliseconds(300)));
    m.download({other}, std::nullopt);
    ASSERT_TRUE(h.runUntil([&] { return m.downloadFor(other.id.str()).has_value(); }));
    m.pauseDownload(other.id.str());
    ASSERT_TRUE(h.runUntil([&] { return stateOf(other) == DownloadState::PAUSED; }));
}

TEST(AppModelActions, ThePeopleSearchCanBeRetriedAfterAFailure) {
    // Declared before the harness, which needs its address, and so destroyed after it: the model
    // does not outlive the server it talks to.
    test::FakeMetadataServer server("127.0.0.2");
    server.answer("people", "keanu", test::FakeMetadataServer::fixture("people.json"));
    // Affects one request only. The first search gets the 503, and the retry gets the fixture
    // prepared above.
    server.failNext(1, 503);
    ModelHarness h({}, std::nullopt, server.baseUrl());
    h.startAtHome();
    auto& m = h.model();
    m.showSearch();
    m.retryPeopleSearch();  // nothing typed: nothing to retry
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(server.requests("people"), 0);

    m.setSearchQuery("keanu");
    ASSERT_TRUE(h.runUntilIdle());
    // The single request that failed; the model does not ask again by itself.
    ASSERT_EQ(server.requests("people"), 1);
    EXPECT_TRUE(h.state().search.peopleError);
    // The failure made the metadata server's gate wait; the user retries later.
    h.clock().advance(300'000);
    m.retryPeopleSearch();
    // Checked before the harness runs anything, so the busy flag has to be set within the call
    // itself.
    EXPECT_TRUE(h.state().search.peopleBusy);
    ASSERT_TRUE(h.runUntilIdle());
    EXPECT_EQ(server.requests("people"), 2);
    EXPECT_FALSE(h.state().search.peopleError);
    ASSERT_TRUE(h.state().search.people);
    EXPECT_FALSE(h.state().search.people->empty());
}

TEST(AppModelActions, ALanguageSwitchRedrawsEverySliceOnce) {
    // Declared before the harness because the callback in its options writes to it by reference.
    std::vector<std::string> applied;
    ModelHarness h(AppModelOptions{.deviceLanguage = "en", .applyLanguage = [&](std::string_view code) {
                                       applied.emplace_back(code);
                                       return std::string(code);
                                   }});
    h.startAtHome();
    int turns = 0;
    SliceMask told;
    // Added after start-up, so that only the language switch is counted.
    h.model().addListener([&](SliceMask changed) {
        ++turns;
        told = changed;
    });
    h.model().saveLanguage("de");
    ASSERT_TRUE(h.runUntil([&] { return turns > 0; }));
    EXPECT_EQ(h.state().settings.language, "de");
    // The list holds the one entry for the whole life of the model, so starting with "en" did not
    // go through the callback.
    EXPECT_EQ(applied, std::vector<std::string>{"de"});
    // A switch that announced its slices one after the other would stop the wait at the first turn
    // with only part of the mask.
    EXPECT_EQ(turns, 1);
    EXPECT_EQ(told, SliceMask::all()) << "every text on every screen changes";
}

}  // namespace
}  // namespace zuno
