/*
 * Wraps libpq in owning types: the result of each statement passes through checked(), which raises
 * a PgError on failure and otherwise hands the result to a PgResult that frees it. PgPool lends
 * connections through a Lease, whose destructor puts the connection back under the pool's mutex
 * and wakes one waiter. A PgTransaction has to be destroyed before the lease of its connection,
 * because its destructor may still send a rollback.
 */
#include "pg_connection.h"

#include <libpq-fe.h>

namespace zuno::server {

namespace {

std::string errorText(PGconn* conn) {
    const char* text = PQerrorMessage(conn);
    return text && *text ? text : "database error";
}

// Raises PgError unless `result` holds a successful outcome; frees it when raising.
PGresult* checked(PGconn* conn, PGresult* result) {
    // A null result, which libpq gives when it is out of memory or cannot send the command, counts
    // as a fatal error and leaves the SQLSTATE empty.
    auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    std::string state;
    std::string message;
    if (result) {
        // The field texts belong to the result, so both are copied before PQclear frees it.
        const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        state = code ? code : "";
        const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        message = primary ? primary : errorText(conn);
        PQclear(result);
    } else {
        message = errorText(conn);
    }
    throw PgError(state, message);
}

}  // namespace

PgResult::~PgResult() {
    if (result_) PQclear(result_);
}

int PgResult::rows() const { return PQntuples(result_); }

bool PgResult::isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }

std::string PgResult::text(int row, int column) const {
    if (isNull(row, column)) return {};
    return std::string(PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

PgConnection::PgConnection(const std::string& conninfo, const std::string& user) {
    std::vector<const char*> keys{"dbname", "application_name"};
    std::vector<const char*> values{conninfo.c_str(), "zuno-sync-server"};
    if (!user.empty()) {
        keys.push_back("user");
        values.push_back(user.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname: the first value may be a whole connection string or URL; the entries after
    // it override what it says.
    conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
    // A constructor that throws does not get its destructor run, so the failed handle is finished
    // here, after its error text has been copied.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        std::string message = conn_ ? errorText(conn_) : "out of memory";
        if (conn_) PQfinish(conn_);
        throw PgError("", message);
    }
}

PgConnection::~PgConnection() { PQfinish(conn_); }

PgResult PgConnection::exec(const std::string& sql, const std::vector<PgParam>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    // The pointers refer into `params`, which outlives the call; a null pointer sends SQL NULL.
    for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
    return PgResult(checked(conn_, PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                                values.data(), nullptr, nullptr, 0)));
}

void PgConnection::execScript(const std::string& sql) { PgResult done(checked(conn_, PQexec(conn_, sql.c_str()))); }

bool PgConnection::healthy() const { return PQstatus(conn_) == CONNECTION_OK; }

void PgConnection::reset() { PQreset(conn_); }

PgPool::PgPool(std::string conninfo, std::string user, int size)
    : conninfo_(std::move(conninfo)), user_(std::move(user)), size_(size) {}

PgPool::Lease::~Lease() {
    if (conn_) pool_->giveBack(std::move(conn_));
}

PgPool::Lease PgPool::acquire() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return !idle_.empty() || open_ < size_; });
    if (!idle_.empty()) {
        auto conn = std::move(idle_.back());
        idle_.pop_back();
        lock.unlock();
        if (!conn->healthy()) conn->reset();
        return Lease(*this, std::move(conn));
    }
    // The slot is counted before the lock is dropped: with size 4 and three open, two threads
    // cannot both open a fourth while connecting goes on unlocked.
    ++open_;
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<PgConnection>(conninfo_, user_));
    } catch (...) {
        // A failed connect gives the slot back and wakes a waiter to try it.
        lock.lock();
        --open_;
        freed_.notify_one();
        throw;
    }
}

void PgPool::giveBack(std::unique_ptr<PgConnection> conn) {
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(std::move(conn));
    }
    freed_.notify_one();
}

PgTransaction::PgTransaction(PgConnection& conn) : conn_(conn) { conn_.exec("begin"); }

PgTransaction::~PgTransaction() {
    if (done_) return;
    try {
        conn_.exec("rollback");
    } catch (const PgError&) {
        // A lost connection has no transaction left to roll back.
    }
}

void PgTransaction::commit() {
    conn_.exec("commit");
    // Set only after the commit succeeded; if it raises, the destructor still tries a rollback.
    done_ = true;
}

}  // namespace zuno::server
