#pragma once

// SyncEngine: keeps playlists (logins sealed end to end), profiles, watch progress, favourites,
// playback, sort and per-profile settings and the active playlist the same on every device of
// one account. The interface signs in, unlocks, signs out and resets through it; it is the
// journal of every synchronised store, owns the outbox, pushes local changes and pulls remote
// ones through the service client, maps ids between devices and settles conflicts by time.
// Runs on the main loop; only the process that holds the data directory's background lock
// starts it. Every timer runs on the injected clock.
//
// User actions never raise: a failure ends as the status error (its own message for SyncError
// and ValidationError). Syncs never raise either; the periodic timer retries them.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/listener_list.h"
#include "base/mutex.h"
#include "base/task.h"
#include "base/task_scope.h"
#include "data/records/catalog.h"
#include "data/sync/sync_crypto.h"
#include "data/sync/sync_journal.h"
#include "data/sync/sync_key_derivation.h"
#include "data/sync/sync_outbox.h"
#include "data/sync/sync_records.h"
#include "data/sync/sync_session.h"
#include "data/sync/sync_state.h"
#include "data/sync/sync_status.h"

namespace zuno {

class ActivePlaylistStore;
class AppDatabase;
class BrowsingRepository;
class CredentialCipher;
class PlaybackPreferencesStore;
class PlaylistRepository;
class ProfileSettingsStore;
class SortPreferencesStore;
class SqliteKeyValueStore;
class SyncServiceClient;
class UserRepository;

class SyncEngine final : public SyncJournal {
public:
    static constexpr const char* keysKey = "zuno_sync:keys";
    static constexpr long long periodMs = 60000;
    static constexpr long long pushDelayMs = 1500;
    static constexpr long long progressPushDelayMs = 30000;
    static constexpr long long foregroundAfterMs = 15000;
    static constexpr std::size_t batchKeys = 250;

    // The stores whose data follows the user, written back without journalling.
    struct Stores {
        UserRepository& users;
        PlaylistRepository& playlists;
        BrowsingRepository& browsing;
        PlaybackPreferencesStore& playbackPreferences;
        ActivePlaylistStore& activePlaylist;
        SortPreferencesStore& sortPreferences;
        ProfileSettingsStore& profileSettings;
    };
    // Given a local playlist id; called without waiting for anything they start.
    using PlaylistCallback = std::function<void(std::string playlistId)>;

    // Everything given must outlive the engine. Loads the sync state and the outbox.
    SyncEngine(SyncServiceClient& client, CredentialCipher& cipher, AppDatabase& database, SqliteKeyValueStore& keyValues,
               Stores stores, Clock& clock, PlaylistCallback playlistChanged, PlaylistCallback playlistRemoved);
    ~SyncEngine() override;
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    // Makes the engine the journal of every store it was given (until then they keep none).
    void journalStores();

    const SyncStatus& status() const noexcept { return status_; }
    // The listener is called with no arguments after every status change; returns the cancel.
    std::function<void()> subscribe(std::function<void()> listener);

    // Decides the first phase and, when signed in and unlocked, starts a sync unless `syncAtOnce`
    // is false (a command-line look at the status). Once, at start.
    Task<void> start(bool syncAtOnce = true);
    // Cancels the periodic and the push timer.
    void stop();

    // User actions; a second one while one runs is ignored.
    Task<void> sendCode(std::string email);
    void cancelCode();
    Task<void> verifyCode(std::string code);
    Task<void> unlock(std::string passphrase);
    // `keys` none: the pairing carried no usable keys.
    Task<void> signInWithPairing(std::string tokenType, std::string tokenHash, std::optional<SyncKeys> keys);
    Task<void> signOut();
    // Erases the account's key parameters and records at the service (a forgotten passphrase).
    Task<void> resetAccount();

    // One sync (push, then pull); queued behind a running one. Does nothing unless ready.
    Task<void> syncNow();
    // Syncs when ready and the last sync ended more than 15 seconds ago.
    void onForeground();

    void record(const std::string& key, long long at) override;

    // What the engine keeps, for the tool and tests.
    const SyncOutbox& outbox() const noexcept { return outbox_; }
    const SyncState& state() const noexcept { return state_; }
    const std::optional<SyncKeys>& keys() const noexcept { return keys_; }

private:
    struct PushItem;
    struct Batch;

    template <typename Action>
    Task<void> step(Action action);
    void fail(const std::exception_ptr& failure);
    void applyAuthLoss(const std::exception_ptr& failure);
    void setStatus(SyncStatus status);

    Task<void> doSendCode(std::string email);
    Task<void> doVerifyCode(std::string code);
    Task<Session> verifyAlone(std::string email, std::string code);
    Task<Session> verifyTokenAlone(std::string tokenType, std::string tokenHash);
    Task<void> resetAlone();
    Task<void> doUnlock(std::string passphrase);
    Task<void> doSignInWithPairing(std::string tokenType, std::string tokenHash, std::optional<SyncKeys> keys);
    Task<void> doSignOut();
    Task<void> doResetAccount();

    void switchAccount(const std::string& userId);
    Task<std::optional<SyncKeys>> loadKeys(std::string userId);
    Task<void> storeKeys(std::string userId, SyncKeys keys);
    // Stores and uses keys this device has just derived or received, and starts a full push.
    Task<void> adoptKeys(std::string userId, SyncKeys keys, std::optional<std::string> email);
    void removeStoredKeys();
    Task<void> becomeReadyOrLocked(std::string userId, std::optional<std::string> email, bool syncAtOnce = true);
    void becomeReady(std::optional<std::string> email);
    Task<void> refreshPassphraseExists();

    Task<void> syncLocked();
    void queueEverything(const std::vector<PlaybackProgress>& progress);
    Task<void> push();
    Task<void> pushAccount(const std::vector<PushItem>& items);
    Task<void> pushRecords(const std::vector<PushItem>& items);
    Task<void> flush(Batch& batch);
    Task<void> applyMerges(PushMerges merges);
    Task<void> pull();
    Task<void> applyPage(PullReply page);
    Task<void> applyProfile(ProfileRecord record);
    Task<void> applyPlaylist(PlaylistRecord record);
    Task<void> applyProgress(ProgressRecord record);
    Task<void> applyFavorite(FavoriteRecord record);
    void applyPreferences(const ProfileDataRecord& record);
    void applySorting(const ProfileDataRecord& record);
    void applyProfileSettings(const ProfileDataRecord& record);
    void applySettings(const SettingsRecord& settings);
    // The keys a running sync works with; raises when they went (sign-out, another account).
    const SyncKeys& unlockedKeys() const;
    bool pendingAndOlder(const std::string& key, long long updatedAt) const;
    bool profileExists(const std::string& localId) const;
    void removeProfileData(const std::string& localId);
    void lockAfterKeyChange();

    void startPeriodic();
    void stopTimers();
    void schedulePush(long long delayMs);
    // A sync started by a timer or the foreground: while one such sync waits for its turn, the
    // next is dropped, since the waiting one will carry its work.
    void spawnSync();
    Task<void> syncSoon();

    SyncServiceClient& client_;
    CredentialCipher& cipher_;
    AppDatabase& database_;
    SqliteKeyValueStore& keyValues_;
    Stores stores_;
    Clock& clock_;
    PlaylistCallback playlistChanged_;
    PlaylistCallback playlistRemoved_;

    SyncState state_;
    SyncOutbox outbox_;
    SyncKeyDerivation derivation_;
    std::optional<SyncKeys> keys_;
    std::optional<std::string> pendingEmail_;
    SyncStatus status_;
    ListenerList<> listeners_;
    Mutex syncLock_;
    bool syncWaiting_ = false;  // a timer's sync is started and has not yet taken the lock
    std::optional<MonotonicTime> pushDeadline_;
    // Last: their tasks go before the state they use.
    TaskScope pushTimer_;
    TaskScope periodic_;
    TaskScope work_;
};

}  // namespace zuno
