#pragma once

// PlaybackPreferencesStore: a profile's playback defaults as one JSON object in the key-value
// store under "playback_preferences:profile:" + id. Reading never fails: anything missing or
// unreadable gives the defaults. Synchronous; runs on the main loop.

#include <string>

#include "base/clock.h"
#include "data/records/playback_preferences.h"

namespace zuno {

class SqliteKeyValueStore;
class SyncJournal;

class PlaybackPreferencesStore {
public:
    static std::string key(const std::string& profileId) { return "playback_preferences:profile:" + profileId; }

    explicit PlaybackPreferencesStore(SqliteKeyValueStore& keyValues, Clock& clock);

    void setJournal(SyncJournal& journal) { journal_ = &journal; }

    PlaybackPreferences read(const std::string& profileId) const;
    // ValidationError "Invalid playback preferences" for a blank profile id or a speed that is
    // not one of the seven allowed.
    void save(const std::string& profileId, const PlaybackPreferences& preferences, bool journal = true);
    void remove(const std::string& profileId);

    // The stored JSON text of `preferences`, and the preferences of a stored text.
    static std::string encode(const PlaybackPreferences& preferences);
    static PlaybackPreferences parsePreferences(std::string_view value);

private:
    SqliteKeyValueStore& keyValues_;
    Clock& clock_;
    SyncJournal* journal_;
};

}  // namespace zuno
