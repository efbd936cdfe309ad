#pragma once

// The schema of "zuno.db" and its migration: six steps, each one transaction that ends by
// setting user_version to its number. A file above the current version is left as it is.

#include "data/storage/sqlite_connection.h"

namespace zuno {

inline constexpr long long currentSchemaVersion = 7;

// Runs every step after the file's user_version. A failing step is rolled back (the file keeps
// the last completed version) and its DatabaseError is raised.
void migrateSchema(SqliteConnection& connection);

}  // namespace zuno
