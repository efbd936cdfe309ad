/*
 * Keeps the profile and settings parts of the app state in step with the stores behind them. A
 * setter writes to its store first and touches the state only when core_.write reports success, so
 * a failed write leaves the old value on show. Choosing a profile merely changes activeProfileId;
 * react notices the new id and reads that profile's settings. The language takes the same route:
 * setters put a code in the state, and react applies it. Saving and deleting profiles run as
 * tasks, and the changed list comes back through the subscription made in start.
 */
#include "state/features/profiles_feature.h"

#include <exception>
#include <utility>

#include "data/catalog/metadata_settings_store.h"
#include "data/catalog/search_repository.h"
#include "data/catalog/sort_preferences_store.h"
#include "data/records/error_text.h"
#include "data/storage/playback_preferences_store.h"
#include "data/storage/poster_size_rules.h"
#include "data/storage/profile_settings_store.h"
#include "data/storage/sqlite_key_value_store.h"
#include "data/storage/user_repository.h"
#include "state/features/navigation_feature.h"

namespace zuno {

namespace {

// Keys of stored values: renaming one would leave the value already saved under the old name
// unread.
constexpr const char* disclaimerKey = "disclaimer_accepted";
constexpr const char* posterSizeKey = "poster_size";

}  // namespace

// appliedLanguage_ is copied from the member deviceLanguage_, since the parameter has been moved
// from by then. This relies on deviceLanguage_ being declared before appliedLanguage_ in the
// class.
ProfilesFeature::ProfilesFeature(ModelCore& core, Stores stores, std::string deviceLanguage, ApplyLanguage applyLanguage,
                                 NavigationFeature& navigation)
    : core_(core),
      users_(stores.users),
      playbackPreferences_(stores.playbackPreferences),
      sortPreferences_(stores.sortPreferences),
      profileSettings_(stores.profileSettings),
      keyValues_(stores.keyValues),
      search_(stores.search),
      metadataSettings_(stores.metadataSettings),
      deviceLanguage_(std::move(deviceLanguage)),
      applyLanguage_(std::move(applyLanguage)),
      appliedLanguage_(deviceLanguage_),
      navigation_(navigation) {
    // Both slices are needed: settings for a new language, profiles for a new active profile.
    core_.addReaction({Slice::settings, Slice::profiles},
                      [this](const AppState& before, SliceMask changed) { react(before, changed); });
    core_.addStoreReaction({Store::progress}, [this](const std::set<Store>&) { loadProgress(); });
    // Fills in the disclaimer, poster size and switches at construction, without waiting for a
    // profile to be chosen.
    core_.set([this](AppState& state) { readDeviceSettings(state); });
}

// The subscription captures this, so it has to end with the feature. The handle is empty when
// start was not called.
ProfilesFeature::~ProfilesFeature() {
    if (unsubscribe_) unsubscribe_();
}

// Call it once, because a single unsubscribe handle is kept.
void ProfilesFeature::start() {
    // Local or synchronised, every change of the profiles is read again.
    unsubscribe_ = users_.onProfilesChanged([this] {
        // A failed read keeps the list already in the state and lets no std::exception out into
        // the repository's notification.
        try {
            auto profiles = users_.profiles();
            core_.set([&](AppState& state) { state.profiles.profiles = std::move(profiles); });
        } catch (const std::exception&) {
        }
    });
}

// Raises the loading flag before the task is spawned; readProfiles lowers it on success and on
// failure. An earlier startupError stays in the state until that read ends.
void ProfilesFeature::retryStartup() {
    core_.set([](AppState& state) { state.profiles.profilesLoading = true; });
    core_.spawn(readProfiles(), "read profiles");
}

void ProfilesFeature::react(const AppState& before, SliceMask changed) {
    const AppState& after = state();
    // Compares with the language last applied rather than with the one in `before`. With device
    // language "de", a profile that chose "fr" gives "fr" != "de", so "fr" is applied and
    // remembered; a later settings change with "fr" unchanged does nothing here.
    if (changed.contains(Slice::settings) && after.settings.language != appliedLanguage_) {
        appliedLanguage_ =
            applyLanguage_ ? applyLanguage_(after.settings.language) : after.settings.language;
        // Every text changes with the language.
        core_.redraw(SliceMask::all());
    }
    const bool profileChanged = before.profiles.activeProfileId != after.profiles.activeProfileId;
    // Writes the settings slice from inside a reaction. The new profile's language is then applied
    // by the branch above, when that settings change is reacted to.
    if (profileChanged) core_.set([this](AppState& state) { readProfileSettings(state); });
}

// Both reads land in locals first, so the state receives profiles and progress together or neither
// of them.
Task<void> ProfilesFeature::readProfiles() {
    std::vector<Profile> profiles;
    std::vector<PlaybackProgress> progress;
    bool failed = false;
    try {
        profiles = users_.profiles();
        progress = co_await users_.progress();
    } catch (const std::exception&) {
        failed = true;
    }
    // One set covers the flag, the error and the lists, so no observer sees loading finished
    // without its outcome.
    core_.set([&](AppState& state) {
        state.profiles.profilesLoading = false;
        if (failed) {
            state.profiles.startupError = UserMessage(errorText::readProfiles);
        } else {
            state.profiles.startupError.reset();
            state.profiles.profiles = std::move(profiles);
            state.profiles.progress = std::move(progress);
        }
    });
}

// Replaces the progress of all profiles, not just the active one; profileProgress does the
// filtering.
void ProfilesFeature::loadProgress() {
    core_.spawn(core_.load<std::vector<PlaybackProgress>>(
              progressRequests_, [this] { return users_.progress(); },
              [](AppState& state, std::vector<PlaybackProgress>& progress) { state.profiles.progress = std::move(progress); }),
          "load progress");
}

void ProfilesFeature::readProfileLanguage(AppState& state) const {
    // Cleared first, so that having no active profile, or failing to read the choice, ends in the
    // device language. A stored "fr" gives choice "fr" and language "fr"; with nothing stored on a
    // "de" device the choice stays empty and the language is "de".
    state.settings.languageChoice.reset();
    if (state.profiles.activeProfileId) {
        try {
            state.settings.languageChoice = profileSettings_.language(*state.profiles.activeProfileId);
        } catch (const std::exception&) {
        }
    }
    state.settings.language = state.settings.languageChoice.value_or(deviceLanguage_);
}

// Without an active profile the preferences and sorts return to their defaults, so nothing of the
// previous profile lingers.
void ProfilesFeature::readProfileSettings(AppState& state) const {
    state.settings.preferences = state.profiles.activeProfileId ? playbackPreferences_.read(*state.profiles.activeProfileId)
                                              : PlaybackPreferences{};
    state.settings.sorts =
        state.profiles.activeProfileId ? sortPreferences_.read(*state.profiles.activeProfileId) : SortPreferences{};
    readProfileLanguage(state);
    readDeviceSettings(state);
}

void ProfilesFeature::selectProfile(const Profile& profile) {
    core_.set([&](AppState& state) {
        state.profiles.activeProfileId = profile.id;
        // The selected title belonged to the previous profile's browsing and is dropped in the
        // same change.
        state.detail.selectedId.reset();
    });
    navigation_.showHome();
}

void ProfilesFeature::editProfile(std::optional<Profile> profile) {
    core_.set([&](AppState& state) {
        state.navigation.notice.reset();
        // An empty id means a new profile. saveProfile and deleteProfile take their target from
        // this field, so it must be set before the editor is used.
        state.profiles.editingProfileId = profile ? std::optional<std::string>(profile->id) : std::nullopt;
        state.navigation.route = AppRoute::edit;
    });
}

// The id is copied when the save is requested, so opening another profile in the editor while the
// task runs cannot redirect it.
void ProfilesFeature::saveProfile(std::string name, int avatar) {
    core_.mutate(saveProfileTask(state().profiles.editingProfileId, std::move(name), avatar));
}

Task<void> ProfilesFeature::saveProfileTask(std::optional<std::string> id, std::string name, int avatar) {
    co_await users_.saveProfile(id, name, avatar);
    // Reached only if the save did not throw; otherwise the route is left as it was.
    navigation_.showProfiles();
}

void ProfilesFeature::deleteProfile() {
    core_.mutate(deleteProfileTask(state().profiles.editingProfileId));
}

Task<void> ProfilesFeature::deleteProfileTask(std::optional<std::string> id) {
    if (id) {
        // The profile goes first: if that throws, its preferences, sorts and settings are kept.
        // Without an id there is nothing to delete and the editor is simply left.
        co_await users_.deleteProfile(*id);
        playbackPreferences_.remove(*id);
        sortPreferences_.remove(*id);
        profileSettings_.remove(*id);
    }
    navigation_.showProfiles();
}

// An empty code means following the device: the choice is cleared and the language becomes
// deviceLanguage_. Nothing happens without an active profile.
void ProfilesFeature::saveLanguage(std::optional<std::string> code) {
    if (!state().profiles.activeProfileId) return;
    // A reference into the state, so it is used for the write and not inside the set that follows.
    const std::string& id = *state().profiles.activeProfileId;
    if (!core_.write([&] { profileSettings_.saveLanguage(id, code); }, errorText::saveLanguage)) return;
    core_.set([&](AppState& state) {
        state.settings.languageChoice = code;
        state.settings.language = code.value_or(deviceLanguage_);
    });
}

// Stores the size twice: device-wide, as the fallback for profiles without their own, and for the
// active profile if there is one. It therefore works before a profile is chosen.
void ProfilesFeature::savePosterSize(PosterSize size) {
    const bool saved = core_.write(
        [&] {
            keyValues_.set(posterSizeKey, std::string(PosterSizeRules::encode(size)));
            if (state().profiles.activeProfileId) profileSettings_.savePosterSize(*state().profiles.activeProfileId, size);
        },
        errorText::saveChanges);
    if (!saved) return;
    core_.set([this](AppState& state) { state.settings.posterSize = readPosterSize(state.profiles.activeProfileId); });
}

void ProfilesFeature::savePlaybackPreferences(PlaybackPreferences preferences) {
    if (!state().profiles.activeProfileId) return;
    const std::string& id = *state().profiles.activeProfileId;
    if (!core_.write([&] { playbackPreferences_.save(id, preferences); }, errorText::savePlayback)) return;
    core_.set([&](AppState& state) { state.settings.preferences = preferences; });
}

// Changes the order of one library and saves the whole set, as the store keeps the sorts of a
// profile together.
void ProfilesFeature::saveSort(Library library, LibrarySort sort) { saveSorts(state().settings.sorts.withLibrary(library, sort)); }

void ProfilesFeature::saveSorts(SortPreferences sorts) {
    if (!state().profiles.activeProfileId) return;
    const std::string& id = *state().profiles.activeProfileId;
    if (!core_.write([&] { sortPreferences_.save(id, sorts); }, errorText::saveSort)) return;
    core_.set([&](AppState& state) { state.settings.sorts = sorts; });
}

void ProfilesFeature::acceptDisclaimer() {
    // The value must match the "1" that readDeviceSettings compares with.
    if (!core_.write([&] { keyValues_.set(disclaimerKey, "1"); }, errorText::saveChanges)) return;
    core_.set([](AppState& state) { state.settings.disclaimerAccepted = true; });
}

// Also empty when the active id is not in the list, for instance before the profiles have been
// read.
std::optional<Profile> ProfilesFeature::activeProfile() const {
    if (!state().profiles.activeProfileId) return std::nullopt;
    for (const auto& profile : state().profiles.profiles) {
        if (profile.id == *state().profiles.activeProfileId) return profile;
    }
    return std::nullopt;
}

std::vector<PlaybackProgress> ProfilesFeature::profileProgress() const {
    std::vector<PlaybackProgress> mine;
    if (!state().profiles.activeProfileId) return mine;
    for (const auto& entry : state().profiles.progress) {
        if (entry.profileId == *state().profiles.activeProfileId) mine.push_back(entry);
    }
    return mine;
}

// The profile's own size wins over the device-wide one. The latter is overwritten by each
// savePosterSize, so a profile without its own size follows the last one saved there, whoever was
// active.
PosterSize ProfilesFeature::readPosterSize(const std::optional<std::string>& profileId) const {
    if (profileId) {
        if (auto size = profileSettings_.posterSize(*profileId)) return *size;
    }
    return PosterSizeRules::parse(keyValues_.get(posterSizeKey).value_or(""));
}

void ProfilesFeature::readDeviceSettings(AppState& state) const {
    // An absent key compares unequal to "1" and counts as not accepted.
    state.settings.disclaimerAccepted = keyValues_.get(disclaimerKey) == "1";
    // Takes the id from the state passed in, so a caller's changes within the same set are
    // respected.
    state.settings.posterSize = readPosterSize(state.profiles.activeProfileId);
    state.settings.peopleSearchEnabled = search_.peopleSearchAvailable();
    state.settings.metadataEnabled = metadataSettings_.enabled();
}

void ProfilesFeature::takeSyncedSettings() {
    if (!state().profiles.activeProfileId) return;
    // A sync may have brought the profile's settings from another device (the set changes only
    // what really differs). Playback preferences wait while a title plays, so the player's
    // settings do not change under the viewer.
    const std::string profile = *state().profiles.activeProfileId;
    const bool playing = state().navigation.route == AppRoute::player;
    core_.set([&](AppState& state) {
        if (!playing) state.settings.preferences = playbackPreferences_.read(profile);
        state.settings.sorts = sortPreferences_.read(profile);
        readProfileLanguage(state);
        readDeviceSettings(state);
    });
}

}  // namespace zuno
