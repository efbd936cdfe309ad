#pragma once

// LocalCluster: a PostgreSQL cluster of the service's own in a directory, made with Debian's
// binaries. Run by root, the cluster belongs to and runs as the `postgres` system user (the
// server refuses to run as root). It listens only on a Unix socket inside the directory, never
// on TCP, and trusts local connections: only root and `postgres` can enter the directory.

#include <filesystem>
#include <string>

namespace zuno::server {

class LocalCluster {
public:
    // `noFsync` makes a new cluster skip flushes to disk: for tests and benchmarks only, since a
    // power loss can then corrupt it.
    LocalCluster(std::filesystem::path dir, bool noFsync);
    ~LocalCluster();
    LocalCluster(const LocalCluster&) = delete;
    LocalCluster& operator=(const LocalCluster&) = delete;

    // Creates the cluster when the directory holds none, starts it unless it is already running
    // and creates the service's database. Raises std::runtime_error with a message for the
    // operator when a step fails.
    void start();
    // Stops the cluster if start() started it. Also done by the destructor.
    void stop();

    // Connection strings for the owner (migrations) and the database name.
    std::string ownerConninfo() const { return conninfoFor(dir_); }
    static std::string conninfoFor(const std::filesystem::path& dir);
    static constexpr const char* databaseName = "zuno";
    static constexpr const char* ownerRole = "postgres";

private:
    std::filesystem::path dir_;
    bool noFsync_;
    bool started_ = false;
};

// Where Debian keeps the PostgreSQL 15 programs.
std::filesystem::path postgresBinDir();

}  // namespace zuno::server
