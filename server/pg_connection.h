#pragma once

// PgConnection: one libpq connection, used by one thread at a time. Every statement goes through
// exec() with its values as separate parameters (text format), so no request text ever becomes
// SQL. PgPool hands connections to the HTTP threads and takes them back.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace zuno::server {

// A failed statement. `sqlstate` is the five-character SQLSTATE ("" for a lost connection);
// `what()` is the server's own message, for the service's diagnostics only: it can quote SQL,
// so it never reaches a client.
class PgError : public std::runtime_error {
public:
    PgError(std::string sqlstate, const std::string& message)
        : std::runtime_error(message), sqlstate_(std::move(sqlstate)) {}
    const std::string& sqlstate() const noexcept { return sqlstate_; }

private:
    std::string sqlstate_;
};

// A parameter: text, or SQL NULL.
using PgParam = std::optional<std::string>;

// The rows of one statement's result. Owns the libpq result.
class PgResult {
public:
    explicit PgResult(pg_result* result) noexcept : result_(result) {}
    ~PgResult();
    PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    PgResult& operator=(PgResult&&) = delete;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    // The value's text; "" for NULL.
    std::string text(int row, int column) const;

private:
    pg_result* result_;
};

class PgConnection {
public:
    // `conninfo` is a libpq connection string or URL; `user`, when not empty, replaces its user.
    // Raises PgError when the connection cannot be made.
    explicit PgConnection(const std::string& conninfo, const std::string& user = {});
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one statement. Raises PgError on failure (the connection stays usable for the next
    // statement; inside a transaction the caller rolls back). A parameter holding a NUL is
    // refused (SQLSTATE 22021) rather than cut short where libpq reads it as a C string.
    // With a wait limit set, a statement that has not answered by then raises PgError 57014 and
    // leaves the connection broken, to be reopened: a stopped or unreachable server cannot keep
    // the caller waiting.
    PgResult exec(const std::string& sql, const std::vector<PgParam>& params = {});
    void setWaitLimit(std::chrono::milliseconds limit) { waitLimit_ = limit; }
    // Sets these run-time settings for the session now and again whenever reset() reconnects.
    void configure(std::vector<std::pair<std::string, std::string>> settings);
    // Runs several statements without parameters (migrations only).
    void execScript(const std::string& sql);
    // True while the connection is open; a broken one is reset once before it is given out again.
    bool healthy() const;
    void reset();

private:
    pg_result* waitForResult();

    void applySettings();

    pg_conn* conn_;
    std::vector<std::pair<std::string, std::string>> settings_;
    std::chrono::milliseconds waitLimit_{0};
    bool broken_ = false;
};

// How the pool's connections behave. Zero leaves a limit unset.
struct PgPoolLimits {
    // The longest a request waits for a free connection before it is answered busy.
    std::chrono::milliseconds acquireWait{2000};
    // statement_timeout of every statement; the pool also stops waiting for an answer a little
    // after it (see PgConnection::setWaitLimit).
    std::chrono::milliseconds statementTimeout{15000};
    std::chrono::milliseconds lockTimeout{2000};
    std::chrono::milliseconds idleInTransactionTimeout{30000};
};

// A fixed set of connections for the HTTP threads. A lease returns its connection when dropped.
class PgPool {
public:
    PgPool(std::string conninfo, std::string user, int size, PgPoolLimits limits = {});

    class Lease {
    public:
        Lease(PgPool& pool, std::unique_ptr<PgConnection> conn) : pool_(&pool), conn_(std::move(conn)) {}
        ~Lease();
        Lease(Lease&& other) noexcept = default;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        PgConnection& operator*() const { return *conn_; }
        PgConnection* operator->() const { return conn_.get(); }

    private:
        PgPool* pool_;
        std::unique_ptr<PgConnection> conn_;
    };

    // Waits for a free connection; opens one when fewer than `size` exist. Raises PgError when
    // the database cannot be reached, and PgError 57P03 when none is free within the wait.
    Lease acquire();

private:
    void giveBack(std::unique_ptr<PgConnection> conn);
    std::unique_ptr<PgConnection> open();

    std::string conninfo_;
    std::string user_;
    int size_;
    PgPoolLimits limits_;
    int open_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
};

// Runs statements as one transaction on a connection: BEGIN at construction, ROLLBACK at
// destruction unless commit() was called. A connection found lost at BEGIN (a pooled one that
// outlived a database restart) is reopened and BEGIN tried once more: nothing has run yet.
class PgTransaction {
public:
    explicit PgTransaction(PgConnection& conn);
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    void commit();

private:
    PgConnection& conn_;
    bool done_ = false;
};

}  // namespace zuno::server
