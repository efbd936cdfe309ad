#pragma once

// VideoView: shows one playback session's pictures, which a FrameRenderer draws off the main
// loop at the view's size, with the current subtitle line drawn on top by us (the engine draws
// none). While its session plays it keeps the screen awake through the application, and it
// pauses the session when its window is minimised (it never resumes by itself). Main loop.
//
// The renderer lives from the picture area's realize to its unrealize (or until the session is
// disposed, whichever comes first) and is always gone before the engine: either freed here,
// telling the session it is gone, or by the session calling the function the view handed it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtkmm/application.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include "data/records/playback_preferences.h"
#include "player/playback_session.h"

namespace zuno {

class FrameRenderer;

class VideoView : public Gtk::Overlay {
public:
    VideoView();
    ~VideoView() override;
    VideoView(const VideoView&) = delete;
    VideoView& operator=(const VideoView&) = delete;

    // The session whose pictures show (none: black). Not owned; a session that is disposed lets
    // go of the view by itself, and the view lets go of its session when it is destroyed.
    void setSession(PlaybackSession* session);
    PlaybackSession* session() const noexcept { return session_; }

    // FIT fits the whole picture, CROP fills and crops, STRETCH fills, WIDE and CLASSIC fit with
    // the picture ratio forced to 16:9 and 4:3.
    void setAspect(VideoAspect aspect);
    VideoAspect aspect() const noexcept { return aspect_; }
    // How far above the bottom edge the subtitle line sits, in pixels.
    void setSubtitleLift(int pixels);
    void setSubtitlesShown(bool shown);

    // Pictures the engine has drawn into the view since it was made, and a call after each one
    // (for whoever waits for the first picture of a channel).
    std::uint64_t framesDrawn() const noexcept { return framesDrawn_; }
    void onFrame(std::function<void()> callback) { frameCallback_ = std::move(callback); }

    // The subtitle line as shown (empty when none), for tests and accessibility.
    Glib::ustring subtitleShown() const { return subtitle_.get_visible() ? subtitle_.get_text() : ""; }

private:
    void onRealize();
    void onUnrealize();
    bool onDraw(const Cairo::RefPtr<Cairo::Context>& cairo);
    void createRenderer();
    void freeRenderer();
    // Tells the renderer the size to draw at: the area's, or none while it is not shown.
    void updateTarget();
    void onFrameReady();
    void onSessionChange(const PlayerEvent& event);
    void applyAspect();
    void updateSubtitle();
    void updateInhibit();
    void watchWindow();

    Gtk::DrawingArea area_;
    Gtk::Label subtitle_;
    PlaybackSession* session_ = nullptr;
    std::function<void()> unlisten_;
    std::unique_ptr<FrameRenderer> renderer_;
    VideoAspect aspect_ = VideoAspect::FIT;
    std::string appliedRatio_;
    bool subtitlesShown_ = true;
    std::uint64_t framesDrawn_ = 0;
    bool frameDue_ = false;
    std::function<void()> frameCallback_;
    unsigned inhibitCookie_ = 0;  // while the screen is kept awake, and the application doing it
    Glib::RefPtr<Gtk::Application> inhibitor_;
    sigc::connection windowState_;
};

}  // namespace zuno
