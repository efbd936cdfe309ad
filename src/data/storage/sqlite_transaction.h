#pragma once

// The one transaction wrapper of every connection to "zuno.db" (the main one, the writer
// thread's, the migration): runs a body between BEGIN and COMMIT and rolls back when the body
// or the commit raises, so a failed step leaves the file as it was. Synchronous, on the thread
// that owns the connection.

#include <type_traits>

#include "data/storage/sqlite_connection.h"

namespace zuno {

enum class TransactionMode {
    deferred,   // "BEGIN": takes the write lock at the first write
    immediate,  // "BEGIN IMMEDIATE": takes it at once, so a busy file fails before any work
};

// Returns the body's result. The body's (or the commit's) error is raised unchanged; a failing
// ROLLBACK (SQLite may already have ended the transaction) is ignored.
template <typename Body>
auto inTransaction(SqliteConnection& connection, Body&& body, TransactionMode mode = TransactionMode::immediate)
    -> std::invoke_result_t<Body&> {
    using Result = std::invoke_result_t<Body&>;
    connection.execute(mode == TransactionMode::immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    try {
        if constexpr (std::is_void_v<Result>) {
            body();
            connection.execute("COMMIT");
        } else {
            Result result = body();
            connection.execute("COMMIT");
            return result;
        }
    } catch (...) {
        try {
            connection.execute("ROLLBACK");
        } catch (...) {
            // SQLite may already have ended the transaction itself; the original error is what counts.
        }
        throw;
    }
}

}  // namespace zuno
