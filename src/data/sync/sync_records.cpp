/*
 * Translates between the record structs and the service's JSON, strictly for pulls and leniently
 * for push replies. Reading a pull goes from pullReplyFromJson through list to one reader per
 * record type, and these use the small typed getters, which raise the same SyncError for any
 * misfit, so a page is returned whole or not at all. Writing goes the other way, with arrayOf
 * choosing the toJson overload by record type. The member names in a reader and its toJson must
 * stay in step, as both sides speak the same format.
 */
#include "data/sync/sync_records.h"

#include <cmath>

#include "data/records/error_text.h"
#include "data/sync/sync_error.h"

namespace zuno {
namespace {

[[noreturn]] void unexpected() { throw SyncError(SyncErrorKind::server, errorText::syncReply); }

// An absent member and an explicit null look the same to callers. The shared null is static
// because a reference to it is returned.
const Json& member(const Json& object, const char* name) {
    static const Json missing;
    auto found = object.find(name);
    return found == object.end() ? missing : *found;
}

std::string text(const Json& object, const char* name) {
    const Json& value = member(object, name);
    if (!value.is_string()) unexpected();
    return value.get<std::string>();
}

// Accepts whole numbers and floats, the latter rounded half away from zero: 12.5 gives 13 and
// -12.5 gives -13. Null, and so an absent member, is refused, which makes each field read through
// here mandatory.
long long integer(const Json& value) {
    if (value.is_number_integer()) {
        // The JSON library keeps large positive integers as unsigned; one above 2^63 - 1 would
        // turn negative in a long long, so it is refused.
        if (value.is_number_unsigned() && value.get<unsigned long long>() > 0x7fffffffffffffffULL) unexpected();
        return value.get<long long>();
    }
    if (!value.is_number_float()) unexpected();
    const double rounded = std::round(value.get<double>());
    // The largest double below 2^63, so the conversion is defined.
    if (!std::isfinite(rounded) || rounded < -9.2233720368547748e18 || rounded > 9.2233720368547748e18) unexpected();
    return static_cast<long long>(rounded);
}

long long integer(const Json& object, const char* name) { return integer(member(object, name)); }

// Absent or null means false, but a 0 or 1 in place of a boolean is refused.
bool flag(const Json& object, const char* name) {
    const Json& value = member(object, name);
    if (value.is_null()) return false;
    if (!value.is_boolean()) unexpected();
    return value.get<bool>();
}

// An absent or null list is an empty one. A single bad element raises and discards the records
// read before it, so a caller never works with part of a list.
template <typename Record, typename Read>
std::vector<Record> list(const Json& reply, const char* name, Read read) {
    const Json& value = member(reply, name);
    std::vector<Record> records;
    if (value.is_null()) return records;
    if (!value.is_array()) unexpected();
    records.reserve(value.size());
    for (const Json& element : value) {
        if (!element.is_object()) unexpected();
        records.push_back(read(element));
    }
    return records;
}

ProfileRecord profileFrom(const Json& e) {
    const long long avatar = integer(e, "avatar");
    // Checked before narrowing: 3000000000 fits a long long but not an int, and the cast would
    // change its value.
    if (avatar < INT32_MIN || avatar > INT32_MAX) unexpected();
    return {text(e, "id"), text(e, "name"), static_cast<int>(avatar), integer(e, "updated_at"), flag(e, "deleted")};
}

PlaylistRecord playlistFrom(const Json& e) {
    return {text(e, "id"), text(e, "fingerprint"), text(e, "payload"), integer(e, "updated_at"), flag(e, "deleted")};
}

ProgressRecord progressFrom(const Json& e) {
    return {text(e, "profile_id"), text(e, "playlist_id"), text(e, "content_ref"), text(e, "kind"),
            integer(e, "position_ms"), integer(e, "duration_ms"), integer(e, "updated_at")};
}

FavoriteRecord favoriteFrom(const Json& e) {
    return {text(e, "profile_id"), text(e, "playlist_id"), text(e, "content_ref"), text(e, "kind"),
            integer(e, "created_at"), integer(e, "updated_at"), flag(e, "deleted")};
}

ProfileDataRecord dataFrom(const Json& e) {
    // Only the outer shape is checked; the object's contents are passed on as they came.
    const Json& data = member(e, "data");
    if (!data.is_object()) unexpected();
    return {text(e, "profile_id"), data, integer(e, "updated_at")};
}

SettingsRecord settingsFrom(const Json& e) {
    // No active playlist is a valid state, so null or absence leaves the optional empty.
    // "updated_at" is still required.
    const Json& active = member(e, "active_playlist_id");
    SettingsRecord record;
    if (!active.is_null()) {
        if (!active.is_string()) unexpected();
        record.activePlaylistId = active.get<std::string>();
    }
    record.updatedAt = integer(e, "updated_at");
    return record;
}

Json toJson(const ProfileRecord& r) {
    // A braced list of pairs that each begin with a string becomes a JSON object. An element of
    // another shape would turn the whole list into an array.
    return {{"id", r.id}, {"name", r.name}, {"avatar", r.avatar}, {"updated_at", r.updatedAt}, {"deleted", r.deleted}};
}

Json toJson(const PlaylistRecord& r) {
    return {{"id", r.id},
            {"fingerprint", r.fingerprint},
            {"payload", r.payload},
            {"updated_at", r.updatedAt},
            {"deleted", r.deleted}};
}

Json toJson(const SettingsRecord& r) {
    // An empty choice is sent as an explicit null instead of being left out, so the record also
    // conveys that no playlist is active.
    return {{"active_playlist_id", r.activePlaylistId ? Json(*r.activePlaylistId) : Json(nullptr)},
            {"updated_at", r.updatedAt}};
}

Json toJson(const ProgressRecord& r) {
    return {{"profile_id", r.profileId}, {"playlist_id", r.playlistId}, {"content_ref", r.contentRef},
            {"kind", r.kind},            {"position_ms", r.positionMs}, {"duration_ms", r.durationMs},
            {"updated_at", r.updatedAt}};
}

Json toJson(const FavoriteRecord& r) {
    return {{"profile_id", r.profileId}, {"playlist_id", r.playlistId}, {"content_ref", r.contentRef},
            {"kind", r.kind},            {"created_at", r.createdAt},   {"updated_at", r.updatedAt},
            {"deleted", r.deleted}};
}

Json toJson(const ProfileDataRecord& r) {
    return {{"profile_id", r.profileId}, {"data", r.data}, {"updated_at", r.updatedAt}};
}

// An empty vector gives [] and not null, because the array is created before the loop.
template <typename Record>
Json arrayOf(const std::vector<Record>& records) {
    Json array = Json::array();
    for (const auto& record : records) array.push_back(toJson(record));
    return array;
}

// Never raises for an odd shape, unlike the getters above: {"a": "b", "c": 5} gives a mapped to b
// and drops c, and a missing member gives an empty map.
std::map<std::string, std::string> idMap(const Json& reply, const char* name) {
    std::map<std::string, std::string> ids;
    const Json& value = member(reply, name);
    if (!value.is_object()) return ids;
    for (const auto& [sent, held] : value.items()) {
        if (held.is_string()) ids.emplace(sent, held.get<std::string>());
    }
    return ids;
}

}  // namespace

Json toJson(const AccountPush& push) {
    return {{"verifier", push.verifier},
            {"profiles", arrayOf(push.profiles)},
            {"playlists", arrayOf(push.playlists)},
            {"settings", push.settings ? toJson(*push.settings) : Json(nullptr)}};
}

Json toJson(const RecordPush& push) {
    Json changes{{"verifier", push.verifier},
                 {"progress", arrayOf(push.progress)},
                 {"favorites", arrayOf(push.favorites)},
                 {"preferences", arrayOf(push.preferences)}};
    if (!push.sorting.empty()) changes["sorting"] = arrayOf(push.sorting);
    if (!push.profileSettings.empty()) changes["profile_settings"] = arrayOf(push.profileSettings);
    return changes;
}

PushMerges pushMergesFromJson(const std::optional<Json>& reply) {
    PushMerges merges;
    if (!reply || !reply->is_object()) return merges;
    merges.profiles = idMap(*reply, "profiles");
    merges.playlists = idMap(*reply, "playlists");
    return merges;
}

PullReply pullReplyFromJson(const Json& reply) {
    if (!reply.is_object()) unexpected();
    PullReply page;
    // Null is sorted out first because text() refuses it; any other non-text value still raises
    // there.
    if (const Json& verifier = member(reply, "verifier"); !verifier.is_null()) page.verifier = text(reply, "verifier");
    page.cursor = integer(reply, "cursor");
    page.more = flag(reply, "more");
    page.profiles = list<ProfileRecord>(reply, "profiles", profileFrom);
    page.playlists = list<PlaylistRecord>(reply, "playlists", playlistFrom);
    page.progress = list<ProgressRecord>(reply, "progress", progressFrom);
    page.favorites = list<FavoriteRecord>(reply, "favorites", favoriteFrom);
    page.preferences = list<ProfileDataRecord>(reply, "preferences", dataFrom);
    page.sorting = list<ProfileDataRecord>(reply, "sorting", dataFrom);
    page.profileSettings = list<ProfileDataRecord>(reply, "profile_settings", dataFrom);
    // Absent or null settings leave the optional empty, which a caller can tell apart from
    // settings that arrived without an active playlist.
    const Json& settings = member(reply, "settings");
    if (!settings.is_null()) {
        if (!settings.is_object()) unexpected();
        page.settings = settingsFrom(settings);
    }
    return page;
}

}  // namespace zuno
