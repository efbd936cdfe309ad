#include "migrations.h"

#include "pg_connection.h"

namespace zuno::server {

namespace {

// Any fixed number: the advisory lock that lets one starting instance migrate at a time.
constexpr const char* migrationLock = "7368120412";

}  // namespace

void applyMigrations(PgConnection& conn) {
    conn.exec("set client_min_messages = warning");  // no notices for what already exists
    conn.exec("select pg_advisory_lock($1::bigint)", {std::string(migrationLock)});
    try {
        conn.execScript(
            "create schema if not exists zuno_meta;"
            "create table if not exists zuno_meta.migrations ("
            "  name text primary key, applied_at timestamptz not null default now())");
        for (const auto& [name, sql] : migrationScripts()) {
            if (conn.exec("select 1 from zuno_meta.migrations where name = $1", {name}).rows() > 0) continue;
            PgTransaction transaction(conn);
            conn.execScript(sql);
            conn.exec("insert into zuno_meta.migrations (name) values ($1)", {name});
            transaction.commit();
        }
    } catch (...) {
        conn.exec("select pg_advisory_unlock($1::bigint)", {std::string(migrationLock)});
        throw;
    }
    conn.exec("select pg_advisory_unlock($1::bigint)", {std::string(migrationLock)});
}

}  // namespace zuno::server
