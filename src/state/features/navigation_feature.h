#pragma once

// NavigationFeature: the route and how the user moves between screens: the simple moves, back
// with its table (series pages and people pages first), leaving a deep screen, the one registry
// of leave guards with the leave check that every move the user starts passes, and the controls
// screens want focused again when they come back. Main loop only.

#include <functional>
#include <optional>
#include <string>

#include "state/leave_guard_registry.h"
#include "state/model_core.h"

namespace zuno {

class DetailFeature;

class NavigationFeature final : public LeaveGuardRegistry {
public:
    enum class LeaveMove { back, home, profiles };

    NavigationFeature(ModelCore& core, DetailFeature& detail);
    NavigationFeature(const NavigationFeature&) = delete;
    NavigationFeature& operator=(const NavigationFeature&) = delete;

    // Ignored while busy.
    void back();
    void goHome();
    void goProfiles();
    void showHome();
    void showPlaylists();
    void showProfiles();
    void showSettings();
    void showSync();
    void showAbout();
    void showDownloads();
    void selectDownloadTab(DownloadTab tab);
    void openOfflineSeries(std::string key);
    void dismissError();

    unsigned long long registerLeaveGuard() override;
    void setLeaveGuardDirty(unsigned long long guard, bool dirty) override;
    void unregisterLeaveGuard(unsigned long long guard) override;
    bool hasUnsavedInput() const;
    void leave(LeaveMove move);
    void leave(std::function<void()> move);
    void confirmLeave();
    void cancelLeave();
    void setReturnFocus(std::string screenKey, std::optional<std::string> controlKey);

private:
    // Drops what a deep screen kept: leave guards, people frames, the series context, the form.
    void leaveDeepScreen();

    const AppState& state() const noexcept { return core_.state(); }

    ModelCore& core_;
    DetailFeature& detail_;
    unsigned long long nextLeaveGuard_ = 1;
    std::function<void()> pendingLeave_;
};

}  // namespace zuno
