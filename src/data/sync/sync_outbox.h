#pragma once

// SyncOutbox: the journal keys of local changes that the sync service has not taken yet, each
// with the time of its latest change, persisted in the key-value store after every change of
// its own. Owned by the sync engine, which decides when keys are recorded, sent and removed.
// Keeps the order in which keys first arrived, so pushes go out oldest change first. Reading
// and writing never raise: a failed write leaves memory authoritative until the next one.
// Main loop only.

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zuno {

class SqliteKeyValueStore;

class SyncOutbox {
public:
    static constexpr const char* storageKey = "zuno_sync:outbox";

    // Loads the stored outbox; a missing or unreadable value gives an empty one. Numbers that
    // are not integers are cut to integers.
    explicit SyncOutbox(SqliteKeyValueStore& keyValues);
    SyncOutbox(const SyncOutbox&) = delete;
    SyncOutbox& operator=(const SyncOutbox&) = delete;

    // Keeps the later of `at` and the stored time, notes the key as recorded while a push may
    // be on its way, and persists.
    void record(const std::string& key, long long at);
    // Adds the key with `at` only when it is absent; does not persist (see persist()).
    void addIfAbsent(const std::string& key, long long at);
    // Removes the key; does not persist.
    void remove(const std::string& key);
    // Empties the outbox and persists.
    void clear();

    // Starts a push: forgets which keys were recorded before it.
    void beginPush();
    // Removes every key the finished push carried unless it was recorded again while the push
    // was on its way, then persists.
    void confirm(const std::vector<std::string>& keys);

    std::optional<long long> time(const std::string& key) const;
    bool contains(const std::string& key) const { return entries_.contains(key); }
    // Every key with its time, in the order the keys first arrived.
    std::vector<std::pair<std::string, long long>> entries() const;
    std::size_t size() const noexcept { return entries_.size(); }

    void persist();

private:
    struct Slot {
        long long at = 0;
        unsigned long long order = 0;
    };

    void put(const std::string& key, long long at);

    SqliteKeyValueStore& keyValues_;
    std::unordered_map<std::string, Slot> entries_;
    std::unordered_set<std::string> recordedDuringPush_;
    unsigned long long nextOrder_ = 0;
};

}  // namespace zuno
