#pragma once

// VideoSurface: the widget that draws one playback session's pictures and its subtitle line, as
// the playing surfaces (the playback screen, the live preview) use it. The program's engine makes
// them (PlaybackEngine::makeView); what draws the pictures lives with the engine, out of the
// application code, so that the application starts without the video engine's libraries. Main
// loop only.

#include <cstdint>
#include <functional>

#include <glibmm/ustring.h>
#include <gtkmm/overlay.h>

#include "data/records/playback_preferences.h"

namespace zuno {

class PlaybackSession;

class VideoSurface : public Gtk::Overlay {
public:
    ~VideoSurface() override = default;

    // The session whose pictures show (none: black). Not owned; a session that is disposed lets
    // go of the surface by itself, and the surface lets go of its session when it is destroyed.
    virtual void setSession(PlaybackSession* session) = 0;
    virtual PlaybackSession* session() const noexcept = 0;

    // FIT fits the whole picture, CROP fills and crops, STRETCH fills, WIDE and CLASSIC fit with
    // the picture ratio forced to 16:9 and 4:3.
    virtual void setAspect(VideoAspect aspect) = 0;
    virtual VideoAspect aspect() const noexcept = 0;
    // How far above the bottom edge the subtitle line sits, in pixels.
    virtual void setSubtitleLift(int pixels) = 0;
    virtual void setSubtitlesShown(bool shown) = 0;

    // Pictures drawn since the surface was made, and a call after each one (for whoever waits
    // for the first picture of a channel).
    virtual std::uint64_t framesDrawn() const noexcept = 0;
    virtual void onFrame(std::function<void()> callback) = 0;

    // The subtitle line as shown (empty when none), for tests and accessibility.
    virtual Glib::ustring subtitleShown() const = 0;
};

}  // namespace zuno
