/*
 * Runs FakeProvider on real loopback sockets and reads its answers back through IoTransport. Each
 * case registers content or faults on the provider, calls fetch(), which blocks until the transfer
 * ends, and compares what arrived. The fixture is built anew for each of its cases, so registered
 * answers, faults and request logs don't carry over. The last case needs no server: it checks the
 * date helper and the clean-up of TempDir.
 */
#include "support/fake_provider.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "support/temp_dir.h"

// The fake provider is what the provider, guide and sync tests stand on: these cases check that
// it answers and misbehaves as documented, through the real transport.

namespace zuno::test {
namespace {

using namespace std::chrono_literals;

class FakeProviderTest : public ::testing::Test {
protected:
    // Turns the asynchronous call into a blocking one by running the event loop until it
    // completes. A failed transfer comes out as a TransportError, which a case expecting one must
    // catch.
    HttpResponse fetch(std::string url, std::map<std::string, std::string> headers = {}) {
        HttpRequest request;
        request.url = std::move(url);
        request.headers = std::move(headers);
        request.timeout = 10s;
        return runUntilComplete(transport.call(request));
    }
    std::string api(const std::string& query) { return provider.url("/player_api.php?" + query); }

    FakeProvider provider;
    // A second address, so that a redirect from `provider` really changes host and not just port.
    FakeProvider otherHost{"127.0.0.2"};
    IoTransport transport;
};

TEST_F(FakeProviderTest, AnswersThePlayerApi) {
    provider.setCredentials("ann", "p&ss");
    provider.setAction("get_live_categories", R"([{"category_id":"1","category_name":"News"}])");
    provider.setActionFile("get_vod_streams",
                           std::string(ZUNO_FIXTURES_DIR) + "/providers/xtream_vod_streams.json");
    provider.setActionHandler("get_vod_info", [](const httplib::Request& request) {
        return R"({"info":{"plot":"vod )" + request.get_param_value("vod_id") + R"("}})";
    });
    // The password's "&" must be escaped: sent raw, it would end the value at "p" and start a new
    // parameter "ss".
    const std::string login = "username=ann&password=p%26ss";

    // No action is given and setAccount() was not called, so this is the default account built
    // from the credentials set above.
    auto account = nlohmann::json::parse(fetch(api(login)).body);
    EXPECT_EQ(account["user_info"]["auth"], 1);
    EXPECT_EQ(account["user_info"]["status"], "Active");
    EXPECT_EQ(account["user_info"]["username"], "ann");

    struct Row {
        const char* name;
        std::string query;
        std::string expected;
    };
    // Each row is answered with status 200, the wrong password too: only the body tells a refused
    // login from a good one.
    const Row rows[] = {
        {"wrong password", "username=ann&password=nope", R"({"user_info":{"auth":0}})"},
        {"registered action", login + "&action=get_live_categories", R"([{"category_id":"1","category_name":"News"}])"},
        {"per-request answer", login + "&action=get_vod_info&vod_id=7", R"({"info":{"plot":"vod 7"}})"},
        {"unknown action", login + "&action=get_series", "[]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto response = fetch(api(row.query));
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.body, row.expected);
        EXPECT_EQ(response.headers["content-type"], "application/json");
    }
    auto streams = nlohmann::json::parse(fetch(api(login + "&action=get_vod_streams")).body);
    EXPECT_TRUE(streams.is_array());
    // The log's last entry is the fetch just made, which shows that the query reached the server
    // parsed.
    EXPECT_EQ(provider.server().requests().back().param("action"), "get_vod_streams");
}

TEST_F(FakeProviderTest, FaultsBehaveAsProvidersDo) {
    // 56 bytes long, with a two-byte character in it, so sizes in bytes and in characters differ.
    const std::string playlist = "#EXTM3U\n#EXTINF:-1,Caf\xC3\xA9 TV\nhttp://example.invalid/1.ts\n";
    provider.setPlaylist(playlist);
    otherHost.setPlaylist(playlist);
    auto date = FakeProvider::httpDate(std::chrono::system_clock::now() + 1h);

    struct Row {
        const char* name;
        Fault fault;
        int status;               // 0: the transfer fails
        std::string retryAfter;   // expected Retry-After, if any
    };
    // Pieces of 5 bytes make 12 writes with 11 pauses of 2 ms. Truncation announces all 56 bytes
    // but sends 10, so the transfer fails instead of giving a short body.
    const Row rows[] = {
        {"401", Fault::unauthorized(), 401, ""},
        {"429 with seconds", Fault::rateLimited("120"), 429, "120"},
        {"429 with a date", Fault::rateLimited(date), 429, date},
        {"503", Fault::unavailable(), 503, ""},
        {"delay", Fault::delayed(20ms), 200, ""},
        {"slow pieces", Fault::slow(5, 2ms), 200, ""},
        {"gzip", Fault::gzipped(), 200, ""},
        {"cross-host redirect", Fault::redirectTo(otherHost.baseUrl()), 200, ""},
        {"truncated", Fault::truncated(10), 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Good for one request only, so a row's fault is gone before the next row starts. The
        // redirect's second request goes to otherHost, which has no faults.
        provider.failNext(row.fault);
        std::optional<HttpResponse> response;
        try {
            // The default credentials appear in the query only to show that it survives the
            // redirect; "/get.php" is served without checking them.
            response = fetch(provider.url("/get.php?username=user&password=secret"));
        } catch (const TransportError&) {
        }
        // Checks both directions: a truncated transfer must fail and each other row must bring a
        // response. Only then may the response be read.
        ASSERT_EQ(response.has_value(), row.status != 0);
        if (!response) continue;
        EXPECT_EQ(response->statusCode, row.status);
        EXPECT_EQ(response->retryAfter().value_or(""), row.retryAfter);
        if (row.status == 200) {
            // Holds for the gzip row too, so the transport has decoded the body by now, while the
            // header checked below still names the encoding.
            EXPECT_EQ(response->body, playlist);
        }
        if (row.fault.gzip) {
            EXPECT_EQ(response->headers["content-encoding"], "gzip");
        }
        if (!row.fault.redirectBase.empty()) {
            // The response reports the address it finally came from, with path and query
            // unchanged.
            EXPECT_EQ(response->url, otherHost.url("/get.php?username=user&password=secret"));
        }
    }
    // Only the redirect row reaches this server, so its first logged request is the redirected
    // one; at() throws if none came.
    EXPECT_EQ(otherHost.server().requests().at(0).localAddress, "127.0.0.2");
}

TEST_F(FakeProviderTest, FaultsApplyToTheirScope) {
    provider.setBody("/a", "A");
    provider.setBody("/b", "B");
    auto statusOf = [&](const std::string& pathAndQuery) { return fetch(provider.url(pathAndQuery)).statusCode; };

    // The count runs across paths: "/a" uses the first, "/b" the second, and the third request is
    // normal.
    provider.failNext(Fault::unavailable(), 2);
    EXPECT_EQ(statusOf("/a"), 503);
    EXPECT_EQ(statusOf("/b"), 503);
    EXPECT_EQ(statusOf("/a"), 200) << "only the next two";

    // Without a count a path fault has no end, while the action fault below is limited to one use.
    // The requests that follow show that neither touches other paths or actions.
    provider.failPath("/b", Fault::unauthorized());
    provider.failAction("get_series", Fault::rateLimited("5"), 1);
    EXPECT_EQ(statusOf("/a"), 200);
    EXPECT_EQ(statusOf("/b"), 401);
    EXPECT_EQ(statusOf("/b"), 401) << "a path fault stays until cleared";
    EXPECT_EQ(statusOf("/player_api.php?username=user&password=secret&action=get_live_streams"), 200);
    EXPECT_EQ(statusOf("/player_api.php?username=user&password=secret&action=get_series"), 429);
    EXPECT_EQ(statusOf("/player_api.php?username=user&password=secret&action=get_series"), 200);

    provider.clearFaults();
    EXPECT_EQ(statusOf("/b"), 200);
    EXPECT_EQ(statusOf("/missing"), 404);
}

TEST_F(FakeProviderTest, FilesHonourRanges) {
    TempDir directory;
    auto path = directory / "movie.bin";
    std::string contents;
    // The repeating alphabet makes a shifted range show up: byte 990 is 'c', since 990 % 26 = 2.
    for (int i = 0; i < 1000; ++i) contents += static_cast<char>('a' + i % 26);
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // setFile() reads them.
    std::ofstream(path, std::ios::binary) << contents;
    provider.setFile("/movie/user/secret/7.mp4", path, "video/mp4");

    auto whole = fetch(provider.url("/movie/user/secret/7.mp4"));
    EXPECT_EQ(whole.statusCode, 200);
    EXPECT_EQ(whole.body, contents);
    EXPECT_EQ(whole.headers["accept-ranges"], "bytes");

    // An open-ended range: from byte 990 to the end of 1000 is 10 bytes, "cdefghijkl".
    auto part = fetch(provider.url("/movie/user/secret/7.mp4"), {{"Range", "bytes=990-"}});
    EXPECT_EQ(part.statusCode, 206);
    EXPECT_EQ(part.body, contents.substr(990));
    EXPECT_EQ(part.headers["content-range"], "bytes 990-999/1000");
}

TEST(FakeProviderHelpers, HttpDateAndTempDir) {
    using std::chrono::system_clock;
    EXPECT_EQ(FakeProvider::httpDate(system_clock::from_time_t(0)), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(FakeProvider::httpDate(system_clock::from_time_t(1445412480)), "Wed, 21 Oct 2015 07:28:00 GMT");

    // Declared outside the block so that the path can still be checked after the directory object
    // is gone.
    std::filesystem::path kept;
    {
        TempDir directory;
        kept = directory.path();
        // A subdirectory with a file in it, so the clean-up has to remove a whole tree and not
        // just an empty directory.
        std::filesystem::create_directories(directory / "nested");
        std::ofstream(directory / "nested" / "file.txt") << "x";
        EXPECT_TRUE(std::filesystem::is_directory(kept));
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

}  // namespace
}  // namespace zuno::test
