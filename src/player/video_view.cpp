/*
 * Paints a session's pictures into a drawing area under a subtitle label. The renderer's signal
 * leads to onFrameReady, which takes the picture and queues a redraw, and onDraw then paints it.
 * Session events refresh the subtitle and the idle inhibition; size, scale and mapping changes set
 * the size to render at. Most steps depend on session_ and renderer_: a renderer exists only with
 * a session and a realized area, and it is freed before session_ changes.
 */
#include "player/video_view.h"

#include <cairomm/surface.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>
#include <mpv/client.h>

#include "player/frame_renderer.h"
#include "player/playback_style.h"

namespace zuno {

namespace {

// For a string mpv wants the address of the char pointer, and it copies the text before returning,
// so a caller's local string may go away at once. The call does not wait for the property to be
// set.
void setProperty(mpv_handle* handle, const char* name, const char* value) {
    mpv_set_property_async(handle, 0, name, MPV_FORMAT_STRING, &value);
}

}  // namespace

VideoView::VideoView() {
    area_.set_hexpand(true);
    area_.set_vexpand(true);
    area_.signal_realize().connect(sigc::mem_fun(*this, &VideoView::onRealize));
    // Connected ahead of GTK's own handler, so the renderer is freed while the area is still
    // realized.
    area_.signal_unrealize().connect(sigc::mem_fun(*this, &VideoView::onUnrealize), false);
    area_.signal_draw().connect(sigc::mem_fun(*this, &VideoView::onDraw), false);
    area_.signal_map().connect([this] { updateTarget(); });
    area_.signal_unmap().connect([this] { updateTarget(); });
    area_.property_scale_factor().signal_changed().connect([this] { updateTarget(); });
    area_.signal_size_allocate().connect([this](Gtk::Allocation&) {
        updateTarget();
        // Stretching follows the area's own ratio.
        if (aspect_ == VideoAspect::STRETCH &&
            appliedRatio_ != std::to_string(area_.get_allocated_width()) + ":" + std::to_string(area_.get_allocated_height())) {
            applyAspect();
        }
    });
    add(area_);

    addPlaybackStyle(subtitle_, playbackStyle::subtitle);
    subtitle_.set_halign(Gtk::ALIGN_CENTER);
    subtitle_.set_valign(Gtk::ALIGN_END);
    subtitle_.set_justify(Gtk::JUSTIFY_CENTER);
    subtitle_.set_line_wrap(true);
    subtitle_.set_margin_start(48);
    subtitle_.set_margin_end(48);
    subtitle_.set_margin_bottom(48);
    subtitle_.set_no_show_all(true);
    add_overlay(subtitle_);
    set_overlay_pass_through(subtitle_, true);
    signal_hierarchy_changed().connect([this](Gtk::Widget*) { watchWindow(); });
}

VideoView::~VideoView() { setSession(nullptr); }

// The old session is let go before the new one is stored, since freeRenderer() and detachView()
// need session_ to be the old one. A set renderer_ means attachView() was called, so only then is
// detachView() due.
void VideoView::setSession(PlaybackSession* session) {
    if (session == session_) return;
    if (session_ != nullptr) {
        if (unlisten_) std::exchange(unlisten_, nullptr)();
        if (renderer_ != nullptr) {
            freeRenderer();
            session_->detachView();
        }
    }
    session_ = session;
    frameDue_ = false;
    if (session_ != nullptr) {
        unlisten_ = session_->listen([this](const PlayerEvent& event) { onSessionChange(event); });
        if (area_.get_realized()) createRenderer();
        applyAspect();
    }
    updateSubtitle();
    updateInhibit();
    area_.queue_draw();
}

void VideoView::setAspect(VideoAspect aspect) {
    aspect_ = aspect;
    applyAspect();
}

void VideoView::setSubtitleLift(int pixels) { subtitle_.set_margin_bottom(pixels); }

void VideoView::setSubtitlesShown(bool shown) {
    subtitlesShown_ = shown;
    updateSubtitle();
}

void VideoView::onRealize() {
    if (session_ != nullptr) createRenderer();
}

void VideoView::onUnrealize() {
    if (renderer_ == nullptr) return;
    freeRenderer();
    if (session_ != nullptr) session_->detachView();
}

// Reached from both setSession() and onRealize(), so an existing renderer is kept. When creation
// fails, renderer_ stays null, nothing is attached to the session and the view paints black.
void VideoView::createRenderer() {
    if (renderer_ != nullptr || session_ == nullptr || session_->nativePlayer() == nullptr) return;
    renderer_ = FrameRenderer::create(session_->nativePlayer(), [this] { onFrameReady(); });
    if (renderer_ == nullptr) return;
    updateTarget();
    session_->attachView([this] {
        // The session is being disposed: free the renderer while its engine still exists.
        freeRenderer();
        if (unlisten_) std::exchange(unlisten_, nullptr)();
        // Cleared after freeRenderer(), which still needs the player, and before the updates
        // below, which then find no session and drop the subtitle and the inhibition.
        session_ = nullptr;
        updateSubtitle();
        updateInhibit();
        area_.queue_draw();
    });
}

void VideoView::freeRenderer() {
    if (renderer_ == nullptr) return;
    // The engine lets go of its video output before the renderer can be freed quickly.
    if (session_ != nullptr && session_->nativePlayer() != nullptr) setProperty(session_->nativePlayer(), "vid", "no");
    renderer_.reset();
    frameDue_ = false;
}

void VideoView::updateTarget() {
    if (renderer_ == nullptr) return;
    const int scale = area_.get_scale_factor();
    if (area_.get_mapped()) {
        // Sizes go over in device pixels: a 640 by 360 area at scale factor 2 asks for 1280 by
        // 720.
        renderer_->setTarget(area_.get_allocated_width() * scale, area_.get_allocated_height() * scale);
    } else {
        renderer_->setTarget(0, 0);
    }
}

void VideoView::onFrameReady() {
    if (renderer_ == nullptr) return;
    const auto taken = renderer_->takeFrame();
    if (taken == FrameRenderer::Taken::nothing) return;
    if (taken == FrameRenderer::Taken::newPicture) frameDue_ = true;
    area_.queue_draw();
}

bool VideoView::onDraw(const Cairo::RefPtr<Cairo::Context>& cairo) {
    cairo->set_source_rgb(0, 0, 0);
    cairo->paint();
    if (renderer_ == nullptr || renderer_->frame().empty()) return true;
    const VideoFrame& frame = renderer_->frame();
    // The surface borrows the renderer's pixels without copying them, which is why finish() is
    // called before the handler returns.
    auto picture = Cairo::ImageSurface::create(frame.pixels.get(), Cairo::FORMAT_RGB24, frame.width, frame.height,
                                               static_cast<int>(frame.stride));
    const int width = area_.get_allocated_width(), height = area_.get_allocated_height();
    // Drawn at the area's size times its scale, so normally one to one; right after a resize,
    // until the picture at the new size comes, the last one is scaled to the area.
    cairo->scale(static_cast<double>(width) / frame.width, static_cast<double>(height) / frame.height);
    auto pattern = Cairo::SurfacePattern::create(picture);
    if (frame.width != width * area_.get_scale_factor()) pattern->set_filter(Cairo::FILTER_FAST);
    cairo->set_source(pattern);
    cairo->paint();
    picture->finish();
    // Redraws for other reasons, such as a resize, find frameDue_ false and count nothing; two new
    // pictures taken before one draw count once. The callback already sees the raised count.
    if (frameDue_) {
        frameDue_ = false;
        ++framesDrawn_;
        if (frameCallback_) frameCallback_();
    }
    return true;
}

void VideoView::onSessionChange(const PlayerEvent& event) {
    if (event.change == PlayerChange::subtitle) updateSubtitle();
    if (event.change == PlayerChange::playing) updateInhibit();
}

void VideoView::applyAspect() {
    if (session_ == nullptr || session_->nativePlayer() == nullptr) return;
    mpv_handle* handle = session_->nativePlayer();
    setProperty(handle, "panscan", aspect_ == VideoAspect::CROP ? "1.0" : "0.0");
    // Stretching forces the picture to the area's own ratio (the engine's renderer keeps the
    // aspect whatever it is told), so it follows the area's size.
    std::string ratio = "-1";
    // FIT and CROP keep -1, the picture's own ratio, and differ by panscan alone. STRETCH over a
    // 1920 by 800 area sends 1920:800.
    if (aspect_ == VideoAspect::WIDE) ratio = "16:9";
    else if (aspect_ == VideoAspect::CLASSIC) ratio = "4:3";
    else if (aspect_ == VideoAspect::STRETCH && area_.get_allocated_height() > 0)
        ratio = std::to_string(area_.get_allocated_width()) + ":" + std::to_string(area_.get_allocated_height());
    appliedRatio_ = ratio;
    setProperty(handle, "video-aspect-override", ratio.c_str());
}

void VideoView::updateSubtitle() {
    const std::string text = session_ != nullptr && subtitlesShown_ ? session_->state().subtitleText : "";
    subtitle_.set_text(text);
    subtitle_.set_visible(!text.empty());
}

void VideoView::updateInhibit() {
    const bool playing = session_ != nullptr && session_->state().playing;
    // Cookie 0 means nothing is held, so repeated calls neither inhibit nor release twice. Without
    // a window that has an application nothing is taken, and watchWindow() tries again when the
    // view enters another window.
    if (playing && inhibitCookie_ == 0) {
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        auto application = window != nullptr ? window->get_application() : Glib::RefPtr<Gtk::Application>();
        if (!application) return;
        inhibitCookie_ = application->inhibit(*window, Gtk::APPLICATION_INHIBIT_IDLE, "Playing video");
        if (inhibitCookie_ != 0) inhibitor_ = application;
    } else if (!playing && inhibitCookie_ != 0) {
        inhibitor_->uninhibit(std::exchange(inhibitCookie_, 0));
        inhibitor_.reset();
    }
}

void VideoView::watchWindow() {
    windowState_.disconnect();
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (window == nullptr) return;
    windowState_ = window->signal_window_state_event().connect(
        [this](GdkEventWindowState* event) {
            // Both bits are needed: the mask shows that the iconified state changed, the new state
            // that it is now set, so restoring the window does not pause.
            const bool minimised = (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0 &&
                                   (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
            if (minimised && session_ != nullptr) session_->pause();
            return false;
        },
        false);
    updateInhibit();
}

}  // namespace zuno
