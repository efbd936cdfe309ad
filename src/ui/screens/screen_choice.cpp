/*
 * Turns the model's state into one ScreenChoice. chooseScreen() settles the states that come
 * before any route, then the routes that work without a profile, and passes the rest to byRoute()
 * with the active profile. Texts are read from the current string table on each call, so titles
 * and messages follow the language in use. Kind and key decide whether two choices mean the same
 * screen, so whatever must force a rebuild has to be in the key.
 */
#include "ui/screens/screen_choice.h"

#include "data/records/catalog.h"
#include "state/app_model.h"
#include "ui/strings/localized_message.h"
#include "ui/strings/strings.h"

namespace zuno {

namespace {

ScreenChoice make(ScreenKind kind, std::string key = {}, std::optional<std::string> title = std::nullopt) {
    ScreenChoice choice;
    choice.kind = kind;
    choice.key = std::move(key);
    choice.title = std::move(title);
    return choice;
}

// The message doubles as the key, so two different messages give two different screens. It is
// copied into make() first and moved into the choice only afterwards; moving it earlier would
// leave the key or the message empty.
ScreenChoice unavailable(std::string message, bool backGoesHome) {
    ScreenChoice choice = make(ScreenKind::unavailable, message);
    choice.message = std::move(message);
    choice.backGoesHome = backGoesHome;
    return choice;
}

// Each stage has its own key, so going from loading profiles to loading playlists changes the
// identity from "startup/profiles" to "startup/playlists".
ScreenChoice startup(StartupStage stage) {
    ScreenChoice choice = make(ScreenKind::startup, stage == StartupStage::profiles ? "profiles" : "playlists");
    choice.startupStage = stage;
    return choice;
}

// Null when there is no id or no playlist carries it. The result points into the state's own list,
// so use it at once and don't keep it across a change of the model.
const Playlist* playlistWithId(const AppState& state, const std::optional<std::string>& id) {
    if (!id) return nullptr;
    for (const auto& playlist : state.playlists.playlists) {
        if (playlist.id == *id) return &playlist;
    }
    return nullptr;
}

// A detail or player route whose item is not there: still loading, or gone.
ScreenChoice missingItem(const AppState& state) {
    // Loading needs a selected id that has not been marked missing; without an id there is nothing
    // to wait for. The player route comes here too, and is then judged by the detail selection.
    if (!state.detail.selectedMissing && state.detail.selectedId) return make(ScreenKind::loading, *state.detail.selectedId);
    return unavailable(currentStrings().itemUnavailable, false);
}

ScreenChoice byRoute(const AppModel& model, const Profile& profile) {
    const AppState& state = model.state();
    const Strings& S = currentStrings();
    switch (state.navigation.route) {
        case AppRoute::browsePlaylist: {
            auto playlist = model.selectedPlaylist();
            if (!playlist) return unavailable(S.playlistUnavailable, true);
            return make(ScreenKind::browser, profile.id + ":" + playlist->id, playlist->name);
        }
        case AppRoute::initialSync:
            return make(ScreenKind::importProgress, {}, S.syncingPlaylist);
        case AppRoute::detail: {
            // The loaded item can lag behind the selected id. With item "a" loaded and "b"
            // selected, this shows loading or unavailable rather than "a" under the wrong
            // selection.
            if (!state.detail.selected || !state.detail.selectedId || state.detail.selected->id != *state.detail.selectedId) {
                return missingItem(state);
            }
            const CatalogItem& item = *state.detail.selected;
            std::string title = item.title.str();
            // Metadata may still belong to another item, so its title replaces the catalogue's
            // only when the ids match. The key stays the item id, so a title arriving late does
            // not rebuild the screen.
            if (state.detail.metadata && state.detail.metadata->itemId == item.id) title = state.detail.metadata->metadata.title;
            return make(ScreenKind::detail, item.id.str(), title);
        }
        case AppRoute::editPlaylist: {
            ScreenChoice choice =
                make(ScreenKind::playlistForm, "edit:" + state.playlists.editingPlaylistId.value_or(""), S.editPlaylist);
            choice.editing = true;
            return choice;
        }
        case AppRoute::addPlaylist:
            return make(ScreenKind::playlistForm, "add", S.connectYourPlaylist);
        case AppRoute::playlists:
            return make(ScreenKind::playlists, {}, S.yourPlaylists);
        case AppRoute::offlineSeries:
            return make(ScreenKind::offlineSeries, state.downloads.offlineSeriesKey.value_or(""), S.downloads);
        case AppRoute::search: {
            const Playlist* playlist = playlistWithId(state, state.search.playlistId);
            // Falls back to the active playlist when the search names none or names one no longer
            // in the list.
            if (playlist == nullptr) playlist = playlistWithId(state, state.playlists.activePlaylistId);
            if (playlist == nullptr) return unavailable(S.playlistUnavailable, true);
            return make(ScreenKind::search, "search:" + playlist->id, S.search);
        }
        case AppRoute::person:
            if (!state.person) return unavailable(S.itemUnavailable, false);
            return make(ScreenKind::person, "person:" + std::to_string(state.person->credit.id),
                        state.person->credit.name);
        case AppRoute::player: {
            if (!state.playback.playing) return missingItem(state);
            const CatalogItem& item = *state.playback.playing;
            // The profile and a hash of the stream address are part of the key, so the same item
            // played by another profile or from another address gets a fresh player.
            return make(ScreenKind::player,
                        item.id.str() + ":" + profile.id + ":" + std::to_string(javaHashCode(item.streamUrl.view())),
                        item.title.str());
        }
        case AppRoute::downloads:
            return make(ScreenKind::downloads, {}, S.downloads);
        case AppRoute::home:
            if (!state.playlists.activePlaylistLoaded) return startup(StartupStage::playlists);
            return make(ScreenKind::home, profile.id);
        // chooseScreen() has already returned for these routes, so they don't arrive here. Naming
        // them without a default label lets compiler switch warnings point out a route added
        // later.
        case AppRoute::profiles:
        case AppRoute::edit:
        case AppRoute::about:
        case AppRoute::sync:
        case AppRoute::settings:
            break;
    }
    return make(ScreenKind::home, profile.id);
}

}  // namespace

// These names are the first half of identity(), so they must stay distinct: two kinds sharing a
// name and a key would count as one screen.
std::string_view name(ScreenKind kind) {
    switch (kind) {
        case ScreenKind::disclaimer: return "disclaimer";
        case ScreenKind::startup: return "startup";
        case ScreenKind::startupError: return "startupError";
        case ScreenKind::about: return "about";
        case ScreenKind::profileEditor: return "profileEditor";
        case ScreenKind::sync: return "sync";
        case ScreenKind::settings: return "settings";
        case ScreenKind::profilePicker: return "profilePicker";
        case ScreenKind::unavailable: return "unavailable";
        case ScreenKind::browser: return "browser";
        case ScreenKind::importProgress: return "importProgress";
        case ScreenKind::detail: return "detail";
        case ScreenKind::playlistForm: return "playlistForm";
        case ScreenKind::playlists: return "playlists";
        case ScreenKind::offlineSeries: return "offlineSeries";
        case ScreenKind::search: return "search";
        case ScreenKind::person: return "person";
        case ScreenKind::player: return "player";
        case ScreenKind::downloads: return "downloads";
        case ScreenKind::loading: return "loading";
        case ScreenKind::home: return "home";
    }
    return "home";
}

// Home for profile "p1" gives "home/p1"; a kind without a key gives just "downloads/".
std::string ScreenChoice::identity() const { return std::string(name(kind)) + "/" + key; }

// The order of the checks is the priority: an unaccepted disclaimer hides everything, then
// loading, then a start-up error. About, the editor and sync come before the profile is looked up
// because they must open without one.
ScreenChoice chooseScreen(const AppModel& model) {
    const AppState& state = model.state();
    const Strings& S = currentStrings();
    if (!model.disclaimerAccepted()) return make(ScreenKind::disclaimer);
    if (state.profiles.profilesLoading) return startup(StartupStage::profiles);
    if (state.profiles.startupError) {
        ScreenChoice choice = make(ScreenKind::startupError, state.profiles.startupError->text);
        choice.message = localizeUserMessage(*state.profiles.startupError);
        return choice;
    }
    if (state.navigation.route == AppRoute::about) return make(ScreenKind::about, {}, S.aboutTitle);
    if (state.navigation.route == AppRoute::edit) {
        return make(ScreenKind::profileEditor, state.profiles.editingProfileId.value_or("new"));
    }
    if (state.navigation.route == AppRoute::sync) return make(ScreenKind::sync, {}, S.sync);
    const auto profile = model.activeProfile();
    if (state.navigation.route == AppRoute::settings && profile) return make(ScreenKind::settings, profile->id, S.settingsTitle);
    // Settings without an active profile also ends here, as does any other remaining route, so
    // byRoute() can rely on having a profile.
    if (state.navigation.route == AppRoute::profiles || !profile) return make(ScreenKind::profilePicker);
    return byRoute(model, *profile);
}

bool atRoot(const AppModel& model) {
    const AppState& state = model.state();
    if (!model.disclaimerAccepted() || state.navigation.route == AppRoute::profiles) return true;
    // The three exceptions are the routes chooseScreen() serves without a profile.
    return !model.activeProfile() && state.navigation.route != AppRoute::edit && state.navigation.route != AppRoute::sync &&
           state.navigation.route != AppRoute::about;
}

std::string windowTitle(const std::optional<std::string>& screenTitle) {
    const std::string& product = currentStrings().appName;
    return screenTitle ? *screenTitle + " · " + product : product;
}

}  // namespace zuno
