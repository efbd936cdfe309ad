/*
 * Builds journal keys as compact JSON arrays and turns them back into typed entries. Each builder
 * puts the form word first and the ids behind it in a fixed order; parseJournalKey chooses the
 * variant by that word and takes the rest by position, so both sides must change together. Equal
 * ids give equal text, which lets the sync engine rebuild a key to look up a queued change.
 */
#include "data/sync/sync_journal.h"

#include <initializer_list>
#include <vector>

#include <nlohmann/json.hpp>

namespace zuno {

namespace {

// The compact JSON array of the elements. Malformed UTF-8 in an id becomes U+FFFD rather than
// an error, because recording a change must never fail the store that reports it.
std::string encodeKey(std::initializer_list<std::string_view> elements) {
    auto array = nlohmann::json::array();
    for (auto element : elements) array.push_back(std::string(element));
    // An indent of -1 keeps the array on one line, as in ["profile","p1"]. JSON escaping keeps
    // quotes or commas inside an id from being read as separators.
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

NoJournal& NoJournal::instance() {
    // Created on the first call and shared by all callers, which works because it holds no state.
    static NoJournal journal;
    return journal;
}

std::string JournalKeys::profile(std::string_view profileId) {
    return encodeKey({"profile", profileId});
}

std::string JournalKeys::playlist(std::string_view playlistId) {
    return encodeKey({"playlist", playlistId});
}

std::string JournalKeys::progress(std::string_view profileId, std::string_view playlistId,
                                  std::string_view contentId, ContentKind kind) {
    return encodeKey({"progress", profileId, playlistId, contentId, name(kind)});
}

std::string JournalKeys::favorite(std::string_view profileId, std::string_view playlistId,
                                  std::string_view contentId, ContentKind kind) {
    return encodeKey({"favorite", profileId, playlistId, contentId, name(kind)});
}

std::string JournalKeys::preferences(std::string_view profileId) {
    return encodeKey({"preferences", profileId});
}

std::string JournalKeys::sorting(std::string_view profileId) {
    return encodeKey({"sorting", profileId});
}

std::string JournalKeys::profileSettings(std::string_view profileId) {
    return encodeKey({"profileSettings", profileId});
}

std::string JournalKeys::settings() {
    return encodeKey({"settings"});
}

std::optional<JournalEntry> parseJournalKey(std::string_view key) {
    // With exceptions off, malformed text yields a discarded value, which is not an array and so
    // leaves at the next test.
    auto json = nlohmann::json::parse(key, nullptr, /*allow_exceptions=*/false);
    if (!json.is_array() || json.empty()) return std::nullopt;
    std::vector<std::string> parts;
    parts.reserve(json.size());
    for (const auto& element : json) {
        if (!element.is_string()) return std::nullopt;
        parts.push_back(element.get<std::string>());
    }
    const auto& form = parts[0];
    // Tested before the length checks, because this form has a single element.
    if (form == "settings") return SettingsEntry{};
    if (form == "progress" || form == "favorite") {
        // The form word, three ids and the kind make five; further elements are ignored.
        if (parts.size() < 5) return std::nullopt;
        return RecordEntry{form == "favorite", parts[1], parts[2], parts[3], contentKindFrom(parts[4])};
    }
    if (parts.size() < 2) return std::nullopt;
    if (form == "profile") return ProfileEntry{parts[1]};
    if (form == "playlist") return PlaylistEntry{parts[1]};
    if (form == "preferences") return PreferencesEntry{parts[1]};
    if (form == "sorting") return SortingEntry{parts[1]};
    if (form == "profileSettings") return ProfileSettingsEntry{parts[1]};
    return std::nullopt;
}

}  // namespace zuno
