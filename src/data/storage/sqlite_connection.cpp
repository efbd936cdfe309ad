#include "data/storage/sqlite_connection.h"

#include <sqlite3.h>

#include "data/storage/database_error.h"

namespace zuno {

SqliteConnection::SqliteConnection(const std::string& path) {
    // Without SQLite's own lock around every call: each connection is used by one thread only
    // (the main loop's, or the catalog writer's), and a read of 100 000 rows makes millions of
    // column calls.
    int code = sqlite3_open_v2(path.c_str(), &connection_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr);
    if (code != SQLITE_OK) {
        // The handle exists even when opening failed; it carries the message and must be closed.
        DatabaseError error(connection_ ? sqlite3_errmsg(connection_) : sqlite3_errstr(code), code);
        sqlite3_close_v2(connection_);
        connection_ = nullptr;
        throw error;
    }
    sqlite3_extended_result_codes(connection_, 1);
}

SqliteConnection::~SqliteConnection() {
    // Kept statements first: close_v2 would otherwise wait for them as a zombie connection.
    cache_.clear();
    sqlite3_close_v2(connection_);
}

void SqliteConnection::execute(const std::string& sql) {
    char* message = nullptr;
    int code = sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(code);
        // The message was allocated by SQLite and is copied into text first; freeing a null one
        // does nothing.
        sqlite3_free(message);
        throw DatabaseError(text, sqlite3_extended_errcode(connection_));
    }
}

SqliteStatement SqliteConnection::prepare(std::string_view sql) { return SqliteStatement(connection_, sql); }

SqliteStatement& SqliteConnection::cached(std::string_view sql) {
    auto found = cache_.find(sql);
    if (found == cache_.end()) {
        auto statement = std::make_unique<SqliteStatement>(connection_, sql);
        // The map holds pointers, so a reference handed out earlier stays valid as more statements
        // are added.
        found = cache_.emplace(std::string(sql), std::move(statement)).first;
    } else {
        found->second->reset();
    }
    return *found->second;
}

long long SqliteConnection::pragmaInteger(std::string_view name) {
    auto statement = prepare("PRAGMA " + std::string(name));
    if (!statement.step()) throw DatabaseError("PRAGMA " + std::string(name) + " gave no value", SQLITE_ERROR);
    return statement.integer(0);
}

long long SqliteConnection::changes() const { return sqlite3_changes64(connection_); }

}  // namespace zuno
