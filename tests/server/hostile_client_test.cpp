// The service against hostile clients on loopback: bodies built to exhaust the stack or memory,
// clients that send slowly or open many connections, and a database that stops answering. After
// each attack the service must still answer everyone else.

#include <csignal>
#include <future>
#include <thread>

#include "server/sync_server_fixture.h"

namespace zuno::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class HostileClientTest : public SyncServerTest {
protected:
    // The service still serves: a signed-in account reads its keys.
    static void expectServing(const SignedIn& who) {
        EXPECT_EQ(server().call("GET", "/rest/v1/sync_keys", nullptr, who.accessToken).status, 200);
    }
    static std::string head(const std::string& requestLine, const std::string& headers) {
        return requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
    }
};

TEST_F(HostileClientTest, DeeplyNestedBodiesAreRefusedOnEveryRoute) {
    SignedIn who = server().signInWithKeys(uniqueEmail("nest"), "bmVzdA==");
    // Routes other than the push take at most 64 KiB, which still holds 30 000 levels.
    const std::string million = std::string(1000000, '[') + std::string(1000000, ']');
    const std::string deep = std::string(30000, '[') + std::string(30000, ']');
    const std::string deepChanges = R"({"changes": )" + std::string(50000, '[') + std::string(50000, ']') + "}";
    const std::string deepEmail = R"({"email": )" + deep + "}";
    struct Case {
        const char* path;
        const std::string& body;
    };
    const Case cases[] = {
        {"/auth/v1/otp", deepEmail},
        {"/auth/v1/verify", deep},
        {"/auth/v1/token?grant_type=refresh_token", deep},
        {"/auth/v1/logout", deep},
        {"/rest/v1/sync_keys", deep},
        {"/rest/v1/rpc/sync_push", deepChanges},
        {"/rest/v1/rpc/sync_push", million},
        {"/rest/v1/rpc/sync_pull", deep},
        {"/rest/v1/rpc/sync_reset", deep},
        {"/functions/v1/pair-start", deep},
        {"/functions/v1/pair-poll", deep},
        {"/functions/v1/pair-approve", deep},
        {"/functions/v1/pair-deny", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Signed in or not: nothing of the body is walked before it is refused.
        EXPECT_EQ(server().send(c.path, c.body).status, 400);
        EXPECT_EQ(server().send(c.path, c.body, who.accessToken).status, 400);
    }
    expectServing(who);
    // The account is untouched by the refused reset.
    EXPECT_EQ(server().call("GET", "/rest/v1/sync_keys", nullptr, who.accessToken).body.size(), 1u);
}

TEST_F(HostileClientTest, BodiesAndHeadsPastTheLimitsAreRefusedBeforeTheyAreKept) {
    SignedIn who = server().signIn(uniqueEmail("flood"));
    const std::string mebibyte(1 << 20, 'x');
    const std::string chunk = "100000\r\n" + mebibyte + "\r\n";
    {
        // Without the API key the answer comes before any of the body is read.
        RawConnection anonymous(server().baseUrl(), "127.0.0.1");
        anonymous.send(head("POST /rest/v1/rpc/sync_push", "Transfer-Encoding: chunked\r\n"));
        EXPECT_EQ(anonymous.receive(5s).rfind("HTTP/1.1 401", 0), 0u);
    }
    {
        // A chunked body is counted as it arrives: past 16 MiB the connection ends.
        RawConnection flood(server().baseUrl(), "127.0.0.1");
        flood.send(head("POST /rest/v1/rpc/sync_push",
                        "apikey: " + server().apiKey() + "\r\nAuthorization: Bearer " + who.accessToken +
                            "\r\nTransfer-Encoding: chunked\r\n"));
        // What the loopback socket buffers take in before the refusal reaches us varies with
        // the machine; far short of the 96 MiB offered either way.
        int sent = 0;
        while (sent < 96 && flood.send(chunk)) ++sent;
        EXPECT_LE(sent, 40);
        EXPECT_EQ(flood.receive(5s).find("HTTP/1.1 200"), std::string::npos);
    }
    for (const auto& [path, length] : {std::pair{"/rest/v1/rpc/sync_push", "17000000"}, std::pair{"/auth/v1/otp", "70000"}}) {
        // A declared length past the route's limit is refused before the body is sent.
        RawConnection declared(server().baseUrl(), "127.0.0.1");
        declared.send(head(std::string("POST ") + path, "apikey: " + server().apiKey() + "\r\nContent-Length: " + length + "\r\n"));
        EXPECT_EQ(declared.receive(5s).rfind("HTTP/1.1 413", 0), 0u) << path;
    }
    {
        // Header lines past the head's buffer are refused; the service does not keep them.
        RawConnection headers(server().baseUrl(), "127.0.0.1");
        std::string many;
        for (int i = 0; i < 4000; ++i) many += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'h') + "\r\n";
        headers.send("GET /rest/v1/sync_keys HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        headers.send(many);
        std::string answer = headers.receive(5s);
        EXPECT_TRUE(answer.empty() || answer.rfind("HTTP/1.1 431", 0) == 0 || answer.rfind("HTTP/1.1 413", 0) == 0) << answer.substr(0, 80);
        EXPECT_TRUE(headers.closedWithin(5s));
    }
    expectServing(who);
}

TEST_F(HostileClientTest, SlowClientsHoldUpNoOneElse) {
    // 200 connections from seven other addresses, each with half a request head, held open.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int address = 2; address <= 8; ++address) {
        for (int i = 0; i < 29; ++i) {
            slow.push_back(std::make_unique<RawConnection>(server().baseUrl(), "127.0.0." + std::to_string(address)));
            slow.back()->send("POST /auth/v1/otp HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: ");
        }
    }
    SignedIn who = server().signIn(uniqueEmail("patient"));
    expectServing(who);
    for (auto& connection : slow) connection->send("z");
    expectServing(who);

    // One more address may open only so many connections; the rest are closed at once.
    std::vector<std::unique_ptr<RawConnection>> greedy;
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        greedy.push_back(std::make_unique<RawConnection>(server().baseUrl(), "127.0.0.9"));
        greedy.back()->send("GET /rest/v1/sync_keys HTTP/1.1\r\n");
    }
    std::this_thread::sleep_for(500ms);
    for (auto& connection : greedy) refused += connection->closedWithin(50ms) ? 1 : 0;
    EXPECT_EQ(refused, 8);
    expectServing(who);
}

TEST_F(HostileClientTest, ARequestThatDoesNotArriveInTimeIsCut) {
    ServerProcess strict;
    std::string url = strict.start({"--local", server().clusterDir().string(), "--port", "0", "--api-key", server().apiKey(),
                                    "--mail-log", (server().dir() / "strict-mail.jsonl").string(), "--request-seconds", "1"},
                                   server().dir() / "strict.log");
    ASSERT_FALSE(url.empty());
    RawConnection trickle(url, "127.0.0.1");
    RawConnection idle(url, "127.0.0.1");
    // The whole head at a byte every 0.3 s would take 15 s.
    bool open = true;
    for (char c : std::string("GET /rest/v1/sync_keys HTTP/1.1\r\nHost: 127.0.0.1\r\n")) {
        if (!(open = trickle.send(std::string(1, c)))) break;
        if (trickle.closedWithin(300ms)) {
            open = false;
            break;
        }
    }
    EXPECT_FALSE(open) << "a byte every 0.3 s kept the request going";
    EXPECT_TRUE(idle.closedWithin(5s));
    // A request that arrives whole is answered as usual.
    EXPECT_EQ(callAt(url, server().apiKey(), "GET", "/rest/v1/sync_keys").status, 401);
}

TEST_F(HostileClientTest, APushWaitingOnItsAccountGivesUpAndSaysWhenToComeBack) {
    SignedIn who = server().signInWithKeys(uniqueEmail("queued"), "cXVldWVk");
    json changes{{"verifier", "cXVldWVk"}, {"progress", json::array()}};
    ASSERT_EQ(server().rpc("sync_push", {{"changes", changes}}, who.accessToken).status, 200);
    // Another push of the account holds its write position for as long as it likes.
    auto holder = server().ownerConnection();
    server::PgTransaction held(*holder);
    holder->exec("select 1 from public.sync_accounts where user_id = $1::uuid for update", {who.userId});
    // Eight pushes pile up behind it: two wait for the lock, the rest wait their turn without a
    // database connection and give up first, leaving the connections to other accounts.
    std::vector<std::future<ApiReply>> queued;
    for (int i = 0; i < 8; ++i) {
        queued.push_back(std::async(std::launch::async, [&] { return server().rpc("sync_push", {{"changes", changes}}, who.accessToken); }));
    }
    expectServing(server().signIn(uniqueEmail("unaffected")));
    int turnedAway = 0;
    for (auto& reply : queued) {
        ApiReply got = reply.get();
        EXPECT_EQ(got.status, 503);
        EXPECT_EQ(got.retryAfter, "1");
        turnedAway += got.body.value("code", "") == "session_busy" ? 1 : 0;
    }
    EXPECT_GE(turnedAway, 6);
}

// The process ids of the database backends that serve the service's requests.
std::vector<std::string> requestBackends() {
    auto rows = SyncServer::shared().ownerConnection()->exec(
        "select pid from pg_stat_activity where application_name = 'zuno-sync-server' and usename = 'zuno_authenticator'");
    std::vector<std::string> pids;
    for (int row = 0; row < rows.rows(); ++row) pids.push_back(rows.text(row, 0));
    return pids;
}

TEST_F(HostileClientTest, AStuckOrRestartedDatabaseGetsABusyAnswerAndThenRecovers) {
    ServerProcess instance;
    std::string url = instance.start({"--local", server().clusterDir().string(), "--port", "0", "--api-key",
                                      server().apiKey(), "--mail-log", (server().dir() / "stuck-mail.jsonl").string(),
                                      "--connections", "2", "--statement-seconds", "1"},
                                     server().dir() / "stuck.log");
    ASSERT_FALSE(url.empty());
    SignedIn who = server().signInWithKeys(uniqueEmail("stuck"), "c3R1Y2s=");
    auto pull = [&] { return callAt(url, server().apiKey(), "POST", "/rest/v1/rpc/sync_pull", {{"since", 0}}, who.accessToken); };
    // Both of the instance's connections open, then every backend of the service stops.
    auto first = std::async(std::launch::async, pull);
    auto second = std::async(std::launch::async, pull);
    ASSERT_EQ(first.get().status, 200);
    ASSERT_EQ(second.get().status, 200);
    auto stopped = requestBackends();
    for (const auto& pid : stopped) kill(std::stoi(pid), SIGSTOP);

    std::vector<std::future<ApiReply>> waiting;
    for (int i = 0; i < 4; ++i) waiting.push_back(std::async(std::launch::async, pull));
    // What needs no database is answered meanwhile.
    EXPECT_EQ(callAt(url, "wrong-key", "GET", "/rest/v1/sync_keys").status, 401);
    int busy = 0;
    for (auto& reply : waiting) {
        ApiReply got = reply.get();
        EXPECT_NE(got.status, 0) << "a request hung";
        if (got.status == 503) {
            ++busy;
            EXPECT_EQ(got.retryAfter, "1");
        }
    }
    EXPECT_GE(busy, 2);
    for (const auto& pid : stopped) kill(std::stoi(pid), SIGCONT);

    // The given-up connections are reopened: the next requests are served.
    EXPECT_EQ(pull().status, 200);
    EXPECT_EQ(pull().status, 200);

    // A restart ends every pooled connection; no request fails for it.
    for (const auto& pid : requestBackends()) {
        server().ownerConnection()->exec("select pg_terminate_backend($1::integer)", {pid});
    }
    EXPECT_EQ(pull().status, 200);
    EXPECT_EQ(pull().status, 200);
    expectServing(who);
}

}  // namespace
}  // namespace zuno::test
