#pragma once

// The records that travel between the sync engine and the service: what a push sends, what a
// pull receives, and their JSON forms. Times are milliseconds since the epoch; ids are the ids
// the service knows (remote ids); "kind" is a ContentKind name and "content_ref" the content id
// without its playlist prefix. Pure values; any thread.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace zuno {

struct ProfileRecord {
    std::string id;
    std::string name;  // "-" for a deletion
    int avatar = 0;
    long long updatedAt = 0;
    bool deleted = false;
    bool operator==(const ProfileRecord&) const = default;
};

struct PlaylistRecord {
    std::string id;
    std::string fingerprint;  // "-" for a deletion
    std::string payload;      // the sealed playlist; empty for a deletion
    long long updatedAt = 0;
    bool deleted = false;
    bool operator==(const PlaylistRecord&) const = default;
};

struct SettingsRecord {
    std::optional<std::string> activePlaylistId;
    long long updatedAt = 0;
    bool operator==(const SettingsRecord&) const = default;
};

struct ProgressRecord {
    std::string profileId;
    std::string playlistId;
    std::string contentRef;
    std::string kind;
    long long positionMs = 0;
    long long durationMs = 0;
    long long updatedAt = 0;
    bool operator==(const ProgressRecord&) const = default;
};

struct FavoriteRecord {
    std::string profileId;
    std::string playlistId;
    std::string contentRef;
    std::string kind;
    long long createdAt = 0;
    long long updatedAt = 0;
    bool deleted = false;
    bool operator==(const FavoriteRecord&) const = default;
};

// Playback preferences, sort preferences and per-profile settings: the store's JSON object.
struct ProfileDataRecord {
    std::string profileId;
    Json data;
    long long updatedAt = 0;
    bool operator==(const ProfileDataRecord&) const = default;
};

// The account push: profiles, playlists and the settings record.
struct AccountPush {
    std::string verifier;
    std::vector<ProfileRecord> profiles;
    std::vector<PlaylistRecord> playlists;
    std::optional<SettingsRecord> settings;
};

// The record push: progress, favourites and the three per-profile data lists.
struct RecordPush {
    std::string verifier;
    std::vector<ProgressRecord> progress;
    std::vector<FavoriteRecord> favorites;
    std::vector<ProfileDataRecord> preferences;
    std::vector<ProfileDataRecord> sorting;
    std::vector<ProfileDataRecord> profileSettings;
};

// The `changes` object of a push. The account form always carries "settings" (null when none);
// the record form carries "sorting" and "profile_settings" only when not empty.
Json toJson(const AccountPush& push);
Json toJson(const RecordPush& push);

// What an account push's reply says about twins: an id that was sent, mapped to the id under
// which the service already holds the same thing.
struct PushMerges {
    std::map<std::string, std::string> profiles;
    std::map<std::string, std::string> playlists;
    bool operator==(const PushMerges&) const = default;
};

// Reads the reply of an account push; anything that is not a text-to-text mapping is ignored
// (the push itself succeeded), so a missing or odd reply gives no merges.
PushMerges pushMergesFromJson(const std::optional<Json>& reply);

// One page of a pull.
struct PullReply {
    std::optional<std::string> verifier;  // none when the account has no key parameters (reset)
    long long cursor = 0;
    bool more = false;
    std::vector<ProfileRecord> profiles;
    std::vector<PlaylistRecord> playlists;
    std::vector<ProgressRecord> progress;
    std::vector<FavoriteRecord> favorites;
    std::vector<ProfileDataRecord> preferences;
    std::vector<ProfileDataRecord> sorting;
    std::vector<ProfileDataRecord> profileSettings;
    std::optional<SettingsRecord> settings;
};

// Reads a pull reply. Raises SyncError `server` "The sync service sent an unexpected reply."
// when it is not an object, "verifier" is neither a text nor null, "cursor" is not a number, "more" is
// present and not a boolean, a list is present and not an array, or a record lacks a member of
// its form or has one of the wrong type ("data" must be an object; "deleted" may be absent,
// meaning false). Numbers with a fraction are rounded; times outside the 64-bit range refused.
PullReply pullReplyFromJson(const Json& reply);

}  // namespace zuno
