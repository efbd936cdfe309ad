/*
 * Keeps a profile's settings as fields of one JSON object. Both getters go through readStored, and
 * both savers go through change, which reads the whole object, alters one field, writes it back
 * and then records the change in the journal.
 */
#include "data/storage/profile_settings_store.h"

#include "base/text.h"
#include "data/records/language_codes.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/sync/sync_journal.h"

namespace zuno {

namespace {

// A field of another type, such as a number or a JSON null, counts as absent, so readers see it as
// not chosen.
std::optional<std::string> textField(const std::optional<nlohmann::json>& object, const char* field) {
    if (!object) return std::nullopt;
    auto found = object->find(field);
    if (found == object->end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

// The journal starts as the NoJournal instance, so change can use the pointer without a null check
// before setJournal is called.
ProfileSettingsStore::ProfileSettingsStore(SqliteKeyValueStore& keyValues, Clock& clock)
    : keyValues_(keyValues), clock_(clock), journal_(&NoJournal::instance()) {}

std::optional<nlohmann::json> ProfileSettingsStore::readStored(const std::string& profileId) const {
    const std::optional<std::string> stored = keyValues_.get(key(profileId));
    if (!stored) return std::nullopt;
    nlohmann::json value = nlohmann::json::parse(*stored, nullptr, false);
    if (!value.is_object()) return std::nullopt;  // a parse failure is "discarded", not an object
    return value;
}

std::optional<std::string> ProfileSettingsStore::language(const std::string& profileId) const {
    const std::optional<std::string> stored = textField(readStored(profileId), "language");
    if (!stored) return std::nullopt;
    return parseLanguage(*stored);
}

std::optional<PosterSize> ProfileSettingsStore::posterSize(const std::string& profileId) const {
    const std::optional<std::string> stored = textField(readStored(profileId), "posterSize");
    if (!stored) return std::nullopt;
    // Uses tryParse rather than parse, so an unknown name gives none and the caller can tell it
    // from a stored choice of standard.
    return PosterSizeRules::tryParse(*stored);
}

void ProfileSettingsStore::saveLanguage(const std::string& profileId, std::optional<std::string> code) {
    change(profileId, "language", std::move(code));
}

void ProfileSettingsStore::savePosterSize(const std::string& profileId, std::optional<PosterSize> size) {
    change(profileId, "posterSize",
           size ? std::optional<std::string>(PosterSizeRules::encode(*size)) : std::nullopt);
}

void ProfileSettingsStore::change(const std::string& profileId, const char* field, std::optional<std::string> value) {
    if (text::isBlank(profileId)) return;
    // Missing or unreadable text starts from an empty object, so the save below replaces it.
    nlohmann::json object = readStored(profileId).value_or(nlohmann::json::object());
    if (value) {
        object[field] = *value;
    } else {
        // Erasing the last field leaves an empty object stored; the row itself goes only through
        // remove.
        object.erase(field);
    }
    // The value is written before the journal record, so a write that throws leaves no record of a
    // change that did not reach the table.
    keyValues_.set(key(profileId), object.dump());
    journal_->record(JournalKeys::profileSettings(profileId), clock_.nowMs());
}

void ProfileSettingsStore::remove(const std::string& profileId) { keyValues_.remove(key(profileId)); }

}  // namespace zuno
