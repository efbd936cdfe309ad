#pragma once

// VideoView: the engine's VideoSurface. Draws one playback session's pictures in a GL area
// through the engine's render API, with the current subtitle line drawn on top by us (the
// engine draws none). While its session plays it keeps the screen awake through the
// application, and it pauses the session when its window is minimised (it never resumes by
// itself). Main loop.
//
// The render context lives from the GL area's realize to its unrealize (or until the session is
// disposed, whichever comes first) and is always freed before the engine: either here, telling
// the session it is gone, or by the session calling the function the view handed it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtkmm/application.h>
#include <gtkmm/glarea.h>
#include <gtkmm/label.h>

#include "data/records/playback_preferences.h"
#include "player/playback_session.h"
#include "player/video_surface.h"

struct mpv_render_context;

namespace zuno {

class LoopWakeup;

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
    bool onRender(const Glib::RefPtr<Gdk::GLContext>& context);
    void createRenderer();
    // Frees the render context; the GL context must be current or makeable.
    void freeRenderer();
    // Hands the engine's pending frame back as taken, without drawing it.
    void skipFrame();
    void onEngineUpdate();
    void onSessionChange(const PlayerEvent& event);
    void applyAspect();
    void updateSubtitle();
    void updateInhibit();
    void watchWindow();

    Gtk::GLArea area_;
    Gtk::Label subtitle_;
    PlaybackSession* session_ = nullptr;
    std::function<void()> unlisten_;
    mpv_render_context* renderer_ = nullptr;
    std::unique_ptr<LoopWakeup> wakeup_;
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
