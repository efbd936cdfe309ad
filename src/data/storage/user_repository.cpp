/*
 * Keeps the user's profiles as one JSON list in the key-value store and the playback progress as
 * rows in the database. Each change is queued on one mutex and then done by a matching coroutine
 * whose name ends in Locked, which reads the current state, checks it, writes, and then tells the
 * listeners. Local changes are also recorded in the sync journal, while changes applied from
 * remote are not. The Locked bodies expect the mutex to be held, since they rewrite the whole
 * profile list from a copy they have just read.
 */
#include "data/storage/user_repository.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/secure_random.h"
#include "base/text.h"
#include "data/storage/app_database.h"
#include "data/storage/profile_rules.h"
#include "data/sync/sync_journal.h"

namespace zuno {

// The journal starts as the NoJournal instance, so the code below can call record without a null
// test.
UserRepository::UserRepository(AppDatabase& database, SqliteKeyValueStore& keyValues, Clock& clock)
    : database_(database), keyValues_(keyValues), clock_(clock), journal_(&NoJournal::instance()) {}

// A missing key means no profiles yet and gives an empty list. Text that is not JSON, or not a
// list, raises instead, so a save stops before it could overwrite unreadable data with a fresh
// list.
std::vector<Profile> UserRepository::profiles() const {
    const std::optional<std::string> stored = keyValues_.get(profilesKey);
    std::vector<Profile> profiles;
    if (!stored) return profiles;
    const nlohmann::json list = nlohmann::json::parse(*stored);
    if (!list.is_array()) throw std::invalid_argument("The stored profiles are not a JSON list");
    for (const nlohmann::json& profile : list) profiles.push_back(profileFromJson(profile));
    return profiles;
}

void UserRepository::writeProfiles(const std::vector<Profile>& profiles) {
    nlohmann::json list = nlohmann::json::array();
    for (const Profile& profile : profiles) list.push_back(profileJson(profile));
    keyValues_.set(profilesKey, list.dump());
}

void UserRepository::notifyProfiles() { listeners_.notify(); }

std::function<void()> UserRepository::onProfilesChanged(std::function<void()> listener) {
    return listeners_.add(std::move(listener));
}

// The public operations queue their work under the mutex; the lambda and its captures live in
// the mutex's own frame.
Task<Profile> UserRepository::saveProfile(std::optional<std::string> id, std::string name, int avatar) {
    return lock_.withLock([this, id = std::move(id), name = std::move(name), avatar] {
        return saveProfileLocked(id, name, avatar);
    });
}

// Creates a profile when id is empty, else replaces the one with that id. All checks come before
// the first write, so a rejected name, avatar or id changes nothing.
Task<Profile> UserRepository::saveProfileLocked(std::optional<std::string> id, std::string name, int avatar) {
    const std::string checkedName = ProfileRules::name(name);
    ProfileRules::avatar(avatar);
    std::vector<Profile> profiles = this->profiles();
    for (const Profile& other : profiles) {
        // With an id, the profile being edited is skipped, so it can keep its own name or change
        // only its case. Without one, the comparison with an empty optional is true for every
        // profile, so all names are checked.
        if (other.id != id && compareNoCase(other.name, checkedName) == 0) {
            throw ValidationError(errorText::profileNameInUse);
        }
    }
    Profile saved{.id = id.value_or(""), .name = checkedName, .avatar = avatar};
    if (!id) {
        saved.id = randomId();
        profiles.push_back(saved);
    } else {
        auto found = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == *id; });
        // An unknown id is an error here, so a late edit does not bring back a deleted profile.
        if (found == profiles.end()) throw ValidationError(errorText::profileMissing);
        *found = saved;
    }
    // Listeners come last, so one that calls profiles() already reads the new list.
    writeProfiles(profiles);
    journal_->record(JournalKeys::profile(saved.id), clock_.nowMs());
    notifyProfiles();
    co_return saved;
}

Task<void> UserRepository::deleteProfile(std::string id, bool journal) {
    return lock_.withLock([this, id = std::move(id), journal] { return deleteProfileLocked(id, journal); });
}

// An unknown id removes nothing from the list, yet the remaining steps still run, which also
// clears rows left under that id. The journal flag lets a caller delete without recording the
// deletion.
Task<void> UserRepository::deleteProfileLocked(std::string id, bool journal) {
    std::vector<Profile> profiles = this->profiles();
    std::erase_if(profiles, [&](const Profile& p) { return p.id == id; });
    writeProfiles(profiles);
    if (journal) journal_->record(JournalKeys::profile(id), clock_.nowMs());
    // Both deletes share one transaction, so progress and favorites go together or not at all.
    database_.transaction([&] {
        database_.connection().prepare("DELETE FROM progress WHERE profileId = ?1").bind(1, id).run();
        database_.connection().prepare("DELETE FROM favorites WHERE profileId = ?1").bind(1, id).run();
    });
    notifyProfiles();
    database_.changes().notify({Store::progress, Store::favorites});
    // The only coroutine keyword in this body; without it the function would be an ordinary one
    // that returns no Task.
    co_return;
}

// Reads the rows of all profiles, latest update first, and does not queue on the mutex.
Task<std::vector<PlaybackProgress>> UserRepository::progress() {
    auto statement = database_.connection().prepare("SELECT * FROM progress ORDER BY updatedAt DESC");
    std::vector<PlaybackProgress> records;
    while (statement.step()) records.push_back(AppDatabase::progressRow(statement));
    co_return records;
}

Task<void> UserRepository::saveProgress(PlaybackProgress progress) {
    return lock_.withLock([this, progress = std::move(progress)] { return saveProgressLocked(progress); });
}

Task<void> UserRepository::saveProgressLocked(PlaybackProgress progress) {
    check(progress.positionMs >= 0 && progress.durationMs >= 0, "Invalid progress");
    const std::vector<Profile> profiles = this->profiles();
    // Progress for a profile that is not in the list is dropped without an error, so a save
    // arriving after the deletion leaves no orphan row.
    if (std::none_of(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == progress.profileId; })) {
        co_return;
    }
    database_.putProgress(progress);
    // The journal gets the record's own time rather than the clock's, so the journal entry and the
    // row carry the same time.
    journal_->record(JournalKeys::progress(progress.profileId, progress.playlistId, progress.contentId, progress.kind),
                     progress.updatedAt);
    database_.changes().notify({Store::progress});
}

Task<void> UserRepository::forgetProgress(std::string profileId, CatalogItem item) {
    return lock_.withLock([this, profileId = std::move(profileId), item = std::move(item)] {
        return forgetProgressLocked(profileId, item);
    });
}

// Keeps the row and sets its position to 0 instead of deleting it, so the reset has a time that
// can be compared with remote copies. Nothing is written when there is no row or it is already at
// 0.
Task<void> UserRepository::forgetProgressLocked(std::string profileId, CatalogItem item) {
    std::optional<PlaybackProgress> stored = database_.progress(profileId, item.playlistId.str(), item.id.str(), item.kind);
    if (!stored || stored->positionMs == 0) co_return;
    stored->positionMs = 0;
    // The new time must exceed the stored one even if the clock is behind: with a clock of 1000
    // and a stored 5000 it becomes 5001. A remote copy stamped 5000 then loses in
    // applyRemoteProgressLocked.
    stored->updatedAt = std::max(clock_.nowMs(), stored->updatedAt + 1);
    database_.putProgress(*stored);
    journal_->record(JournalKeys::progress(profileId, item.playlistId, item.id, item.kind), stored->updatedAt);
    database_.changes().notify({Store::progress});
}

Task<void> UserRepository::applyRemoteProfile(std::string id, std::string name, int avatar) {
    return lock_.withLock([this, id = std::move(id), name = std::move(name), avatar] {
        return applyRemoteProfileLocked(id, name, avatar);
    });
}

// Repairs remote values where saveProfileLocked would raise: an empty name becomes "Profile", a
// long one is cut to 30 UTF-16 units and an invalid avatar becomes 0. Names already in use are
// accepted, and an unknown id adds a profile.
Task<void> UserRepository::applyRemoteProfileLocked(std::string id, std::string name, int avatar) {
    std::string cleaned(text::trim(name));
    if (cleaned.empty()) cleaned = "Profile";
    cleaned = std::string(text::utf16Prefix(cleaned, ProfileRules::maximumNameLength));
    if (!ProfileRules::validAvatar(avatar)) avatar = 0;
    const Profile remote{id, cleaned, avatar};
    std::vector<Profile> profiles = this->profiles();
    auto found = std::find_if(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == id; });
    // Compared after the repairs, so receiving the same profile again causes no write and no
    // notification.
    if (found != profiles.end() && *found == remote) co_return;
    if (found != profiles.end()) {
        *found = remote;
    } else {
        profiles.push_back(remote);
    }
    writeProfiles(profiles);
    notifyProfiles();
}

Task<void> UserRepository::applyRemoteProgress(PlaybackProgress progress) {
    return lock_.withLock([this, progress = std::move(progress)] { return applyRemoteProgressLocked(progress); });
}

Task<void> UserRepository::applyRemoteProgressLocked(PlaybackProgress progress) {
    const std::vector<Profile> profiles = this->profiles();
    if (std::none_of(profiles.begin(), profiles.end(), [&](const Profile& p) { return p.id == progress.profileId; })) {
        co_return;
    }
    const std::optional<PlaybackProgress> local =
        database_.progress(progress.profileId, progress.playlistId, progress.contentId, progress.kind);
    // The later update wins and a tie keeps the local row: against a local 5000, a remote 5000 is
    // ignored and 5001 is stored.
    if (!local || local->updatedAt < progress.updatedAt) database_.putProgress(progress);
    database_.changes().notify({Store::progress});
}

}  // namespace zuno
