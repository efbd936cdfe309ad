#include "player/video_view.h"

#include <chrono>
#include <string>
#include <thread>

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>
#include <gdk/gdkx.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>
#include <mpv/client.h>
#include <mpv/render_gl.h>

#include "base/loop_wakeup.h"
#include "player/playback_style.h"

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace zuno {

namespace {

void* procAddress(void* eglDisplay, const char* name) {
    if (eglDisplay != nullptr) return reinterpret_cast<void*>(eglGetProcAddress(name));
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

void setProperty(mpv_handle* handle, const char* name, const char* value) {
    mpv_set_property_async(handle, 0, name, MPV_FORMAT_STRING, &value);
}

}  // namespace

VideoView::VideoView() : wakeup_(std::make_unique<LoopWakeup>([this] { onEngineUpdate(); })) {
    area_.set_auto_render(false);
    area_.set_has_depth_buffer(false);
    area_.set_hexpand(true);
    area_.set_vexpand(true);
    area_.signal_realize().connect(sigc::mem_fun(*this, &VideoView::onRealize));
    area_.signal_unrealize().connect(sigc::mem_fun(*this, &VideoView::onUnrealize), false);
    area_.signal_render().connect(sigc::mem_fun(*this, &VideoView::onRender), false);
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
    area_.queue_render();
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

void VideoView::createRenderer() {
    if (renderer_ != nullptr || session_ == nullptr || session_->nativePlayer() == nullptr) return;
    area_.make_current();
    if (area_.has_error()) return;
    auto display = get_display();
    void* eglDisplay = nullptr;
    Display* x11Display = nullptr;
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display->gobj())) eglDisplay = eglGetCurrentDisplay();
#endif
    if (GDK_IS_X11_DISPLAY(display->gobj())) x11Display = gdk_x11_display_get_xdisplay(display->gobj());
    mpv_opengl_init_params glInit{procAddress, eglDisplay};
    int advanced = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {x11Display != nullptr ? MPV_RENDER_PARAM_X11_DISPLAY : MPV_RENDER_PARAM_INVALID, x11Display},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&renderer_, session_->nativePlayer(), params) < 0) {
        renderer_ = nullptr;
        return;
    }
    // libmpv's render thread calls this; it only wakes the loop, which asks for the update.
    mpv_render_context_set_update_callback(
        renderer_, [](void* data) { static_cast<LoopWakeup*>(data)->signal(); }, wakeup_.get());
    session_->attachView([this] {
        // The session is being disposed: free the renderer while its engine still exists.
        freeRenderer();
        if (unlisten_) std::exchange(unlisten_, nullptr)();
        session_ = nullptr;
        updateSubtitle();
        updateInhibit();
        area_.queue_render();
    });
}

void VideoView::freeRenderer() {
    if (renderer_ == nullptr) return;
    if (area_.get_realized()) area_.make_current();
    mpv_render_context_set_update_callback(renderer_, nullptr, nullptr);
    // Freeing waits for the engine to let go of its video output, which may itself be waiting
    // (up to 200 ms) for a frame it handed over to be drawn, and right after a start it hands
    // over frames back to back. So the engine is told to drop its video first, and the frames
    // it hands over meanwhile are taken without drawing them, until none has come for a few
    // milliseconds (15 ms at the most); then the output is gone or going and freeing is quick.
    if (session_ != nullptr && session_->nativePlayer() != nullptr) {
        const char* off = "no";
        mpv_set_property_async(session_->nativePlayer(), 0, "vid", MPV_FORMAT_STRING, &off);
    }
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(15);
    for (int quietMs = 0; quietMs < 3 && steady_clock::now() < deadline;) {
        if ((mpv_render_context_update(renderer_) & MPV_RENDER_UPDATE_FRAME) != 0 || frameDue_) {
            frameDue_ = false;
            skipFrame();
            quietMs = 0;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++quietMs;
        }
    }
    mpv_render_context_free(std::exchange(renderer_, nullptr));
}

void VideoView::skipFrame() {
    int skip = 1, blockForTargetTime = 0;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
                                 {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_render(renderer_, params);
}

void VideoView::onEngineUpdate() {
    if (renderer_ == nullptr) return;
    if ((mpv_render_context_update(renderer_) & MPV_RENDER_UPDATE_FRAME) == 0) return;
    // The engine waits for each frame it hands over to be taken; a view that is not drawn
    // (hidden, or see-through until its first picture) takes it without drawing it.
    if (!area_.get_is_drawable() || get_opacity() == 0.0) {
        area_.make_current();
        skipFrame();
        return;
    }
    frameDue_ = true;
    area_.queue_render();
}

bool VideoView::onRender(const Glib::RefPtr<Gdk::GLContext>&) {
    if (renderer_ == nullptr) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        return true;
    }
    // GTK renders into its own framebuffer, not the default one.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    const int scale = get_scale_factor();
    mpv_opengl_fbo target{static_cast<int>(framebuffer), area_.get_allocated_width() * scale,
                          area_.get_allocated_height() * scale, 0};
    int flipY = 1;
    // Drawing never waits for the frame's display time: that wait would hold the main loop for
    // up to a frame's length (the engine shows frames on time by itself, see video-timing-offset).
    int blockForTargetTime = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (aspect_ == VideoAspect::STRETCH &&
        appliedRatio_ != std::to_string(area_.get_allocated_width()) + ":" + std::to_string(area_.get_allocated_height())) {
        applyAspect();
    }
    mpv_render_context_render(renderer_, params);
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
            const bool minimised = (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0 &&
                                   (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
            if (minimised && session_ != nullptr) session_->pause();
            return false;
        },
        false);
    updateInhibit();
}

}  // namespace zuno
