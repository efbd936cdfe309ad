#pragma once

// ActivePlaylistStore: which playlist the home screen shows, one key in the key-value store.
// Synchronous; runs on the main loop.

#include <optional>
#include <string>

#include "base/clock.h"

namespace zuno {

class SqliteKeyValueStore;
class SyncJournal;

class ActivePlaylistStore {
public:
    static constexpr const char* key = "active_playlist:active_playlist_id";

    explicit ActivePlaylistStore(SqliteKeyValueStore& keyValues, Clock& clock);

    void setJournal(SyncJournal& journal) { journal_ = &journal; }

    std::optional<std::string> get() const;
    // None removes the choice; ValidationError "Invalid playlist" for a blank id.
    void select(const std::optional<std::string>& id, bool journal = true);

private:
    SqliteKeyValueStore& keyValues_;
    Clock& clock_;
    SyncJournal* journal_;
};

}  // namespace zuno
