#pragma once

// ShellRules: which one screen the shell shows for the application state, under which key (a
// change of key builds the screen afresh; the same key only updates it) and with which title;
// whether the shell is at its root (no back action), whether it shows the notice banner itself,
// the window title, and when full screen is left. Pure functions of the state; GTK-free.

#include <optional>
#include <string>

#include "data/records/catalog.h"
#include "state/app_model_state.h"
#include "ui/screens/startup_rules.h"

namespace zuno {

enum class ShellScreen {
    disclaimer,
    startup,
    startupError,
    about,
    profileEditor,
    sync,
    settings,
    profilePicker,
    browser,
    playlistImport,
    detail,
    playlistForm,
    playlists,
    offlineSeries,
    search,
    person,
    player,
    downloads,
    loading,      // the detail or player route while its item is being read
    unavailable,  // the navigation bar over a message
    home,
};

// What the unavailable page's back does.
enum class UnavailableBack { home, back };

struct ShellChoice {
    ShellScreen screen = ShellScreen::home;
    // Builds the screen afresh when it changes; includes the screen, so a new screen is new.
    std::string key;
    std::optional<std::string> title;  // in the interface language; none: "ZUNO" alone
    StartupStage stage = StartupStage::profiles;  // startup
    bool editing = false;                         // playlistForm
    std::string message;                          // startupError, unavailable
    UnavailableBack unavailableBack = UnavailableBack::back;

    bool operator==(const ShellChoice&) const = default;
};

// The model's derived values the choice depends on.
struct ShellFacts {
    bool disclaimerAccepted = false;
    std::optional<Profile> activeProfile;
    std::optional<Playlist> selectedPlaylist;
};

class ShellRules {
public:
    static ShellChoice choose(const AppState& state, const ShellFacts& facts);
    // No back action: before the disclaimer, on the profile picker, and without an active
    // profile outside the editor, sync and about.
    static bool atRoot(const AppState& state, const ShellFacts& facts);
    // The form and list screens show the notice themselves.
    static bool showsNoticeBanner(const AppState& state);
    // "{title} · ZUNO", or "ZUNO" without a title.
    static std::string windowTitle(const std::optional<std::string>& title);
    // Full screen is left once the player is.
    static bool leaveFullScreen(const AppState& state, bool fullscreen) {
        return fullscreen && state.route != AppRoute::player;
    }
};

}  // namespace zuno
