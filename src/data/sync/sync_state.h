#pragma once

// SyncState: what this device knows of its place in the account's sync: which account its sync
// data belongs to, where its pulls resume, whether everything must be queued again, and the
// maps from the ids the service uses to this device's own ids of profiles and playlists (two
// things made on two devices before they met are merged into one under one remote id). Stored
// as one JSON object in the key-value store; loading and saving never raise. Main loop.

#include <map>
#include <optional>
#include <string>

namespace zuno {

class SqliteKeyValueStore;

// One remote-to-local id map. Unmapped ids are the same on both sides.
class IdMap {
public:
    std::string localId(const std::string& remoteId) const;
    std::string remoteId(const std::string& localId) const;
    // A local id counts as mapped when its remote id differs from it.
    bool mapped(const std::string& localId) const { return remoteId(localId) != localId; }
    void map(const std::string& remoteId, const std::string& localId) { entries_[remoteId] = localId; }
    void forget(const std::string& remoteId) { entries_.erase(remoteId); }
    const std::map<std::string, std::string>& entries() const noexcept { return entries_; }

    bool operator==(const IdMap&) const = default;

private:
    std::map<std::string, std::string> entries_;
};

struct SyncState {
    static constexpr const char* storageKey = "zuno_sync:state";

    std::optional<std::string> userId = {};
    long long cursor = 0;
    bool fullPush = false;
    IdMap profiles = {};
    IdMap playlists = {};
    std::optional<long long> lastSyncAt = {};

    // A fresh state for `userId` that queues everything at the next sync.
    static SyncState fresh(std::optional<std::string> userId);

    // The stored state; the default state when missing or when any member is unreadable.
    static SyncState load(const SqliteKeyValueStore& keyValues);
    void save(SqliteKeyValueStore& keyValues) const;

    bool operator==(const SyncState&) const = default;
};

}  // namespace zuno
