#pragma once

// UserRepository: the local profiles (a JSON list in the key-value store, in display order) and
// their watch progress (the progress table). Every operation that reads and then writes runs
// under one mutex, so a remote apply and a local save never interleave. Local changes are
// reported to the journal; remote ones are not. Runs on the main loop.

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
#include "data/records/catalog.h"

namespace zuno {

class AppDatabase;
class SqliteKeyValueStore;
class SyncJournal;

class UserRepository {
public:
    static constexpr const char* profilesKey = "zuno_users:profiles_v1";

    // Both must outlive the repository and every task it returned.
    UserRepository(AppDatabase& database, SqliteKeyValueStore& keyValues, Clock& clock);
    UserRepository(const UserRepository&) = delete;
    UserRepository& operator=(const UserRepository&) = delete;

    void setJournal(SyncJournal& journal) { journal_ = &journal; }

    // The stored profiles (none stored: empty). Raises when the stored value is not a JSON list
    // or a profile in it is unreadable. Does not wait for the mutex.
    std::vector<Profile> profiles() const;
    // Creates (no id) or renames and re-avatars a profile; returns it. ValidationError for a bad
    // name or avatar, a name another profile has (ignoring case), or a missing profile.
    Task<Profile> saveProfile(std::optional<std::string> id, std::string name, int avatar);
    // Removes the profile with its progress and favourites.
    Task<void> deleteProfile(std::string id, bool journal = true);
    // Called after every successful profile change; returns the unsubscribe function.
    std::function<void()> onProfilesChanged(std::function<void()> listener);

    // Every stored progress record, newest first.
    Task<std::vector<PlaybackProgress>> progress();
    // Writes nothing when the profile does not exist. ValidationError "Invalid progress" for a
    // negative position or duration.
    Task<void> saveProgress(PlaybackProgress progress);
    // Resets a started title to position 0, stamped newer than the record it replaces.
    Task<void> forgetProgress(std::string profileId, CatalogItem item);

    // The sync engine's writes; never journalled.
    Task<void> applyRemoteProfile(std::string id, std::string name, int avatar);
    Task<void> applyRemoteProgress(PlaybackProgress progress);

private:
    void writeProfiles(const std::vector<Profile>& profiles);
    void notifyProfiles();

    Task<Profile> saveProfileLocked(std::optional<std::string> id, std::string name, int avatar);
    Task<void> deleteProfileLocked(std::string id, bool journal);
    Task<void> saveProgressLocked(PlaybackProgress progress);
    Task<void> forgetProgressLocked(std::string profileId, CatalogItem item);
    Task<void> applyRemoteProfileLocked(std::string id, std::string name, int avatar);
    Task<void> applyRemoteProgressLocked(PlaybackProgress progress);

    AppDatabase& database_;
    SqliteKeyValueStore& keyValues_;
    Clock& clock_;
    SyncJournal* journal_;
    Mutex lock_;
    ListenerList<> listeners_;
};

}  // namespace zuno
