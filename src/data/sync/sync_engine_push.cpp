// The push half of a sync: the outbox read into records, the account push with its merges, then
// the record pushes in batches.

#include <algorithm>
#include <utility>

#include "data/catalog/sort_preferences_store.h"
#include "data/catalog/sort_rules.h"
#include "data/providers/playlist_repository.h"
#include "data/storage/active_playlist_store.h"
#include "data/storage/app_database.h"
#include "data/storage/playback_preferences_store.h"
#include "data/storage/profile_settings_store.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/storage/user_repository.h"
#include "data/sync/sync_engine.h"
#include "data/sync/sync_service_client.h"

namespace zuno {

namespace {

// The provider's reference: the content id without its playlist prefix; none when the id does
// not carry the prefix or has nothing after it.
std::optional<std::string> contentRef(const std::string& contentId, const std::string& playlistId) {
    // For playlist "p7" the prefix is "p7:", three characters long. "p7:42" gives "42", while
    // "p7:" fails the size test and "p8:42" fails the prefix test.
    const std::string prefix = playlistId + ":";
    if (contentId.size() <= prefix.size() || !contentId.starts_with(prefix)) return std::nullopt;
    return contentId.substr(prefix.size());
}

// An empty result means the favourite is no longer stored, which pushRecords sends as a deletion.
std::optional<FavoriteRow> favoriteRow(AppDatabase& database, const RecordEntry& entry) {
    auto statement = database.connection().prepare(
        "SELECT * FROM favorites WHERE profileId = ?1 AND playlistId = ?2 AND contentId = ?3 AND kind = ?4");
    statement.bind(1, entry.profileId).bind(2, entry.playlistId).bind(3, entry.contentId).bind(4, name(entry.kind));
    if (!statement.step()) return std::nullopt;
    return AppDatabase::favoriteRow(statement);
}

}  // namespace

// One outbox entry with its key already parsed. The key text is kept because the outbox is
// confirmed by key.
struct SyncEngine::PushItem {
    std::string key;
    // The time the change was queued. It is sent as the update time of the records, except for
    // progress, which carries the time of its own row.
    long long at = 0;
    JournalEntry entry;
};

// Keys and records travel together but need not match in number: a key whose value is gone adds no
// record and is still confirmed with the batch.
struct SyncEngine::Batch {
    std::vector<std::string> keys;
    RecordPush records;
};

// The account part must finish first. Its merges can remap profile and playlist ids or remove
// duplicates, and pushRecords translates its ids through those same maps.
Task<void> SyncEngine::push() {
    outbox_.beginPush();
    std::vector<PushItem> items;
    bool dropped = false;
    for (auto& [key, at] : outbox_.entries()) {
        auto entry = parseJournalKey(key);
        // A key that does not parse can never become a record, so it is dropped instead of staying
        // queued for every later push.
        if (!entry) {
            outbox_.remove(key);
            dropped = true;
            continue;
        }
        items.push_back(PushItem{key, at, std::move(*entry)});
    }
    if (dropped) outbox_.persist();
    co_await pushAccount(items);
    co_await pushRecords(items);
}

// Handles profile, playlist and settings entries and leaves the rest to pushRecords. Values are
// read from the stores now, so the queue supplies only the identity and the time of a change.
Task<void> SyncEngine::pushAccount(const std::vector<PushItem>& items) {
    AccountPush account;
    account.verifier = unlockedKeys().verifier;
    std::vector<std::string> noted;
    std::optional<std::vector<Profile>> localProfiles;
    for (const auto& item : items) {
        if (const auto* profile = std::get_if<ProfileEntry>(&item.entry)) {
            // The list is loaded at the first profile entry and reused for the others, so a push
            // without profile changes does not load it.
            if (!localProfiles) localProfiles = stores_.users.profiles();
            auto found = std::find_if(localProfiles->begin(), localProfiles->end(),
                                      [&](const Profile& p) { return p.id == profile->profileId; });
            const auto remote = state_.profiles.remoteId(profile->profileId);
            if (found != localProfiles->end()) {
                account.profiles.push_back({remote, found->name, found->avatar, item.at, false});
            } else {
                // A queued profile that is no longer in the list was deleted here. The name and
                // avatar are only fillers, and the last field marks the deletion.
                account.profiles.push_back({remote, "-", 0, item.at, true});
            }
            noted.push_back(item.key);
        } else if (const auto* playlist = std::get_if<PlaylistEntry>(&item.entry)) {
            const auto remote = state_.playlists.remoteId(playlist->playlistId);
            auto details = co_await stores_.playlists.syncDetails(playlist->playlistId);
            if (details) {
                PlaylistSecret secret{details->name, details->url, details->username, details->password, details->type};
                // applyPlaylist on another device compares this fingerprint with its own rows, so
                // both sides must compute it from the same two fields.
                account.playlists.push_back({remote, playlistFingerprint(unlockedKeys(), details->url, details->username),
                                             sealPlaylist(unlockedKeys(), remote, secret), item.at, false});
            } else if (!database_.playlist(playlist->playlistId)) {
                // The row test separates a deleted playlist from one that exists but yields no
                // details; without it the latter would be announced as deleted.
                account.playlists.push_back({remote, "-", "", item.at, true});
            }
            // A file playlist, or one whose login does not open here, is not sent.
            noted.push_back(item.key);
        } else if (std::holds_alternative<SettingsEntry>(item.entry)) {
            // No active playlist is sent as an empty id, so a cleared selection reaches the other
            // devices too.
            auto active = stores_.activePlaylist.get();
            account.settings = SettingsRecord{
                active ? std::optional<std::string>(state_.playlists.remoteId(*active)) : std::nullopt, item.at};
            noted.push_back(item.key);
        }
    }
    // The verifier alone is no reason for a request; with nothing collected, the noted keys are
    // just confirmed.
    if (!account.profiles.empty() || !account.playlists.empty() || account.settings) {
        // Arguments are built before the await: GCC 12 destroys temporaries in an awaited call twice.
        Json changes = toJson(account);
        auto reply = co_await client_.push(std::move(changes));
        PushMerges merges = pushMergesFromJson(reply);
        co_await applyMerges(std::move(merges));
    }
    // Confirmed only after the reply's merges are applied. An exception before this point leaves
    // the noted keys unconfirmed.
    outbox_.confirm(noted);
}

Task<void> SyncEngine::pushRecords(const std::vector<PushItem>& items) {
    Batch batch;
    for (const auto& item : items) {
        auto& records = batch.records;
        if (const auto* record = std::get_if<RecordEntry>(&item.entry)) {
            // An id without a usable reference produces no record, yet its key still joins the
            // batch and is confirmed.
            auto ref = contentRef(record->contentId, record->playlistId);
            const auto profileId = state_.profiles.remoteId(record->profileId);
            const auto playlistId = state_.playlists.remoteId(record->playlistId);
            const std::string kind(name(record->kind));
            if (!record->favorite) {
                auto progress =
                    database_.progress(record->profileId, record->playlistId, record->contentId, record->kind);
                // With no stored row there is nothing to send, and a progress deletion is not
                // announced.
                if (ref && progress) {
                    records.progress.push_back({profileId, playlistId, *ref, kind, progress->positionMs,
                                                progress->durationMs, progress->updatedAt});
                }
            } else if (ref) {
                auto row = favoriteRow(database_, *record);
                // A row created at 400 and queued at 900 is sent as created 400, updated 900.
                // Without a row both times are 900 and the last field marks the deletion.
                records.favorites.push_back(
                    {profileId, playlistId, *ref, kind, row ? row->createdAt : item.at, item.at, !row.has_value()});
            }
        } else if (const auto* preferences = std::get_if<PreferencesEntry>(&item.entry)) {
            // The stored text is parsed and encoded again, so the record has the encoder's form
            // and not the raw stored text.
            if (auto stored = keyValues_.get(PlaybackPreferencesStore::key(preferences->profileId))) {
                auto value = PlaybackPreferencesStore::parsePreferences(*stored);
                records.preferences.push_back({state_.profiles.remoteId(preferences->profileId),
                                               Json::parse(PlaybackPreferencesStore::encode(value)), item.at});
            }
        } else if (const auto* sorting = std::get_if<SortingEntry>(&item.entry)) {
            // The stored key is checked first, so a profile that never saved sorting rules sends
            // none.
            if (keyValues_.get(SortPreferencesStore::key(sorting->profileId))) {
                records.sorting.push_back({state_.profiles.remoteId(sorting->profileId),
                                           SortRules::encode(stores_.sortPreferences.read(sorting->profileId)),
                                           item.at});
            }
        } else if (const auto* settings = std::get_if<ProfileSettingsEntry>(&item.entry)) {
            if (auto stored = stores_.profileSettings.readStored(settings->profileId)) {
                records.profileSettings.push_back({state_.profiles.remoteId(settings->profileId), *stored, item.at});
            }
        } else {
            continue;  // went with the account part
        }
        batch.keys.push_back(item.key);
        // The limit counts keys, and each key adds at most one record, so a batch holds no more
        // than batchKeys records. If the limit were 2, five keys would go as 2, 2 and 1, the last
        // through the call after the loop.
        if (batch.keys.size() == batchKeys) co_await flush(batch);
    }
    if (!batch.keys.empty()) co_await flush(batch);
}

// Sends one batch and confirms its keys afterwards. A batch of keys without records is confirmed
// with no request.
Task<void> SyncEngine::flush(Batch& batch) {
    const auto& records = batch.records;
    if (!records.progress.empty() || !records.favorites.empty() || !records.preferences.empty() ||
        !records.sorting.empty() || !records.profileSettings.empty()) {
        // Set for each batch, because the reset at the end also clears the verifier.
        batch.records.verifier = unlockedKeys().verifier;
        // A failure stops the sync here: this batch and the ones after it stay queued.
        Json changes = toJson(batch.records);
        co_await client_.push(std::move(changes));
    }
    outbox_.confirm(batch.keys);
    // Keys and records are emptied together, so the next batch does not send these again.
    batch = Batch{};
}

}  // namespace zuno
