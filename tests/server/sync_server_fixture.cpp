/*
 * Runs a real sync server as a child process and gives tests ways to talk to it.
 * SyncServer::shared() builds the one instance: its constructor makes a temporary directory, and
 * ServerProcess::start() forks the server and waits for the URL on its output. If a step fails,
 * the reason is kept in unavailable_ for the tests to skip on. Requests go through call() and
 * callAt() to replyOf(), while RawConnection works on a bare socket. At the end the process is
 * stopped before its directory is deleted.
 */
#include "server/sync_server_fixture.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "local_cluster.h"

namespace zuno::test {

using nlohmann::json;

namespace {

// Reads the child's first line of output (its base URL), waiting at most `seconds`.
std::string readFirstLine(int fd, int seconds) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Polling in slices of 200 ms lets the loop check the deadline again even if the child prints
    // nothing.
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char c = 0;
        // Reading single bytes stops exactly at the line's end. End of file means the child has
        // exited or closed its output, so the wait ends early, and a line without its newline is
        // dropped.
        if (read(fd, &c, 1) != 1) return {};
        if (c == '\n') return line;
        line += c;
    }
    return {};
}

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

SyncServer& SyncServer::shared() {
    // Built on the first call and destroyed at normal program exit, which is what stops the
    // server.
    static SyncServer server;
    return server;
}

ServerProcess::~ServerProcess() { stop(); }

// Returns "" on any failure, but a child that printed no usable URL may still be running then.
// pid_ is kept so that stop() or the destructor can end it.
std::string ServerProcess::start(const std::vector<std::string>& args, const std::filesystem::path& logFile,
                                 const std::string& binary) {
    std::vector<std::string> all{binary.empty() ? (std::filesystem::path(ZUNO_BIN_DIR) / "zuno-sync-server").string() : binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of `all`, so `all` must not change from here until execv().
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string log = logFile.string();
    int out[2];
    // Close-on-exec keeps the pipe's own descriptors out of the server. The copy that dup2() puts
    // on standard output does not inherit the flag and survives.
    if (pipe2(out, O_CLOEXEC) != 0) return {};
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The server stops (and stops its cluster) if this program dies without stopping it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died between fork() and prctl(), the death signal would never arrive. A
        // changed parent pid reveals that case.
        if (getppid() != parent) _exit(1);
        dup2(out[1], STDOUT_FILENO);
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) dup2(fd, STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv() failed. _exit() skips the exit handlers and static destructors
        // copied from the test program.
        _exit(127);
    }
    // While the parent held this end open, a child that died early would never cause end of file,
    // and the wait would run its full 120 seconds.
    close(out[1]);
    std::string url = pid_ > 0 ? readFirstLine(out[0], 120) : "";
    close(out[0]);
    return url.rfind("http://", 0) == 0 ? url : "";
}

int ServerProcess::stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    // Blocks until the server has really ended, so callers may delete its files afterwards.
    waitpid(pid_, &status, 0);
    // Makes a second stop(), such as the destructor's after an explicit call, do nothing instead
    // of signalling a pid that may belong to another process by then.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Never reports failure to its caller directly: each early return leaves a text in unavailable_.
SyncServer::SyncServer() {
    // A refused upload closes the connection under the client's writes; that must not end us.
    signal(SIGPIPE, SIG_IGN);
    if (!std::filesystem::exists(server::postgresBinDir() / "initdb")) {
        unavailable_ = "PostgreSQL 15 is not installed (scripts/setup.sh installs it)";
        return;
    }
    // mkdtemp() writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/zuno-sync-XXXXXX";
    if (!mkdtemp(pattern)) {
        unavailable_ = "cannot create a temporary directory";
        return;
    }
    dir_ = pattern;
    // clusterDir() is derived from dir_, so dir_ must be set first. The high sign-in limit is
    // needed because the tests' requests come from the same loopback address.
    baseUrl_ = process_.start({"--local", clusterDir().string(), "--port", "0", "--api-key", apiKey_, "--mail-log",
                               (dir_ / "mail.jsonl").string(), "--no-fsync", "--connections", "16",
                               "--sign-ins-per-client", "100000"},
                              dir_ / "server.log");
    if (baseUrl_.empty()) {
        unavailable_ = "zuno-sync-server did not start: " + fileText(dir_ / "server.log") +
                       fileText(clusterDir() / "postgres.log");
        // Ends a child that started but gave no URL in time.
        process_.stop();
    }
}

SyncServer::~SyncServer() {
    process_.stop();
    std::error_code ignored;
    // The overload with an error code does not throw, which a destructor must not do.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

namespace {

// User and system CPU seconds of one process, or 0 when it is gone.
double processCpuSeconds(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The command name stands in parentheses and may itself hold spaces or ")", so the fields are
    // counted from the last ")". In "12 (a b) S 1" reading starts at "S", which is field 3.
    auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // Fields after the command: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; fields >> field && index <= 15; ++index) {
        if (index == 14) user = std::stoull(field);
        if (index == 15) system = std::stoull(field);
    }
    // The kernel counts in clock ticks: at 100 ticks per second, 250 ticks are 2.5 seconds.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

double SyncServer::cpuSeconds() const {
    double total = processCpuSeconds(std::to_string(process_.pid()));
    std::ifstream pidFile(clusterDir() / "data" / "postmaster.pid");
    std::string postmaster;
    // The first line of postmaster.pid is the postmaster's process id. Without the file only the
    // server's own share is returned.
    std::getline(pidFile, postmaster);
    if (postmaster.empty()) return total;
    total += processCpuSeconds(postmaster);
    std::ifstream children("/proc/" + postmaster + "/task/" + postmaster + "/children");
    for (std::string child; children >> child;) total += processCpuSeconds(child);
    return total;
}

namespace {

ApiReply replyOf(const httplib::Result& result) {
    ApiReply reply;
    // No answer at all leaves status 0, which no HTTP reply can have.
    if (!result) return reply;
    reply.status = result->status;
    // The last argument turns exceptions off. An empty body, as with 204, or one that is not JSON
    // is then marked discarded and becomes null.
    reply.body = json::parse(result->body, nullptr, false);
    if (reply.body.is_discarded()) reply.body = nullptr;
    reply.retryAfter = result->get_header_value("Retry-After");
    return reply;
}

}  // namespace

ApiReply SyncServer::call(const std::string& method, const std::string& path, const json& body, const std::string& token,
                          const std::vector<std::pair<std::string, std::string>>& headers) const {
    return callAt(baseUrl_, apiKey_, method, path, body, token, headers);
}

ApiReply callAt(const std::string& baseUrl, const std::string& apiKey, const std::string& method, const std::string& path,
                const json& body, const std::string& token, const std::vector<std::pair<std::string, std::string>>& headers) {
    httplib::Client client(baseUrl);
    client.set_read_timeout(60, 0);
    client.set_tcp_nodelay(true);
    httplib::Headers sent{{"Accept", "application/json"}};
    if (!token.empty()) sent.emplace("Authorization", "Bearer " + token);
    for (const auto& [name, value] : headers) sent.emplace(name, value);
    // Added last and only if missing, so a caller can put its own apikey in `headers`.
    if (sent.find("apikey") == sent.end()) sent.emplace("apikey", apiKey);
    // Every method other than "GET" is sent as a POST.
    httplib::Result result = method == "GET" ? client.Get(path, sent)
                                             : client.Post(path, sent, body.is_null() ? std::string() : body.dump(),
                                                           "application/json");
    return replyOf(result);
}

ApiReply sendAt(const std::string& baseUrl, const std::string& apiKey, const std::string& path, const std::string& body,
                const std::string& token) {
    httplib::Client client(baseUrl);
    client.set_read_timeout(60, 0);
    httplib::Headers sent{{"Accept", "application/json"}, {"apikey", apiKey}};
    if (!token.empty()) sent.emplace("Authorization", "Bearer " + token);
    // The body goes out byte for byte, so malformed JSON can be tested.
    return replyOf(client.Post(path, sent, body, "application/json"));
}

RawConnection::RawConnection(const std::string& baseUrl, const std::string& source) {
    int port = std::stoi(baseUrl.substr(baseUrl.rfind(':') + 1));
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Binding before connecting fixes the source address; its port stays 0, so the kernel picks
    // one. After a failure fd_ is -1, and then send() returns false, receive() returns "" and
    // closedWithin() returns true.
    if (bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        // One call may take only part of the bytes, so the loop drops what was sent and goes on.
        // MSG_NOSIGNAL turns a closed connection into an error instead of SIGPIPE.
        ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return fd_ >= 0;
}

std::string RawConnection::receive(std::chrono::milliseconds wait) {
    std::string received;
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (fd_ >= 0) {
        // The remaining time is computed anew in each round, so a service that sends a little at a
        // time cannot stretch the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

bool RawConnection::closedWithin(std::chrono::milliseconds wait) {
    if (fd_ < 0) return true;
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        // Bytes that arrive are thrown away, so call receive() first if the answer matters. End of
        // file and an error such as a reset both count as closed.
        if (recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
    }
}

std::string SyncServer::lastCode(const std::string& email) const {
    std::ifstream in(dir_ / "mail.jsonl");
    std::string line;
    std::string code;
    // Reads the whole log and keeps the last match, so the newest code wins. Lines that do not
    // parse are skipped.
    while (std::getline(in, line)) {
        auto mail = json::parse(line, nullptr, false);
        if (!mail.is_discarded() && mail.value("to", "") == email) code = mail.value("code", "");
    }
    return code;
}

SignedIn SyncServer::signIn(const std::string& email) const {
    auto sent = call("POST", "/auth/v1/otp", {{"email", email}, {"create_user", true}});
    // EXPECT is used because ASSERT needs a function returning void. After a refusal the caller
    // gets a session with empty fields.
    EXPECT_EQ(sent.status, 200) << sent.body;
    auto verified = call("POST", "/auth/v1/verify", {{"type", "email"}, {"email", email}, {"token", lastCode(email)}});
    EXPECT_EQ(verified.status, 200) << verified.body;
    SignedIn session;
    if (verified.status != 200) return session;
    session.userId = verified.body["user"]["id"];
    session.email = verified.body["user"]["email"];
    session.accessToken = verified.body["access_token"];
    session.refreshToken = verified.body["refresh_token"];
    return session;
}

// Stores the key row with the new session's token, so it belongs to that account.
SignedIn SyncServer::signInWithKeys(const std::string& email, const std::string& verifier) const {
    SignedIn session = signIn(email);
    auto created = call("POST", "/rest/v1/sync_keys",
                        {{"salt", "c2FsdHNhbHRzYWx0c2FsdA=="}, {"iterations", 150000}, {"verifier", verifier}},
                        session.accessToken, {{"Prefer", "return=minimal"}});
    EXPECT_EQ(created.status, 201) << created.body;
    return session;
}

std::unique_ptr<server::PgConnection> SyncServer::ownerConnection() const {
    // Opens a new connection on each call, straight to the cluster and past the HTTP server. The
    // caller owns it.
    return std::make_unique<server::PgConnection>(server::LocalCluster::conninfoFor(clusterDir()));
}

std::unique_ptr<server::PgConnection> SyncServer::requestConnection() const {
    return std::make_unique<server::PgConnection>(server::LocalCluster::conninfoFor(clusterDir()),
                                                  "zuno_authenticator");
}

}  // namespace zuno::test

namespace zuno::test {

std::string SyncServerTest::uniqueEmail(const std::string& name) {
    static int counter = 0;
    return name + "." + std::to_string(getpid()) + "." + std::to_string(++counter) + "@example.test";
}

}  // namespace zuno::test
