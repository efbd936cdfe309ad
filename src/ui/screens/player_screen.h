#pragma once

// PlayerScreen: the full-window playback screen. The video with the chosen aspect and the
// subtitle line, and over it the auto-hiding top and bottom bars, the centre play row, the
// settings sheet on the end edge, the error card and the up-next card. Every decision is the
// PlaybackController's; this draws what it says and forwards keys, clicks and pointer moves.
// Main loop only.

#include <memory>
#include <set>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "base/event_loop.h"
#include "player/playback_controller.h"
#include "player/playback_mpris.h"
#include "player/playback_timeline.h"
#include "player/video_surface.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_icon.h"
#include "ui/controls/progress_bar_m.h"
#include "ui/controls/round_button.h"
#include "ui/controls/spinner.h"
#include "ui/input/back_navigation.h"
#include "ui/screens/screen.h"
#include "ui/screens/screen_choice.h"
#include "ui/theme/palette.h"

namespace zuno {

class ScreenContext;

class PlayerScreen : public Screen {
public:
    PlayerScreen(ScreenContext& context, std::string key, PlaybackScreenInput input);
    ~PlayerScreen() override;

    void update(const AppModel& model) override;
    void windowResized() override { redraw(); }

    PlaybackController& controller() noexcept { return *controller_; }
    VideoSurface& video() noexcept { return *video_; }

private:
    void build();
    void redraw();
    void rebuildSheet();
    void focusNode(PlaybackFocus node);
    bool onKey(GdkEventKey* event);
    bool onKeyRelease(GdkEventKey* event);
    void updateCursor();

    ScreenContext& context_;
    std::unique_ptr<PlaybackController> controller_;
    std::unique_ptr<PlaybackMpris> mpris_;  // goes before the controller it drives
    Gtk::Overlay overlay_;
    Gtk::EventBox videoEvents_;
    std::unique_ptr<VideoSurface> video_;  // the engine's view, made before the controller's session
    Spinner spinner_{64};

    Gtk::Box topBar_{Gtk::ORIENTATION_HORIZONTAL, 12};
    std::unique_ptr<RoundButton> backButton_;
    Gtk::Box titles_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label title_, subtitle_, episodeCount_, season_, offline_;

    Gtk::Box centre_{Gtk::ORIENTATION_HORIZONTAL, 32};
    std::unique_ptr<RoundButton> seekBack_, playButton_, seekForward_;

    Gtk::Box bottomBar_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Box timeRow_{Gtk::ORIENTATION_HORIZONTAL, 16};
    Gtk::Label time_, unavailable_;
    std::unique_ptr<PlaybackTimeline> timeline_;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Box trackGroup_{Gtk::ORIENTATION_HORIZONTAL, 12}, navigationGroup_{Gtk::ORIENTATION_HORIZONTAL, 12};
    std::unique_ptr<RoundButton> aspectButton_, speedButton_, audioButton_, subtitlesButton_, moreButton_;
    std::unique_ptr<RoundButton> startOverButton_, previousChannel_, nextChannel_, previousEpisode_, nextEpisode_;
    std::unique_ptr<RoundButton> fullscreenButton_;

    Gtk::EventBox dim_;
    Gtk::Box sheet_{Gtk::ORIENTATION_VERTICAL, 8};
    std::vector<std::unique_ptr<Gtk::Widget>> sheetRows_;
    std::optional<PlaybackPanel> sheetShown_;

    Gtk::Box errorCard_{Gtk::ORIENTATION_VERTICAL, 12};
    Gtk::Label errorTitle_, errorHeading_, errorMessage_;
    Gtk::Box alertTile_;
    MIcon alertIcon_{IconName::alert, 32, palette::danger};
    std::unique_ptr<MButton> retryButton_, errorBack_;
    Gtk::Label reconnectingPill_;

    Gtk::Box upNextCard_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Label upNextEyebrow_, upNextTitle_, upNextSubtitle_, upNextIn_;
    ProgressBarM upNextBar_{1.0, 4, palette::accent, palette::line};
    std::unique_ptr<MButton> cancelButton_, playNowButton_;
    Timer upNextRefresh_;
    Timer focusLater_;  // a focus move due after the next frame; gone with the screen

    BackHandler back_;
    sigc::connection keys_, keyReleases_;
    std::set<unsigned> keysDown_;
    bool firstFrameSeen_ = false;
};

// What the player route shows when the video engine cannot be used (its library is missing or
// broken): the reason, and a way back. Main loop only.
class PlayerUnavailableScreen : public Screen {
public:
    PlayerUnavailableScreen(ScreenContext& context, std::string key, const std::string& title, const std::string& reason);

    void update(const AppModel&) override {}
};

// The screen for the model's player route: the playback screen, the unavailable screen when the
// engine cannot play, or none (the placeholder) without an item or an engine.
std::unique_ptr<Screen> makePlayerScreen(ScreenContext& context, const ScreenChoice& choice);

}  // namespace zuno
