/*
 * Builds the storage error page once, in the constructor: a tile with a drawn alert icon above a
 * wrapped title, centred as one block. Nothing updates it afterwards; only the icon does work
 * later, when GTK asks for a redraw.
 */
#include "ui/screens/storage_failure_screen.h"

#include <algorithm>
#include <cstdint>

#include <atk/atk.h>

#include "ui/strings/strings.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

constexpr int kTileSize = 64;
constexpr int kIconSize = 30;
// About 560 pixels of title-large text.
constexpr int kTitleMaxChars = 56;

// Splits 0xAARRGGBB into the 0 to 1 channels cairo takes: 0x80FF0000 becomes red 1, green 0, blue
// 0, alpha about 0.5.
void setSourceArgb(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t argb) {
    cr->set_source_rgba(((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                        (argb & 0xFF) / 255.0, ((argb >> 24) & 0xFF) / 255.0);
}

// The alert icon on its 24-unit grid: a circle with an exclamation mark, in the error tone.
bool drawAlertIcon(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
    const double scale = std::min(width, height) / 24.0;
    // Centres the grid in the longer direction, and must come before the scaling because the
    // offset is in pixels: 40 by 30 gives scale 1.25 and an x offset of 5.
    cr->translate((width - 24 * scale) / 2, (height - 24 * scale) / 2);
    cr->scale(scale, scale);
    setSourceArgb(cr, palette::danger);
    cr->set_line_width(2);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    cr->arc(12, 12, 9, 0, 2 * G_PI);
    // Stroking also clears the path, so the mark that follows is not joined to the circle.
    cr->stroke();
    cr->move_to(12, 7.5);
    cr->line_to(12, 13);
    cr->stroke();
    cr->arc(12, 16.5, 1.2, 0, 2 * G_PI);
    cr->fill();
    return true;
}

}  // namespace

StorageFailureScreen::StorageFailureScreen()
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      message_(Gtk::ORIENTATION_VERTICAL, 16),
      tile_(Gtk::ORIENTATION_VERTICAL),
      title_(currentStrings().storageFailed) {
    get_style_context()->add_class(theme::kPage);

    icon_.set_size_request(kIconSize, kIconSize);
    icon_.set_halign(Gtk::ALIGN_CENTER);
    icon_.set_valign(Gtk::ALIGN_CENTER);
    icon_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        return drawAlertIcon(cr, icon_.get_allocated_width(), icon_.get_allocated_height());
    });

    tile_.get_style_context()->add_class(theme::kMessageTile);
    tile_.set_size_request(kTileSize, kTileSize);
    // Without this the vertical box would stretch the tile to the width of the title.
    tile_.set_halign(Gtk::ALIGN_CENTER);
    tile_.pack_start(icon_, Gtk::PACK_EXPAND_WIDGET);

    title_.get_style_context()->add_class(theme::kTitleLarge);
    title_.set_line_wrap(true);
    title_.set_max_width_chars(kTitleMaxChars);
    title_.set_justify(Gtk::JUSTIFY_CENTER);
    title_.set_halign(Gtk::ALIGN_CENTER);

    message_.set_halign(Gtk::ALIGN_CENTER);
    message_.set_valign(Gtk::ALIGN_CENTER);
    message_.set_vexpand(true);
    message_.set_margin_start(24);
    message_.set_margin_end(24);
    message_.pack_start(tile_, Gtk::PACK_SHRINK);
    message_.pack_start(title_, Gtk::PACK_SHRINK);
    pack_start(message_, Gtk::PACK_EXPAND_WIDGET);

    // Read out as soon as it appears, like every state message.
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(message_.gobj()));
    // The box has no text of its own, so it needs the name set below along with the role.
    atk_object_set_role(accessible, ATK_ROLE_ALERT);
    atk_object_set_name(accessible, currentStrings().storageFailed.c_str());

    // Shows the contents only; the owner still has to show the screen itself.
    show_all_children();
}

}  // namespace zuno
