/*
 * Follows the M3U client from download to stream lookup, then checks the link helpers and the text
 * form of a playlist file. Fixture tests put a playlist on the fake provider, load libraries
 * through the client and use ids from the returned rows to ask for stream URLs. The number of
 * /get.php requests shows whether a call downloaded or was answered from memory or the store, so
 * expected counts build on the steps before them. The M3uUrls and M3uFile tests at the end need no
 * server.
 */
#include "data/providers/m3u/m3u_client.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/m3u/m3u_urls.h"
#include "data/providers/provider_exception.h"
#include "data/storage/app_database.h"
#include "support/fake_clock.h"
#include "support/fake_provider.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

namespace fs = std::filesystem;

// Returned by failureOf for success, so it must differ from the provider messages it is compared
// with.
constexpr const char* ok = "ok";
constexpr const char* notM3u = "The link did not return an M3U playlist.";
constexpr const char* fileMissing = "Choose the M3U file again to refresh this playlist.";
constexpr const char* streamMissing = "This title is no longer in the M3U playlist. Refresh the playlist.";

using test::readFile;

// The client against a loopback provider through the real transport and gate, with a sealed
// store in a real database. The fake clock lets the gate's spacing and the reuse time pass.
class M3uClientTest : public ::testing::Test {
protected:
    // Runs the task to its end and turns the outcome into text, discarding the value, so success
    // and failure can be compared in one line. Only ProviderException is caught; another exception
    // type escapes and fails the test.
    template <typename T>
    std::string failureOf(Task<T> task) {
        try {
            runUntilComplete(std::move(task));
        } catch (const ProviderException& error) {
            return error.what();
        }
        return ok;
    }

    // Shares the gate, transport, clock and store with earlier clients but starts with nothing
    // cached. That is why replacing the client can stand in for an application restart.
    std::shared_ptr<M3uClient> newClient() {
        auto made = std::make_shared<M3uClient>(gate, transport.asCall(), clock);
        made->setStore(store);
        return made;
    }

    // Counts requests that reached the main provider, including those it answered with an error.
    // Requests to the second server are not part of it.
    std::size_t downloads() { return provider.server().requestCount("/get.php"); }

    // One item of a library by title.
    ItemRow itemTitled(const LibrarySnapshot& snapshot, const std::string& title) {
        for (const ItemRow& item : snapshot.items) {
            if (item.title == title) return item;
        }
        // An ASSERT cannot be used in a function that returns a value, so this records a failure
        // and hands back an empty row; the caller continues and may report follow-up failures.
        ADD_FAILURE() << "no item " << title;
        return {};
    }

    // Has its own loopback address, so a redirect to it really changes the host.
    test::FakeProvider other{"127.0.0.2"};
    test::FakeProvider provider;
    FakeClock clock;
    KeyValueProviderThrottleStore throttle{nullptr};
    ProviderRequestGate gate{throttle, clock};
    IoTransport transport;
    test::TempDir directory;
    std::unique_ptr<AppDatabase> database = AppDatabase::open((directory / "zuno.db").string());
    FileKeyCredentialCipher cipher{directory.path()};
    std::shared_ptr<SealedMetaM3uStore> store = std::make_shared<SealedMetaM3uStore>(*database, cipher);
    // This initialiser uses the gate, transport, clock and store, so they must be declared above
    // it: members are built in declaration order. Destruction runs in reverse, which closes the
    // database before its temporary directory goes.
    std::shared_ptr<M3uClient> client = newClient();
    std::string playlist = readFile(fs::path(ZUNO_FIXTURES_DIR) / "providers/m3u/mixed_catalog.m3u");
    std::string link = provider.url("/get.php?username=user&password=secret&type=m3u_plus");
    // The link sits in the second field and already contains the user name and password, so the
    // first field stays empty.
    Credentials login{"", link};
};

TEST_F(M3uClientTest, ImportsADownloadedPlaylistAndKeepsItsStreamsSealed) {
    provider.setPlaylist(playlist);
    provider.failPath("/get.php", test::Fault::slow(100, std::chrono::milliseconds(0)));  // many small pieces
    EXPECT_EQ(failureOf(client->validate(M3uUrls::display(link), login, "p1")), ok);

    const LibrarySnapshot live = runUntilComplete(client->library("p1", "", login, Library::LIVE));
    const LibrarySnapshot movies = runUntilComplete(client->library("p1", "", login, Library::MOVIES));
    const LibrarySnapshot series = runUntilComplete(client->library("p1", "", login, Library::SERIES));
    EXPECT_EQ(downloads(), 1u) << "validation and the three libraries share one load";
    EXPECT_EQ(live.items.size(), 4u);
    EXPECT_EQ(movies.items.size(), 2u);  // The Matrix once, and the .mkv without a type
    ASSERT_EQ(series.items.size(), 2u);

    const ItemRow news = itemTitled(live, "News 24");
    // Rows carry just the remote id; the client has to turn it back into the address, which holds
    // the login.
    EXPECT_EQ(runUntilComplete(client->streamUrl("p1", login, news.remoteId.str())),
              "http://tv.example:8080/live/user/secret/101.ts");
    // The id has the right length but belongs to no entry, so the message asks for a refresh of
    // the playlist.
    EXPECT_EQ(failureOf(client->streamUrl("p1", login, "0123456789abcdef")), streamMissing);
    EXPECT_EQ(runUntilComplete(client->guideUrls("p1", login)),
              (std::vector<std::string>{"http://guide.example/a.xml", "https://guide.example/b.xml.gz"}));

    const DetailSnapshot details = runUntilComplete(client->details("", login, itemTitled(series, "Breaking Bad")));
    ASSERT_TRUE(details.episodes.has_value());
    EXPECT_EQ(details.episodes->size(), 4u);  // S01E03 twice, under two tokens
    ItemRow movie = itemTitled(movies, "The Matrix (1999)");
    // A movie's details come from the stored row, so a text set on it must come back unchanged.
    // Its episodes stay unset, which is different from an empty list.
    movie.description = "stored plot";
    const DetailSnapshot movieDetails = runUntilComplete(client->details("", login, movie));
    EXPECT_EQ(movieDetails.description, "stored plot");
    EXPECT_FALSE(movieDetails.episodes.has_value());

    // The snapshot is stored sealed: no stream address in the clear, and rows never hold one.
    const std::optional<std::string> stored = database->getMeta("m3u:p1");
    ASSERT_TRUE(stored.has_value());
    // "secret" is the password in both the playlist link and the stream URLs, and the next check
    // looks for the stream host, so a snapshot stored in the clear would trip them.
    EXPECT_EQ(stored->find("secret"), std::string::npos);
    EXPECT_EQ(stored->find("tv.example"), std::string::npos);
    for (const LibrarySnapshot* library : {&live, &movies, &series}) {
        for (const ItemRow& item : library->items) {
            EXPECT_EQ(item.id.view().find("secret"), std::string::npos);
            // 16 characters is the length of an m3uHash: the first eight digest bytes in hex.
            EXPECT_EQ(item.remoteId.size(), 16u);
        }
    }
}

TEST_F(M3uClientTest, FollowsARedirectToAnotherServer) {
    other.setPlaylist(playlist);
    provider.failPath("/get.php", test::Fault::redirectTo(other.baseUrl()));
    const LibrarySnapshot live = runUntilComplete(client->library("p1", "", login, Library::LIVE));
    EXPECT_EQ(live.items.size(), 4u);
    // The count is taken on the second server and shows that the redirected request asked for the
    // same path there.
    EXPECT_EQ(other.server().requestCount("/get.php"), 1u);
}

TEST_F(M3uClientTest, RejectsWhatIsNotAPlaylist) {
    struct Case {
        const char* name;
        std::string body;
    };
    // None of these bodies yields an entry. The third has a valid header and an #EXTINF line but
    // no URL, so the header alone does not make a playlist.
    const std::vector<Case> cases = {
        {"an HTML page", "<!DOCTYPE html><html><body>Login</body></html>"},
        {"an empty body", ""},
        {"a playlist without URL lines", "#EXTM3U\n#EXTINF:-1,Nothing\n"},
        {"JSON", R"({"user_info":{"auth":0}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        provider.setPlaylist(c.body);
        // Clears what the client holds for this link, so the result comes from this case's body
        // and not from an earlier load.
        client->forget(link, "p1");
        EXPECT_EQ(failureOf(client->validate("", login, "p1")), notM3u);
    }
}

TEST_F(M3uClientTest, ReusesLoadsForTenMinutesAndForgetsFailuresAtOnce) {
    provider.setPlaylist(playlist);
    provider.failNext(test::Fault::httpStatus(404));
    EXPECT_EQ(failureOf(client->validate("", login, "p1")), "The provider returned HTTP 404.");
    EXPECT_EQ(failureOf(client->validate("", login, "p1")), ok) << "a failed load is not reused";
    EXPECT_EQ(failureOf(client->validate("", login, "p1")), ok);
    // The 404 was the first request and the retry the second; the third validation reused that
    // load and added none.
    EXPECT_EQ(downloads(), 2u);

    // Reuse is measured on the stopwatch: setting the wall clock back a day changes nothing.
    clock.advanceNowMs(-86'400'000);
    // One second short of the span the load is still reused. The next second ends it and the count
    // rises to 3, which also shows that the reuse in between did not extend the span.
    clock.advance(M3uClient::reuseSpan.count() - 1000);
    EXPECT_EQ(failureOf(client->validate("", login, "p1")), ok);
    EXPECT_EQ(downloads(), 2u);
    clock.advance(1000);
    EXPECT_EQ(failureOf(client->validate("", login, "p1")), ok);
    EXPECT_EQ(downloads(), 3u);

    // Forgetting the link ends the reuse early: the clock has not moved, yet the next validation
    // downloads again.
    client->forget(link, "p1");
    EXPECT_EQ(failureOf(client->validate("", login, "p1")), ok);
    EXPECT_EQ(downloads(), 4u);
}

TEST_F(M3uClientTest, AfterARestartStreamsComeFromTheStoredSnapshot) {
    provider.setPlaylist(playlist);
    const LibrarySnapshot live = runUntilComplete(client->library("p1", "", login, Library::LIVE));
    const std::string channel = itemTitled(live, "News 24").remoteId.str();
    ASSERT_EQ(downloads(), 1u);

    client = newClient();  // a restart: nothing cached
    EXPECT_EQ(runUntilComplete(client->streamUrl("p1", login, channel)),
              "http://tv.example:8080/live/user/secret/101.ts");
    // Still one download: the new client found the URL in the stored snapshot.
    EXPECT_EQ(downloads(), 1u);

    client = newClient();
    // With the cache gone and the stored snapshot deleted, downloading is the only way left to
    // resolve the id.
    database->deleteMetaPrefix("m3u:p1");
    EXPECT_EQ(runUntilComplete(client->streamUrl("p1", login, channel)),
              "http://tv.example:8080/live/user/secret/101.ts");
    EXPECT_EQ(runUntilComplete(client->streamUrl("p1", login, channel)),
              "http://tv.example:8080/live/user/secret/101.ts");
    EXPECT_EQ(downloads(), 2u) << "one download, then the snapshot is cached and stored again";
    EXPECT_TRUE(database->getMeta("m3u:p1").has_value());

    client->drop("p1");
    database->putMeta("m3u:p1", "not a sealed text");
    // The client must have nothing left in memory here. If it could still answer from there, the
    // unreadable text would not be read and the count would stay at 2.
    client->forget(link, "p1");
    EXPECT_EQ(runUntilComplete(client->streamUrl("p1", login, channel)),
              "http://tv.example:8080/live/user/secret/101.ts");
    EXPECT_EQ(downloads(), 3u) << "an unreadable snapshot counts as none";
}

TEST_F(M3uClientTest, FilePlaylists) {
    // For a file playlist the second field is a file name, not a link. There is nothing to
    // download, so the text must have been imported or stored, and validation fails until then.
    const Credentials file{"", "channels.m3u"};
    EXPECT_EQ(failureOf(client->validate("", file, "f1")), fileMissing);

    const std::shared_ptr<const M3uCatalog> imported = runUntilComplete(client->importText("f1", playlist));
    EXPECT_EQ(imported->entries(Library::LIVE).size(), 4u);
    const LibrarySnapshot live = runUntilComplete(client->library("f1", "", file, Library::LIVE));
    EXPECT_EQ(live.items.size(), 4u);
    // A header without entries is refused on import, as it is for a download.
    EXPECT_THROW(runUntilComplete(client->importText("f2", "#EXTM3U\n")), ProviderException);

    // After a restart the text comes from the store.
    runUntilComplete(store->write("m3u-file:f1", playlist));
    client = newClient();
    // The new client has no imported text, so these movies come from what was written under
    // "m3u-file:" plus the playlist id.
    EXPECT_EQ(runUntilComplete(client->library("f1", "", file, Library::MOVIES)).items.size(), 2u);
    EXPECT_EQ(downloads(), 0u);
    EXPECT_EQ(failureOf(client->validate("", file)), fileMissing) << "no playlist id, no stored text";
}

TEST(M3uUrls, Normalize) {
    // Surrounding spaces go, scheme and host become lower case, the default port is dropped and
    // the inner space is encoded as %20. The second argument says whether plain http is allowed,
    // which does not matter for https.
    EXPECT_EQ(M3uUrls::normalize("  HTTPS://Example.COM:443/list.m3u?user=a b  ", false),
              "https://example.com/list.m3u?user=a%20b");
    EXPECT_EQ(M3uUrls::normalize("http://u:p@example.com/get.php", true), "http://u:p@example.com/get.php");
    try {
        M3uUrls::normalize("example.com/list.m3u", true);
        // Reached only when no exception was thrown, so a link that is wrongly accepted fails the
        // test. The missing scheme is refused even though http is allowed here.
        ADD_FAILURE();
    } catch (const ValidationError& error) {
        EXPECT_EQ(error.message(), "Enter a complete http:// or https:// server URL.");
    }
    try {
        M3uUrls::normalize("http://example.com/list.m3u", false);
        ADD_FAILURE();
    } catch (const ValidationError& error) {
        EXPECT_EQ(error.message(), "Enable HTTP compatibility for this provider, or use HTTPS.");
    }
}

TEST(M3uUrls, DisplayAndAccounts) {
    struct Case {
        const char* text;
        const char* display;
        std::optional<XtreamAccount> account;
    };
    // The display form keeps scheme, host and a non-default port, and drops path, query and any
    // login. An account needs a user name and a non-empty password, in either order, and both are
    // decoded: s%26cret becomes s&cret and u+v becomes "u v". The script name is cut from the
    // server address, but the folders before it stay, as in /a/b/.
    const std::vector<Case> cases = {
        {"http://Host.example:8080/get.php?username=john&password=s%26cret&type=m3u_plus", "http://host.example:8080/",
         XtreamAccount{"http://host.example:8080/", "john", "s&cret"}},
        {"https://host.example:443/a/b/player_api.php?password=p&username=u+v", "https://host.example/",
         XtreamAccount{"https://host.example/a/b/", "u v", "p"}},
        {"http://host.example/list?username=u&password=", "http://host.example/", std::nullopt},
        {"http://host.example/list?username=u", "http://host.example/", std::nullopt},
        {"http://u:p@[::1]:81/x.m3u", "http://[::1]:81/", std::nullopt},
        {"not a link", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Text that is not a link gives an empty string instead of being echoed, so pasted content
        // is not shown by accident.
        EXPECT_EQ(M3uUrls::display(c.text), c.display);
        EXPECT_EQ(M3uUrls::xtreamAccount(c.text), c.account);
    }
}

TEST(M3uUrls, ApplyPasted) {
    const std::string getPhp = "http://host.example:8080/get.php?username=john&password=pw&type=m3u_plus";
    const std::string listWithLogin = "http://host.example/playlist.m3u?username=john&password=pw";
    struct Case {
        const char* name;
        PastedForm form;
        std::string text;
        PastedForm expected;
    };
    // A link form switches to the Xtream type for get.php, not for just any link with a login. A
    // form that is already Xtream takes the account from either kind; there the playlist.m3u part
    // stays in the address, with a slash added.
    const std::vector<Case> cases = {
        {"an M3U link form turns into an Xtream form for get.php", {PlaylistType::m3uUrl, "", "", ""}, getPhp,
         {PlaylistType::xtream, "http://host.example:8080/", "john", "pw"}},
        {"an M3U link form keeps another link", {PlaylistType::m3uUrl, "", "", ""}, listWithLogin,
         {PlaylistType::m3uUrl, listWithLogin, "", ""}},
        {"an Xtream form takes the account", {PlaylistType::xtream, "old", "a", "b"}, listWithLogin,
         {PlaylistType::xtream, "http://host.example/playlist.m3u/", "john", "pw"}},
        {"a file form only takes the text", {PlaylistType::m3uFile, "", "", ""}, getPhp,
         {PlaylistType::m3uFile, getPhp, "", ""}},
        {"a link without an account only changes the address", {PlaylistType::xtream, "", "a", "b"},
         "http://host.example/", {PlaylistType::xtream, "http://host.example/", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole form, so fields that must stay are checked too, such as "a" and "b"
        // when the link brings no account.
        EXPECT_EQ(M3uUrls::applyPasted(c.form, c.text), c.expected);
    }
}

TEST(M3uFile, TextFormsNeverShowContent) {
    const M3uFile file{"secret.m3u", "http://u:p@h/x"};
    std::ostringstream out;
    // Both the file name and the text are hidden, and an empty snapshot prints the same as a
    // filled one, so the output does not tell them apart.
    out << file << M3uSnapshot();
    EXPECT_EQ(out.str(), "M3uFile([redacted])M3uSnapshot([redacted])");
}

}  // namespace
}  // namespace zuno
