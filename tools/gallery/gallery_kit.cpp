/*
 * Fills one scrolled page with the shared controls in typical states, using made-up titles, people
 * and pictures, and can open its overlays on request. The constructor builds the sections for
 * overlays, rails and layout in that order, each starting with section(), which adds a title and
 * returns the box to fill. The builders keep the sheet, the menu and the rails in members, and
 * prepareForPicture() later uses these to set the focus and open an overlay. The destructor takes
 * the menu and the sheet down before the widgets they were built on.
 */
#include "gallery_kit.h"

#include <algorithm>

#include <cairo.h>
#include <glib.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "gallery_texts.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/m_button.h"
#include "ui/controls/media_art.h"
#include "ui/controls/modal_card.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/popup_menu.h"
#include "ui/controls/progress_ring.h"
#include "ui/controls/rail.h"
#include "ui/controls/side_sheet.h"
#include "ui/controls/state_message.h"
#include "ui/controls/tone.h"
#include "ui/strings/format.h"
#include "ui/strings/languages.h"
#include "ui/strings/poster_size_text.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// Catalog titles stand for provider data, which is never translated.
const char* const kTitles[] = {"Harbour Signal", "Velvet Orbit", "ليالي القاهرة", "Cedar Tide", "Northern Lights",
                               "Midnight Atlas", "رحلة إلى البحر", "Echo Ember", "Signal Harbour", "Orbit Velvet"};
// The cast rail asks for six tiles and indexes this array directly, so the two must change
// together.
const char* const kPeople[] = {"Maya Okafor", "Jonas Lind", "سارة المصري", "Ilse Varga", "Tomás Reyes", "Aiko Mori"};

// A picture written once to the temporary directory, as a downloaded artwork file would be:
// `backdrop` a 16 : 9 scene with a bright band at its top; otherwise a wide logo on nothing.
std::string samplePicture(bool backdrop) {
    // The name is fixed for each kind, so later calls overwrite the same two files instead of
    // piling up new ones.
    const std::string path = std::string(g_get_tmp_dir()) + (backdrop ? "/zuno-gallery-backdrop.png" : "/zuno-gallery-logo.png");
    const int w = backdrop ? 640 : 480, h = backdrop ? 360 : 120;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    if (backdrop) {
        cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
        cairo_pattern_add_color_stop_rgb(sky, 0, 0.95, 0.62, 0.30);
        cairo_pattern_add_color_stop_rgb(sky, 1, 0.10, 0.12, 0.30);
        cairo_set_source(cr, sky);
        cairo_paint(cr);
        cairo_pattern_destroy(sky);
        // The white band marks the top edge, so it is plain to see whether a crop kept the top of
        // the picture.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, 0, 0, w, 24);
        cairo_fill(cr);
    } else {
        // Nothing is painted behind the disc and the bar, and a new ARGB32 surface starts
        // transparent, so the rest of the logo stays see-through.
        cairo_set_source_rgb(cr, 0.95, 0.33, 0.45);
        cairo_arc(cr, 60, h / 2.0, 44, 0, 2 * G_PI);
        cairo_fill(cr);
        cairo_rectangle(cr, 130, 36, 320, 48);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    // GLib returns null when the path cannot be turned into a URI, for instance when it is not
    // absolute; the caller then gets an empty address.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string address = uri != nullptr ? uri : "";
    g_free(uri);
    return address;
}

// Numbers the keys from zero, so keysOf(3, "poster-") gives poster-0, poster-1 and poster-2, with
// no duplicates within a rail.
std::vector<std::string> keysOf(std::size_t count, const char* prefix) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back(prefix + std::to_string(i));
    return keys;
}

}  // namespace

// Only the title is inset by the gutter. The returned box spans the full width, so each builder
// sets the margins of its own content, and rails can take the gutter as their inset instead.
Gtk::Box& KitWindow::section(Gtk::Box& column, std::string_view title) {
    auto& label = make<Gtk::Label>(std::string(title));
    label.set_xalign(0);
    label.set_margin_top(14);
    label.set_margin_start(static_cast<int>(M::gutter(width_)));
    label.get_style_context()->add_class(theme::styleClass(type::eyebrow));
    label.get_style_context()->add_class("zuno-section-title");
    column.pack_start(label, Gtk::PACK_SHRINK);
    auto& body = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 20);
    column.pack_start(body, Gtk::PACK_SHRINK);
    return body;
}

// A poster rail (a favourite, a selected tile), the continue-watching rail of landscape tiles with
// progress and resume lines, and a rail of 4 : 5 portraits with caption lines at the largest
// poster size's caption scale.
void KitWindow::buildRails(Gtk::Box& column) {
    const Strings& S = currentStrings();
    const double gutter = M::gutter(width_);
    Gtk::Box& body = section(column, galleryTexts(currentLanguage()).rails);

    auto& posters = make<Rail>(S.homeFavorites);
    posters.setEndButton(make<MButton>(S.seeAll, [] {}, MButton::Options{.kind = ButtonKind::ghost, .size = ButtonSize::small}));
    // An eighth of the window, within limits: 1280 gives 160, while 960 would give 120 and is
    // raised to 140, and 1920 would give 240 and is cut to 200.
    const int posterWidth = std::clamp(width_ / 8, 140, 200);
    // The rail gets its keys, the tile width, a function that makes a tile and one that fills tile
    // i. The ten keys match the ten entries of kTitles, which the fill function indexes without a
    // check.
    posters.update(
        keysOf(10, "poster-"), posterWidth,
        [posterWidth](std::size_t) {
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, posterWidth, true);
            tile->setPrimaryAction([] {});
            return tile;
        },
        [&S](Gtk::Widget& widget, std::size_t i) {
            // The cast holds because the function above makes nothing but ArtTile.
            auto& tile = static_cast<ArtTile&>(widget);
            // The remainders mix the states along the rail: tiles 1, 5 and 9 are favourites, and
            // tiles 0, 3, 6 and 9 are labelled as series.
            tile.bind({.title = kTitles[i], .seed = static_cast<long long>(i * 7 + 1), .favorite = i % 4 == 1,
                       .subtitle = i % 3 == 0 ? S.kindSeries : S.kindMovie});
            tile.setSelected(i == 2);
        });

    auto& landscapes = make<Rail>(S.homeContinue);
    // At a width of 1280 this is 304; at 960 it would be 228 and is raised to 240.
    const int landscapeWidth = std::clamp(static_cast<int>(width_ / 4.2), 240, 360);
    // One value for each of the five tiles below; 1.0 is there to show the finished state.
    const double watched[] = {0.12, 0.62, 1.0, 0.35, 0.9};
    landscapes.update(
        keysOf(5, "continue-"), landscapeWidth,
        [landscapeWidth](std::size_t) {
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::landscape, landscapeWidth, true);
            tile->setPrimaryAction([] {});
            return tile;
        },
        [&S, watched](Gtk::Widget& widget, std::size_t i) {
            // Even tiles show an episode code and odd ones a resume line. The finished tile,
            // number 2, is even, so it never offers to resume. Tile 1 resumes at 0.62 of
            // 5,400,000, which is 3,348,000. Titles are taken from index 3 on, so the five tiles
            // use entries 3 to 7.
            const bool episode = i % 2 == 0;
            static_cast<ArtTile&>(widget).bind(
                {.title = kTitles[i + 3], .seed = static_cast<long long>(i * 5 + 3), .progress = watched[i],
                 .finished = watched[i] >= 1.0, .caption = episode ? S.episodeCode(1, static_cast<int>(i) + 2) : "",
                 .subtitle = episode ? "" : S.resumeAt(format::formatTime(static_cast<long long>(watched[i] * 5'400'000)))});
        });

    auto& portraits = make<Rail>(S.topBilledCast);
    // These tiles keep a width of 132 at any window size, unlike the two rails above.
    portraits.update(
        keysOf(6, "person-"), 132,
        [](std::size_t) {
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::portrait, 132, true,
                                                  posterCaptionScale(PosterSize::largest));
            tile->setPrimaryAction([] {});
            return tile;
        },
        [&S](Gtk::Widget& widget, std::size_t i) {
            // Only the second tile gets a state line, and every other one a subtitle, so tiles
            // with and without extra lines stand side by side.
            static_cast<ArtTile&>(widget).bind({.title = kPeople[i], .seed = static_cast<long long>(i * 11 + 2),
                                                .subtitle = i % 2 == 0 ? S.keyCrew : "",
                                                .state = i == 1 ? S.downloadedEyebrow : ""});
        });

    // The posters must stay first in this list, because prepareForPicture() focuses the first tile
    // of the first rail.
    for (Rail* rail : {&posters, &landscapes, &portraits}) {
        rail->setInset(static_cast<int>(gutter));
        body.pack_start(*rail, Gtk::PACK_SHRINK);
        rails_.push_back(rail);
    }
}

// The side sheet of the playback panel (audio tracks), the modal card of a programme and the
// popup menu of a home tile, each opened by its button (and by --open sheet, card, popup).
void KitWindow::buildOverlays(Gtk::Box& column) {
    const Strings& S = currentStrings();
    Gtk::Box& body = section(column, galleryTexts(currentLanguage()).overlays);
    auto& row = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 18);
    row.set_margin_start(static_cast<int>(M::gutter(width_)));

    // The sheet is built on layer_, which is still empty at this point; the constructor adds the
    // page to it after the sections are built.
    sheet_ = std::make_unique<SideSheet>(layer_, 360);
    sheet_->setLabel(S.audio);
    auto& heading = make<Gtk::Label>(S.audio);
    heading.set_xalign(0);
    heading.get_style_context()->add_class(theme::kTitleLarge);
    sheet_->content().pack_start(heading, Gtk::PACK_SHRINK);
    const char* const tracks[] = {"English · 5.1", "Deutsch · Stereo", "العربية · Stereo"};
    // The first track is the chosen one. The count has to match the array above.
    for (std::size_t i = 0; i < 3; ++i) {
        sheet_->content().pack_start(make<ChoiceRow>(tracks[i], "", i == 0, true, [] {}), Gtk::PACK_SHRINK);
    }
    sheetButton_ = &make<MButton>(S.audio, [this] { sheet_->open(); }, MButton::Options{.icon = IconName::audio});
    row.pack_start(*sheetButton_, Gtk::PACK_SHRINK);
    row.pack_start(make<MButton>(S.refreshGuide, [this] { openCard(); }, MButton::Options{.icon = IconName::tv}),
                   Gtk::PACK_SHRINK);

    menuTile_ = &make<ArtTile>(ArtTile::Shape::landscape, 240, true);
    menuTile_->bind({.title = kTitles[0], .seed = 9, .progress = 0.4, .subtitle = S.resumeAt("41:07")});
    // The menu is tied to the tile, so the tile has to exist first and the destructor has to drop
    // the menu before releasing the tile.
    menu_ = std::make_unique<PopupMenu>(
        *menuTile_, std::vector<MenuEntry>{{"remove", S.removeFrom(S.homeContinue), IconName::trash, [] {}},
                                           {"details", S.moreActions, IconName::more, [] {}}});
    menuTile_->setPrimaryAction([] {});
    // The position is present only when a pointer asked for the menu; prepareForPicture() opens it
    // without one.
    menuTile_->setSecondaryAction([this](std::optional<std::pair<double, double>> pointer) { menu_->open(pointer); });
    row.pack_start(*menuTile_, Gtk::PACK_SHRINK);
    body.pack_start(row, Gtk::PACK_SHRINK);
}

// Artwork placement (a backdrop centred and top-aligned, a fitted logo), message states with
// icons of their own, progress rings with and without a value, and the navigation bar at a
// wide and a compact width.
void KitWindow::buildLayout(Gtk::Box& column) {
    const Strings& S = currentStrings();
    const int gutter = static_cast<int>(M::gutter(width_));
    Gtk::Box& body = section(column, galleryTexts(currentLanguage()).layout);

    auto& art = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 18);
    art.set_margin_start(gutter);
    // The table below holds references to these strings, so they have to be named variables that
    // live as long as it does. The temporary made from the literal in its last row lives as long
    // as the table too.
    const std::string backdrop = samplePicture(true), logo = samplePicture(false);
    // The first two rows differ only in alignment. Covering 300 by 110 with the 640 by 360
    // backdrop scales it to about 300 by 169, so 59 pixels of height must go. Centred, some 29 are
    // cut from the top, and the band, now about 11 high, disappears; aligned to the top, it stays
    // whole.
    const struct {
        const std::string& address;
        MediaArt::Fit fit;
        MediaArt::Alignment alignment;
        int width, height;
    } pictures[] = {{backdrop, MediaArt::Fit::cover, MediaArt::Alignment::centre, 300, 110},
                    {backdrop, MediaArt::Fit::cover, MediaArt::Alignment::top, 300, 110},
                    {logo, MediaArt::Fit::contain, MediaArt::Alignment::centre, 240, 120},
                    {"smb://server/poster.jpg", MediaArt::Fit::cover, MediaArt::Alignment::centre, 120, 180}};
    for (const auto& picture : pictures) {
        auto& media = make<MediaArt>(12);
        media.set_size_request(picture.width, picture.height);
        media.set_valign(Gtk::ALIGN_START);
        media.setFit(picture.fit, picture.alignment);
        // Each picture is handed a pointer to the window's artwork_, so that member must outlive
        // the pictures.
        media.setArtwork(&artwork_);
        media.setSource(picture.address, 4);
        art.pack_start(media, Gtk::PACK_SHRINK);
    }
    auto& rings = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    rings.set_valign(Gtk::ALIGN_CENTER);
    auto& turning = make<ProgressRing>(28);
    turning.setValue(std::nullopt);
    auto& done = make<ProgressRing>(28);
    done.setValue(0.7);
    rings.pack_start(turning, Gtk::PACK_SHRINK);
    rings.pack_start(done, Gtk::PACK_SHRINK);
    art.pack_start(rings, Gtk::PACK_SHRINK);
    body.pack_start(art, Gtk::PACK_SHRINK);

    auto& states = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    // Gives both messages the same width, although their texts differ in length.
    states.set_homogeneous(true);
    states.set_margin_start(gutter);
    states.set_margin_end(gutter);
    auto& searched = make<StateMessage>(Tone::neutral, IconName::search, S.searchNoResultsHint, S.browserSearchHelp);
    auto& history = make<StateMessage>(Tone::warning, IconName::history, S.browserHistoryEmpty, "");
    history.addAction(make<MButton>(S.retry, [] {}, MButton::Options{.kind = ButtonKind::primary, .icon = IconName::refresh}));
    states.pack_start(searched, Gtk::PACK_EXPAND_WIDGET);
    states.pack_start(history, Gtk::PACK_EXPAND_WIDGET);
    body.pack_start(states, Gtk::PACK_SHRINK);

    // The second bar shows the compact form even in a wide window. In a window narrower than 640
    // both bars take the compact branch.
    for (const double barWidth : {static_cast<double>(width_), 600.0}) {
        auto& bar = make<NavBar>(NavBar::Options{.onBack = [] {},
                                                 .windowWidth = barWidth,
                                                 .profile = ProfileChip{"Maya", 3, 2},
                                                 .goHome = [] {},
                                                 .goProfiles = [] {}});
        bar.set_margin_start(gutter);
        bar.set_margin_end(gutter);
        if (barWidth < 640) {
            // Both margins are taken off so that bar and margins together fill 600: in a window
            // 1000 wide the gutter is 40 and the bar asks for 520. Aligning to the start keeps the
            // column from stretching it back to full width.
            bar.set_size_request(600 - 2 * gutter, -1);
            bar.set_halign(Gtk::ALIGN_START);
        }
        bar.addTrailing(make<MButton>(S.search, [] {}, MButton::Options{.kind = ButtonKind::ghost, .icon = IconName::search,
                                                                          .iconOnly = barWidth < 640}));
        body.pack_start(bar, Gtk::PACK_SHRINK);
    }
}

// Builds a new card on each call and returns it, so that prepareForPicture() can pass the card's
// window on. Its widgets are managed by GTK, so they go with the card and not with this window's
// own widgets.
Gtk::Window* KitWindow::openCard() {
    const Strings& S = currentStrings();
    ModalCard* card = ModalCard::open(*this, kTitles[4], 520);
    // Fixed instants instead of the current time, so the card does not change with the moment it
    // is opened. The second is 3,600,000 after the first.
    auto* when = Gtk::make_managed<Gtk::Label>(format::clock(1'767'450'000'000) + " – " + format::clock(1'767'453'600'000));
    when->set_xalign(0);
    when->get_style_context()->add_class("zuno-secondary-text");
    card->body().pack_start(*when, Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(S.guideNextMissing);
    text->set_xalign(0);
    text->set_line_wrap(true);
    card->body().pack_start(*text, Gtk::PACK_SHRINK);
    // The button sits inside the card, so the captured pointer is valid whenever the button can be
    // pressed.
    auto* close = Gtk::make_managed<MButton>(S.close, [card] { card->close(); },
                                             MButton::Options{.kind = ButtonKind::secondary, .size = ButtonSize::large});
    close->set_halign(Gtk::ALIGN_END);
    card->body().pack_start(*close, Gtk::PACK_SHRINK);
    // Called last, once the body is complete, with the close button as the widget to start from.
    card->present(close);
    return card;
}

// width_ is set in the initializer list because section() and the three builders derive their
// gutters and tile sizes from it.
KitWindow::KitWindow(int width) : width_(width) {
    const GalleryTexts& G = galleryTexts(currentLanguage());
    set_title(currentStrings().appName + " · " + std::string(G.kitTitle));
    get_style_context()->add_class(theme::kPage);
    auto& scroller = make<Gtk::ScrolledWindow>();
    // With no horizontal scrolling the page asks for at least the width of its content, and only
    // its height may exceed the window.
    scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto& column = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column.set_margin_bottom(24);
    auto& heading = make<Gtk::Label>(std::string(G.kitTitle));
    heading.set_xalign(0);
    heading.set_margin_start(static_cast<int>(M::gutter(width)));
    heading.set_margin_top(14);
    heading.get_style_context()->add_class(theme::kTitleLarge);
    column.pack_start(heading, Gtk::PACK_SHRINK);
    // The order of these calls is the order of the sections down the page.
    buildOverlays(column);
    buildRails(column);
    buildLayout(column);
    scroller.add(column);
    layer_.add(scroller);
    add(layer_);
    // Shows the contents but not the window itself, which is left to whoever created it.
    layer_.show_all();
}

KitWindow::~KitWindow() {
    // Members would otherwise be destroyed only after this body has run, when releaseWidgets() has
    // already let go of the tile the menu is tied to. The order here therefore matters.
    menu_.reset();
    sheet_.reset();
    releaseWidgets();
}

// An empty name is accepted and means the page with nothing opened. The three names must match
// those handled in prepareForPicture().
bool KitWindow::opens(const std::string& open) const {
    return open.empty() || open == "sheet" || open == "card" || open == "popup";
}

Gtk::Window* KitWindow::prepareForPicture(const std::string& open) {
    // A real key focus on the first favourite.
    if (!rails_.empty()) {
        // The rail may have no tile at that index, so the result is checked before it takes the
        // focus.
        if (Gtk::Widget* first = rails_.front()->tileAt(0)) first->grab_focus();
    }
    if (open == "sheet") sheet_->open();
    if (open == "popup") menu_->open();
    // Only the card comes with a window of its own to return; the sheet and the menu are opened
    // through this window's members, and the result is then null.
    if (open == "card") return openCard();
    return nullptr;
}

}  // namespace zuno
