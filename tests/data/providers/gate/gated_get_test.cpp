#include "data/providers/gate/gated_get.h"

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/storage/app_database.h"
#include "support/fake_clock.h"
#include "support/fake_provider.h"
#include "support/provider_failure.h"
#include "support/temp_dir.h"

namespace zuno {
namespace {

using namespace std::chrono_literals;

const std::string crossServerText = "Enter the provider's final API server URL to avoid a cross-server redirect.";
const std::string completeUrlText = "Enter a complete http:// or https:// server URL.";

// A transport that gives scripted answers in order and keeps the requests it was handed.
class ScriptedTransport {
public:
    using Answer = std::variant<HttpResponse, std::exception_ptr>;

    void answer(int status, std::string finalUrl = "", std::map<std::string, std::string> headers = {}) {
        answers_.push_back(HttpResponse{.statusCode = status, .body = "", .url = std::move(finalUrl), .headers = std::move(headers)});
    }
    void fail(std::exception_ptr error) { answers_.push_back(error); }

    HttpCall call() {
        return [this](HttpRequest request) { return respond(this, std::move(request)); };
    }
    const std::vector<std::string>& urls() const { return urls_; }
    const std::vector<HttpRequest>& requests() const { return requests_; }

private:
    static Task<HttpResponse> respond(ScriptedTransport* self, HttpRequest request) {
        self->urls_.push_back(request.url);
        self->requests_.push_back(request);
        if (self->answers_.empty()) throw std::logic_error("no answer scripted");
        auto answer = std::move(self->answers_.front());
        self->answers_.pop_front();
        if (auto* error = std::get_if<std::exception_ptr>(&answer)) std::rethrow_exception(*error);
        auto response = std::get<HttpResponse>(std::move(answer));
        if (response.url.empty()) response.url = request.url;
        co_return response;
    }

    std::deque<Answer> answers_;
    std::vector<std::string> urls_;
    std::vector<HttpRequest> requests_;
};

HttpRequest requestFor(std::string url, std::chrono::milliseconds timeout = 10s) {
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = timeout;
    return request;
}

using test::providerFailureOf;

class GatedGetTest : public ::testing::Test {
protected:
    Task<HttpResponse> get(std::string url, bool allowRedirects = false) {
        return gatedGet(*gate, transport.call(), requestFor(std::move(url)), crossServerText, allowRedirects);
    }
    // What a restart does: the database opened again, a new store and a new gate.
    void restart() {
        gate.reset();
        store.reset();
        database.reset();
        database = AppDatabase::open((dir / "zuno.db").string());
        store = std::make_unique<KeyValueProviderThrottleStore>(&database->keyValues());
        gate = std::make_unique<ProviderRequestGate>(*store, clock);
    }
    std::optional<std::string> storedRecord(const std::string& host) {
        return database->keyValues().get("provider_throttle:" + host);
    }

    test::TempDir dir;
    FakeClock clock;
    std::unique_ptr<AppDatabase> database = AppDatabase::open((dir / "zuno.db").string());
    std::unique_ptr<KeyValueProviderThrottleStore> store =
        std::make_unique<KeyValueProviderThrottleStore>(&database->keyValues());
    std::unique_ptr<ProviderRequestGate> gate = std::make_unique<ProviderRequestGate>(*store, clock);
    ScriptedTransport transport;
};

TEST_F(GatedGetTest, AUrlThatIsNotAbsoluteHttpNeverReachesTheTransport) {
    const std::pair<const char*, const char*> rows[] = {
        {"empty", ""},
        {"no scheme", "example.com/player_api.php"},
        {"relative", "/player_api.php"},
        {"other scheme", "ftp://example.com/list.m3u"},
        {"scheme only", "http://"},
        {"no host", "http:///player_api.php"},
        {"port without host", "https://:8080/"},
        {"user info without host", "http://user:secret@/x"},
        {"missing slashes", "http:example.com"},
        {"space in host", "http://exa mple.com/"},
        {"line break", "http://example.com/x\r\nX-Injected: 1"},
        {"unclosed IPv6 literal", "http://[::1/x"},
        {"port out of range", "http://example.com:99999/"},
        {"port not a number", "http://example.com:8o/"},
        {"not a URL", "javascript:alert(1)"},
    };
    for (const auto& [name, url] : rows) {
        auto error = providerFailureOf(get(url));
        EXPECT_EQ(error.message(), completeUrlText) << name;
        EXPECT_FALSE(error.retryable() || error.providerWide() || error.retryAt()) << name;
    }
    EXPECT_TRUE(transport.urls().empty());
}

TEST_F(GatedGetTest, TheHostOfTheUrlNamesTheRecordInLowerCaseAndNothingElseIsStored) {
    const std::pair<const char*, const char*> rows[] = {
        {"HTTP://Provider.EXAMPLE:8080/player_api.php?username=u&password=secret", "provider.example"},
        {"https://user:secret@tv.example/get.php", "tv.example"},
        {"http://[::1]:8080/xmltv.php", "::1"},
        {"https://guide.example?password=secret", "guide.example"},
        {"http://plain.example", "plain.example"},
    };
    for (const auto& [url, host] : rows) {
        transport.answer(200);
        EXPECT_EQ(runUntilComplete(get(url)).statusCode, 200) << url;
        auto record = storedRecord(host);
        ASSERT_TRUE(record) << url;
        EXPECT_EQ(record->find("secret"), std::string::npos) << url;
        EXPECT_EQ(record->find("user"), std::string::npos) << url;
    }
    EXPECT_EQ(transport.urls().front(), rows[0].first);  // the transport gets the URL as given
}

TEST_F(GatedGetTest, ARedirectToAnotherServerIsRefusedUnlessAllowed) {
    struct Row {
        const char* name;
        const char* finalUrl;
        bool allowRedirects;
        bool refused;
    };
    const Row rows[] = {
        {"another host", "http://mirror.example/player_api.php", false, true},
        {"another scheme", "https://provider.example/player_api.php", false, true},
        {"another path on the same host", "http://provider.example:8080/other.php", false, false},
        {"the same host in capitals", "http://PROVIDER.example/player_api.php", false, false},
        {"another host, redirects allowed", "http://cdn.example/list.m3u", true, false},
        {"not an http URL", "about:blank", false, false},
    };
    for (const auto& row : rows) {
        clock.advance(10000);  // past any spacing
        transport.answer(200, row.finalUrl);
        auto task = get("http://provider.example/player_api.php", row.allowRedirects);
        if (!row.refused) {
            EXPECT_EQ(runUntilComplete(std::move(task)).url, row.finalUrl) << row.name;
            continue;
        }
        auto error = providerFailureOf(std::move(task));
        EXPECT_EQ(error.message(), crossServerText) << row.name;
        EXPECT_TRUE(error.providerWide()) << row.name;
        EXPECT_FALSE(error.retryable()) << row.name;
    }
}

TEST_F(GatedGetTest, ARateLimitIsRecordedOnceWithItsRetryAfter) {
    transport.answer(429, "", {{"retry-after", "900"}});
    auto error = providerFailureOf(get("http://provider.example/player_api.php"));
    EXPECT_EQ(error.message(), "Provider request limit reached (HTTP 429). Sync stopped; try again in 900 seconds.");
    EXPECT_EQ(error.statusCode(), 429);
    EXPECT_EQ(error.retryAt(), clock.nowMs() + 900000);
    EXPECT_EQ(store->read("provider.example").limitStrikes, 1);
}

TEST_F(GatedGetTest, AServerFailureCooldownSurvivesARestartWithoutSendingAnything) {
    transport.answer(503);
    auto failed = providerFailureOf(get("http://provider.example/player_api.php"));
    EXPECT_EQ(failed.message(), "The provider returned HTTP 503.");

    restart();
    clock.advance(20000);
    auto paused = providerFailureOf(get("http://Provider.Example/player_api.php"));
    EXPECT_EQ(paused.message(), "Provider requests are paused. Try again in 10 seconds.");
    EXPECT_EQ(transport.urls().size(), 1u);

    clock.advance(10000);
    transport.answer(200);
    EXPECT_EQ(runUntilComplete(get("http://provider.example/player_api.php")).statusCode, 200);
}

TEST_F(GatedGetTest, AStatusOfZeroIsAConnectionFailure) {
    transport.answer(0);
    auto error = providerFailureOf(get("http://provider.example/player_api.php"));
    EXPECT_EQ(error.message(), "Could not connect to the provider. Check the server URL and connection.");
    EXPECT_EQ(error.retryAt(), clock.nowMs() + 30000);
}

// Every provider read reaches the transport with silence limits, and a collected one with a size
// limit; what a caller sets itself stands.
TEST_F(GatedGetTest, EveryReadIsBoundedUnlessTheCallerBoundsItItself) {
    transport.answer(200);
    runUntilComplete(get("http://a.example/player_api.php"));
    auto streamed = requestFor("http://b.example/get.php");
    streamed.onChunk = [](std::string_view) {};
    streamed.stallTimeout = 5s;
    transport.answer(200);
    runUntilComplete(gatedGet(*gate, transport.call(), streamed, "", true));

    ASSERT_EQ(transport.requests().size(), 2u);
    const HttpRequest& collected = transport.requests()[0];
    EXPECT_EQ(collected.firstByteTimeout, providerFirstByteTimeout);
    EXPECT_EQ(collected.stallTimeout, providerStallTimeout);
    EXPECT_EQ(collected.maximumBodyBytes, providerCollectedBodyLimit);
    const HttpRequest& download = transport.requests()[1];
    EXPECT_EQ(download.firstByteTimeout, providerFirstByteTimeout);
    EXPECT_EQ(download.stallTimeout, 5s);
    EXPECT_FALSE(download.maximumBodyBytes) << "a streamed body is bounded by its consumer";

    transport.fail(std::make_exception_ptr(BodyTooLargeError()));
    auto tooLarge = providerFailureOf(get("http://c.example/player_api.php"));
    EXPECT_EQ(tooLarge.message(), "The provider's answer is too large for this device.");
    EXPECT_FALSE(tooLarge.retryable() || tooLarge.providerWide());
}

TEST(KeyValueProviderThrottleStore, ReadsTolerantlyAndWritesTheFourIntegers) {
    test::TempDir dir;
    auto database = AppDatabase::open((dir / "zuno.db").string());
    auto& values = database->keyValues();
    KeyValueProviderThrottleStore store(&values);
    struct Row {
        const char* name;
        const char* stored;
        ProviderThrottleState expected;
    };
    const Row rows[] = {
        {"complete", R"({"nextRequestAt":1,"cooldownUntil":2,"lastLimitedAt":3,"limitStrikes":4})", {1, 2, 3, 4}},
        {"missing and null", R"({"cooldownUntil":2,"limitStrikes":null})", {0, 2, 0, 0}},
        {"fractions", R"({"nextRequestAt":1.9,"cooldownUntil":-2.5,"lastLimitedAt":3e3,"limitStrikes":4})",
         {1, -2, 3000, 4}},
        {"unknown keys", R"({"nextRequestAt":5,"url":"x"})", {5, 0, 0, 0}},
        {"text value", R"({"nextRequestAt":"5","cooldownUntil":2})", {}},
        {"boolean value", R"({"cooldownUntil":true})", {}},
        {"too large", R"({"cooldownUntil":1e30})", {}},
        {"not an object", R"([1,2,3,4])", {}},
        {"not JSON", "cooldown=5", {}},
    };
    for (const auto& row : rows) {
        values.set("provider_throttle:example.com", row.stored);
        EXPECT_EQ(store.read("Example.COM"), row.expected) << row.name;
    }

    auto written = store.update("EXAMPLE.com", [](const ProviderThrottleState& old) {
        return old.withNextRequestAt(10).withCooldownUntil(20).withLastLimitedAt(30).withLimitStrikes(2);
    });
    EXPECT_EQ(written, (ProviderThrottleState{10, 20, 30, 2}));
    EXPECT_EQ(values.get("provider_throttle:example.com"),
              R"({"cooldownUntil":20,"lastLimitedAt":30,"limitStrikes":2,"nextRequestAt":10})");
}

TEST(KeyValueProviderThrottleStore, GoesOnWithoutAStoreOrWhenWritesFail) {
    KeyValueProviderThrottleStore missing(nullptr);
    EXPECT_EQ(missing.read("example.com"), ProviderThrottleState{});
    EXPECT_EQ(missing.update("example.com", [](const auto& old) { return old.withCooldownUntil(7); }).cooldownUntil, 7);

    test::TempDir dir;
    auto database = AppDatabase::open((dir / "zuno.db").string());
    KeyValueProviderThrottleStore store(&database->keyValues());
    database->connection().execute("PRAGMA query_only = ON");
    auto state = store.update("example.com", [](const auto& old) { return old.withCooldownUntil(9); });
    EXPECT_EQ(state.cooldownUntil, 9);
}

// --- Against a loopback provider through the real transport --------------------------------

class GatedGetLoopbackTest : public GatedGetTest {
protected:
    Task<HttpResponse> fetch(std::string url, std::string crossServer, bool allowRedirects,
                             std::chrono::milliseconds timeout = 10s) {
        return gatedGet(*gate, io.asCall(), requestFor(std::move(url), timeout), std::move(crossServer),
                        allowRedirects);
    }
    IoTransport io;
};

TEST_F(GatedGetLoopbackTest, ACrossHostRedirectIsRefusedForApiCallsAndFollowedForPlaylists) {
    test::FakeProvider provider;
    test::FakeProvider mirror("127.0.0.2");
    mirror.setPlaylist("#EXTM3U\n");
    provider.failPath("/get.php", test::Fault::redirectTo(mirror.baseUrl()));

    auto refused = providerFailureOf(fetch(provider.url("/get.php?username=user&password=secret"), crossServerText, false));
    EXPECT_EQ(refused.message(), crossServerText);
    EXPECT_TRUE(refused.providerWide());
    EXPECT_EQ(mirror.server().requestCount(), 0u) << "the login in the URL must not reach the other server";

    std::string received;
    auto download = requestFor(provider.url("/get.php?username=user&password=secret"));
    download.onChunk = [&received](std::string_view piece) { received += piece; };
    auto response = runUntilComplete(gatedGet(*gate, io.asCall(), download, "", true));
    EXPECT_EQ(received, "#EXTM3U\n");
    EXPECT_EQ(response.url.rfind(mirror.baseUrl(), 0), 0u);
}

TEST_F(GatedGetLoopbackTest, ARefusedOrTimedOutConnectionGivesTheConnectText) {
    test::FakeProvider slow;
    slow.failNext(test::Fault::delayed(3s));
    test::StalledPort stalled;
    struct Row {
        const char* name;
        std::string url;
        std::chrono::milliseconds timeout;
    };
    const Row rows[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/player_api.php", 10s},
        {"connection timed out", stalled.url("/player_api.php"), 300ms},
        {"answer timed out", slow.url("/player_api.php"), 300ms},
    };
    for (const auto& row : rows) {
        auto error = providerFailureOf(fetch(row.url, crossServerText, false, row.timeout));
        EXPECT_EQ(error.message(), "Could not connect to the provider. Check the server URL and connection.") << row.name;
        EXPECT_TRUE(error.retryable() && error.providerWide()) << row.name;
        EXPECT_EQ(error.retryAt(), clock.nowMs() + 30000) << row.name;
        EXPECT_EQ(error.message().find("127.0.0.1"), std::string::npos) << row.name;
        clock.advance(30000);  // past the cooldown for the next row
    }
}

TEST_F(GatedGetLoopbackTest, HttpsToAPlainHttpPortGivesTheSecureConnectionTextAndNoCooldown) {
    test::FakeProvider provider;
    auto url = "https://127.0.0.1:" + std::to_string(provider.server().port()) + "/player_api.php";
    auto error = providerFailureOf(fetch(url, crossServerText, false));
    EXPECT_EQ(error.message(), "Could not establish a secure connection to the provider.");
    EXPECT_TRUE(error.providerWide());
    EXPECT_FALSE(error.retryable());
    EXPECT_EQ(store->read("127.0.0.1").cooldownUntil, 0);
}

TEST_F(GatedGetLoopbackTest, AServerFailureKeepsTheProviderUntouchedAfterARestart) {
    test::FakeProvider provider;
    provider.failNext(test::Fault::unavailable());
    auto failed = providerFailureOf(fetch(provider.url("/player_api.php"), crossServerText, false));
    EXPECT_EQ(failed.statusCode(), 503);

    restart();
    auto paused = providerFailureOf(fetch(provider.url("/player_api.php"), crossServerText, false));
    EXPECT_EQ(paused.message(), "Provider requests are paused. Try again in 30 seconds.");
    EXPECT_EQ(provider.server().requestCount(), 1u);
}

TEST_F(GatedGetLoopbackTest, ARateLimitWithAnHttpDateCoolsDownUntilThatDate) {
    test::FakeProvider provider;
    // The fake clock stands still during the exchange, so the date is exact to the second.
    auto until = std::chrono::system_clock::time_point(std::chrono::milliseconds(clock.nowMs())) + 20min;
    provider.failNext(test::Fault::rateLimited(test::FakeProvider::httpDate(until)));
    auto error = providerFailureOf(fetch(provider.url("/player_api.php"), crossServerText, false));
    EXPECT_EQ(error.message(), "Provider request limit reached (HTTP 429). Sync stopped; try again in 1200 seconds.");
    EXPECT_EQ(error.retryAt(), clock.nowMs() + 20 * 60000);
}

}  // namespace
}  // namespace zuno
