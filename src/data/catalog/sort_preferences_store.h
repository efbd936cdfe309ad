#pragma once

// SortPreferencesStore: each profile's sort choices, one JSON object per profile in the
// key-value store under "sort_preferences:profile:" + id. Reading never fails (the default
// instead). Synchronous; runs on the main loop.

#include <string>

#include "base/clock.h"
#include "data/catalog/sort_options.h"

namespace zuno {

class SqliteKeyValueStore;
class SyncJournal;

class SortPreferencesStore {
public:
    static std::string key(const std::string& profileId) { return "sort_preferences:profile:" + profileId; }

    explicit SortPreferencesStore(SqliteKeyValueStore& keyValues, Clock& clock);

    void setJournal(SyncJournal& journal) { journal_ = &journal; }

    SortPreferences read(const std::string& profileId) const;
    // A blank profile id stores nothing.
    void save(const std::string& profileId, const SortPreferences& preferences, bool journal = true);
    void remove(const std::string& profileId);

private:
    SqliteKeyValueStore& keyValues_;
    Clock& clock_;
    SyncJournal* journal_;
};

}  // namespace zuno
