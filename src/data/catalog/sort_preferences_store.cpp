/*
 * Keeps each profile's sort choices as JSON text, with SortRules converting in both directions and
 * a journal noting the saves that ask for it.
 */
#include "data/catalog/sort_preferences_store.h"

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "data/catalog/sort_rules.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/sync/sync_journal.h"

namespace zuno {

// Starting with the no-op journal keeps the pointer non-null, so saving works before setJournal is
// called.
SortPreferencesStore::SortPreferencesStore(SqliteKeyValueStore& keyValues, Clock& clock)
    : keyValues_(keyValues), clock_(clock), journal_(&NoJournal::instance()) {}

SortPreferences SortPreferencesStore::read(const std::string& profileId) const {
    try {
        const std::optional<std::string> stored = keyValues_.get(key(profileId));
        if (!stored) return {};
        // With exceptions off, malformed text yields a discarded value, which is no object and
        // therefore parses to the defaults.
        return SortRules::parse(nlohmann::json::parse(*stored, nullptr, false));
    } catch (...) {
        return {};
    }
}

void SortPreferencesStore::save(const std::string& profileId, const SortPreferences& preferences, bool journal) {
    if (text::isBlank(profileId)) return;
    keyValues_.set(key(profileId), SortRules::encode(preferences).dump());
    if (journal) journal_->record(JournalKeys::sorting(profileId), clock_.nowMs());
}

void SortPreferencesStore::remove(const std::string& profileId) { keyValues_.remove(key(profileId)); }

}  // namespace zuno
