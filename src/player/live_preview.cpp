#include "player/live_preview.h"

#include <atkmm/object.h>

#include "player/playback_style.h"
#include "ui/strings/strings.h"
#include "ui/theme/theme.h"

namespace zuno {

LivePreview::LivePreview(PlaybackEngine& engine, Clock& clock, LivePreviewController::ResolveStream resolve,
                         LivePreviewController::HoldDownloads hold)
    : Gtk::AspectFrame("", 0.5, 0.5, 16.0f / 9.0f, false),
      controller_(engine, clock, std::move(resolve), std::move(hold)),
      logoFrame_("", 0.5, 0.5, 16.0f / 9.0f, false) {
    set_shadow_type(Gtk::SHADOW_NONE);
    // The logo's centring inside the panel must not make whoever holds the panel grow it.
    set_hexpand(false);
    set_vexpand(false);
    addPlaybackStyle(overlay_, playbackStyle::preview);
    add(overlay_);
    // The logo: a 16:9 box of 34 % of the panel's width, centred.
    // The video is the panel's own layer (a GL area draws reliably only there); over it, until the
    // channel's first picture, the cover: the raised background with the logo, a 16:9 box of
    // 34 % of the panel's width, centred.
    unavailable_ = !engine.unavailableReason().empty();
    if (!unavailable_) {
        video_ = engine.makeView();
        video_->get_accessible()->set_role(Atk::ROLE_REDUNDANT_OBJECT);  // says nothing to a reader
        video_->setSubtitlesShown(false);
        overlay_.add(*video_);
    }
    addPlaybackStyle(cover_, playbackStyle::preview);
    logo_.setFit(MediaArt::Fit::contain);
    logoFrame_.set_shadow_type(Gtk::SHADOW_NONE);
    logoFrame_.add(logo_);
    logoFrame_.set_halign(Gtk::ALIGN_CENTER);
    logoFrame_.set_valign(Gtk::ALIGN_CENTER);
    logoFrame_.set_hexpand(true);
    logoFrame_.set_vexpand(true);
    cover_.pack_start(logoFrame_, true, true);
    overlay_.add_overlay(cover_);
    overlay_.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        const int width = static_cast<int>(allocation.get_width() * 0.34);
        if (logo_.get_width() != width) logo_.set_size_request(width, width * 9 / 16);
    });
    spinner_.set_halign(Gtk::ALIGN_CENTER);
    spinner_.set_valign(Gtk::ALIGN_CENTER);
    overlay_.add_overlay(spinner_);
    failed_.set_text(currentStrings().previewFailed);
    failed_.get_style_context()->add_class(theme::styleClass(type::caption));
    addPlaybackStyle(failed_, playbackStyle::pill);
    failed_.set_valign(Gtk::ALIGN_END);
    failed_.set_halign(Gtk::ALIGN_CENTER);
    failed_.set_margin_bottom(12);
    failed_.set_margin_start(12);
    failed_.set_margin_end(12);
    overlay_.add_overlay(failed_);
    show_all();
    for (Gtk::Widget* layer : {static_cast<Gtk::Widget*>(&cover_), static_cast<Gtk::Widget*>(&spinner_),
                               static_cast<Gtk::Widget*>(&failed_)}) {
        layer->set_no_show_all(true);
    }
    controller_.onChange([this] { redraw(); });
    redraw();
}

LivePreview::~LivePreview() {
    controller_.onChange(nullptr);
    if (video_) video_->setSession(nullptr);
}

void LivePreview::set(std::optional<CatalogItem> channel, bool active) {
    if (!unavailable_) {
        controller_.set(std::move(channel), active);
        redraw();
        return;
    }
    // Nothing can play: the channel's logo with the failure pill.
    if (channel) logo_.setSource(channel->artworkUrl ? channel->artworkUrl->str() : "", channel->artSeed);
    cover_.set_visible(true);
    failed_.set_visible(channel.has_value() && active);
}

void LivePreview::redraw() {
    const auto state = controller_.state();
    if (const auto& channel = controller_.channel()) {
        logo_.setSource(channel->artworkUrl ? channel->artworkUrl->str() : "", channel->artSeed);
    }
    if (video_) video_->setSession(controller_.session());
    // Once shown, the last picture stays while the stream rebuffers or reconnects.
    cover_.set_visible(!controller_.shown() || state == PreviewState::failed);
    spinner_.set_visible(state == PreviewState::loading);
    failed_.set_visible(state == PreviewState::failed);
}

}  // namespace zuno
