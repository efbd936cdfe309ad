#include "gallery_window.h"

#include <gtkmm/label.h>
#include <gtkmm/paned.h>
#include <gtkmm/scrolledwindow.h>

#include "ui/controls/buttons.h"
#include "ui/controls/choices.h"
#include "ui/controls/feedback.h"
#include "ui/controls/qr_code_view.h"
#include "ui/controls/text_field.h"
#include "ui/controls/tiles.h"
#include "ui/input/dialogs.h"
#include "ui/input/navigation.h"
#include "ui/theme/format.h"
#include "ui/theme/icons.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// Generated catalog titles: a mix of scripts and lengths, as provider catalogs have.
std::string tileTitle(std::size_t index) {
    static const char* const words[] = {"Northern", "Lights", "Harbour", "Signal", "Midnight",
                                        "Atlas", "Echo", "Velvet", "Orbit", "Cedar", "Tide",
                                        "Ember"};
    static const char* const arabic[] = {"ليالي القاهرة", "رحلة إلى البحر", "المدينة القديمة"};
    if (index % 9 == 4) return arabic[index % 3];
    return std::string(words[index % 12]) + " " + words[(index / 12 + 5) % 12] + " " +
           std::to_string(1990 + index % 35);
}

}  // namespace

Gtk::Widget& GalleryWindow::section(Gtk::Box& into, const std::string& title) {
    auto& label = make<Gtk::Label>(title);
    label.set_xalign(0);
    label.set_margin_top(14);
    label.get_style_context()->add_class(theme::styleClass(type::eyebrow));
    label.get_style_context()->add_class("zuno-section-title");
    into.pack_start(label, Gtk::PACK_SHRINK);
    return label;
}

GalleryWindow::GalleryWindow(std::size_t tiles, int width) {
    set_title("ZUNO gallery");
    get_style_context()->add_class(theme::kPage);

    auto& root = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    add(root);

    // Top: the navigation bar as inner screens show it.
    auto& nav = make<NavBar>(NavBar::Options{[] {}, false, 1280, ProfileChip{"Maya", 3, 2}, false,
                                             [] {}, [] {}});
    nav.set_margin_start(24);
    nav.set_margin_end(24);
    nav.set_margin_top(14);
    nav.set_margin_bottom(6);
    auto& header = make<ScreenHeader>("Interface gallery", "Every control in each of its states", 1280);
    nav.addLeading(header);
    auto& search = make<MButton>("Search", [] {}, MButton::Options{ButtonKind::ghost, IconName::search,
                                                                  ButtonSize::normal, true});
    nav.addTrailing(search);
    root.pack_start(nav, Gtk::PACK_SHRINK);

    auto& split = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    root.pack_start(split, Gtk::PACK_EXPAND_WIDGET);

    // Left: the controls, scrolling.
    auto& column = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    column.set_margin_start(24);
    column.set_margin_end(12);
    column.set_margin_bottom(24);
    auto& scroller = make<Gtk::ScrolledWindow>();
    scroller.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller.add(column);
    // The controls take a little more than half the window; the grid the rest.
    scroller.set_size_request(std::max(560, width * 54 / 100), -1);
    scroller.set_propagate_natural_width(false);
    scroller.set_hexpand(false);
    auto& page = make<WithUndo>(scroller);
    split.pack_start(page, Gtk::PACK_SHRINK);

    // Buttons: each kind in each state.
    section(column, "Buttons");
    const ButtonKind kinds[] = {ButtonKind::primary, ButtonKind::secondary, ButtonKind::ghost,
                                ButtonKind::glass, ButtonKind::destructive};
    const char* kindLabels[] = {"Play", "Details", "Later", "Trailer", "Remove"};
    const IconName kindIcons[] = {IconName::play, IconName::info, IconName::clock, IconName::film,
                                  IconName::trash};
    auto& states = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    const char* stateNames[] = {"normal", "focused", "pressed", "disabled", "busy"};
    for (int state = 0; state < 5; ++state) {
        auto& stack = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
        auto& caption = make<Gtk::Label>(stateNames[state]);
        caption.set_xalign(0);
        caption.get_style_context()->add_class(theme::styleClass(type::caption));
        caption.get_style_context()->add_class("zuno-faint-text");
        stack.pack_start(caption, Gtk::PACK_SHRINK);
        for (int k = 0; k < 5; ++k) {
            auto& button = make<MButton>(kindLabels[k], [] {},
                                         MButton::Options{kinds[k], kindIcons[k], ButtonSize::normal,
                                                          false, state != 3});
            button.set_halign(Gtk::ALIGN_FILL);
            if (state == 1) button.get_style_context()->add_class(theme::kKeyFocus);
            if (state == 2) button.set_state_flags(Gtk::STATE_FLAG_ACTIVE, false);
            if (state == 4) button.setBusy(true);
            stack.pack_start(button, Gtk::PACK_SHRINK);
        }
        states.pack_start(stack, Gtk::PACK_SHRINK);
    }
    column.pack_start(states, Gtk::PACK_SHRINK);

    auto& sizes = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    sizes.pack_start(make<MButton>("Large", [] {}, MButton::Options{ButtonKind::primary, IconName::play, ButtonSize::large}), Gtk::PACK_SHRINK);
    sizes.pack_start(make<MButton>("Normal", [] {}, MButton::Options{ButtonKind::secondary, IconName::plus}), Gtk::PACK_SHRINK);
    sizes.pack_start(make<MButton>("Small", [] {}, MButton::Options{ButtonKind::secondary, {}, ButtonSize::small}), Gtk::PACK_SHRINK);
    sizes.pack_start(make<MButton>("Selected", [] {}, MButton::Options{ButtonKind::secondary, IconName::check, ButtonSize::normal, false, true, false, true}), Gtk::PACK_SHRINK);
    sizes.pack_start(make<MButton>("Settings", [] {}, MButton::Options{ButtonKind::secondary, IconName::settings, ButtonSize::normal, true}), Gtk::PACK_SHRINK);
    sizes.pack_start(make<RoundButton>(IconName::pause, "Pause", [] {}, RoundButton::Options{true}), Gtk::PACK_SHRINK);
    sizes.pack_start(make<RoundButton>(IconName::seekForward, "Forward 10 s", [] {}), Gtk::PACK_SHRINK);
    column.pack_start(sizes, Gtk::PACK_SHRINK);

    // Chips, tabs, menus.
    section(column, "Chips, tabs and menus");
    auto& chips = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    chips.pack_start(make<MChip>("All", true, [] {}), Gtk::PACK_SHRINK);
    chips.pack_start(make<MChip>("Drama", false, [] {}), Gtk::PACK_SHRINK);
    auto& focusedChip = make<MChip>("Comedy", false, [] {});
    focusedChip.get_style_context()->add_class(theme::kKeyFocus);
    chips.pack_start(focusedChip, Gtk::PACK_SHRINK);
    auto& track = make<TabTrack>();
    track.pack_start(make<MTab>("Movies", true, [] {}), Gtk::PACK_SHRINK);
    track.pack_start(make<MTab>("Series", false, [] {}), Gtk::PACK_SHRINK);
    track.pack_start(make<MTab>("Live", false, [] {}), Gtk::PACK_SHRINK);
    track.set_margin_start(8);
    chips.pack_start(track, Gtk::PACK_SHRINK);
    column.pack_start(chips, Gtk::PACK_SHRINK);

    auto& menus = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    std::vector<MoreAction> actions{
        {"fav", "Add to favourites", IconName::star, [] {}, true, {}},
        {"top", "Move to top", IconName::moveTop, [] {}, true, {}},
        {"off", "Download", IconName::download, [] {}, false, {}},
        {"del", "Remove from row", IconName::trash, [] {}, true, ButtonKind::destructive}};
    auto& more = make<MoreActions>(actions, "More", false, ButtonKind::secondary, false);
    menus.pack_start(more, Gtk::PACK_SHRINK);
    menus.pack_start(make<MButton>("Confirm…", [this] {
        confirm(*this, ConfirmOptions{"Remove this playlist?", "Its catalog, guide and downloads are removed from this computer.", "Remove", "Cancel", true, nullptr}, [](bool) {});
    }), Gtk::PACK_SHRINK);
    menus.pack_start(make<MoreButton>("More options for Atlas", [](int, int) {}), Gtk::PACK_SHRINK);
    menus.pack_start(make<Badge>("HD"), Gtk::PACK_SHRINK);
    menus.pack_start(make<Badge>("2024"), Gtk::PACK_SHRINK);
    menus.pack_start(make<TmdbLogo>(16), Gtk::PACK_SHRINK);
    menus.pack_start(make<Eyebrow>("Live now", palette::accent, true), Gtk::PACK_SHRINK);
    column.pack_start(menus, Gtk::PACK_SHRINK);

    // Rail entries and rows.
    section(column, "Rails and rows");
    auto& rails = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    auto& rail = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    rail.set_size_request(220, -1);
    rail.pack_start(make<RailEntry>("All channels", IconName::grid, "", true, [] {}), Gtk::PACK_SHRINK);
    rail.pack_start(make<RailEntry>("Favourites", IconName::star, "", false, [] {}), Gtk::PACK_SHRINK);
    auto& focusedEntry = make<RailEntry>("News and weather", std::nullopt, "128", false, [] {});
    focusedEntry.get_style_context()->add_class(theme::kKeyFocus);
    rail.pack_start(focusedEntry, Gtk::PACK_SHRINK);
    rails.pack_start(rail, Gtk::PACK_SHRINK);
    auto& rows = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    rows.set_hexpand(true);
    rows.pack_start(make<ChoiceRow>("English", "Interface language", true, true, [] {}), Gtk::PACK_SHRINK);
    rows.pack_start(make<ChoiceRow>("Automatic", "", false, false, [] {}), Gtk::PACK_SHRINK);
    rows.pack_start(make<CheckboxRow>("Autoplay next episode", true, [](bool) {}), Gtk::PACK_SHRINK);
    rails.pack_start(rows, Gtk::PACK_EXPAND_WIDGET);
    column.pack_start(rails, Gtk::PACK_SHRINK);
    auto& decide = make<DecisionRow>(make<MButton>("Not now", [] {}), make<MButton>("Sign in", [] {}, MButton::Options{.kind = ButtonKind::primary}));
    decide.set_halign(Gtk::ALIGN_START);
    column.pack_start(decide, Gtk::PACK_SHRINK);

    // Text fields: resting, editing with text, password, error.
    section(column, "Text fields");
    auto& fields = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    fields.set_homogeneous(true);
    auto& server = make<MTextField>(MTextField::Options{"Server address", "http://example.com:8080", IconName::tv}, nullptr, nullptr);
    auto& password = make<MTextField>(MTextField::Options{"Password", "", IconName::lock, true}, nullptr, nullptr);
    password.setText("hunter22");
    auto& playlistName = make<MTextField>(MTextField::Options{.label = "Playlist name"}, nullptr, nullptr);
    playlistName.setText(" ");
    playlistName.setError("Enter a name for this playlist.");
    fields.pack_start(server, Gtk::PACK_EXPAND_WIDGET);
    fields.pack_start(password, Gtk::PACK_EXPAND_WIDGET);
    fields.pack_start(playlistName, Gtk::PACK_EXPAND_WIDGET);
    column.pack_start(fields, Gtk::PACK_SHRINK);

    // Messages and progress.
    section(column, "Messages and progress");
    auto& banner = make<MBanner>(Tone::warning, "Guide is out of date", "Last updated 3 days ago.");
    banner.setAction(make<MButton>("Refresh", [] {}, MButton::Options{ButtonKind::secondary, IconName::refresh, ButtonSize::small}));
    column.pack_start(banner, Gtk::PACK_SHRINK);
    column.pack_start(make<MBanner>(Tone::error, "Could not reach the provider", ""), Gtk::PACK_SHRINK);
    auto& progress = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
    progress.pack_start(make<Spinner>(36), Gtk::PACK_SHRINK);
    auto& ring = make<ProgressRing>(26);
    ring.setValue(0.64);
    progress.pack_start(ring, Gtk::PACK_SHRINK);
    auto& bars = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    bars.set_valign(Gtk::ALIGN_CENTER);
    bars.pack_start(make<ProgressBarM>(0.42, 6, palette::accent, palette::line), Gtk::PACK_SHRINK);
    bars.pack_start(make<ProgressBarM>(1.0, 6, palette::success, palette::line), Gtk::PACK_SHRINK);
    bars.pack_start(make<ProgressBarM>(std::nullopt, 4, palette::accent, palette::line), Gtk::PACK_SHRINK);
    progress.pack_start(bars, Gtk::PACK_EXPAND_WIDGET);
    column.pack_start(progress, Gtk::PACK_SHRINK);
    auto& state = make<StateMessage>(Tone::neutral, "Nothing here yet", "Add a playlist to start watching.");
    auto& retry = make<MButton>("Add playlist", [] {}, MButton::Options{ButtonKind::primary, IconName::plus});
    state.addAction(retry);
    state.set_margin_top(8);
    column.pack_start(state, Gtk::PACK_SHRINK);

    // Avatars, icons, QR code, tiles.
    section(column, "Avatars");
    auto& avatars = make<Gtk::FlowBox>();
    avatars.set_selection_mode(Gtk::SELECTION_NONE);
    avatars.set_max_children_per_line(16);
    avatars.set_min_children_per_line(8);
    avatars.set_column_spacing(6);
    avatars.set_row_spacing(6);
    for (int face = 0; face < 16; ++face) avatars.add(make<ProfileAvatar>(face, face % 8, 48, 12));
    column.pack_start(avatars, Gtk::PACK_SHRINK);

    section(column, "Icons");
    auto& icons = make<Gtk::FlowBox>();
    icons.set_selection_mode(Gtk::SELECTION_NONE);
    icons.set_max_children_per_line(26);
    icons.set_min_children_per_line(13);
    icons.set_column_spacing(4);
    icons.set_row_spacing(4);
    for (int i = 0; i < kIconCount; ++i) {
        auto& icon = make<MIcon>(static_cast<IconName>(i), 24, palette::mutedText);
        icon.set_tooltip_text(std::string(name(static_cast<IconName>(i))));
        icon.set_size_request(40, 40);
        if (static_cast<IconName>(i) == IconName::seekForward) icon.setOverlay("10");
        icons.add(icon);
    }
    column.pack_start(icons, Gtk::PACK_SHRINK);

    section(column, "Pairing code and tiles");
    auto& lower = make<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 18);
    lower.pack_start(make<QrCodeView>("https://zuno.example/pair#k=4f9c2d1e8b7a6350", "Pairing code"), Gtk::PACK_SHRINK);
    auto& landscape = make<ArtTile>(ArtTile::Shape::landscape, 240);
    landscape.bind({"Harbour Signal · S2 E4", "", 3, false, 0.62, false});
    landscape.setPrimaryAction([] {});
    auto& finished = make<ArtTile>(ArtTile::Shape::landscape, 240);
    finished.bind({"Velvet Orbit", "", 5, true, 1.0, true});
    finished.setPrimaryAction([] {});
    finished.setSelected(true);
    auto& tileColumn = make<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    tileColumn.pack_start(landscape, Gtk::PACK_SHRINK);
    tileColumn.pack_start(finished, Gtk::PACK_SHRINK);
    lower.pack_start(tileColumn, Gtk::PACK_SHRINK);
    column.pack_start(lower, Gtk::PACK_SHRINK);

    page.setPending("Removed from Continue watching", [&page] { page.setPending("", {}); });

    // Right: the virtualised grid.
    grid_ = std::make_unique<VirtualGrid>(
        VirtualGrid::Options{150, 150 * 3 / 2 + 10, 14, 18, false},
        [] {
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, 140);
            tile->setPrimaryAction([] {});
            return tile;
        },
        [](Gtk::Widget& widget, std::size_t index) {
            auto& tile = static_cast<ArtTile&>(widget);
            tile.bind({tileTitle(index), "", static_cast<long long>(index), index % 7 == 2, std::nullopt, false});
        });
    grid_->setCount(tiles);
    split.pack_start(*grid_, Gtk::PACK_EXPAND_WIDGET);

    back_ = std::make_unique<BackDispatcher>(*this, [] {});
    root.show_all();
}

GalleryWindow::~GalleryWindow() = default;

}  // namespace zuno
