/*
 * Wraps libpq so that failures surface as PgError and results free themselves. A statement goes
 * through exec(), which either blocks in libpq or, with a wait limit, sends it and polls in
 * waitForResult(); checked() then turns the outcome into a PgResult or an exception. PgPool opens
 * connections on demand and lends them as leases, repairing an unhealthy one when it is next
 * acquired rather than when it comes back. PgTransaction builds on exec(), healthy() and reset().
 * The pool's mutex guards its idle list and count, while a connection itself has no lock and
 * belongs to one thread at a time.
 */
#include "pg_connection.h"

#include <algorithm>

#include <libpq-fe.h>
#include <poll.h>

namespace zuno::server {

namespace {

// Falls back to a fixed text, so an error never carries an empty message.
std::string errorText(PGconn* conn) {
    const char* text = PQerrorMessage(conn);
    return text && *text ? text : "database error";
}

// Raises PgError unless `result` holds a successful outcome; frees it when raising.
PGresult* checked(PGconn* conn, PGresult* result) {
    // libpq returns no result at all when it runs out of memory or cannot send, so null counts as
    // a fatal error.
    auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
    std::string state;
    std::string message;
    if (result) {
        // The error fields point into the result, so they are copied into strings before PQclear
        // frees it. The SQLSTATE can be missing for errors libpq raises itself, and stays "" then.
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

// 0 for a command that returns no rows.
int PgResult::rows() const { return PQntuples(result_); }

bool PgResult::isNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }

// NULL and an empty string both come back as ""; isNull() tells them apart.
std::string PgResult::text(int row, int column) const {
    if (isNull(row, column)) return {};
    return std::string(PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

PgConnection::PgConnection(const std::string& conninfo, const std::string& user) {
    // Keep-alives find a TCP database that went away without closing (no effect on a Unix
    // socket); the entries after the first override what the connection string says.
    std::vector<const char*> keys{"dbname", "application_name", "connect_timeout", "keepalives", "keepalives_idle",
                                  "keepalives_interval", "keepalives_count"};
    // Each value belongs to the key at the same position. Connecting gives up after 5 seconds per
    // host; an idle TCP peer that vanished is noticed after about 30 + 3 * 10 = 60 seconds.
    std::vector<const char*> values{conninfo.c_str(), "zuno-sync-server", "5", "1", "30", "10", "3"};
    if (!user.empty()) {
        keys.push_back("user");
        values.push_back(user.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname: the first value may be a whole connection string or URL; the entries after
    // it override what it says.
    conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
    // A failed attempt usually still returns a connection object, which holds the message and must
    // be freed here: the destructor does not run when the constructor throws. The message is
    // copied before PQfinish.
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        std::string message = conn_ ? errorText(conn_) : "out of memory";
        if (conn_) PQfinish(conn_);
        throw PgError("", message);
    }
}

PgConnection::~PgConnection() { PQfinish(conn_); }

PgResult PgConnection::exec(const std::string& sql, const std::vector<PgParam>& params) {
    // The abandoned statement may still be answered late, so nothing more is sent until reset()
    // has made a new connection.
    if (broken_) throw PgError("", "the connection was given up");
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& p : params) {
        if (p && p->find('\0') != std::string::npos) throw PgError("22021", "a parameter holds a NUL character");
        values.push_back(p ? p->c_str() : nullptr);
    }
    // Zero means no limit, and the blocking call will do. The null type list leaves the parameter
    // types to the server; the null lengths and formats and the final 0 select text both ways.
    if (waitLimit_.count() == 0) {
        return PgResult(checked(conn_, PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                                    values.data(), nullptr, nullptr, 0)));
    }
    if (!PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(), nullptr,
                           nullptr, 0)) {
        throw PgError("", errorText(conn_));
    }
    return PgResult(checked(conn_, waitForResult()));
}

// The last result of the statement sent, waiting at most the wait limit for all of them.
PGresult* PgConnection::waitForResult() {
    // One deadline covers all results of the statement, not each of them.
    auto deadline = std::chrono::steady_clock::now() + waitLimit_;
    PGresult* last = nullptr;
    for (;;) {
        while (PQisBusy(conn_)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{PQsocket(conn_), POLLIN, 0};
            // Only a poll result of 0 is a timeout. An interrupted poll returns -1, falls through
            // to reading and comes round again with the time left computed anew.
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 1))) == 0) {
                if (last) PQclear(last);
                // The answer may never come: the connection is given up and reopened later.
                broken_ = true;
                // The same SQLSTATE the server uses for a statement its own timeout cancelled, so
                // callers see one code for both.
                throw PgError("57014", "the database did not answer in time");
            }
            if (!PQconsumeInput(conn_)) {
                if (last) PQclear(last);
                throw PgError("", errorText(conn_));
            }
        }
        // Does not block, since PQisBusy was false. libpq accepts the next statement only after
        // this has returned null, so the loop reads to the end and keeps just the last result.
        PGresult* next = PQgetResult(conn_);
        if (!next) return last;
        if (last) PQclear(last);
        last = next;
    }
}

// PQexec takes several statements separated by semicolons, which the parameter form used by exec()
// does not. The wait limit does not apply here.
void PgConnection::execScript(const std::string& sql) { PgResult done(checked(conn_, PQexec(conn_, sql.c_str()))); }

// Reports what libpq last knew and asks the server nothing, so a connection the server has dropped
// can still look healthy until it is used. That is why PgTransaction checks again after a failed
// BEGIN.
bool PgConnection::healthy() const { return !broken_ && PQstatus(conn_) == CONNECTION_OK; }

void PgConnection::reset() {
    PQreset(conn_);
    // A failed reconnect does not throw; it leaves the connection broken, and the next exec()
    // raises. A new session has lost its settings, so they are applied again.
    broken_ = PQstatus(conn_) != CONNECTION_OK;
    if (!broken_) applySettings();
}

void PgConnection::configure(std::vector<std::pair<std::string, std::string>> settings) {
    settings_ = std::move(settings);
    applySettings();
}

void PgConnection::applySettings() {
    // SET takes no parameters, set_config() does; false makes the value last for the session
    // instead of the current transaction.
    for (const auto& [name, value] : settings_) exec("select set_config($1, $2, false)", {name, value});
}

// Opens nothing yet; acquire() makes connections as they are needed.
PgPool::PgPool(std::string conninfo, std::string user, int size, PgPoolLimits limits)
    : conninfo_(std::move(conninfo)), user_(std::move(user)), size_(size), limits_(limits) {}

std::unique_ptr<PgConnection> PgPool::open() {
    auto conn = std::make_unique<PgConnection>(conninfo_, user_);
    // The limits of the requests' statements, set for the session so that they hold whatever
    // role a transaction switches to.
    auto ms = [](std::chrono::milliseconds value) { return std::to_string(value.count()); };
    conn->configure({{"statement_timeout", ms(limits_.statementTimeout)},
                     {"lock_timeout", ms(limits_.lockTimeout)},
                     {"idle_in_transaction_session_timeout", ms(limits_.idleInTransactionTimeout)}});
    // The server's timeout should fire first, because it leaves the connection usable; this limit
    // is for a server that stays silent. With 15 seconds there, waiting ends at 17.
    if (limits_.statementTimeout.count() > 0) conn->setWaitLimit(limits_.statementTimeout + std::chrono::seconds(2));
    return conn;
}

PgPool::Lease::~Lease() {
    // A lease that was moved from holds no connection and gives nothing back.
    if (conn_) pool_->giveBack(std::move(conn_));
}

PgPool::Lease PgPool::acquire() {
    std::unique_lock lock(mutex_);
    // Either a connection lies idle or there is room to open one. The wait checks this under the
    // mutex, so a spurious wakeup does no harm.
    auto available = [&] { return !idle_.empty() || open_ < size_; };
    if (limits_.acquireWait.count() == 0) {
        freed_.wait(lock, available);
    } else if (!freed_.wait_for(lock, limits_.acquireWait, available)) {
        throw PgError("57P03", "no database connection became free in time");
    }
    if (!idle_.empty()) {
        auto conn = std::move(idle_.back());
        idle_.pop_back();
        // Reconnecting can take seconds, so it happens outside the lock and does not hold up other
        // threads.
        lock.unlock();
        if (!conn->healthy()) conn->reset();
        return Lease(*this, std::move(conn));
    }
    // Claims the slot before unlocking, so threads opening at the same time cannot exceed the
    // size: with size 8 and 7 open, this makes 8 and the next caller waits.
    ++open_;
    lock.unlock();
    try {
        return Lease(*this, open());
    } catch (...) {
        lock.lock();
        // The failed attempt gives its slot back and wakes one waiter, which may now try to open a
        // connection itself.
        --open_;
        freed_.notify_one();
        throw;
    }
}

void PgPool::giveBack(std::unique_ptr<PgConnection> conn) {
    {
        std::lock_guard lock(mutex_);
        // open_ stays as it is, since it counts idle and lent connections alike.
        idle_.push_back(std::move(conn));
    }
    freed_.notify_one();
}

PgTransaction::PgTransaction(PgConnection& conn) : conn_(conn) {
    try {
        conn_.exec("begin");
    } catch (const PgError&) {
        // An error on a connection that is still healthy came from the server itself, and
        // reconnecting would not cure it.
        if (conn_.healthy()) throw;
        conn_.reset();
        conn_.exec("begin");
    }
}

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
    // Set only after COMMIT succeeded; if it throws, the destructor still sends a rollback.
    done_ = true;
}

}  // namespace zuno::server
