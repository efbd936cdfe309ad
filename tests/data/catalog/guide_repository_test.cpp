/*
 * Tests how programme guides reach the database: a playlist is added, sync() downloads its XMLTV
 * guide from the Xtream provider or from the addresses in the M3U header, and programmes and a
 * status record are stored. The status keeps lastSync for the last success and attemptedAt for the
 * last try, and the fake clock is moved to show when a new download is due. A failed run must
 * leave earlier programmes in place. The loopback host can also fail, slow down or cut off an
 * answer.
 */
#include "data/catalog/guide_repository.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "data/catalog/xmltv_client.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/m3u/m3u_client.h"
#include "data/providers/playlist_repository.h"
#include "data/providers/provider_exception.h"
#include "data/providers/xtream/http_xtream_client.h"
#include "data/records/error_text.h"
#include "data/storage/app_database.h"
#include "support/fake_clock.h"
#include "support/guide_host.h"
#include "support/provider_failure.h"
#include "support/temp_dir.h"
#include "support/xmltv_time.h"

namespace zuno {
namespace {

using test::GuideHost;

constexpr long long hour = 3600000;
// Spelled out here so that a change to the wording behind errorText::guideFallback fails a test;
// the other checks compare against the constant itself.
constexpr const char* fallbackText = "Guide unavailable. Cached programmes and live playback remain available.";


// One programme per title on `channel`, an hour each from `startMs` on.
std::string guideXml(long long startMs, const std::string& channel, const std::vector<std::string>& titles) {
    // The DOCTYPE names only an external file, which the importer accepts; one with an internal
    // subset is refused. Titles are inserted without escaping, so they must not contain & or <.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv>\n";
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // With startMs = now − 1 hour, three titles run from −1 to 0, 0 to 1 and 1 to 2 hours:
        // each later one starts when the one before it ends.
        const long long start = startMs + static_cast<long long>(i) * hour;
        xml += "<programme start=\"" + test::xmltvTime(start) + "\" stop=\"" + test::xmltvTime(start + hour) + "\" channel=\"" + channel +
               "\"><title>" + titles[i] + "</title><desc>About " + titles[i] + "</desc></programme>\n";
    }
    return xml + "</tv>\n";
}

// The repository on a real database file with the real clients, gate and transport against a
// loopback provider and guide host; the fake clock takes the gate's spacing out and moves days.
class GuideRepositoryTest : public ::testing::Test {
protected:
    GuideRepositoryTest() {
        host.provider().setAction("get_live_categories", R"j([{"category_id":"1","category_name":"News"}])j");
        host.provider().setAction(
            "get_live_streams",
            R"j([{"stream_id":1,"name":"One","category_id":"1","epg_channel_id":"one.de"},
                 {"stream_id":2,"name":"Two","category_id":"1","epg_channel_id":"two.de"}])j");
    }

    std::string addXtream() {
        return runUntilComplete(playlists->add(PlaylistInput{.name = "TV", .url = host.provider().baseUrl(),
                                                             .username = "user", .password = "secret",
                                                             .allowHttp = true}));
    }
    // The guide addresses go into the header's url-tvg, separated by commas. The playlist text is
    // set before add(), which reads it and imports the channels the guide is for.
    std::string addM3u(const std::string& guideUrls, bool withLive = true) {
        std::string m3u = "#EXTM3U url-tvg=\"" + guideUrls + "\"\n";
        if (withLive) m3u += "#EXTINF:-1 tvg-id=\"one.de\" group-title=\"News\",One\nhttp://127.0.0.1:1/live/1.ts\n";
        m3u += "#EXTINF:-1 group-title=\"Films\",A Film (2001)\nhttp://127.0.0.1:1/movie/2.mp4\n";
        host.provider().setPlaylist(m3u);
        return runUntilComplete(playlists->add(PlaylistInput{.name = "M3U", .url = host.url("/get.php"),
                                                             .allowHttp = true, .type = PlaylistType::m3uUrl}));
    }
    void sync(const std::string& id, bool force = false) { runUntilComplete(guide->sync(id, force)); }
    std::vector<std::string> titlesOf(const std::string& id, const std::string& channel) {
        std::vector<std::string> titles;
        // A local copy, so operator[] may insert into it: a channel without programmes gives an
        // empty list rather than an error.
        auto byChannel = guide->programmes(id);
        for (const Programme& p : byChannel[channel]) titles.push_back(p.title);
        return titles;
    }
    long long count(const std::string& sql) {
        auto statement = database->connection().prepare(sql);
        statement.step();
        return statement.integer(0);
    }

    // Declaration order is construction order: gate needs throttle and clock, the clients need
    // gate and transport, and guide takes playlists->writer(), so playlists must exist first and
    // outlive it. In reverse, the repositories go before the database, and the database before its
    // directory.
    GuideHost host;
    FakeClock clock;
    KeyValueProviderThrottleStore throttle{nullptr};
    ProviderRequestGate gate{throttle, clock};
    IoTransport transport;
    test::TempDir directory;
    std::unique_ptr<AppDatabase> database = AppDatabase::open((directory / "zuno.db").string());
    FileKeyCredentialCipher cipher{directory.path()};
    HttpXtreamClient xtream{gate, transport.asCall()};
    M3uClient m3u{gate, transport.asCall(), clock};
    XmlTvClient xmltv{gate, transport.asCall()};
    std::unique_ptr<PlaylistRepository> playlists =
        std::make_unique<PlaylistRepository>(*database, cipher, xtream, m3u, clock);
    std::unique_ptr<GuideRepository> guide = std::make_unique<GuideRepository>(
        *database, cipher, xmltv, xtream, m3u, playlists->writer(), clock);
};

TEST_F(GuideRepositoryTest, ImportsAnXtreamGuideAndRefreshesItOnceADay) {
    const std::string id = addXtream();
    host.provider().setBody("/xmltv.php", guideXml(clock.nowMs() - hour, "one.de", {"Early", "Now", "Later"}));
    sync(id);

    EXPECT_EQ(titlesOf(id, "one.de"), (std::vector<std::string>{"Early", "Now", "Later"}));
    const auto request = host.provider().server().requests().back();
    EXPECT_EQ(request.path, "/xmltv.php");
    EXPECT_EQ(request.param("username"), "user");
    EXPECT_EQ(request.param("password"), "secret");
    const GuideStatus status = guide->status(id).value();
    EXPECT_EQ(status, (GuideStatus{.playlistId = id, .lastSync = clock.nowMs(), .attemptedAt = clock.nowMs()}));

    // Due rule after a success: not again within 24 hours unless forced.
    struct Step {
        const char* name;
        long long advance;
        bool force;
        std::size_t requests;  // of xmltv.php after the step
    };
    // The steps build on each other. The forced run at 23 hours restarts the wait, so the last
    // step is due at 47 hours from the start; exactly 24 hours after a success already counts as
    // due.
    const Step steps[] = {
        {"at once", 0, false, 1},
        {"23 hours later", 23 * hour, false, 1},
        {"forced", 0, true, 2},
        {"24 hours after the forced one", 24 * hour, false, 3},
    };
    for (const Step& step : steps) {
        clock.advanceNowMs(step.advance);
        sync(id, step.force);
        EXPECT_EQ(host.requestCount("/xmltv.php"), step.requests) << step.name;
    }
}

TEST_F(GuideRepositoryTest, AFailureKeepsTheOldProgrammesAndRetriesAfterAnHour) {
    const std::string id = addXtream();
    host.provider().setBody("/xmltv.php", guideXml(clock.nowMs(), "one.de", {"Kept"}));
    sync(id);
    const long long lastSync = clock.nowMs();

    clock.advance(25 * hour);
    host.fail("/xmltv.php", 503);
    sync(id);
    // attemptedAt moves on with the failure while lastSync keeps the time of the last success.
    EXPECT_EQ(guide->status(id), (GuideStatus{.playlistId = id, .lastSync = lastSync, .attemptedAt = clock.nowMs(),
                                              .error = UserMessage(errorText::guideFallback)}));
    EXPECT_EQ(guide->status(id)->error->text, fallbackText);
    // Counted in the table because "Kept" ended 24 hours ago by now, around the edge of what
    // programmes() returns.
    EXPECT_EQ(count("SELECT COUNT(*) FROM programmes"), 1) << "the old programmes stay";

    host.clearFaults();
    host.provider().setBody("/xmltv.php", guideXml(clock.nowMs(), "one.de", {"New"}));
    clock.advance(hour - 1);  // both clocks: the gate's cooldown after the 503 passes too
    sync(id);
    EXPECT_EQ(guide->status(id)->error, UserMessage(errorText::guideFallback)) << "not retried within the hour";
    // This completes 3,600,000 ms since the failed try, and the limit itself counts as due. The
    // success then clears the error.
    clock.advance(1);
    sync(id);
    EXPECT_EQ(guide->status(id), (GuideStatus{.playlistId = id, .lastSync = clock.nowMs(), .attemptedAt = clock.nowMs()}));
    EXPECT_EQ(titlesOf(id, "one.de"), std::vector<std::string>{"New"});
}

TEST_F(GuideRepositoryTest, RecordsNoStatusWithoutLiveChannelsOrPlaylist) {
    // Set before the playlist is added, so the catalogue has no live channel. Both runs below are
    // forced, so it cannot be the waiting time that holds back a request.
    host.provider().setAction("get_live_streams", "[]");
    const std::string id = addXtream();
    sync(id, true);
    sync("no-such-playlist", true);
    EXPECT_FALSE(guide->status(id).has_value());
    EXPECT_EQ(count("SELECT COUNT(*) FROM guideStatus"), 0);
    EXPECT_EQ(host.requestCount("/xmltv.php"), 0u);
}

TEST_F(GuideRepositoryTest, ReadsAtMostTwoM3uGuidesInAnyEncoding) {
    const long long now = clock.nowMs();
    // The first guide is a compressed file, the second is plain XML compressed only for the
    // transfer; both must be unpacked. They name the same channel an hour apart, so the result
    // also shows that their programmes are combined in order of time.
    const std::string a = host.serve("/a.xml.gz", guideXml(now, "one.de", {"From a gzip file"}),
                                     GuideHost::Encoding::gzipFile);
    const std::string b = host.serve("/b.xml", guideXml(now + hour, "one.de", {"From an encoded transfer"}),
                                     GuideHost::Encoding::gzipTransfer);
    const std::string c = host.serve("/c.xml", guideXml(now, "one.de", {"Never read"}));
    host.slow("/a.xml.gz", 64, std::chrono::milliseconds(1));  // arrives in many small pieces
    const std::string id = addM3u(a + "," + b + "," + c);
    sync(id);
    EXPECT_EQ(titlesOf(id, "one.de"), (std::vector<std::string>{"From a gzip file", "From an encoded transfer"}));
    EXPECT_EQ(host.requestCount("/c.xml"), 0u);
    EXPECT_FALSE(guide->status(id)->error.has_value());
}

TEST_F(GuideRepositoryTest, OneWorkingM3uGuideIsEnoughButTwoFailuresAreAFailure) {
    // The failing guides live on a host of their own: the gate pauses a host after a failure.
    GuideHost bad("127.0.0.2");
    const long long now = clock.nowMs();
    const std::string good = host.serve("/good.xml", guideXml(now, "one.de", {"Good"}));
    const std::string cut = bad.serve("/cut.xml", guideXml(now, "one.de", {"Cut"}));
    bad.truncate("/cut.xml", 120);
    const std::string missing = bad.url("/missing.xml");

    // The broken guide comes first, so its failure must not stop the second from being read.
    const std::string id = addM3u(cut + "," + good);
    sync(id);
    EXPECT_EQ(titlesOf(id, "one.de"), std::vector<std::string>{"Good"});
    EXPECT_FALSE(guide->status(id)->error.has_value());

    host.provider().setPlaylist("#EXTM3U url-tvg=\"" + cut + "," + missing +
                                "\"\n#EXTINF:-1 tvg-id=\"one.de\",One\nhttp://127.0.0.1:1/live/1.ts\n");
    // m3u is shared by both repositories. What it holds for this playlist is cleared, so that the
    // playlist sync below reads the new header with the two failing guides.
    m3u.drop(id);
    m3u.forget(host.url("/get.php"), id);
    runUntilComplete(playlists->sync(id, true));
    clock.advance(60000);  // past the bad host's cooldown
    sync(id, true);
    EXPECT_EQ(guide->status(id)->error, UserMessage(errorText::guideFallback));
    EXPECT_EQ(titlesOf(id, "one.de"), std::vector<std::string>{"Good"});
}

TEST_F(GuideRepositoryTest, RefusedGuidesEndInTheFallbackStatus) {
    const std::string id = addXtream();
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"internal subset", "<!DOCTYPE tv [<!ENTITY x \"y\">]><tv></tv>"},
        {"not a guide", "<html><body>Login</body></html>"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        host.provider().setBody("/xmltv.php", c.body);
        // Forced, since a failed try otherwise blocks the next one for an hour and the later cases
        // would not be requested.
        sync(id, true);
        EXPECT_EQ(guide->status(id)->error, UserMessage(errorText::guideFallback)) << c.name;
        EXPECT_FALSE(guide->status(id)->syncing) << c.name;
    }
}

TEST_F(GuideRepositoryTest, MapsGuideChannelsOfCatalogsImportedWithoutThem) {
    const std::string id = addXtream();
    // Puts the catalogue in the state before channel mapping, with no guide ids and no marker.
    // Both have to go, as the marker records that the mapping is done.
    database->connection().execute("UPDATE items SET epgChannelId = NULL");
    database->connection().prepare("DELETE FROM meta WHERE key = ?1").bind(1, "guide-mapping-v3:" + id).run();
    host.provider().setBody("/xmltv.php", guideXml(clock.nowMs(), "two.de", {"Mapped"}));
    sync(id);
    // Both items get their ids back although the guide names only two.de, so the mapping does not
    // depend on which channels the guide file contains.
    EXPECT_EQ(count("SELECT COUNT(*) FROM items WHERE epgChannelId IN ('one.de', 'two.de')"), 2);
    EXPECT_EQ(database->getMeta("guide-mapping-v3:" + id), "yes");
    EXPECT_EQ(titlesOf(id, "two.de"), std::vector<std::string>{"Mapped"});
}

TEST_F(GuideRepositoryTest, RefreshStaleRepairsInterruptedStatusesOncePerProcess) {
    const std::string id = addXtream();
    host.provider().setBody("/xmltv.php", guideXml(clock.nowMs(), "one.de", {"A"}));
    sync(id);
    // Written straight to the database, this is the status a run that was cut off leaves behind.
    // lastSync is current, so the repair alone must not start a download.
    database->putGuideStatus(GuideStatus{.playlistId = id, .lastSync = clock.nowMs(), .attemptedAt = clock.nowMs(),
                                         .syncing = true});
    runUntilComplete(guide->refreshStale());
    EXPECT_FALSE(guide->status(id)->syncing);
    EXPECT_EQ(host.requestCount("/xmltv.php"), 1u) << "the repaired guide is still fresh";

    database->putGuideStatus(GuideStatus{.playlistId = id, .lastSync = clock.nowMs(), .attemptedAt = clock.nowMs(),
                                         .syncing = true});
    runUntilComplete(guide->refreshStale());
    EXPECT_TRUE(guide->status(id)->syncing) << "the repair runs once per process";
}

TEST_F(GuideRepositoryTest, ProgrammesAreReadInsideTheWindowByChannel) {
    const std::string id = addXtream();
    const long long now = clock.nowMs();
    host.provider().setBody("/xmltv.php", guideXml(now - 2 * hour, "one.de", {"Past", "Current", "Next"}));
    sync(id);
    clock.advanceNowMs(23 * hour + hour / 2);  // "Past" ended 24.5 hours ago, "Current" 23.5
    // No sync() runs after the clock is moved, so it is the read that leaves out "Past" by the new
    // time.
    EXPECT_EQ(titlesOf(id, "one.de"), (std::vector<std::string>{"Current", "Next"}));
    // Asked of programmes() directly, because titlesOf() would give the same empty list for a
    // missing channel and for one with no programmes.
    EXPECT_TRUE(guide->programmes(id).count("two.de") == 0);
}

}  // namespace
}  // namespace zuno
