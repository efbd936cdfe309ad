#pragma once

// The key-value store of small settings, on the kv table. Every row is read into memory when
// the store is created and memory answers all reads; writes change memory first, then the row.
// A row written to kv by anything else is not seen until the next start. Main loop only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuno {

class SqliteConnection;

class SqliteKeyValueStore {
public:
    // Reads every row of kv; raises DatabaseError.
    explicit SqliteKeyValueStore(SqliteConnection& connection);
    SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
    SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

    std::optional<std::string> get(const std::string& key) const;
    // When the write fails, the error is raised and memory keeps the new value for this run.
    void set(const std::string& key, const std::string& value);
    void remove(const std::string& key);
    // Every key that starts with the prefix, in ascending order.
    std::vector<std::string> keysWithPrefix(std::string_view prefix) const;

private:
    SqliteConnection& connection_;
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace zuno
