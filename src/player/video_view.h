#pragma once

// VideoView: the engine's VideoSurface. Shows one playback session's pictures, which a
// FrameRenderer draws off the main loop at the view's size, with the current subtitle line drawn
// on top by us (the engine draws none). While its session plays it keeps the screen awake through
// the application, and it pauses the session when its window is minimised (it never resumes by
// itself). Main loop.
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

#include "data/records/playback_preferences.h"
#include "player/playback_session.h"
#include "player/video_surface.h"

namespace zuno {

class FrameRenderer;

class VideoView : public VideoSurface {
public:
    VideoView();
    ~VideoView() override;
    VideoView(const VideoView&) = delete;
    VideoView& operator=(const VideoView&) = delete;

    void setSession(PlaybackSession* session) override;
    PlaybackSession* session() const noexcept override { return session_; }
    void setAspect(VideoAspect aspect) override;
    VideoAspect aspect() const noexcept override { return aspect_; }
    void setSubtitleLift(int pixels) override;
    void setSubtitlesShown(bool shown) override;
    // Pictures the engine has drawn into the view.
    std::uint64_t framesDrawn() const noexcept override { return framesDrawn_; }
    void onFrame(std::function<void()> callback) override { frameCallback_ = std::move(callback); }
    Glib::ustring subtitleShown() const override { return subtitle_.get_visible() ? subtitle_.get_text() : ""; }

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
