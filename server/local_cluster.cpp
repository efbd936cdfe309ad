/*
 * Creates, starts and stops a private PostgreSQL cluster by running initdb and pg_ctl as child
 * processes. start() prepares the directory, runs initdb when there is no data yet, starts the
 * server unless it is running, then connects through the socket to create the database. These
 * steps check what already exists, so start() can be repeated on the same directory. The started_
 * flag ties it to stop(), which leaves alone a server that was already running.
 */
#include "local_cluster.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pg_connection.h"

namespace zuno::server {

namespace fs = std::filesystem;

namespace {

constexpr const char* clusterUser = "postgres";

// Runs a program, as the cluster user when we are root, with its output appended to `log`.
// Returns its exit status (-1 when it did not exit normally).
int runProgram(const std::vector<std::string>& args, const fs::path& workDir, const fs::path& log) {
    struct passwd* user = nullptr;
    if (geteuid() == 0) {
        user = getpwnam(clusterUser);
        if (!user) throw std::runtime_error("the system user \"postgres\" does not exist (install postgresql-15)");
    }
    // Filled before fork(), because the child of a process with several threads should not
    // allocate memory before execv.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start " + args[0]);
    if (pid == 0) {
        if (user) {
            // Groups change first and the user last: after setuid() the process is no longer root
            // and could not change its groups.
            if (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0) _exit(126);
        }
        if (chdir(workDir.c_str()) != 0) _exit(126);
        // Opened after the change of user, so a new log belongs to the cluster user. The dup2
        // copies do not inherit O_CLOEXEC and stay open across execv.
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The cluster user must be able to reach the directory: add search (not read) permission for
// others on every parent that lacks it.
void makeParentsTraversable(const fs::path& dir) {
    for (auto p = dir.parent_path(); !p.empty(); p = p.parent_path()) {
        struct stat info {};
        if (stat(p.c_str(), &info) == 0 && !(info.st_mode & S_IXOTH)) {
            // For example, 0700 becomes 0701.
            chmod(p.c_str(), (info.st_mode & 07777) | S_IXOTH);
        }
        // The parent of the root is the root itself, so without this the loop would not end.
        if (p == p.root_path()) break;
    }
}

// libpq's quoting of one connection-string value.
std::string quoted(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

}  // namespace

fs::path postgresBinDir() { return "/usr/lib/postgresql/15/bin"; }

// Made absolute because runProgram changes the working directory, from which a relative path would
// point elsewhere.
LocalCluster::LocalCluster(fs::path dir, bool noFsync) : dir_(fs::absolute(std::move(dir))), noFsync_(noFsync) {}

LocalCluster::~LocalCluster() {
    try {
        stop();
    } catch (...) {
        // Nothing more can be done while unwinding.
    }
}

std::string LocalCluster::conninfoFor(const fs::path& dir) {
    return "host=" + quoted(fs::absolute(dir).string()) + " dbname=" + databaseName + " user=" + ownerRole;
}

void LocalCluster::start() {
    // The server adds its socket's file name to this path, and Unix socket paths are limited to
    // about 100 bytes. A quote would end the quoted setting written to postgresql.conf below.
    if (dir_.string().find('\'') != std::string::npos || dir_.string().size() > 80) {
        throw std::runtime_error("the cluster directory path must be shorter than 80 characters, without quotes");
    }
    if (!fs::exists(postgresBinDir() / "initdb")) {
        throw std::runtime_error("PostgreSQL 15 is not installed (" + (postgresBinDir() / "initdb").string() + ")");
    }
    fs::create_directories(dir_);
    auto data = dir_ / "data";
    auto log = dir_ / "postgres.log";
    if (geteuid() == 0) {
        struct passwd* user = getpwnam(clusterUser);
        if (!user) throw std::runtime_error("the system user \"postgres\" does not exist (install postgresql-15)");
        makeParentsTraversable(dir_);
        if (chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            throw std::runtime_error("cannot hand " + dir_.string() + " to the postgres user");
        }
    }
    // The cluster is made with "trust", so this mode is what keeps other users from connecting.
    chmod(dir_.c_str(), 0700);

    // Settings are written only when the cluster is created; noFsync_ does not change an existing
    // one.
    if (!fs::exists(data / "PG_VERSION")) {
        std::vector<std::string> args{(postgresBinDir() / "initdb").string(), "-D", data.string(), "-U", ownerRole,
                                      "-A", "trust", "-E", "UTF8", "--locale=C.UTF-8", "--no-instructions"};
        if (noFsync_) args.push_back("--no-sync");
        if (runProgram(args, dir_, log) != 0) {
            throw std::runtime_error("initdb failed; see " + log.string());
        }
        std::ofstream conf(data / "postgresql.conf", std::ios::app);
        conf << "\n# zuno-sync-server: Unix socket in the cluster directory only\n"
             << "listen_addresses = ''\n"
             << "unix_socket_directories = '" << dir_.string() << "'\n";
        if (noFsync_) conf << "fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n";
        if (!conf) throw std::runtime_error("cannot write the cluster settings");
    }

    auto pgCtl = (postgresBinDir() / "pg_ctl").string();
    if (runProgram({pgCtl, "-D", data.string(), "status"}, dir_, "/dev/null") != 0) {
        // With -w, pg_ctl returns only once the server accepts connections or 60 seconds have
        // passed, so the connection below can follow at once.
        if (runProgram({pgCtl, "-D", data.string(), "-l", log.string(), "-w", "-t", "60", "start"}, dir_, "/dev/null") != 0) {
            throw std::runtime_error("the cluster did not start; see " + log.string());
        }
        started_ = true;
    }

    // Connects to the "postgres" database, since the service's own may not exist yet.
    PgConnection admin("host=" + quoted(dir_.string()) + " dbname=postgres user=" + ownerRole);
    if (admin.exec("select 1 from pg_database where datname = $1", {std::string(databaseName)}).rows() == 0) {
        admin.exec(std::string("create database ") + databaseName);
    }
}

void LocalCluster::stop() {
    if (!started_) return;
    // Cleared first, so the destructor does nothing after an explicit stop().
    started_ = false;
    runProgram({(postgresBinDir() / "pg_ctl").string(), "-D", (dir_ / "data").string(), "-m", "fast", "-w", "stop"}, dir_,
               "/dev/null");
}

}  // namespace zuno::server
