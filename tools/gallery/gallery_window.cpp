/*
 * Builds the controls page: a scrolling column of sample controls beside a large grid of generated
 * tiles. The constructor makes the bar, the first sections and the grid, and remembers the column;
 * after the first painted frame an idle callback has buildLowerSections() append the rest to it.
 * Most widgets come from make(), which owns them, while packing only places them. Sample states
 * are either set through a control's own options or painted on by showAs(), so they need no user
 * input. The destructor first cancels the pending callbacks, then releases the widgets in a fixed
 * order.
 */
#include "gallery_window.h"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "gallery_texts.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/badge.h"
#include "ui/controls/button_kind.h"
#include "ui/controls/checkbox_row.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/confirm.h"
#include "ui/controls/decision_row.h"
#include "ui/controls/eyebrow.h"
#include "ui/controls/m_banner.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_chip.h"
#include "ui/controls/m_icon.h"
#include "ui/controls/m_tab.h"
#include "ui/controls/m_text_field.h"
#include "ui/controls/more_actions.h"
#include "ui/controls/more_button.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/profile_avatar.h"
#include "ui/controls/progress_bar_m.h"
#include "ui/controls/progress_ring.h"
#include "ui/controls/qr_code_view.h"
#include "ui/controls/rail_entry.h"
#include "ui/controls/recovery_actions.h"
#include "ui/controls/round_button.h"
#include "ui/controls/screen_header.h"
#include "ui/controls/spinner.h"
#include "ui/controls/state_message.h"
#include "ui/controls/tab_track.h"
#include "ui/controls/tmdb_logo.h"
#include "ui/controls/tone.h"
#include "ui/controls/with_undo.h"
#include "ui/strings/format.h"
#include "ui/strings/languages.h"
#include "ui/strings/strings.h"
#include "ui/theme/icons.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// Generated catalog titles: a mix of scripts and lengths, as provider catalogs have. They stand
// for provider data, which is never translated.
std::string tileTitle(std::size_t index) {
    // The title depends on the index alone, so a tile reads the same each time it is bound. The
    // first word changes with every index and the second with every twelfth: index 0 gives
    // "Northern Atlas 1990", index 12 gives "Northern Echo 2002".
    static const char* const words[] = {"Northern", "Lights", "Harbour", "Signal", "Midnight",
                                        "Atlas", "Echo", "Velvet", "Orbit", "Cedar", "Tide",
                                        "Ember"};
    static const char* const arabic[] = {"ليالي القاهرة", "رحلة إلى البحر", "المدينة القديمة"};
    // Every ninth index from 4 on (4, 13, 22) gets an Arabic title without a year, so
    // right-to-left text turns up among the Latin titles in any interface language.
    if (index % 9 == 4) return arabic[index % 3];
    return std::string(words[index % 12]) + " " + words[(index / 12 + 5) % 12] + " " +
           std::to_string(1990 + index % 35);
}

// Marks a control as it looks in one of its states without the user producing that state.
enum class Look { normal, focused, hovered, pressed, disabled, busy };

// Focus is drawn with the style class and not by taking the real key focus, which only one widget
// in a window can hold; that way several controls can look focused at once. The state flags are
// added to those already set, since the second argument is false. Normal, disabled and busy change
// nothing here: the caller sets the last two on the control itself.
void showAs(Gtk::Widget& widget, Look look) {
    switch (look) {
    case Look::focused: widget.get_style_context()->add_class(theme::kKeyFocus); break;
    case Look::hovered: widget.set_state_flags(Gtk::STATE_FLAG_PRELIGHT, false); break;
    case Look::pressed: widget.set_state_flags(Gtk::STATE_FLAG_ACTIVE, false); break;
    default: break;
    }
}

// Stands for a title from a provider, so it stays the same in every language, even inside
// translated sentences.
const char* const kSampleTitle = "Harbour Signal";

}  // namespace

// Adds a heading at the current end of the box, so it has to be called before the controls it
// introduces are packed. The title is copied into a string, because the label cannot be made from
// a string view directly.
Gtk::Widget& GalleryWindow::section(Gtk::Box& into, std::string_view title) {
    auto& label = make<Gtk::Label>(std::string(title));
    label.set_xalign(0);
    label.set_margin_top(14);
    label.get_style_context()->add_class(theme::styleClass(type::eyebrow));
    label.get_style_context()->add_class("zuno-section-title");
    into.pack_start(label, Gtk::PACK_SHRINK);
    return label;
}

// Opens the real confirmation dialog over this window with a sample title. The answer callback is
// empty, so either answer leaves the page as it was. The window is returned so that the caller can
// close it once the picture is taken.
Gtk::Window* GalleryWindow::openConfirm() {
    const Strings& S = currentStrings();
    return confirm(*this,
                   ConfirmOptions{S.removePlaylistName(format::isolate(kSampleTitle)),
                                  S.removePlaylistBody, S.remove, S.cancel, true, nullptr},
                   [](bool) {});
}

// The focus goes to the first tile before anything opens, so that it is not pulled away from a
// dialog or menu afterwards. Only the dialog is returned; the menu and an unknown name both give
// null, which tells the caller there is no dialog to close.
Gtk::Window* GalleryWindow::prepareForPicture(const std::string& open) {
    grid().focusIndex(0);
    if (open == "menu") moreActions().openMenu();
    if (open == "confirm") return openConfirm();
    return nullptr;
}

// Does its work once: lower_ is set by the constructor and cleared here before the first widget is
// made, so a later call returns at once and cannot add the sections twice.
void GalleryWindow::buildLowerSections() {
    if (lower_ == nullptr) return;
    Gtk::Box& column = *lower_;
    lower_ = nullptr;
    const Strings& S = currentStrings();
    const GalleryTexts& G = galleryTexts(currentLanguage());

    // Rail entries and the rows of settings and sheets.
    section(column, G.rows);
    // Two columns side by side: rail entries at a fixed minimum width of 220, and setting rows
    // that take whatever width is left. The callbacks are empty, because the samples only have to
    // look right.
    auto& rails = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    auto& rail = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    rail.set_size_request(220, -1);
    rail.pack_start(make<RailEntry>(S.allLibrary("LIVE"), IconName::grid, "", true, [] {}), Gtk::PACK_SHRINK);
    rail.pack_start(make<RailEntry>(S.homeFavorites, IconName::star, "", false, [] {}), Gtk::PACK_SHRINK);
    auto& focusedEntry = make<RailEntry>(S.browserHistory, IconName::history, "", false, [] {});
    showAs(focusedEntry, Look::focused);
    rail.pack_start(focusedEntry, Gtk::PACK_SHRINK);
    // The one entry without an icon, and the one with a text of its own, "128"; the others pass an
    // empty string there.
    auto& hoveredEntry = make<RailEntry>(S.homeRecent, std::nullopt, "128", false, [] {});
    showAs(hoveredEntry, Look::hovered);
    rail.pack_start(hoveredEntry, Gtk::PACK_SHRINK);
    rails.pack_start(rail, Gtk::PACK_SHRINK);
    auto& rows = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    rows.set_hexpand(true);
    const std::string nativeName(languageInfo(currentLanguage()).nativeName);
    rows.pack_start(make<ChoiceRow>(S.languageDevice, S.languageDeviceDetail(format::isolate(nativeName)), true, true, [] {}), Gtk::PACK_SHRINK);
    auto& focusedRow = make<ChoiceRow>(S.controlBarDefault, S.controlBarDefaultDetail, false, true, [] {});
    showAs(focusedRow, Look::focused);
    rows.pack_start(focusedRow, Gtk::PACK_SHRINK);
    rows.pack_start(make<ChoiceRow>(S.controlBarSwapped, "", false, false, [] {}), Gtk::PACK_SHRINK);
    rows.pack_start(make<CheckboxRow>(S.autoplayNext, true, [](bool) {}), Gtk::PACK_SHRINK);
    rows.pack_start(make<CheckboxRow>(S.allowHttp, false, [](bool) {}), Gtk::PACK_SHRINK);
    rails.pack_start(rows, Gtk::PACK_EXPAND_WIDGET);
    column.pack_start(rails, Gtk::PACK_SHRINK);
    // Both buttons are arguments, so they are made and stored before the row itself. At release,
    // which runs from newest to oldest, the row therefore goes before its buttons.
    auto& decide = make<DecisionRow>(make<MButton>(S.keepEditing, [] {}),
                                     make<MButton>(S.discard, [] {}, MButton::Options{.kind = ButtonKind::destructive}));
    // Keeps the row at its natural width at the start side; by default it would stretch across the
    // column.
    decide.set_halign(Gtk::ALIGN_START);
    column.pack_start(decide, Gtk::PACK_SHRINK);

    // Text fields: at rest with text, focused, password, error, disabled and empty with a hint.
    section(column, G.fields);
    auto& fields = make<Gtk::Grid>();
    fields.set_column_spacing(12);
    fields.set_row_spacing(8);
    // Equal columns keep a long text or error message in one field from squeezing its neighbours
    // in the three-by-two grid.
    fields.set_column_homogeneous(true);
    auto& server = make<MTextField>(MTextField::Options{S.serverUrl, "http://", IconName::tv}, nullptr, nullptr);
    server.setText("http://provider.example:8080");
    auto& focusedField = make<MTextField>(MTextField::Options{S.username, "", IconName::lock}, nullptr, nullptr);
    focusedField.setText("maya");
    // The focused look of a field sits on its frame under a class of its own, so showAs(), which
    // marks the widget itself, is not used here.
    focusedField.frame().get_style_context()->add_class("focused");
    auto& password = make<MTextField>(MTextField::Options{S.password, "", IconName::lock, true}, nullptr, nullptr);
    password.setText("hunter22");
    auto& named = make<MTextField>(MTextField::Options{.label = S.playlistName}, nullptr, nullptr);
    named.setText(" ");
    // The error is put on directly, after the text, so the field shows it without anyone having to
    // submit a form.
    named.setError(S.errPlaylistName);
    auto& disabled = make<MTextField>(MTextField::Options{.label = S.m3uLink, .enabled = false}, nullptr, nullptr);
    disabled.setText("https://lists.example/tv.m3u");
    auto& empty = make<MTextField>(MTextField::Options{.hint = S.searchPlaceholder, .leadingIcon = IconName::search, .small = true}, nullptr, nullptr);
    fields.attach(server, 0, 0);
    fields.attach(focusedField, 1, 0);
    fields.attach(password, 2, 0);
    fields.attach(named, 0, 1);
    fields.attach(disabled, 1, 1);
    fields.attach(empty, 2, 1);
    // A grid row is as tall as its tallest cell, and this small field shares its row with the one
    // showing an error. Aligned to the start it keeps its own height and sits at the top of the
    // cell.
    empty.set_valign(Gtk::ALIGN_START);
    column.pack_start(fields, Gtk::PACK_SHRINK);

    // Messages and progress: notices, loading, and the empty and error states.
    section(column, G.messages);
    auto& banner = make<MBanner>(Tone::warning, S.noGuideCached, S.errGuideFallback);
    banner.setAction(make<MButton>(S.refreshGuide, [] {}, MButton::Options{ButtonKind::secondary, IconName::refresh, ButtonSize::small}));
    column.pack_start(banner, Gtk::PACK_SHRINK);
    column.pack_start(make<MBanner>(Tone::error, S.errConnect, ""), Gtk::PACK_SHRINK);
    column.pack_start(make<MBanner>(Tone::neutral, S.syncTakesMoment, ""), Gtk::PACK_SHRINK);
    auto& progress = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    progress.pack_start(make<Spinner>(36), Gtk::PACK_SHRINK);
    auto& ring = make<ProgressRing>(26);
    ring.setValue(0.64);
    progress.pack_start(ring, Gtk::PACK_SHRINK);
    auto& bars = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    // Centres the three thin bars against the taller spinner and ring beside them.
    bars.set_valign(Gtk::ALIGN_CENTER);
    bars.pack_start(make<ProgressBarM>(0.42, 6, palette::accent, palette::line), Gtk::PACK_SHRINK);
    bars.pack_start(make<ProgressBarM>(1.0, 6, palette::success, palette::line), Gtk::PACK_SHRINK);
    // No value at all, as opposed to 0: this is the bar for work whose progress is not known. The
    // two above show 42 percent and a full bar.
    bars.pack_start(make<ProgressBarM>(std::nullopt, 4, palette::accent, palette::line), Gtk::PACK_SHRINK);
    progress.pack_start(bars, Gtk::PACK_EXPAND_WIDGET);
    column.pack_start(progress, Gtk::PACK_SHRINK);
    auto& messages = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    // Gives the empty and the error message the same width, whichever has the longer text.
    messages.set_homogeneous(true);
    auto& emptyState = make<StateMessage>(Tone::neutral, S.addFirstPlaylist, S.homeEmptyFooter);
    emptyState.addAction(make<MButton>(S.actionAddPlaylist, [] {}, MButton::Options{ButtonKind::primary, IconName::plus}));
    auto& errorState = make<StateMessage>(Tone::error, S.couldNotReadLibrary, S.tryAgainLibrary);
    // The two buttons are gathered here first, so the error message receives them as a single
    // action.
    auto& recovery = make<RecoveryActions>();
    recovery.addButton(make<MButton>(S.retry, [] {}, MButton::Options{ButtonKind::primary, IconName::refresh}));
    recovery.addButton(make<MButton>(S.back, [] {}, MButton::Options{ButtonKind::secondary, IconName::chevronLeft}));
    errorState.addAction(recovery);
    for (auto* state : {&emptyState, &errorState}) {
        state->set_margin_top(8);
        messages.pack_start(*state, Gtk::PACK_EXPAND_WIDGET);
    }
    column.pack_start(messages, Gtk::PACK_SHRINK);

    // The sixteen faces, each on one of the eight colours, named as assistive technology reads them.
    section(column, G.avatars);
    auto& avatars = make<Gtk::FlowBox>();
    avatars.set_selection_mode(Gtk::SELECTION_NONE);
    // With sixteen faces and between eight and sixteen to a line, the box shows one full line when
    // there is room and two lines of eight at the narrowest.
    avatars.set_max_children_per_line(16);
    avatars.set_min_children_per_line(8);
    avatars.set_column_spacing(6);
    avatars.set_row_spacing(6);
    // The colours repeat after eight faces, so faces 3 and 11 both use colour 3. The names are
    // read with at(), which throws if a language lists fewer than sixteen faces or eight colours.
    for (int face = 0; face < 16; ++face) {
        auto& avatar = make<ProfileAvatar>(face, face % 8, 48, 12);
        avatar.set_tooltip_text(S.avatarSummary(S.avatarFaceNames.at(static_cast<std::size_t>(face)),
                                                S.avatarColorNames.at(static_cast<std::size_t>(face % 8))));
        avatars.add(avatar);
    }
    column.pack_start(avatars, Gtk::PACK_SHRINK);

    section(column, G.icons);
    auto& icons = make<Gtk::FlowBox>();
    icons.set_selection_mode(Gtk::SELECTION_NONE);
    icons.set_max_children_per_line(26);
    icons.set_min_children_per_line(13);
    icons.set_column_spacing(4);
    icons.set_row_spacing(4);
    // Walks the icon names as plain numbers from 0 to kIconCount - 1. This relies on the
    // enumeration being numbered without gaps and on the count matching it; a new icon then
    // appears here without any change.
    for (int i = 0; i < kIconCount; ++i) {
        auto& icon = make<MIcon>(static_cast<IconName>(i), 24, palette::mutedText);
        icon.set_tooltip_text(std::string(name(static_cast<IconName>(i))));
        // A fixed cell of 40 around the 24 pixel icon, so that the icons line up in columns.
        icon.set_size_request(40, 40);
        // The only icon here that gets a text drawn over it.
        if (static_cast<IconName>(i) == IconName::seekForward) icon.setOverlay("10");
        icons.add(icon);
    }
    column.pack_start(icons, Gtk::PACK_SHRINK);

    // The pairing code and landscape tiles: in progress, finished and selected, without a picture.
    section(column, G.tiles);
    auto& lower = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 18);
    lower.pack_start(make<QrCodeView>("https://zuno.example/pair#k=4f9c2d1e8b7a6350", S.pairQrLabel), Gtk::PACK_SHRINK);
    auto& tileColumn = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    // The fraction tells the three cases apart: 0.62 is partly watched, 1.0 is finished and
    // std::nullopt has no progress to show. The flag beside the item is the selection, which is
    // set on the tile and is not part of its data.
    const struct {
        ArtTile::Item item;
        bool selected;
    } landscapes[] = {
        {{std::string(kSampleTitle) + " · " + S.episodeCode(2, 4), "", 3, false, 0.62, false}, false},
        {{"Velvet Orbit", "", 5, true, 1.0, true}, true},
        {{"Cedar Tide", "", 6, false, std::nullopt, false}, false}};
    for (const auto& landscape : landscapes) {
        auto& tile = make<ArtTile>(ArtTile::Shape::landscape, 220);
        tile.bind(landscape.item);
        tile.setPrimaryAction([] {});
        tile.setSelected(landscape.selected);
        tileColumn.pack_start(tile, Gtk::PACK_SHRINK);
    }
    lower.pack_start(tileColumn, Gtk::PACK_SHRINK);
    column.pack_start(lower, Gtk::PACK_SHRINK);

    // The constructor showed the column before these widgets existed, and new GTK widgets start
    // out hidden, so without this call the lower sections would take no space and stay invisible.
    column.show_all();
}

// The count sets how many tiles the grid offers, and the width is the one the window is about to
// be given. It is passed in because nothing has been laid out yet and the real width cannot be
// asked for. The language must already be applied, since the texts are read here once and do not
// follow a later change.
GalleryWindow::GalleryWindow(std::size_t tiles, int width) {
    const Strings& S = currentStrings();
    const GalleryTexts& G = galleryTexts(currentLanguage());
    set_title(S.appName + " · " + std::string(G.title));
    get_style_context()->add_class(theme::kPage);

    auto& root = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    add(root);

    // Top: the navigation bar as inner screens show it.
    auto& nav = make<NavBar>(NavBar::Options{[] {}, false, static_cast<double>(width),
                                             ProfileChip{"Maya", 3, 2}, false, [] {}, [] {}});
    nav.set_margin_start(24);
    nav.set_margin_end(24);
    nav.set_margin_top(14);
    nav.set_margin_bottom(6);
    auto& header = make<ScreenHeader>(std::string(G.title), std::string(G.subtitle), width);
    nav.addLeading(header);
    nav.addTrailing(make<MButton>(S.search, [] {},
                                  MButton::Options{ButtonKind::ghost, IconName::search,
                                                   ButtonSize::normal, true}));
    root.pack_start(nav, Gtk::PACK_SHRINK);

    auto& split = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    root.pack_start(split, Gtk::PACK_EXPAND_WIDGET);

    // Start side: the controls, scrolling.
    auto& column = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column.set_margin_start(24);
    column.set_margin_end(12);
    column.set_margin_bottom(24);
    auto& scroller = make<Gtk::ScrolledWindow>();
    // The column scrolls vertically only. With the horizontal policy set to never, the scroller is
    // at least as wide as the column's minimum width, so no control is cut off at the side.
    scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller.add(column);
    // The controls take well over half the window; the grid the rest.
    scroller.set_size_request(std::max(560, width * 62 / 100), -1);
    // The column's natural width is ignored in favour of the request above: 62 percent of the
    // window, but no less than 560. A width of 1280 gives 793, while anything below 904 ends up at
    // 560. Without expansion the spare width goes to the grid.
    scroller.set_propagate_natural_width(false);
    scroller.set_hexpand(false);
    // Wraps the scroller so that the undo notice set further down belongs to this side of the
    // window and not to the grid.
    auto& page = make<WithUndo>(scroller);
    split.pack_start(page, Gtk::PACK_SHRINK);

    // Buttons: each kind in each state, one column per state.
    section(column, G.buttons);
    // The labels are references into the string table, not copies; they are needed only while this
    // constructor runs.
    const struct {
        ButtonKind kind;
        const std::string& label;
        IconName icon;
    } kinds[] = {{ButtonKind::primary, S.play, IconName::play},
                 {ButtonKind::secondary, S.trailer, IconName::film},
                 {ButtonKind::ghost, S.edit, IconName::pencil},
                 {ButtonKind::glass, S.audio, IconName::audio},
                 {ButtonKind::destructive, S.remove, IconName::trash}};
    const struct {
        Look look;
        std::string_view caption;
    } looks[] = {{Look::normal, G.normal},   {Look::focused, G.focused},
                 {Look::hovered, G.hovered}, {Look::pressed, G.pressed},
                 {Look::disabled, G.disabled}, {Look::busy, G.busy}};
    auto& states = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    // Each pass builds one column: the caption of the state, then the five kinds in that state.
    // Six states make thirty buttons.
    for (const auto& look : looks) {
        auto& stack = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        auto& caption = make<Gtk::Label>(std::string(look.caption));
        caption.set_xalign(0);
        caption.set_ellipsize(Pango::ELLIPSIZE_END);
        // Translated state names vary a lot in length; German has "Zeiger darüber" for "Hover".
        // Capping the natural width at about ten characters and ending the rest in an ellipsis
        // leaves the column width to the buttons.
        caption.set_max_width_chars(10);
        caption.get_style_context()->add_class(theme::styleClass(type::caption));
        caption.get_style_context()->add_class("zuno-faint-text");
        stack.pack_start(caption, Gtk::PACK_SHRINK);
        for (const auto& kind : kinds) {
            // Disabled is passed as an option when the button is made and busy is switched on
            // after it, because showAs() does nothing for either.
            auto& button = make<MButton>(kind.label, [] {},
                                         MButton::Options{kind.kind, kind.icon, ButtonSize::normal,
                                                          false, look.look != Look::disabled});
            // Stretches every button to the width of its column, so the five kinds line up in
            // spite of their different labels.
            button.set_halign(Gtk::ALIGN_FILL);
            showAs(button, look.look);
            if (look.look == Look::busy) button.setBusy(true);
            stack.pack_start(button, Gtk::PACK_SHRINK);
        }
        states.pack_start(stack, Gtk::PACK_SHRINK);
    }
    column.pack_start(states, Gtk::PACK_SHRINK);

    // Sizes, selection, icon-only and the round buttons over video and artwork.
    auto& sizes = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    sizes.pack_start(make<MButton>(S.resume, [] {}, MButton::Options{ButtonKind::primary, IconName::play, ButtonSize::large}), Gtk::PACK_SHRINK);
    sizes.pack_start(make<MButton>(S.addFavorite, [] {}, MButton::Options{ButtonKind::secondary, IconName::star}), Gtk::PACK_SHRINK);
    sizes.pack_start(make<MButton>(S.retry, [] {}, MButton::Options{ButtonKind::secondary, IconName::refresh, ButtonSize::small}), Gtk::PACK_SHRINK);
    // The options are filled by position, so the flags in between are spelled out to reach the
    // last one. The fifth value is the enabled flag, as in the columns of states above.
    sizes.pack_start(make<MButton>(S.watched, [] {}, MButton::Options{ButtonKind::secondary, IconName::check, ButtonSize::normal, false, true, false, true}), Gtk::PACK_SHRINK);
    sizes.pack_start(make<MButton>(S.settingsTitle, [] {}, MButton::Options{ButtonKind::secondary, IconName::settings, ButtonSize::normal, true}), Gtk::PACK_SHRINK);
    column.pack_start(sizes, Gtk::PACK_SHRINK);
    auto& rounds = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    rounds.pack_start(make<RoundButton>(IconName::pause, S.pause, [] {}, RoundButton::Options{true}), Gtk::PACK_SHRINK);
    rounds.pack_start(make<RoundButton>(IconName::seekForward, S.seekForward10, [] {}), Gtk::PACK_SHRINK);
    auto& hoveredRound = make<RoundButton>(IconName::seekBack, S.seekBack10, [] {});
    // Hover and focus are painted on here as well, so both looks can be compared with the plain
    // round buttons in the same row.
    showAs(hoveredRound, Look::hovered);
    rounds.pack_start(hoveredRound, Gtk::PACK_SHRINK);
    auto& focusedRound = make<RoundButton>(IconName::volume, S.audio, [] {});
    showAs(focusedRound, Look::focused);
    rounds.pack_start(focusedRound, Gtk::PACK_SHRINK);
    rounds.pack_start(make<RoundButton>(IconName::subtitles, S.subtitles, [] {}, RoundButton::Options{false, true}), Gtk::PACK_SHRINK);
    rounds.pack_start(make<MoreButton>(kSampleTitle, [](int, int) {}), Gtk::PACK_SHRINK);
    column.pack_start(rounds, Gtk::PACK_SHRINK);

    // Chips, tabs, menus and small labels.
    section(column, G.choices);
    auto& chips = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    chips.pack_start(make<MChip>(S.kindMovie, true, [] {}), Gtk::PACK_SHRINK);
    chips.pack_start(make<MChip>(S.kindSeries, false, [] {}), Gtk::PACK_SHRINK);
    auto& focusedChip = make<MChip>(S.kindLive, false, [] {});
    showAs(focusedChip, Look::focused);
    chips.pack_start(focusedChip, Gtk::PACK_SHRINK);
    auto& hoveredChip = make<MChip>(S.kindEpisode, false, [] {});
    showAs(hoveredChip, Look::hovered);
    chips.pack_start(hoveredChip, Gtk::PACK_SHRINK);
    auto& track = make<TabTrack>();
    const char* const libraries[] = {"MOVIES", "SERIES", "LIVE"};
    for (const char* library : libraries) {
        // The comparison is between pointers, not texts. It holds because the loop variable is
        // copied from the same array, so the first tab alone is marked. The label is looked up by
        // the library's key, and at() throws if the language has no entry for it.
        track.pack_start(make<MTab>(S.libraryTabs.at(library), library == libraries[0], [] {}), Gtk::PACK_SHRINK);
    }
    track.set_margin_start(8);
    chips.pack_start(track, Gtk::PACK_SHRINK);
    column.pack_start(chips, Gtk::PACK_SHRINK);

    auto& menus = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    // Three of the actions do nothing. The last one opens the real confirmation, the same one as
    // the separate remove button in this row.
    std::vector<MoreAction> actions{
        {"favorite", S.addFavorite, IconName::star, [] {}, true, {}},
        {"top", S.downloadMoveTop, IconName::moveTop, [] {}, true, {}},
        {"download", S.downloadAction, IconName::download, [] {}, false, {}},
        {"remove", S.remove, IconName::trash, [this] { openConfirm(); }, true, ButtonKind::destructive}};
    // make() owns the widget and more_ only points at it, so that its menu can be opened later for
    // a picture.
    more_ = &make<MoreActions>(actions, S.moreOptions(format::isolate(kSampleTitle)), false,
                               ButtonKind::secondary, false);
    menus.pack_start(*more_, Gtk::PACK_SHRINK);
    // A list with a single action, to show the same control next to the one with four.
    menus.pack_start(make<MoreActions>(std::vector<MoreAction>{{"download", S.downloadAction, IconName::download, [] {}, true, ButtonKind::primary}},
                                       "", false, ButtonKind::secondary, false),
                     Gtk::PACK_SHRINK);
    menus.pack_start(make<MButton>(S.remove, [this] { openConfirm(); },
                                   MButton::Options{ButtonKind::destructive, IconName::trash}),
                     Gtk::PACK_SHRINK);
    menus.pack_start(make<Badge>("2024"), Gtk::PACK_SHRINK);
    menus.pack_start(make<Badge>(S.kindSeries), Gtk::PACK_SHRINK);
    menus.pack_start(make<TmdbLogo>(16), Gtk::PACK_SHRINK);
    menus.pack_start(make<Eyebrow>(S.liveTv, palette::accent, true), Gtk::PACK_SHRINK);
    column.pack_start(menus, Gtk::PACK_SHRINK);

    // Tells buildLowerSections() where to continue. It appends to the end of this column, so
    // everything the constructor packs into the column has to be in place by then.
    lower_ = &column;

    // The notice's action clears the notice by setting an empty one. The lambda refers to the
    // widget itself and not to this local name, so it stays valid after the constructor has
    // returned.
    page.setPending(S.homeContinue, [&page] { page.setPending("", {}); });

    // End side: the virtualised grid.
    grid_ = std::make_unique<VirtualGrid>(
        VirtualGrid::Options{150, 150 * 3 / 2 + 10, 14, 18, false},
        [] {
            // Makes a blank tile without knowing its index; the second function fills it in.
            // Keeping the two apart lets the grid work with far fewer widgets than its count.
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, 140);
            tile->setPrimaryAction([] {});
            return tile;
        },
        [](Gtk::Widget& widget, std::size_t index) {
            // The cast relies on the function above making nothing but ArtTile. Each call hands
            // over a complete item, so nothing of what a tile showed before is left to chance. The
            // flag is set for every seventh index: 2, 9, 16 and so on.
            auto& tile = static_cast<ArtTile&>(widget);
            tile.bind({tileTitle(index), "", static_cast<long long>(index), index % 7 == 2, std::nullopt, false});
        });
    grid_->setCount(tiles);
    split.pack_start(*grid_, Gtk::PACK_EXPAND_WIDGET);

    // Going back has nowhere to lead on this page, so the action is empty.
    back_ = std::make_unique<BackDispatcher>(*this, [] {});
    // Shows the contents but not the window, which stays hidden until its owner shows it. The map
    // handler below is therefore connected in time for the first mapping.
    root.show_all();

    // The sections below the first screenful are built once the first frame is on screen, so
    // the window shows without waiting for widgets nobody sees yet.
    signal_map().connect([this] {
        // The frame clock belongs to the window's GDK window, which does not exist before the
        // window is realized; this is why the connection is made on mapping and not directly in
        // the constructor.
        GdkFrameClock* clock = gdk_window_get_frame_clock(get_window()->gobj());
        // A plain C connection does not end by itself when the page goes, and it carries a bare
        // pointer to the page. The id is kept so that both the handler and the destructor can undo
        // it.
        afterFirstPaint_ = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* clock, gpointer data) {
                                                auto* self = static_cast<GalleryWindow*>(data);
                                                // Disconnecting from inside the handler makes it run
                                                // for one frame only. The id is then set to 0, which
                                                // tells the destructor that there is nothing left to
                                                // undo.
                                                g_signal_handler_disconnect(clock, self->afterFirstPaint_);
                                                self->afterFirstPaint_ = 0;
                                                // Building waits for an idle moment, so the frame's
                                                // own handlers finish first. Returning false removes
                                                // the idle source after one run. If the window is
                                                // hidden and mapped again, this path runs again and
                                                // stops at the null check in buildLowerSections().
                                                self->lowerBuild_ = Glib::signal_idle().connect([self] {
                                                    self->buildLowerSections();
                                                    return false;
                                                });
                                            }),
                                            this);
    });
}

// The callbacks are cut off before any widget goes, since both of them would otherwise reach a
// page that is being taken apart.
GalleryWindow::~GalleryWindow() {
    // Matters when the page closes between the first frame and the idle moment. If the build has
    // already run or was never scheduled, this does nothing.
    lowerBuild_.disconnect();
    // A remaining id means that the window was mapped but never finished a frame. The clock can be
    // reached only while the GDK window still exists, hence the second check.
    if (afterFirstPaint_ != 0 && get_window()) {
        g_signal_handler_disconnect(gdk_window_get_frame_clock(get_window()->gobj()), afterFirstPaint_);
    }
    // Most widgets are made before the container they go into is filled, so the newest go first.
    back_.reset();
    // The grid is a member of its own, outside the list make() keeps, but it is packed into a box
    // from that list. It has to go while that box is still alive.
    grid_.reset();
    // Called here and not left to the base class, whose vector makes no promise to destroy the
    // newest widget first. The pointer in more_ is no longer valid after this.
    releaseWidgets();
}

}  // namespace zuno
