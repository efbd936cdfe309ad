// zuno-sync-server: the sync service on PostgreSQL. Parses the command line, brings up the
// database (a local cluster of its own, or an existing server), applies the schema, serves until
// SIGINT or SIGTERM and then stops what it started.

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <malloc.h>
#include <pthread.h>

#include "http_server.h"
#include "local_cluster.h"
#include "mailer.h"
#include "migrations.h"
#include "pg_connection.h"
#include "sync_service.h"

namespace {

using namespace zuno::server;

// Turns the command line into a running service and takes it down again. parse() yields Options,
// or nothing when help was asked for; main() then blocks the stop signals, starts the local
// cluster if one is wanted, migrates as the owner, opens the pool, binds the HTTP server and only
// then builds the SyncService. The server's callbacks run on connection threads and reach that
// service through one atomic pointer, null until startup is done. The exit status is 0 after a
// normal stop or help, 1 when running fails and 2 for a bad command line.
constexpr const char* usage = R"(usage: zuno-sync-server (--local DIR | --database URL) --api-key KEY [options]

  --local DIR             keep the data in a PostgreSQL cluster of its own in DIR (created when
                          missing; runs as the postgres user; Unix socket inside DIR only)
  --database URL          use an existing PostgreSQL database; URL names a role that may create
                          roles and tables (used only to apply the schema)
  --api-database URL      how requests connect (default: URL with the role zuno_authenticator)
  --api-key KEY           the key clients send in the "apikey" header (required)
  --port N                serve on 127.0.0.1:N (default 54321; 0 picks a free port)
  --listen ADDR:PORT      serve on another address
  --mail-log FILE         write sign-in mails to FILE as JSON lines (default with --local:
                          DIR/mail-log.jsonl)
  --smtp URL              send sign-in mails through this SMTP server (smtp:// or smtps://);
                          login from ZUNO_SMTP_USER and ZUNO_SMTP_PASSWORD
  --smtp-from ADDRESS     sender of the mails (default "ZUNO <no-reply@localhost>")
  --verification-url URL  the page that pairing links point to (default BASE/pair)
  --connections N         database connections per instance (default 8)
  --trusted-proxy ADDR    the address of the TLS proxy in front: its X-Forwarded-For names the
                          client, and the per-address connection cap is left to it
  --connections-per-address N
                          open connections of one client address (default 32)
  --request-seconds N     time for a request's head and body to arrive (default 10)
  --statement-seconds N   longest database statement of a request (default 15)
  --sign-ins-per-client N codes mailed, and pairings started, per client address an hour
                          (default 30)
  --no-fsync              local cluster without flushes to disk (tests and benchmarks only)
)";

// The command line as given, plus defaults that must agree with the usage text. An empty string
// means the option was not given; parse() or main() then derives the value or does without it.
struct Options {
    std::string local;
    std::string database;
    std::string apiDatabase;
    std::string apiKey;
    std::string host = "127.0.0.1";
    int port = 54321;
    std::string mailLog;
    std::string smtp;
    std::string smtpFrom = "ZUNO <no-reply@localhost>";
    std::string verificationUrl;
    int connections = 8;
    std::string trustedProxy;
    int connectionsPerAddress = 32;
    int requestSeconds = 10;
    int statementSeconds = 15;
    int signInsPerClient = 30;
    bool noFsync = false;
};

// std::stoi stops at the first character that is no digit, so the count it used is compared with
// the length: "80x" uses 2 of 3 characters and is refused. Text without a number, or one too large
// for int, already throws inside stoi.
int parsePort(const std::string& text) {
    std::size_t used = 0;
    int port = std::stoi(text, &used);
    if (used != text.size() || port < 0 || port > 65535) throw std::invalid_argument("port");
    return port;
}

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves the loop's own index past the value, so the value is not read as an option next,
        // even when it begins with dashes.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--local") o.local = value();
        else if (arg == "--database") o.database = value();
        else if (arg == "--api-database") o.apiDatabase = value();
        else if (arg == "--api-key") o.apiKey = value();
        else if (arg == "--port") o.port = parsePort(value());
        else if (arg == "--listen") {
            std::string listen = value();
            // The last colon splits address from port, because an IPv6 address has colons itself:
            // "[::1]:8080" gives "[::1]" and "8080". The brackets then come off, since the server
            // takes the bare address.
            auto colon = listen.rfind(':');
            if (colon == std::string::npos) throw std::invalid_argument("--listen needs ADDR:PORT");
            o.host = listen.substr(0, colon);
            if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']') o.host = o.host.substr(1, o.host.size() - 2);
            o.port = parsePort(listen.substr(colon + 1));
        } else if (arg == "--mail-log") o.mailLog = value();
        else if (arg == "--smtp") o.smtp = value();
        else if (arg == "--smtp-from") o.smtpFrom = value();
        else if (arg == "--verification-url") o.verificationUrl = value();
        else if (arg == "--connections") o.connections = std::max(1, std::stoi(value()));
        else if (arg == "--trusted-proxy") o.trustedProxy = value();
        else if (arg == "--connections-per-address") o.connectionsPerAddress = std::max(1, std::stoi(value()));
        else if (arg == "--request-seconds") o.requestSeconds = std::max(1, std::stoi(value()));
        else if (arg == "--statement-seconds") o.statementSeconds = std::max(1, std::stoi(value()));
        else if (arg == "--sign-ins-per-client") o.signInsPerClient = std::max(1, std::stoi(value()));
        else if (arg == "--no-fsync") o.noFsync = true;
        else if (arg == "--help" || arg == "-h") return std::nullopt;
        else throw std::invalid_argument("unknown option " + arg);
    }
    // Equal means both were given or neither was; exactly one must say where the data lives.
    if (o.local.empty() == o.database.empty()) throw std::invalid_argument("give one of --local and --database");
    if (o.apiKey.empty()) throw std::invalid_argument("--api-key is required");
    // Mail headers are line based, so a line break in the sender could begin a header of its own.
    if (o.smtpFrom.find_first_of("\r\n") != std::string::npos) throw std::invalid_argument("--smtp-from must be one line");
    // The default log exists only for a local cluster. The path is made absolute, so it no longer
    // depends on the working directory: "--local data" started in /srv gives
    // /srv/data/mail-log.jsonl.
    if (o.smtp.empty() && o.mailLog.empty()) {
        if (o.local.empty()) throw std::invalid_argument("give --smtp or --mail-log");
        o.mailLog = (std::filesystem::absolute(o.local) / "mail-log.jsonl").string();
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<Options> options;
    try {
        options = parse(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "zuno-sync-server: " << error.what() << "\n\n" << usage;
        return 2;
    }
    if (!options) {
        std::cout << usage;
        return 0;
    }

    // SIGINT and SIGTERM are taken by sigwait below; every other thread (the HTTP connection
    // threads included, which inherit this mask) never sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before anything that starts a thread, since a thread inherits the mask of its
    // creator. From here on a stop signal stays pending instead of killing the process halfway
    // through startup with the cluster left running.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a socket the other side has closed then fails with EPIPE instead of ending the
    // whole process.
    signal(SIGPIPE, SIG_IGN);
    // Every connection has a thread; without a bound each could keep an allocator arena of its
    // own, holding what its largest request used.
    mallopt(M_ARENA_MAX, 4);
    // Sees a blocked signal without consuming it, so startup can be cut short after the cluster
    // has come up.
    auto stopRequested = [&] {
        sigset_t pending;
        sigpending(&pending);
        return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1;
    };

    int status = 0;
    // Declared outside the try block so that the handler below can still stop the cluster after a
    // failure.
    std::unique_ptr<LocalCluster> cluster;
    try {
        std::string ownerConninfo = options->database;
        std::string apiConninfo = options->apiDatabase.empty() ? options->database : options->apiDatabase;
        // An --api-database URL brings its own role, so the user stays empty and nothing overrides
        // it; otherwise requests use the owner's URL with the role replaced.
        std::string apiUser = options->apiDatabase.empty() ? "zuno_authenticator" : "";
        if (!options->local.empty()) {
            cluster = std::make_unique<LocalCluster>(options->local, options->noFsync);
            cluster->start();
            ownerConninfo = apiConninfo = cluster->ownerConninfo();
            apiUser = "zuno_authenticator";
        }
        // After an early stop signal nothing is served and control goes straight to stopping the
        // cluster. A signal that comes later in startup stays pending and makes sigwait return at
        // once.
        if (!stopRequested()) {
            {
                // The block closes the owner's connection before requests are served; the pool
                // then connects with apiUser. Migrations come first because the schema must exist
                // before requests use it.
                PgConnection owner(ownerConninfo);
                applyMigrations(owner);
            }
            std::unique_ptr<Mailer> mailer;
            // SMTP wins when both it and a mail log were given.
            if (!options->smtp.empty()) mailer = std::make_unique<SmtpMailer>(options->smtp, options->smtpFrom);
            else mailer = std::make_unique<MailLog>(options->mailLog);

            PgPoolLimits limits;
            limits.statementTimeout = std::chrono::seconds(options->statementSeconds);
            PgPool pool(apiConninfo, apiUser, options->connections, limits);
            // The lease is a temporary, dropped at the end of this statement, so the opened
            // connection waits in the pool for the first request.
            pool.acquire();  // fails here, not at the first request, when requests cannot connect

            HttpOptions http;
            http.trustedProxy = options->trustedProxy;
            // parse() raised the value to at least 1, so the cast cannot wrap a negative number.
            http.connectionsPerAddress = static_cast<unsigned>(options->connectionsPerAddress);
            http.requestDeadline = std::chrono::seconds(options->requestSeconds);
            // The verification URL names the port, known only once bound: until the service is
            // made, requests are answered 503.
            std::atomic<SyncService*> service{nullptr};
            auto busy = [] {
                return HttpReply{503, R"({"code":"starting","message":"The service is starting"})", {{"Retry-After", "1"}}};
            };
            // The callbacks hold references to locals of this block, so the server has to stop
            // before those locals go.
            HttpServer server(
                http,
                [&](HttpRequest& request) -> std::optional<HttpReply> {
                    // Loads the pointer once and uses that copy, so the check and the call see the
                    // same value.
                    SyncService* ready = service.load();
                    return ready ? ready->screen(request) : busy();
                },
                [&](const HttpRequest& request) {
                    SyncService* ready = service.load();
                    return ready ? ready->handle(request) : busy();
                });
            int port = server.start(options->host, options->port);
            std::string host = options->host.find(':') != std::string::npos ? "[" + options->host + "]" : options->host;
            std::string base = "http://" + host + ":" + std::to_string(port);
            SyncService ready(pool, *mailer,
                              ServiceOptions{options->apiKey,
                                             options->verificationUrl.empty() ? base + "/pair" : options->verificationUrl,
                                             options->signInsPerClient});
            // Published only once the service is fully built; from this store on, requests get
            // real answers instead of 503.
            service = &ready;
            // Printed after the service is published, so whoever waits for this line can send
            // requests right away. std::endl flushes it even into a pipe, which matters with
            // --port 0, where the line tells the chosen port.
            std::cout << base << std::endl;
            int received = 0;
            sigwait(&stopSignals, &received);
            // The connections end first, while the service, mailer and pool they use still exist;
            // those locals are destroyed afterwards, at the end of the block.
            server.stop();
            service = nullptr;
        }
        // By now the block above has closed the pool's connections to this cluster. An error
        // raised here is still reported and turns the exit status into 1.
        if (cluster) cluster->stop();
    } catch (const std::exception& error) {
        std::cerr << "zuno-sync-server: " << error.what() << "\n";
        status = 1;
        try {
            // The first error is already printed, so a second one while stopping is dropped.
            if (cluster) cluster->stop();
        } catch (const std::exception&) {
        }
    }
    return status;
}
