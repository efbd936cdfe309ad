#pragma once

// Which screen the shell shows for the model's state: the kind of screen, the key that makes
// the shell build a fresh one when it changes, the window title, and the few values a shared
// page (start-up, unavailable) needs. A pure rule over the model's state; main loop only (its
// texts come from the current string table).

#include <optional>
#include <string>
#include <string_view>

namespace zuno {

class AppModel;

enum class ScreenKind {
    disclaimer,
    startup,        // stage in `startupStage`
    startupError,   // text in `message`
    about,
    profileEditor,
    sync,
    settings,
    profilePicker,
    unavailable,    // text in `message`; back goes home when `backGoesHome`, else the model's back
    browser,
    importProgress,
    detail,
    playlistForm,   // edit when `editing`
    playlists,
    offlineSeries,
    search,
    person,
    player,
    downloads,
    loading,
    home,
};

std::string_view name(ScreenKind kind);

enum class StartupStage { profiles, playlists };

struct ScreenChoice {
    ScreenKind kind = ScreenKind::loading;
    // Within a kind: a change builds a fresh screen (another profile, title, person, stream).
    std::string key;
    std::optional<std::string> title;
    std::string message;
    bool backGoesHome = false;
    StartupStage startupStage = StartupStage::profiles;
    bool editing = false;

    // Kind and key together: the identity of the screen shown.
    std::string identity() const;
};

ScreenChoice chooseScreen(const AppModel& model);

// The shell is at the root (no back action) before the disclaimer is accepted, on the profile
// picker, and without an active profile outside the editor, sync and about.
bool atRoot(const AppModel& model);

// The window title for a screen's title: the title, " · " and the product name, or the product
// name alone.
std::string windowTitle(const std::optional<std::string>& screenTitle);

}  // namespace zuno
