#pragma once

// The service's schema: the SQL files of server/sql, compiled into the program, applied in
// name order by the owner role. Each file runs once per database, in its own transaction;
// concurrent starts of several instances wait for each other.

#include <string>
#include <utility>
#include <vector>

namespace zuno::server {

class PgConnection;

// (file name, SQL text) of every migration, in order.
const std::vector<std::pair<std::string, std::string>>& migrationScripts();

// Applies the migrations `conn` has not seen. Raises PgError when one fails; that one leaves
// nothing behind.
void applyMigrations(PgConnection& conn);

}  // namespace zuno::server
