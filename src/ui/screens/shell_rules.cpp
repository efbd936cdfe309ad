/*
 * Decides which screen the shell shows, working only on the state, the given facts and the current
 * texts. choose() tests by precedence: disclaimer, loading of profiles, startup error, the routes
 * handled ahead of the profile picker, the picker, and then the remaining routes. Each result
 * carries a key made from the screen and, where it has one, its subject, so another item or
 * profile gives another key.
 */
#include "ui/screens/shell_rules.h"

#include "ui/strings/strings.h"

namespace zuno {

namespace {

ShellChoice screen(ShellScreen kind, std::string key, std::optional<std::string> title = std::nullopt) {
    ShellChoice choice;
    choice.screen = kind;
    choice.key = std::move(key);
    choice.title = std::move(title);
    return choice;
}

ShellChoice startup(StartupStage stage) {
    ShellChoice choice = screen(ShellScreen::startup, stage == StartupStage::profiles ? "startup:profiles"
                                                                                      : "startup:playlists");
    choice.stage = stage;
    return choice;
}

ShellChoice unavailable(const std::string& message, UnavailableBack back) {
    // The message is part of the key, so two different reasons count as different choices.
    ShellChoice choice = screen(ShellScreen::unavailable, "unavailable:" + message);
    choice.message = message;
    choice.unavailableBack = back;
    return choice;
}

// The detail and player routes while their item is missing: loading while it may still arrive.
ShellChoice itemFallback(const AppState& state) {
    // An item counts as still on its way while an id is selected and it has not been reported
    // missing. Otherwise the unavailable screen offers the way back.
    if (!state.selectedMissing && state.selectedId) return screen(ShellScreen::loading, "loading");
    return unavailable(currentStrings().itemUnavailable, UnavailableBack::back);
}

// Returns a pointer into state.playlists, valid only while that list is unchanged. It is null for
// an absent id and for one that is not in the list.
const Playlist* playlistById(const AppState& state, const std::optional<std::string>& id) {
    if (!id) return nullptr;
    for (const Playlist& playlist : state.playlists) {
        if (playlist.id == *id) return &playlist;
    }
    return nullptr;
}

}  // namespace

ShellChoice ShellRules::choose(const AppState& state, const ShellFacts& facts) {
    const Strings& s = currentStrings();
    if (!facts.disclaimerAccepted) return screen(ShellScreen::disclaimer, "disclaimer");
    if (state.profilesLoading) return startup(StartupStage::profiles);
    if (state.startupError) {
        ShellChoice choice = screen(ShellScreen::startupError, "startup-error");
        choice.message = *state.startupError;
        return choice;
    }
    switch (state.route) {
        case AppRoute::about: return screen(ShellScreen::about, "about", s.aboutTitle);
        case AppRoute::edit:
            return screen(ShellScreen::profileEditor, "edit:" + state.editingProfileId.value_or("new"));
        case AppRoute::sync: return screen(ShellScreen::sync, "sync", s.sync);
        case AppRoute::settings:
            // Without an active profile this route falls out of the switch and ends at the profile
            // picker below.
            if (facts.activeProfile) return screen(ShellScreen::settings, "settings", s.settingsTitle);
            break;
        default: break;
    }
    // From here on activeProfile is set, which the reads of its id and the routes below rely on.
    if (state.route == AppRoute::profiles || !facts.activeProfile) {
        return screen(ShellScreen::profilePicker, "profiles");
    }
    const std::string& profileId = facts.activeProfile->id;
    switch (state.route) {
        case AppRoute::browsePlaylist:
            if (!facts.selectedPlaylist) return unavailable(s.playlistUnavailable, UnavailableBack::home);
            return screen(ShellScreen::browser, "browse:" + profileId + ":" + facts.selectedPlaylist->id,
                          facts.selectedPlaylist->name);
        case AppRoute::initialSync: return screen(ShellScreen::playlistImport, "import", s.syncingPlaylist);
        case AppRoute::detail:
            // The loaded item has to match the selected id. While another item is still held in
            // selected, the fallback is shown instead of the wrong details.
            if (state.selected && state.selectedId && state.selected->id == *state.selectedId) {
                const std::string id = state.selected->id.str();
                // Metadata of another item is ignored, and the title then comes from the item
                // itself.
                const bool ownMetadata = state.metadata && state.metadata->itemId == id;
                return screen(ShellScreen::detail, "detail:" + id,
                              ownMetadata ? state.metadata->metadata.title : state.selected->title.str());
            }
            return itemFallback(state);
        case AppRoute::editPlaylist: {
            ShellChoice choice = screen(ShellScreen::playlistForm,
                                        "edit-playlist:" + state.editingPlaylistId.value_or(""), s.editPlaylist);
            choice.editing = true;
            return choice;
        }
        case AppRoute::addPlaylist:
            return screen(ShellScreen::playlistForm, "add-playlist", s.connectYourPlaylist);
        case AppRoute::playlists: return screen(ShellScreen::playlists, "playlists", s.yourPlaylists);
        case AppRoute::offlineSeries:
            return screen(ShellScreen::offlineSeries, "offline-series:" + state.offlineSeriesKey.value_or(""),
                          s.downloads);
        case AppRoute::search: {
            // The playlist set for the search wins over the active one.
            const Playlist* playlist = playlistById(state, state.search.playlistId ? state.search.playlistId
                                                                                    : state.activePlaylistId);
            if (playlist == nullptr) return unavailable(s.playlistUnavailable, UnavailableBack::home);
            return screen(ShellScreen::search, "search:" + playlist->id, s.search);
        }
        case AppRoute::person:
            if (!state.person) return unavailable(s.itemUnavailable, UnavailableBack::back);
            return screen(ShellScreen::person, "person:" + std::to_string(state.person->credit.id),
                          state.person->credit.name);
        case AppRoute::player:
            if (state.playing) {
                return screen(ShellScreen::player,
                              "player:" + state.playing->id.str() + ":" + profileId + ":" +
                                  std::to_string(javaHashCode(state.playing->streamUrl)),
                              state.playing->title.str());
            }
            return itemFallback(state);
        case AppRoute::downloads: return screen(ShellScreen::downloads, "downloads", s.downloads);
        default: break;
    }
    // Home waits for the active playlist. Other routes that get this far show home at once.
    if (state.route == AppRoute::home && !state.activePlaylistLoaded) return startup(StartupStage::playlists);
    return screen(ShellScreen::home, "home:" + profileId);
}

// Follows the precedence in choose(). Without an active profile only edit, sync and about are not
// the root, because the other routes end at the picker or at a screen that comes before it.
bool ShellRules::atRoot(const AppState& state, const ShellFacts& facts) {
    if (!facts.disclaimerAccepted || state.route == AppRoute::profiles) return true;
    return !facts.activeProfile && state.route != AppRoute::edit && state.route != AppRoute::sync &&
           state.route != AppRoute::about;
}

// The same four routes are listed in ShellNotice::shownByShell(), so a change to one list needs
// the same change in the other.
bool ShellRules::showsNoticeBanner(const AppState& state) {
    switch (state.route) {
        case AppRoute::edit:
        case AppRoute::addPlaylist:
        case AppRoute::editPlaylist:
        case AppRoute::playlists: return false;
        default: return state.notice.has_value();
    }
}

std::string ShellRules::windowTitle(const std::optional<std::string>& title) {
    const std::string& product = currentStrings().appName;
    return title ? *title + " · " + product : product;
}

}  // namespace zuno
