/*
 * Builds the table that turns a screen kind into a new screen. Each entry pairs a kind with a
 * callable that takes the context and the choice and returns a freshly made, uniquely owned
 * screen; nothing is constructed until that callable is run. The lambdas capture nothing, so the
 * registry stays valid after the function returns. A kind that is not added here has no builder in
 * the result.
 */
#include "ui/screens/screen_registry.h"

#include "ui/screens/detail_screen.h"
#include "ui/screens/downloads_screen.h"
#include "ui/screens/frame_screens.h"
#include "ui/screens/home_screen.h"
#include "ui/screens/offline_series_screen.h"
#include "ui/screens/person_screen.h"
#include "ui/screens/player_screen.h"
#include "ui/screens/playlist_screens.h"
#include "ui/screens/profile_screens.h"
#include "ui/screens/search_screen.h"
#include "ui/screens/settings_screen.h"
#include "ui/screens/sync_screen.h"

namespace zuno {

// One line per screen: its kind and how it is built from the context and the choice.
ScreenRegistry installedScreens() {
    // Filled locally and handed out by value, so each call gives the caller a registry of its own.
    ScreenRegistry screens;
    screens.add(ScreenKind::person, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<PersonScreen>(c, s); });
    screens.add(ScreenKind::detail, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<DetailScreen>(c, s); });
    screens.add(ScreenKind::search, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<SearchScreen>(c, s); });
    screens.add(ScreenKind::disclaimer, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<DisclaimerScreen>(c, s); });
    screens.add(ScreenKind::startup, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<StartupScreen>(c, s); });
    screens.add(ScreenKind::about, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<AboutScreen>(c, s); });
    screens.add(ScreenKind::profilePicker, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<ProfilePicker>(c, s); });
    screens.add(ScreenKind::profileEditor, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<ProfileEditor>(c, s); });
    screens.add(ScreenKind::playlists, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<PlaylistsScreen>(c, s); });
    screens.add(ScreenKind::playlistForm, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<PlaylistFormScreen>(c, s); });
    screens.add(ScreenKind::importProgress, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<PlaylistImportScreen>(c, s); });
    screens.add(ScreenKind::home, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<PlaylistHomeScreen>(c, s); });
    screens.add(ScreenKind::settings, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<SettingsScreen>(c, s); });
    // Three kinds share one class. The loop variable is not captured, so the builder is identical
    // for each of them, and ShellPage has only the context and the choice to tell them apart by.
    for (ScreenKind page : {ScreenKind::startupError, ScreenKind::unavailable, ScreenKind::loading}) {
        screens.add(page, [](ScreenContext& c, const ScreenChoice& s) { return std::make_unique<ShellPage>(c, s); });
    }
    // From here on some screens take just the key. Whatever else the choice carries does not reach
    // them.
    screens.add(ScreenKind::downloads, [](ScreenContext& context, const ScreenChoice& choice) {
        return std::make_unique<DownloadsScreen>(context, choice.key);
    });
    // The key becomes the screen's parentId, the id by which it picks its episodes out of the
    // downloads, so the choice must carry the series' id as its key.
    screens.add(ScreenKind::offlineSeries, [](ScreenContext& context, const ScreenChoice& choice) {
        return std::make_unique<OfflineSeriesScreen>(context, choice.key);
    });
    screens.add(ScreenKind::sync, [](ScreenContext& context, const ScreenChoice& choice) {
        return std::make_unique<SyncScreen>(context, choice.key);
    });
    // A named function stands in for the lambda here; it has to accept the same two arguments as
    // the others.
    screens.add(ScreenKind::player, makePlayerScreen);
    return screens;
}

}  // namespace zuno
