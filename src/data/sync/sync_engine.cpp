/*
 * Runs the account life of sync and decides when a pass may run. User actions go through step(),
 * which turns exceptions into the status error, and end in becomeReady() or in the locked or
 * signed-out phase. Store changes arrive in record(), wait in the outbox and reach syncLocked()
 * through the push timer, the periodic timer or a direct call. All passes hold syncLock_, as do
 * the sign-in calls, sign-out and the reset request. keys_, state_, outbox_ and status_ are shared
 * by all these paths, so code that resumes after an await has to look at them afresh.
 */
#include "data/sync/sync_engine.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

#include "base/regex.h"
#include "base/text.h"
#include "data/catalog/browsing_repository.h"
#include "data/catalog/sort_preferences_store.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/playlist_repository.h"
#include "data/records/error_text.h"
#include "data/records/validation.h"
#include "data/storage/active_playlist_store.h"
#include "data/storage/app_database.h"
#include "data/storage/playback_preferences_store.h"
#include "data/storage/profile_settings_store.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/storage/user_repository.h"
#include "data/sync/sync_error.h"
#include "data/sync/sync_service_client.h"

namespace zuno {

namespace {

// Rethrowing is the way to see the type inside an exception_ptr. The pointer must not be null,
// which callers ensure by testing it first; a failure that is no SyncError has no kind and gives
// false.
bool isKind(const std::exception_ptr& failure, SyncErrorKind kind) {
    try {
        std::rethrow_exception(failure);
    } catch (const SyncError& error) {
        return error.kind() == kind;
    } catch (...) {
        return false;
    }
}

// Only the two error types that carry a user message show their own text. Anything else becomes
// the general sync failure text, so internal details do not reach the interface. As in isKind, the
// pointer must not be null.
UserMessage messageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SyncError& error) {
        return error.userMessage();
    } catch (const ValidationError& error) {
        return error.userMessage();
    } catch (...) {
        return UserMessage(errorText::syncFailed);
    }
}

// The profile ids of every key under `prefix` in the key-value store.
std::vector<std::string> idsWithPrefix(const SqliteKeyValueStore& keyValues, const std::string& prefix) {
    std::vector<std::string> ids;
    // Callers pass the store's key for an empty id as the prefix, so cutting that length off
    // leaves the bare id: with prefix "a:" the key "a:7" gives "7".
    for (const auto& key : keyValues.keysWithPrefix(prefix)) ids.push_back(key.substr(prefix.size()));
    return ids;
}

}  // namespace

// State and outbox are read here, synchronously, but the keys are not: opening them has to be
// awaited, so keys_ stays empty until start() or a sign-in loads them. A record() before that is
// dropped.
SyncEngine::SyncEngine(SyncServiceClient& client, CredentialCipher& cipher, AppDatabase& database,
                       SqliteKeyValueStore& keyValues, Stores stores, Clock& clock, PlaylistCallback playlistChanged,
                       PlaylistCallback playlistRemoved)
    : client_(client),
      cipher_(cipher),
      database_(database),
      keyValues_(keyValues),
      stores_(stores),
      clock_(clock),
      playlistChanged_(std::move(playlistChanged)),
      playlistRemoved_(std::move(playlistRemoved)),
      state_(SyncState::load(keyValues)),
      outbox_(keyValues) {
    // Lets the interface show the time of the last sync before start() has run.
    status_.lastSyncAt = state_.lastSyncAt;
}

SyncEngine::~SyncEngine() = default;

void SyncEngine::journalStores() {
    stores_.users.setJournal(*this);
    stores_.playlists.setJournal(*this);
    stores_.browsing.setJournal(*this);
    stores_.playbackPreferences.setJournal(*this);
    stores_.activePlaylist.setJournal(*this);
    stores_.sortPreferences.setJournal(*this);
    stores_.profileSettings.setJournal(*this);
}

std::function<void()> SyncEngine::subscribe(std::function<void()> listener) {
    return listeners_.add(std::move(listener));
}

// The one place that changes status_ once the engine is built. Callers copy status_, alter the
// copy and hand it in; the copy must be taken after the last await, or it would undo changes made
// meanwhile. An equal status notifies nobody, and listeners run after the assignment, so they read
// the new value.
void SyncEngine::setStatus(SyncStatus status) {
    if (status == status_) return;
    status_ = std::move(status);
    listeners_.notify();
}

// ---- Phases and user actions ----

Task<void> SyncEngine::start(bool syncAtOnce) {
    if (!client_.configured()) {
        auto next = status_;
        next.phase = SyncPhase::unavailable;
        setStatus(next);
        co_return;
    }
    std::optional<Session> session;
    // A failure to read the session counts as having none: the engine ends signed out, and start()
    // does not raise.
    try {
        session = co_await client_.currentSession();
    } catch (...) {
    }
    if (!session) {
        // An expired session keeps this device's keys, so that changes keep being queued for the
        // next sign-in as the same account.
        if (state_.userId) keys_ = co_await loadKeys(*state_.userId);
        auto next = status_;
        next.phase = SyncPhase::signedOut;
        next.email.reset();
        setStatus(next);
        co_return;
    }
    co_await becomeReadyOrLocked(session->userId, session->email, syncAtOnce);
}

// Wraps every user action except cancelCode(). The action is a task that has not begun, so its
// input checks also run inside the try and end as a status error. Busy is set before the first
// await, which is what makes a second action see it and return.
template <typename Action>
Task<void> SyncEngine::step(Action action) {
    if (status_.busy) co_return;  // the unstarted action is dropped
    auto next = status_;
    next.busy = true;
    next.error.reset();
    setStatus(next);
    std::exception_ptr failure;
    try {
        co_await std::move(action);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) fail(failure);
    // Copied again, since the action and fail() have changed status_ since the first copy; reusing
    // that one would bring back the old phase and lose the error.
    auto done = status_;
    done.busy = false;
    setStatus(done);
}

// The message is set before the auth check, and applyAuthLoss copies the status with it, so a user
// who is signed out by a failure still sees why.
void SyncEngine::fail(const std::exception_ptr& failure) {
    auto next = status_;
    next.error = messageOf(failure);
    setStatus(next);
    applyAuthLoss(failure);
}

void SyncEngine::applyAuthLoss(const std::exception_ptr& failure) {
    // While a code is awaited, an auth failure leaves the phase alone, so that the user can enter
    // the code again instead of starting over.
    if (!isKind(failure, SyncErrorKind::auth) || status_.phase == SyncPhase::codeSent) return;
    // Keys, state and outbox stay: changes keep being queued for this account.
    stopTimers();
    auto next = status_;
    next.phase = SyncPhase::signedOut;
    next.email.reset();
    setStatus(next);
}

Task<void> SyncEngine::sendCode(std::string email) { return step(doSendCode(std::move(email))); }
Task<void> SyncEngine::verifyCode(std::string code) { return step(doVerifyCode(std::move(code))); }
Task<void> SyncEngine::unlock(std::string passphrase) { return step(doUnlock(std::move(passphrase))); }
Task<void> SyncEngine::signOut() { return step(doSignOut()); }
Task<void> SyncEngine::resetAccount() { return step(doResetAccount()); }

Task<void> SyncEngine::signInWithPairing(std::string tokenType, std::string tokenHash, std::optional<SyncKeys> keys) {
    return step(doSignInWithPairing(std::move(tokenType), std::move(tokenHash), std::move(keys)));
}

Task<void> SyncEngine::doSendCode(std::string email) {
    email = text::toLower(text::trim(email));
    static const Regex pattern(R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)");
    check(pattern.test(email), errorText::email);
    // The address is remembered and the phase moves on only after the service has accepted the
    // request; if the call raises, both stay as they were.
    co_await client_.sendCode(email);
    pendingEmail_ = email;
    auto next = status_;
    next.phase = SyncPhase::codeSent;
    next.email = email;
    setStatus(next);
}

// Does not go through step(), so it works at once, even while another action is busy.
void SyncEngine::cancelCode() {
    pendingEmail_.reset();
    auto next = status_;
    next.phase = SyncPhase::signedOut;
    next.email.reset();
    next.error.reset();
    setStatus(next);
}

Task<void> SyncEngine::doVerifyCode(std::string code) {
    std::string digits;
    for (char c : code) {
        // Spaces inside a pasted code are dropped, so "123 456" becomes "123456" and passes the 6
        // to 10 digit check. The cast is needed because isspace is undefined for negative char
        // values.
        if (!std::isspace(static_cast<unsigned char>(c))) digits.push_back(c);
    }
    static const Regex pattern(R"(^\d{6,10}$)");
    check(pattern.test(digits), errorText::codeMissing);
    check(pendingEmail_.has_value(), errorText::requestCode);
    // A copy, because cancelCode() may clear pendingEmail_ while this action waits for the lock or
    // the service.
    std::string email = *pendingEmail_;
    // A named action: GCC 12 destroys temporaries in an awaited call twice.
    auto verify = [this, email = std::move(email), digits = std::move(digits)] { return verifyAlone(email, digits); };
    auto session = co_await syncLock_.withLock(std::move(verify));
    pendingEmail_.reset();
    // Must come before the keys are loaded: for another account it wipes the old keys, state and
    // outbox, while for the same account it keeps them, so queued changes survive a new sign-in.
    switchAccount(session.userId);
    co_await becomeReadyOrLocked(session.userId, session.email);
}

Task<void> SyncEngine::doUnlock(std::string passphrase) {
    std::optional<Session> session = co_await client_.currentSession();
    if (!session) throw SyncError(SyncErrorKind::auth, errorText::signInToSync);
    auto parameters = co_await client_.keyParameters();
    std::optional<SyncKeys> adopted;
    if (!parameters) {
        // The account's first passphrase.
        checkNewPassphrase(passphrase);
        auto salt = newSalt();
        auto keys = co_await derivation_.derive(passphrase, salt, syncCrypto::newKeyIterations);
        // Arguments are built before the await: GCC 12 destroys temporaries in an awaited call twice.
        KeyParameters created{salt, syncCrypto::newKeyIterations, keys.verifier};
        // A false result means that parameters already exist. The keys derived above are then
        // dropped and derived again below with the stored salt, so two devices that typed the same
        // passphrase at the same moment still end with equal keys.
        const bool made = co_await client_.createKeyParameters(std::move(created));
        if (made) {
            adopted = std::move(keys);
        } else {
            // Another device was faster: its passphrase decides.
            parameters = co_await client_.keyParameters();
        }
    }
    if (!adopted) {
        if (!parameters) throw SyncError(SyncErrorKind::server, errorText::readSyncSettings);
        auto keys = co_await derivation_.derive(passphrase, parameters->salt, parameters->iterations);
        // The verifier shows a wrong passphrase before anything local is touched: keys, state and
        // outbox change only from switchAccount on. The error kind is locked, not auth, so fail()
        // shows the message without signing the user out.
        if (keys.verifier != parameters->verifier) {
            auto next = status_;
            next.passphraseExists = true;
            setStatus(next);
            throw SyncError(SyncErrorKind::locked, errorText::wrongPassphrase);
        }
        adopted = std::move(keys);
    }
    switchAccount(session->userId);
    Task<void> adopting = adoptKeys(session->userId, std::move(*adopted), session->email);
    co_await std::move(adopting);
}

Task<void> SyncEngine::doSignInWithPairing(std::string tokenType, std::string tokenHash, std::optional<SyncKeys> keys) {
    auto verify = [this, tokenType = std::move(tokenType), tokenHash = std::move(tokenHash)] {
        return verifyTokenAlone(tokenType, tokenHash);
    };
    auto session = co_await syncLock_.withLock(std::move(verify));
    pendingEmail_.reset();
    switchAccount(session.userId);
    // Handed-over keys are used only if their verifier equals the one the service holds now. Keys
    // from before a reset, or an account without parameters, fall through to the stored keys or
    // the locked phase.
    if (keys) {
        auto parameters = co_await client_.keyParameters();
        if (parameters && parameters->verifier == keys->verifier) {
            Task<void> adopting = adoptKeys(session.userId, std::move(*keys), session.email);
            co_await std::move(adopting);
            co_return;
        }
    }
    co_await becomeReadyOrLocked(session.userId, session.email);
}

Task<void> SyncEngine::doSignOut() {
    // Stopped before waiting for the lock, so that no timer starts another sync in the meantime.
    stopTimers();
    // Waits for a running sync, so nothing it does lands after the clearing.
    co_await syncLock_.withLock([this]() -> Task<void> {
        // A failed call to the service is ignored: the user must be able to sign out of this
        // device in any case, so the local clearing below goes ahead.
        try {
            co_await client_.signOut();
        } catch (...) {
        }
        keys_.reset();
        removeStoredKeys();
        // Unlike a reset, this forgets the user id as well, so the next sign-in counts as a change
        // of account in switchAccount, even for the same user.
        state_ = SyncState{};
        state_.save(keyValues_);
        outbox_.clear();
    });
    auto next = status_;
    next.phase = SyncPhase::signedOut;
    next.email.reset();
    next.passphraseExists.reset();
    next.lastSyncAt.reset();
    setStatus(next);
}

// The sign-in calls and the reset wait for a running sync, which would otherwise finish its
// pages under another session or against erased records.
Task<Session> SyncEngine::verifyAlone(std::string email, std::string code) {
    co_return co_await client_.verifyCode(std::move(email), std::move(code));
}

Task<Session> SyncEngine::verifyTokenAlone(std::string tokenType, std::string tokenHash) {
    co_return co_await client_.verifyTokenHash(std::move(tokenType), std::move(tokenHash));
}

Task<void> SyncEngine::resetAlone() { co_await client_.reset(); }

Task<void> SyncEngine::doResetAccount() {
    // If the service refuses, this raises and nothing below runs, so the device keeps its keys and
    // state.
    co_await syncLock_.withLock([this] { return resetAlone(); });
    // Keeps only the user id. The outbox is left alone, so changes already queued go out after the
    // next unlock.
    state_ = SyncState::fresh(state_.userId);
    state_.save(keyValues_);
    // The keys belonged to the erased passphrase: a sync with them would only be refused. The
    // next unlock creates the account's new passphrase and pushes everything again.
    stopTimers();
    keys_.reset();
    removeStoredKeys();
    auto next = status_;
    next.passphraseExists = false;
    // Only a ready engine becomes locked; in any other phase, such as signed out, the phase stays
    // as it is.
    if (next.phase == SyncPhase::ready) next.phase = SyncPhase::locked;
    setStatus(next);
}

void SyncEngine::switchAccount(const std::string& userId) {
    // Signing in again as the same user must not lose queued changes. For any other user, the
    // outbox and keys belong to the former account and have to go, or its changes would be pushed
    // into the new one.
    if (state_.userId == userId) return;
    removeStoredKeys();
    keys_.reset();
    state_ = SyncState::fresh(userId);
    state_.save(keyValues_);
    outbox_.clear();
}

Task<void> SyncEngine::adoptKeys(std::string userId, SyncKeys keys, std::optional<std::string> email) {
    // Named first: GCC 12 destroys temporaries in an awaited call twice.
    Task<void> stored = storeKeys(std::move(userId), keys);
    co_await std::move(stored);
    keys_ = std::move(keys);
    // Everything local goes up under the keys this device now holds.
    state_.fullPush = true;
    state_.save(keyValues_);
    auto next = status_;
    next.passphraseExists = true;
    setStatus(next);
    becomeReady(std::move(email));
    spawnSync();
}

// Whether the device is unlocked depends on the stored keys alone. Without them passphraseExists
// first becomes unknown and is then asked of the service, which tells the interface whether to
// request a new or an existing passphrase.
Task<void> SyncEngine::becomeReadyOrLocked(std::string userId, std::optional<std::string> email, bool syncAtOnce) {
    keys_ = co_await loadKeys(userId);
    if (keys_) {
        becomeReady(std::move(email));
        if (syncAtOnce) spawnSync();
        co_return;
    }
    auto next = status_;
    next.phase = SyncPhase::locked;
    next.email = std::move(email);
    next.passphraseExists.reset();
    setStatus(next);
    co_await refreshPassphraseExists();
}

void SyncEngine::becomeReady(std::optional<std::string> email) {
    auto next = status_;
    next.phase = SyncPhase::ready;
    next.email = std::move(email);
    // The phase is ready before the timer starts, since syncLocked does nothing in any other
    // phase.
    setStatus(next);
    startPeriodic();
}

Task<void> SyncEngine::refreshPassphraseExists() {
    std::exception_ptr failure;
    try {
        auto parameters = co_await client_.keyParameters();
        // Copied after the await, so status changes made while the service answered are kept.
        auto next = status_;
        next.passphraseExists = parameters.has_value();
        setStatus(next);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) fail(failure);
}

// ---- Stored keys ----

Task<std::optional<SyncKeys>> SyncEngine::loadKeys(std::string userId) {
    auto stored = keyValues_.get(keysKey);
    if (!stored) co_return std::nullopt;
    try {
        std::string opened = co_await cipher_.open(*stored);
        auto json = Json::parse(opened);
        auto owner = json.find("userId");
        // Keys sealed for another account are treated as absent, which leads to the locked phase.
        // The same holds for text that cannot be opened or parsed: the user unlocks again instead
        // of seeing an error.
        if (owner == json.end() || *owner != Json(userId)) co_return std::nullopt;
        co_return syncKeysFromJson(json);
    } catch (...) {
        co_return std::nullopt;
    }
}

Task<void> SyncEngine::storeKeys(std::string userId, SyncKeys keys) {
    auto json = syncKeysToJson(keys);
    json["userId"] = userId;
    try {
        std::string text = json.dump();
        std::string sealed = co_await cipher_.seal(std::move(text));
        keyValues_.set(keysKey, sealed);
    } catch (...) {
        // Kept in memory for this run; the next unlock stores them again.
    }
}

void SyncEngine::removeStoredKeys() {
    try {
        keyValues_.remove(keysKey);
    } catch (...) {
    }
}

// ---- Journal and timers ----

void SyncEngine::record(const std::string& key, long long at) {
    if (!keys_) return;  // a device that is not unlocked keeps no outbox
    try {
        outbox_.record(key, at);
        // Outside the ready phase the change is queued without a timer; the sync that follows the
        // next unlock or sign-in carries it.
        if (status_.phase == SyncPhase::ready) {
            // Progress changes often during playback, so it waits 30 seconds where other changes
            // wait 1.5.
            schedulePush(key.starts_with(R"(["progress")") ? progressPushDelayMs : pushDelayMs);
        }
    } catch (...) {
        // Never raises to the reporting store.
    }
}

void SyncEngine::schedulePush(long long delayMs) {
    const auto deadline = clock_.monotonicNow() + Milliseconds(delayMs);
    // A pending timer is replaced only by an earlier one, so a stream of changes cannot keep
    // putting the push off. With progress recorded at 0 ms the push is due at 30000; more progress
    // at 1000 would give 31000 and is ignored, while another kind of change at 10000 gives 11500
    // and takes over.
    if (pushDeadline_ && pushTimer_.running() > 0 && *pushDeadline_ <= deadline) return;
    pushTimer_.cancelAll();
    pushDeadline_ = deadline;
    pushTimer_.spawn(
        [](SyncEngine* self, long long ms) -> Task<void> {
            co_await self->clock_.delay(Milliseconds(ms));
            // Cleared before the sync is spawned, so a change recorded from now on sets a timer of
            // its own.
            self->pushDeadline_.reset();
            self->spawnSync();
        }(this, delayMs),
        "sync push timer");
}

void SyncEngine::startPeriodic() {
    // becomeReady may run again while already ready, for instance after a second unlock; a second
    // loop would double the syncs.
    if (periodic_.running() > 0) return;
    periodic_.spawn(
        [](SyncEngine* self) -> Task<void> {
            while (true) {
                // The delay comes first: the first periodic sync runs one period after becoming
                // ready, and an immediate one is up to the caller.
                co_await self->clock_.delay(Milliseconds(periodMs));
                self->spawnSync();
            }
        }(this),
        "sync periodic timer");
}

// Leaves the tasks in work_ alone: a sync already spawned goes on, but does nothing if it takes
// the lock after the phase has left ready.
void SyncEngine::stopTimers() {
    periodic_.cancelAll();
    pushTimer_.cancelAll();
    pushDeadline_.reset();
}

void SyncEngine::stop() { stopTimers(); }

void SyncEngine::spawnSync() {
    // Passes that come while a sync runs make one following sync, not one each: a sync held up
    // by the network would otherwise gather a queue that grows by one a minute.
    if (syncWaiting_) return;
    // Set before the task has run at all, so several calls in the same turn still make one sync.
    // If a sync hangs for three minutes, the first periodic tick queues one behind it and the next
    // two return above.
    syncWaiting_ = true;
    work_.spawn(syncSoon(), "sync");
}

Task<void> SyncEngine::syncSoon() {
    // Until it takes the lock this sync is the waiting one, also when it is dropped unstarted.
    struct Waiting {
        bool& flag;
        bool owns = true;
        ~Waiting() {
            if (owns) flag = false;
        }
    } waiting{syncWaiting_};
    // Never inside the caller's turn: a sync that fails at once stops the timers, and the timer
    // that started it must not be cancelled while it is still running.
    co_await yieldToLoop();
    co_await syncLock_.withLock([this, &waiting] {
        // The flag is given up when the lock is taken, not when the sync ends, so a change that
        // arrives during this pass can queue a following one. Clearing owns stops the destructor
        // from later resetting a flag that by then belongs to that next sync.
        waiting.owns = false;
        syncWaiting_ = false;
        return syncLocked();
    });
}

void SyncEngine::onForeground() {
    if (status_.phase != SyncPhase::ready) return;
    // With a last sync at 100000 ms, a return at 115000 is skipped and one at 115001 syncs. A
    // device that has never synced goes straight on.
    if (state_.lastSyncAt && clock_.nowMs() - *state_.lastSyncAt <= foregroundAfterMs) return;
    spawnSync();
}

// ---- Sync ----

Task<void> SyncEngine::syncNow() {
    co_await syncLock_.withLock([this] { return syncLocked(); });
}

Task<void> SyncEngine::syncLocked() {
    // Checked under the lock, since a sign-out, reset or key change may have happened while this
    // pass waited.
    if (!keys_ || status_.phase != SyncPhase::ready) co_return;
    auto next = status_;
    next.syncing = true;
    setStatus(next);
    std::exception_ptr failure;
    try {
        if (state_.fullPush) {
            auto progress = co_await stores_.users.progress();
            // The outbox is persisted before the flag is cleared. If the program ends between the
            // two, the next pass queues everything again instead of missing records.
            queueEverything(progress);
            state_.fullPush = false;
            state_.save(keyValues_);
        }
        co_await push();
        co_await pull();
        // Reached only when both push and pull succeeded; a failed pass keeps the old time and
        // leaves the error in place.
        state_.lastSyncAt = clock_.nowMs();
        state_.save(keyValues_);
        auto done = status_;
        done.lastSyncAt = state_.lastSyncAt;
        done.error.reset();
        setStatus(done);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Locks first, so that the error is added to the locked status. This kind is not auth, so
        // fail() does not sign the user out afterwards.
        if (isKind(failure, SyncErrorKind::keyChanged)) lockAfterKeyChange();
        fail(failure);
    }
    auto done = status_;
    done.syncing = false;
    setStatus(done);
}

// The reference points into keys_, which an account switch may clear during an await. Fetch it
// again after each await instead of holding it.
const SyncKeys& SyncEngine::unlockedKeys() const {
    if (!keys_) throw SyncError(SyncErrorKind::locked, errorText::syncFailed);
    return *keys_;
}

void SyncEngine::lockAfterKeyChange() {
    // The outbox stays: this device's changes go out under the new passphrase.
    keys_.reset();
    removeStoredKeys();
    // Drops the sync position but keeps the user id, so the next unlock counts as the same account
    // in switchAccount and the outbox survives.
    state_ = SyncState::fresh(state_.userId);
    state_.save(keyValues_);
    stopTimers();
    auto next = status_;
    next.phase = SyncPhase::locked;
    next.passphraseExists.reset();
    setStatus(next);
    // Spawned because this function cannot await; until the answer arrives, passphraseExists stays
    // unknown.
    work_.spawn(refreshPassphraseExists(), "sync passphrase check");
}

void SyncEngine::queueEverything(const std::vector<PlaybackProgress>& progress) {
    // Time 0 fills a gap on the service but never overrides a newer remote value.
    for (const auto& profile : stores_.users.profiles()) outbox_.addIfAbsent(JournalKeys::profile(profile.id), 0);
    for (const auto& id : idsWithPrefix(keyValues_, PlaybackPreferencesStore::key(""))) {
        outbox_.addIfAbsent(JournalKeys::preferences(id), 0);
    }
    for (const auto& id : idsWithPrefix(keyValues_, SortPreferencesStore::key(""))) {
        outbox_.addIfAbsent(JournalKeys::sorting(id), 0);
    }
    for (const auto& id : idsWithPrefix(keyValues_, ProfileSettingsStore::key(""))) {
        outbox_.addIfAbsent(JournalKeys::profileSettings(id), 0);
    }
    for (const auto& playlist : database_.allPlaylists()) outbox_.addIfAbsent(JournalKeys::playlist(playlist.id), 0);
    // Progress and favourites carry their own times, unlike the entries queued with 0, so they can
    // be weighed against remote values.
    for (const auto& record : progress) {
        outbox_.addIfAbsent(JournalKeys::progress(record.profileId, record.playlistId, record.contentId, record.kind),
                            record.updatedAt);
    }
    for (const auto& favorite : database_.allFavorites()) {
        outbox_.addIfAbsent(
            JournalKeys::favorite(favorite.profileId, favorite.playlistId, favorite.contentId, favorite.kind),
            favorite.createdAt);
    }
    // Without an active playlist there is no choice to share, so no settings entry is queued.
    if (stores_.activePlaylist.get()) outbox_.addIfAbsent(JournalKeys::settings(), 0);
    outbox_.persist();
}

}  // namespace zuno
