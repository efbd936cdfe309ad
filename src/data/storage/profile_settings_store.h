#pragma once

// ProfileSettingsStore: a profile's interface language and poster size, one JSON object per
// profile in the key-value store under "profile_settings:profile:" + id. The sync engine writes
// merged objects under the same key, so a change of one setting keeps every other key of the
// object, known or not. Synchronous; runs on the main loop.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "data/storage/poster_size_rules.h"

namespace zuno {

class SqliteKeyValueStore;
class SyncJournal;

class ProfileSettingsStore {
public:
    static std::string key(const std::string& profileId) { return "profile_settings:profile:" + profileId; }

    explicit ProfileSettingsStore(SqliteKeyValueStore& keyValues, Clock& clock);

    void setJournal(SyncJournal& journal) { journal_ = &journal; }

    // One of the nine language codes, or none (not chosen, unknown or unreadable).
    std::optional<std::string> language(const std::string& profileId) const;
    std::optional<PosterSize> posterSize(const std::string& profileId) const;
    // None removes the choice. A blank profile id stores nothing.
    void saveLanguage(const std::string& profileId, std::optional<std::string> code);
    void savePosterSize(const std::string& profileId, std::optional<PosterSize> size);
    // The stored object; none when missing, not JSON or not an object.
    std::optional<nlohmann::json> readStored(const std::string& profileId) const;
    // Deletes the profile's object (not journalled).
    void remove(const std::string& profileId);

private:
    void change(const std::string& profileId, const char* field, std::optional<std::string> value);

    SqliteKeyValueStore& keyValues_;
    Clock& clock_;
    SyncJournal* journal_;
};

}  // namespace zuno
