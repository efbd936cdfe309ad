// The pull half of a sync: pages of remote records applied through the stores without
// journalling, in a fixed order, with the outbox deciding conflicts; and the merges an account
// push reports.

#include <algorithm>
#include <utility>

#include "base/text.h"
#include "data/catalog/browsing_repository.h"
#include "data/catalog/sort_preferences_store.h"
#include "data/catalog/sort_rules.h"
#include "data/providers/playlist_repository.h"
#include "data/records/error_text.h"
#include "data/records/validation.h"
#include "data/storage/active_playlist_store.h"
#include "data/storage/app_database.h"
#include "data/storage/playback_preferences_store.h"
#include "data/storage/profile_settings_store.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/storage/user_repository.h"
#include "data/sync/sync_engine.h"
#include "data/sync/sync_error.h"
#include "data/sync/sync_service_client.h"

namespace zuno {

// Each pair holds the remote id this device pushed and the id the service kept instead. Both
// become local ids first. If a different local row already answers to the kept id, the pushed row
// is removed; otherwise it stays and the kept id is mapped to it.
Task<void> SyncEngine::applyMerges(PushMerges merges) {
    for (const auto& [sent, held] : merges.profiles) {
        const auto sentLocal = state_.profiles.localId(sent);
        const auto candidate = state_.profiles.localId(held);
        if (candidate != sentLocal && profileExists(candidate)) {
            // This device already has the profile the service kept: drop the duplicate.
            co_await stores_.users.deleteProfile(sentLocal, false);
            removeProfileData(sentLocal);
        } else {
            state_.profiles.map(held, sentLocal);
        }
    }
    for (const auto& [sent, held] : merges.playlists) {
        const auto sentLocal = state_.playlists.localId(sent);
        const auto candidate = state_.playlists.localId(held);
        if (candidate == sentLocal || !database_.playlist(candidate)) {
            state_.playlists.map(held, sentLocal);
            continue;
        }
        // The selection moves to the surviving playlist before the duplicate goes, so the active
        // id does not name a removed row.
        if (stores_.activePlaylist.get() == sentLocal) stores_.activePlaylist.select(candidate, false);
        co_await stores_.playlists.remove(sentLocal, false);
        playlistRemoved_(sentLocal);
    }
    // Mappings changed in both loops live in state_ until this single save.
    state_.save(keyValues_);
}

Task<void> SyncEngine::pull() {
    while (true) {
        // The verifier is compared before anything from the page is applied, so a mismatch throws
        // with the cursor and the local data still as the previous page left them.
        auto page = co_await client_.pull(state_.cursor);
        // No verifier at all: the account was reset and has no passphrase yet.
        if (page.verifier != unlockedKeys().verifier) throw SyncError(SyncErrorKind::keyChanged, errorText::keyChanged);
        // Both values are copied out first, because the page is moved into applyPage.
        const auto cursor = page.cursor;
        const bool more = page.more;
        co_await applyPage(std::move(page));
        // Only now: a page that fails half-way is pulled again.
        state_.cursor = cursor;
        // applyPage has already saved the id maps under the old cursor. Stopping between the two
        // saves therefore repeats the page instead of skipping it.
        state_.save(keyValues_);
        if (!more) break;
    }
}

// The order carries dependencies. Profiles come first because favourites, preferences, sorting and
// profile settings are dropped when their profile does not exist here. Playlists come before the
// records that translate playlist ids, since applyPlaylist may map a remote id to an existing row.
// Settings come last because they may select a playlist from this same page.
Task<void> SyncEngine::applyPage(PullReply page) {
    for (auto& record : page.profiles) co_await applyProfile(std::move(record));
    for (auto& record : page.playlists) co_await applyPlaylist(std::move(record));
    for (auto& record : page.progress) co_await applyProgress(std::move(record));
    for (auto& record : page.favorites) co_await applyFavorite(std::move(record));
    for (const auto& record : page.preferences) applyPreferences(record);
    for (const auto& record : page.sorting) applySorting(record);
    for (const auto& record : page.profileSettings) applyProfileSettings(record);
    if (page.settings) applySettings(*page.settings);
    // The apply methods take keys out of the outbox one by one; the result is persisted once for
    // the whole page.
    outbox_.persist();
    state_.save(keyValues_);
}

// True only when a local change is queued and the remote one is strictly older. With a change
// queued at 2000, a remote time of 1999 gives true and 2000 gives false, so a tie goes to the
// remote value.
bool SyncEngine::pendingAndOlder(const std::string& key, long long updatedAt) const {
    auto at = outbox_.time(key);
    return at && updatedAt < *at;
}

bool SyncEngine::profileExists(const std::string& localId) const {
    auto profiles = stores_.users.profiles();
    return std::any_of(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == localId; });
}

// Both paths that delete a profile, applyMerges and applyProfile, clear its per-profile stores
// through here, so another store keyed by profile id needs its line in this method.
void SyncEngine::removeProfileData(const std::string& localId) {
    stores_.playbackPreferences.remove(localId);
    stores_.sortPreferences.remove(localId);
    stores_.profileSettings.remove(localId);
}

Task<void> SyncEngine::applyProfile(ProfileRecord record) {
    const auto local = state_.profiles.localId(record.id);
    const auto key = JournalKeys::profile(local);
    const bool exists = profileExists(local);
    // A remote deletion is handled before the pending test, so it wins over a queued local edit
    // whatever the times are.
    if (record.deleted) {
        if (exists) {
            co_await stores_.users.deleteProfile(local, false);
            removeProfileData(local);
        }
        // This runs even if no local row existed, so neither a queued change nor a mapping
        // outlives the deletion.
        outbox_.remove(key);
        state_.profiles.forget(record.id);
        co_return;
    }
    // A queued key without a local row means the profile was deleted here, and even a newer remote
    // edit must not bring it back. With a row, the times decide: queued at 500, a remote edit at
    // 400 is skipped and one at 700 goes on.
    if (outbox_.contains(key) && (!exists || pendingAndOlder(key, record.updatedAt))) co_return;
    if (!exists) {
        // A profile made here under the same name before the devices met takes the remote id
        // and keeps its own values, which its pending change then sends.
        const auto wanted = text::toLower(text::trim(record.name));
        // A candidate must still be queued and not yet mapped, so a profile already tied to a
        // remote one is not taken over. A remote " Kids " matches a local "kids".
        for (const auto& profile : stores_.users.profiles()) {
            if (text::toLower(profile.name) == wanted && outbox_.contains(JournalKeys::profile(profile.id)) &&
                !state_.profiles.mapped(profile.id)) {
                state_.profiles.map(record.id, profile.id);
                co_return;
            }
        }
    }
    // Here the remote value has won, so the queued key is cleared afterwards to keep push from
    // sending the same value back.
    co_await stores_.users.applyRemoteProfile(local, record.name, record.avatar);
    outbox_.remove(key);
}

Task<void> SyncEngine::applyPlaylist(PlaylistRecord record) {
    const auto local = state_.playlists.localId(record.id);
    const auto key = JournalKeys::playlist(local);
    const bool exists = database_.playlist(local).has_value();
    if (record.deleted) {
        if (exists) {
            // The selection is cleared before the row is removed, and playlistRemoved_ is called
            // once the removal has finished.
            if (stores_.activePlaylist.get() == local) stores_.activePlaylist.select(std::nullopt, false);
            co_await stores_.playlists.remove(local, false);
            playlistRemoved_(local);
        }
        outbox_.remove(key);
        state_.playlists.forget(record.id);
        co_return;
    }
    if (outbox_.contains(key) && (!exists || pendingAndOlder(key, record.updatedAt))) co_return;
    SyncDetails details;
    try {
        // The remote id goes in with the payload, the same id pushAccount gives to sealPlaylist;
        // the local id may differ from it.
        auto secret = openPlaylist(unlockedKeys(), record.id, record.payload);
        details = SyncDetails{secret.name, secret.url, secret.username, secret.password, secret.type};
    } catch (...) {
        co_return;  // sealed under another passphrase, or damaged: skipped, the cursor moves on
    }
    if (!exists) {
        // The same address and login added here before the devices met: no second copy.
        for (const auto& row : database_.allPlaylists()) {
            if (!outbox_.contains(JournalKeys::playlist(row.id)) || state_.playlists.mapped(row.id)) continue;
            auto mine = co_await stores_.playlists.syncDetails(row.id);
            // The fingerprint covers the address and the user name under the account keys, so a
            // copy with another name or password still matches. The queued key is left alone, and
            // the local row is pushed later under the mapped id.
            if (mine && playlistFingerprint(unlockedKeys(), mine->url, mine->username) == record.fingerprint) {
                state_.playlists.map(record.id, row.id);
                co_return;
            }
        }
    }
    RemoteResult result;
    try {
        result = co_await stores_.playlists.applyRemote(local, details);
    } catch (...) {
        co_return;  // refused by the repository: skipped like an unreadable payload
    }
    // Reached only after the repository took the record; both skips above leave a queued local
    // change in place.
    outbox_.remove(key);
    // Other results, such as a change that does not touch the connection, do not call
    // playlistChanged_.
    if (result == RemoteResult::created || result == RemoteResult::connection) playlistChanged_(local);
}

// The content id is rebuilt from the local playlist id, since the record carries just the provider
// reference: local playlist "p7" and reference "42" give "p7:42". The outbox is not touched, so a
// queued progress key stays and push later sends whatever row is then stored.
Task<void> SyncEngine::applyProgress(ProgressRecord record) {
    const auto playlistId = state_.playlists.localId(record.playlistId);
    // The newer update time always wins, whatever the outbox holds; the repository decides.
    PlaybackProgress progress{
        .profileId = state_.profiles.localId(record.profileId),
        .playlistId = playlistId,
        .contentId = playlistId + ":" + record.contentRef,
        .kind = contentKindFrom(record.kind),
        .positionMs = record.positionMs,
        .durationMs = record.durationMs,
        .updatedAt = record.updatedAt,
    };
    // Arguments are built before the await: GCC 12 destroys temporaries in an awaited call twice.
    co_await stores_.users.applyRemoteProgress(std::move(progress));
}

Task<void> SyncEngine::applyFavorite(FavoriteRecord record) {
    const auto profileId = state_.profiles.localId(record.profileId);
    const auto playlistId = state_.playlists.localId(record.playlistId);
    const auto contentId = playlistId + ":" + record.contentRef;
    const auto kind = contentKindFrom(record.kind);
    // The key is built from local ids, because that is how the stores report changes; remote ids
    // would not find the queued entry.
    const auto key = JournalKeys::favorite(profileId, playlistId, contentId, kind);
    if (pendingAndOlder(key, record.updatedAt) || !profileExists(profileId)) co_return;
    FavoriteRow row{profileId, playlistId, contentId, kind, record.createdAt};
    // One call serves both adding and removing, told apart by the deleted flag.
    co_await stores_.browsing.applyRemoteFavorite(std::move(row), record.deleted);
    outbox_.remove(key);
}

void SyncEngine::applyPreferences(const ProfileDataRecord& record) {
    const auto profileId = state_.profiles.localId(record.profileId);
    const auto key = JournalKeys::preferences(profileId);
    if (pendingAndOlder(key, record.updatedAt) || !profileExists(profileId)) return;
    try {
        stores_.playbackPreferences.save(profileId, PlaybackPreferencesStore::parsePreferences(record.data.dump()),
                                         false);
    } catch (const ValidationError&) {
        // Preferences this device cannot hold are left as they are.
    }
    // The key is cleared whether the values were saved or refused.
    outbox_.remove(key);
}

void SyncEngine::applySorting(const ProfileDataRecord& record) {
    const auto profileId = state_.profiles.localId(record.profileId);
    const auto key = JournalKeys::sorting(profileId);
    if (pendingAndOlder(key, record.updatedAt) || !profileExists(profileId)) return;
    stores_.sortPreferences.save(profileId, SortRules::parse(record.data), false);
    outbox_.remove(key);
}

void SyncEngine::applyProfileSettings(const ProfileDataRecord& record) {
    const auto profileId = state_.profiles.localId(record.profileId);
    const auto key = JournalKeys::profileSettings(profileId);
    if (pendingAndOlder(key, record.updatedAt) || !profileExists(profileId)) return;
    // The object is stored whole as JSON text, without being parsed into fields. A blank profile
    // id or data that is not an object writes nothing.
    if (!text::isBlank(profileId) && record.data.is_object()) {
        keyValues_.set(ProfileSettingsStore::key(profileId), record.data.dump());
    }
    outbox_.remove(key);
}

void SyncEngine::applySettings(const SettingsRecord& settings) {
    const auto key = JournalKeys::settings();
    if (pendingAndOlder(key, settings.updatedAt)) return;
    std::optional<std::string> local;
    if (settings.activePlaylistId) local = state_.playlists.localId(*settings.activePlaylistId);
    // An absent or blank id ends as an empty selection, so clearing the active playlist on one
    // device also clears it here.
    if (local && text::isBlank(*local)) local.reset();
    stores_.activePlaylist.select(local, false);
    outbox_.remove(key);
    // Sent without comparing the old and new selection, so listeners are also told when it stayed
    // the same.
    database_.changes().notify({Store::playlists});
}

}  // namespace zuno
