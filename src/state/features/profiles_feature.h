#pragma once

// ProfilesFeature: the profiles, the start-up read of them and their progress, the profile
// editor, and the settings slice: the interface language (applied as soon as it changes), the
// active profile's playback and sort preferences, the poster size, the disclaimer and the
// switches of the metadata server. Settings are read again when the profile changes and after
// a completed sync. Main loop only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/task.h"
#include "state/latest_request.h"
#include "state/model_core.h"

namespace zuno {

class MetadataSettingsStore;
class NavigationFeature;
class PlaybackPreferencesStore;
class ProfileSettingsStore;
class SearchRepository;
class SortPreferencesStore;
class SqliteKeyValueStore;
class UserRepository;

class ProfilesFeature {
public:
    // Switches the interface to a language and returns the code now in use (none: recorded only).
    using ApplyLanguage = std::function<std::string(std::string_view)>;
    // What the profiles and their settings are read from and written to.
    struct Stores {
        UserRepository& users;
        PlaybackPreferencesStore& playbackPreferences;
        SortPreferencesStore& sortPreferences;
        ProfileSettingsStore& profileSettings;
        SqliteKeyValueStore& keyValues;
        SearchRepository& search;
        const MetadataSettingsStore& metadataSettings;
    };

    // `deviceLanguage`: what a profile without a stored language follows.
    ProfilesFeature(ModelCore& core, Stores stores, std::string deviceLanguage, ApplyLanguage applyLanguage,
                    NavigationFeature& navigation);
    ~ProfilesFeature();
    ProfilesFeature(const ProfilesFeature&) = delete;
    ProfilesFeature& operator=(const ProfilesFeature&) = delete;

    // Follows the profiles until the feature goes.
    void start();
    // Reads the profiles and every profile's progress; a failure is profiles.startupError.
    Task<void> readProfiles();
    // Reads them again, showing the start-up screen meanwhile.
    void retryStartup();

    void selectProfile(const Profile& profile);
    void editProfile(std::optional<Profile> profile);
    void saveProfile(std::string name, int avatar);
    void deleteProfile();
    void saveLanguage(std::optional<std::string> code);
    void savePosterSize(PosterSize size);
    void savePlaybackPreferences(PlaybackPreferences preferences);
    void saveSort(Library library, LibrarySort sort);
    void saveSorts(SortPreferences sorts);
    void acceptDisclaimer();
    // A completed sync may have brought the active profile's settings from another device.
    void takeSyncedSettings();

    std::optional<Profile> activeProfile() const;
    std::vector<PlaybackProgress> profileProgress() const;

private:
    void react(const AppState& before, SliceMask changed);
    void loadProgress();
    void readProfileLanguage(AppState& state) const;
    void readProfileSettings(AppState& state) const;
    // The device-wide settings in the key-value store and the profile's poster size.
    void readDeviceSettings(AppState& state) const;
    PosterSize readPosterSize(const std::optional<std::string>& profileId) const;
    Task<void> saveProfileTask(std::optional<std::string> id, std::string name, int avatar);
    Task<void> deleteProfileTask(std::optional<std::string> id);

    const AppState& state() const noexcept { return core_.state(); }

    ModelCore& core_;
    UserRepository& users_;
    PlaybackPreferencesStore& playbackPreferences_;
    SortPreferencesStore& sortPreferences_;
    ProfileSettingsStore& profileSettings_;
    SqliteKeyValueStore& keyValues_;
    SearchRepository& search_;
    const MetadataSettingsStore& metadataSettings_;
    std::string deviceLanguage_;
    ApplyLanguage applyLanguage_;
    std::string appliedLanguage_;
    NavigationFeature& navigation_;
    LatestRequest progressRequests_;
    std::function<void()> unsubscribe_;
};

}  // namespace zuno
