#pragma once

// The change journal: stores that hold data following the user across devices report each local
// change as a journal key (the compact JSON array naming the changed thing) and its time. The
// sync engine is the real journal; every store starts with NoJournal until the engine exists.
// Keys never carry values: the engine reads the current value from the store at push time.
// Runs on the main loop.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "data/records/catalog_kinds.h"

namespace zuno {

class SyncJournal {
public:
    virtual ~SyncJournal() = default;
    // Reports that the thing named by `key` changed at `at` (milliseconds since the epoch).
    // Never raises to the reporting store.
    virtual void record(const std::string& key, long long at) = 0;
};

// The journal that keeps nothing: stores use it before the sync engine exists, and the engine
// itself never journals the remote values it applies.
class NoJournal final : public SyncJournal {
public:
    void record(const std::string&, long long) override {}
    static NoJournal& instance();
};

// Builders of the journal keys, one per form. A progress reset ("forget") uses `progress`.
class JournalKeys {
public:
    static std::string profile(std::string_view profileId);
    static std::string playlist(std::string_view playlistId);
    // `contentId` is the catalog id: playlist id, ":", provider reference.
    static std::string progress(std::string_view profileId, std::string_view playlistId,
                                std::string_view contentId, ContentKind kind);
    static std::string favorite(std::string_view profileId, std::string_view playlistId,
                                std::string_view contentId, ContentKind kind);
    static std::string preferences(std::string_view profileId);
    static std::string sorting(std::string_view profileId);
    static std::string profileSettings(std::string_view profileId);
    static std::string settings();
};

struct ProfileEntry {
    std::string profileId;
    bool operator==(const ProfileEntry&) const = default;
};

struct PlaylistEntry {
    std::string playlistId;
    bool operator==(const PlaylistEntry&) const = default;
};

struct PreferencesEntry {
    std::string profileId;
    bool operator==(const PreferencesEntry&) const = default;
};

struct SortingEntry {
    std::string profileId;
    bool operator==(const SortingEntry&) const = default;
};

struct ProfileSettingsEntry {
    std::string profileId;
    bool operator==(const ProfileSettingsEntry&) const = default;
};

struct SettingsEntry {
    bool operator==(const SettingsEntry&) const = default;
};

// A favourite (`favorite` true) or a watch-progress record (false) of one profile.
struct RecordEntry {
    bool favorite = false;
    std::string profileId;
    std::string playlistId;
    std::string contentId;
    ContentKind kind = ContentKind::MOVIE;
    bool operator==(const RecordEntry&) const = default;
};

using JournalEntry = std::variant<ProfileEntry, PlaylistEntry, PreferencesEntry, SortingEntry,
                                  ProfileSettingsEntry, SettingsEntry, RecordEntry>;

// The entry a key names; none for anything that is not a JSON array of texts, has too few
// elements for its form or starts with an unknown form. An unknown kind name reads as MOVIE.
std::optional<JournalEntry> parseJournalKey(std::string_view key);

}  // namespace zuno
