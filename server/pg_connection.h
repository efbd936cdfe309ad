#pragma once

// PgConnection: one libpq connection, used by one thread at a time. Every statement goes through
// exec() with its values as separate parameters (text format), so no request text ever becomes
// SQL. PgPool hands connections to the HTTP threads and takes them back.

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
    // statement; inside a transaction the caller rolls back).
    PgResult exec(const std::string& sql, const std::vector<PgParam>& params = {});
    // Runs several statements without parameters (migrations only).
    void execScript(const std::string& sql);
    // True while the connection is open; a broken one is reset once before it is given out again.
    bool healthy() const;
    void reset();

private:
    pg_conn* conn_;
};

// A fixed set of connections for the HTTP threads. A lease returns its connection when dropped.
class PgPool {
public:
    PgPool(std::string conninfo, std::string user, int size);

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
    // the database cannot be reached.
    Lease acquire();

private:
    void giveBack(std::unique_ptr<PgConnection> conn);

    std::string conninfo_;
    std::string user_;
    int size_;
    int open_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
};

// Runs statements as one transaction on a connection: BEGIN at construction, ROLLBACK at
// destruction unless commit() was called.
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
