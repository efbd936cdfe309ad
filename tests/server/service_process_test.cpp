// The service as a program: its own cluster from nothing, a clean stop on SIGTERM, several
// instances on one database, and a refused command line.

#include <filesystem>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/sync_server_fixture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuno::test {
namespace {

using nlohmann::json;

// The tests use the shared server of the base fixture and start further processes beside it, each
// stopped by its own ServerProcess.
class ServiceProcessTest : public SyncServerTest {};

// A mail server on a loopback port that accepts one message and keeps the conversation.
class FakeSmtp {
public:
    // The address is zeroed, so its port is 0 and the system picks a free one, which getsockname
    // reads back. The socket listens before the thread starts, so a client can connect as soon as
    // the constructor returns, even if accept has not run yet.
    FakeSmtp() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 1);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeSmtp() {
        // Wakes an accept that is still waiting because no client came; without it the join below
        // would not return.
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    int port() const { return port_; }
    // Everything the client sent, once the conversation is over.
    std::string received() {
        // Waits for serve to finish. The join also makes its writes to received_ visible to this
        // thread, so the string needs no lock.
        thread_.join();
        // A joined thread cannot be joined again, and the destructor joins once more, so an empty
        // thread takes its place.
        thread_ = std::thread([] {});
        return received_;
    }

private:
    // Handles one connection on the background thread. received_ keeps every byte, while pending
    // holds only what does not yet form a whole line, since a read may stop anywhere. If "QU" and
    // "IT\r\n" arrive separately, the first read gets no answer and the second completes QUIT.
    void serve() {
        int conn = accept(listener_, nullptr, nullptr);
        if (conn < 0) return;
        auto say = [&](const std::string& line) { (void)!write(conn, line.data(), line.size()); };
        // In SMTP the server speaks first; the client waits for this greeting before it sends a
        // command.
        say("220 fake ESMTP\r\n");
        bool inData = false;
        std::string pending;
        char buffer[4096];
        for (ssize_t n; (n = read(conn, buffer, sizeof buffer)) > 0;) {
            received_.append(buffer, static_cast<std::size_t>(n));
            pending.append(buffer, static_cast<std::size_t>(n));
            // One read can bring several lines, so the loop answers each complete one before
            // reading again.
            for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
                std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                // Between DATA and the lone dot the lines are message text, not commands: they get
                // no reply, and one starting with QUIT must not end the session.
                if (inData) {
                    if (line == ".") {
                        inData = false;
                        say("250 queued\r\n");
                    }
                } else if (line.rfind("DATA", 0) == 0) {
                    inData = true;
                    say("354 go on\r\n");
                } else if (line.rfind("QUIT", 0) == 0) {
                    say("221 bye\r\n");
                    close(conn);
                    return;
                } else {
                    // EHLO, MAIL FROM and RCPT TO all end up here. The bare 250 offers no
                    // extensions, so the client has no TLS or login to use.
                    say("250 fine\r\n");
                }
            }
        }
        close(conn);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::string received_;
};

TEST_F(ServiceProcessTest, AnotherInstanceServesTheSameAccountsAndLeavesTheClusterRunning) {
    ServerProcess second;
    // Given the directory of the running cluster, this instance joins it instead of creating one.
    // Port 0 and a separate mail log keep it out of the first server's way.
    std::string url = second.start({"--local", server().clusterDir().string(), "--port", "0", "--api-key", server().apiKey(),
                                    "--mail-log", (server().dir() / "mail2.jsonl").string()},
                                   server().dir() / "second.log");
    ASSERT_FALSE(url.empty());
    ASSERT_NE(url, server().baseUrl());

    // A session opened through one instance works through the other, both ways.
    SignedIn who = server().signInWithKeys(uniqueEmail("roaming"), "dmVyaWZpZXI=");
    // The verifier repeats the one signInWithKeys stored. The push goes to the second instance and
    // the pull to the first, so the profile can arrive only through the common database.
    json changes{{"verifier", "dmVyaWZpZXI="}, {"profiles", {{{"id", "p"}, {"name", "Here"}, {"avatar", 1}, {"updated_at", 5}, {"deleted", false}}}}};
    EXPECT_EQ(callAt(url, server().apiKey(), "POST", "/rest/v1/rpc/sync_push", {{"changes", changes}}, who.accessToken).status, 200);
    auto pulled = server().rpc("sync_pull", {{"since", 0}}, who.accessToken);
    EXPECT_EQ(pulled.body["profiles"][0]["name"], "Here");

    // The second instance did not start the cluster, so stopping it leaves the first serving.
    EXPECT_EQ(second.stop(), 0);
    EXPECT_EQ(server().call("GET", "/rest/v1/sync_keys", nullptr, who.accessToken).status, 200);
}

TEST_F(ServiceProcessTest, SendsTheCodeThroughSmtp) {
    FakeSmtp mail;
    ServerProcess instance;
    std::string url = instance.start({"--local", server().clusterDir().string(), "--port", "0", "--api-key", server().apiKey(),
                                      "--smtp", "smtp://127.0.0.1:" + std::to_string(mail.port()), "--smtp-from",
                                      "ZUNO <sync@example.test>", "--sign-ins-per-client", "100000"},
                                     server().dir() / "smtp.log");
    ASSERT_FALSE(url.empty());
    std::string email = uniqueEmail("smtp");
    ASSERT_EQ(callAt(url, server().apiKey(), "POST", "/auth/v1/otp", {{"email", email}}).status, 200);
    std::string conversation = mail.received();
    EXPECT_NE(conversation.find("MAIL FROM:<sync@example.test>"), std::string::npos) << conversation;
    EXPECT_NE(conversation.find("RCPT TO:<" + email + ">"), std::string::npos) << conversation;
    EXPECT_NE(conversation.find("Subject: Your ZUNO sign-in code"), std::string::npos) << conversation;
    // The mailed code signs in.
    auto code = conversation.substr(conversation.find("code is ") + 8, 8);
    EXPECT_EQ(server().call("POST", "/auth/v1/verify", {{"type", "email"}, {"email", email}, {"token", code}}).status, 200);
}

TEST_F(ServiceProcessTest, CreatesItsClusterAndStopsItOnSigterm) {
    TempDir dir;
    // Declared after dir, so the process is stopped before its directory is removed.
    ServerProcess process;
    std::string url = process.start({"--local", (dir / "fresh").string(), "--port", "0", "--api-key", "k", "--no-fsync"},
                                    dir / "server.log");
    ASSERT_FALSE(url.empty());
    auto refused = callAt(url, "k", "GET", "/rest/v1/sync_keys");
    EXPECT_EQ(refused.status, 401);
    EXPECT_TRUE(refused.body.contains("message"));
    // PostgreSQL keeps this file while it runs and removes it in an orderly shutdown. Present now
    // and gone after stop, it shows that the service both started and stopped the cluster.
    EXPECT_TRUE(std::filesystem::exists(dir / "fresh" / "data" / "postmaster.pid"));

    EXPECT_EQ(process.stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "fresh" / "data" / "postmaster.pid"));
}

TEST_F(ServiceProcessTest, RefusesAnIncompleteCommandLine) {
    auto binary = std::filesystem::path(ZUNO_BIN_DIR) / "zuno-sync-server";
    // Each command line breaks one rule, and the program must exit with status 2 and print its
    // usage to stderr. The last has a database and a key, but 70000 lies above the highest port,
    // 65535.
    const std::vector<std::vector<std::string>> cases{
        {"--local", "/tmp/x"},                                  // no key
        {"--api-key", "k"},                                     // no database
        {"--local", "/tmp/x", "--database", "db", "--api-key", "k"},  // both
        {"--local", "/tmp/x", "--api-key", "k", "--port", "70000"},
    };
    for (const auto& args : cases) {
        ToolRun run = runTool(binary, args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
}

}  // namespace
}  // namespace zuno::test
