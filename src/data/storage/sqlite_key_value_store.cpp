/*
 * Holds the kv table as a sorted map filled once at construction. Reads use the map alone, and
 * each change goes to the map and then to the table through a cached statement.
 */
#include "data/storage/sqlite_key_value_store.h"

#include "data/storage/sqlite_connection.h"

namespace zuno {

SqliteKeyValueStore::SqliteKeyValueStore(SqliteConnection& connection) : connection_(connection) {
    auto rows = connection_.prepare("SELECT key, value FROM kv");
    while (rows.step()) values_.insert_or_assign(rows.text(0), rows.text(1));
}

std::optional<std::string> SqliteKeyValueStore::get(const std::string& key) const {
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void SqliteKeyValueStore::set(const std::string& key, const std::string& value) {
    values_.insert_or_assign(key, value);
    auto& statement = connection_.cached("INSERT OR REPLACE INTO kv (key, value) VALUES (?1, ?2)");
    statement.bind(1, key).bind(2, value).run();
}

void SqliteKeyValueStore::remove(const std::string& key) {
    values_.erase(key);
    auto& statement = connection_.cached("DELETE FROM kv WHERE key = ?1");
    statement.bind(1, key).run();
}

std::vector<std::string> SqliteKeyValueStore::keysWithPrefix(std::string_view prefix) const {
    std::vector<std::string> keys;
    // Keys with a common prefix lie next to each other in the sorted map, so the scan starts at
    // the first possible key and stops at the first mismatch. Among "a", "a:1", "a:2" and "b", the
    // prefix "a:" gives the middle two.
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix); ++it) {
        keys.push_back(it->first);
    }
    return keys;
}

}  // namespace zuno
