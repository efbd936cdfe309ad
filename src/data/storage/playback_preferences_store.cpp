/*
 * Keeps each profile's playback preferences as one JSON object under a key of its own. save()
 * checks, encodes, stores and then journals, and so can throw, whereas read() answers any failure
 * with the defaults. encode and parsePreferences must agree on the field names, and both pass
 * languages through PlaybackRules::language.
 */
#include "data/storage/playback_preferences_store.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "data/records/playback_rules.h"
#include "data/records/validation.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/sync/sync_journal.h"

namespace zuno {

namespace {

// An unusable language is written as null rather than left out, so the object has the same seven
// fields each time.
nlohmann::ordered_json languageJson(const std::optional<std::string>& language) {
    const std::optional<std::string> usable = PlaybackRules::language(language);
    return usable ? nlohmann::ordered_json(*usable) : nlohmann::ordered_json(nullptr);
}

// A language field: text or null (a missing key reads as null); anything else fails the read.
std::optional<std::string> languageField(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw std::invalid_argument("a language is neither text nor null");
    return PlaybackRules::language(found->get<std::string>());
}

// Together with isFalse this sets the default of a switch: a missing or non-boolean field is
// neither true nor false, so the caller's choice of test decides.
bool isTrue(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

bool isFalse(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_boolean() && !found->get<bool>();
}

}  // namespace

PlaybackPreferencesStore::PlaybackPreferencesStore(SqliteKeyValueStore& keyValues, Clock& clock)
    : keyValues_(keyValues), clock_(clock), journal_(&NoJournal::instance()) {}

std::string PlaybackPreferencesStore::encode(const PlaybackPreferences& preferences) {
    nlohmann::ordered_json object;
    object["aspect"] = name(preferences.aspect);
    // Whole speeds are written as integers, so 1.0 becomes 1 and not 1.0, while 1.5 stays 1.5.
    if (preferences.speed == std::floor(preferences.speed)) {
        object["speed"] = static_cast<long long>(preferences.speed);
    } else {
        object["speed"] = preferences.speed;
    }
    object["audio"] = languageJson(preferences.audioLanguage);
    object["subtitle"] = languageJson(preferences.subtitleLanguage);
    object["enabled"] = preferences.subtitlesEnabled;
    object["autoplay"] = preferences.autoplayNext;
    object["swapControls"] = preferences.swapControls;
    return object.dump();
}

PlaybackPreferences PlaybackPreferencesStore::parsePreferences(std::string_view value) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so leads to the defaults.
    const nlohmann::json object = nlohmann::json::parse(value, nullptr, false);
    if (!object.is_object()) return {};
    auto aspectField = object.find("aspect");
    const std::optional<VideoAspect> aspect =
        aspectField != object.end() && aspectField->is_string() ? videoAspectNamed(aspectField->get<std::string>())
                                                                : std::nullopt;
    // The aspect is the one required field: if it is missing or unknown, the other fields are
    // dropped too.
    if (!aspect) return {};
    PlaybackPreferences preferences;
    preferences.aspect = *aspect;
    auto speed = object.find("speed");
    preferences.speed = speed != object.end() && speed->is_number() ? speed->get<double>() : 1.0;
    // A bad speed resets only itself.
    if (!PlaybackPreferences::allowedSpeed(preferences.speed)) preferences.speed = 1.0;
    try {
        preferences.audioLanguage = languageField(object, "audio");
        preferences.subtitleLanguage = languageField(object, "subtitle");
    } catch (const std::invalid_argument&) {
        // A language of the wrong type, such as 5, discards the aspect and speed already read as
        // well.
        return {};
    }
    preferences.subtitlesEnabled = isTrue(object, "enabled");
    // On unless stored as false, unlike its two neighbours, which are off unless stored as true.
    preferences.autoplayNext = !isFalse(object, "autoplay");
    preferences.swapControls = isTrue(object, "swapControls");
    return preferences;
}

PlaybackPreferences PlaybackPreferencesStore::read(const std::string& profileId) const {
    try {
        const std::optional<std::string> stored = keyValues_.get(key(profileId));
        return stored ? parsePreferences(*stored) : PlaybackPreferences{};
    } catch (...) {
        // Also covers a failed database read, so playback can start with the defaults.
        return {};
    }
}

void PlaybackPreferencesStore::save(const std::string& profileId, const PlaybackPreferences& preferences,
                                    bool journal) {
    check(!text::isBlank(profileId) && PlaybackPreferences::allowedSpeed(preferences.speed),
          "Invalid playback preferences");
    keyValues_.set(key(profileId), encode(preferences));
    // Comes after the write, so a failed save leaves no journal entry.
    if (journal) journal_->record(JournalKeys::preferences(profileId), clock_.nowMs());
}

// Journals nothing; the next read() returns the defaults.
void PlaybackPreferencesStore::remove(const std::string& profileId) { keyValues_.remove(key(profileId)); }

}  // namespace zuno
