#pragma once

// The one open SQLite connection of the program. Runs statements without parameters, prepares
// statements, and keeps prepared statements that are reused for the life of the connection.
// One thread only: the main loop's connection, or the catalog writer's on its worker.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "data/storage/sqlite_statement.h"

struct sqlite3;

namespace zuno {

class SqliteConnection {
public:
    // Opens the file, creating it when missing. Raises DatabaseError.
    explicit SqliteConnection(const std::string& path);
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection();

    // Runs SQL text that takes no values (schema, pragmas, transaction control). Never use it
    // for text built from data: values go through bound parameters.
    void execute(const std::string& sql);
    SqliteStatement prepare(std::string_view sql);
    // A statement prepared once for this text and kept; it comes back reset with no bindings.
    // Finish with it before asking for the same text again.
    SqliteStatement& cached(std::string_view sql);

    // Reads an integer pragma such as user_version; `name` comes from the code, never from data.
    long long pragmaInteger(std::string_view name);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    long long changes() const;

    sqlite3* handle() const noexcept { return connection_; }

private:
    sqlite3* connection_ = nullptr;
    std::map<std::string, std::unique_ptr<SqliteStatement>, std::less<>> cache_;
};

}  // namespace zuno
