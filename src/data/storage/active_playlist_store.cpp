/*
 * Keeps the chosen playlist's id under one key, where an absent key means no choice.
 */
#include "data/storage/active_playlist_store.h"

#include "base/text.h"
#include "data/records/validation.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/sync/sync_journal.h"

namespace zuno {

ActivePlaylistStore::ActivePlaylistStore(SqliteKeyValueStore& keyValues, Clock& clock)
    : keyValues_(keyValues), clock_(clock), journal_(&NoJournal::instance()) {}

std::optional<std::string> ActivePlaylistStore::get() const { return keyValues_.get(key); }

void ActivePlaylistStore::select(const std::optional<std::string>& id, bool journal) {
    // No id passes, since it clears the choice; a blank one throws before anything is stored or
    // journaled.
    check(!id || !text::isBlank(*id), "Invalid playlist");
    if (id) {
        keyValues_.set(key, *id);
    } else {
        keyValues_.remove(key);
    }
    // Clearing is journaled like choosing, after the write has succeeded.
    if (journal) journal_->record(JournalKeys::settings(), clock_.nowMs());
}

}  // namespace zuno
