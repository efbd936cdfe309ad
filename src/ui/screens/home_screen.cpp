/*
 * Builds the home page and its top bar from the app state and keeps them in step with it.
 * PlaylistHomeScreen::update passes the state to the bar, rebuilds the page only when its Shown
 * snapshot changes, then always refreshes the rails, so progress and row changes leave the upper
 * part and its scroll position alone. Clicks go back through AppModel, and what they change comes
 * in again through a later update. GTK owns the child widgets, so the raw pointers kept here last
 * only until the next build or rebuild. The tile menu hangs on a tile and has to be dropped before
 * that tile goes.
 */
#include "ui/screens/home_screen.h"

#include <algorithm>
#include <memory>

#include <gtkmm/cssprovider.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/scrolledwindow.h>

#include "state/app_model.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/downloads_button.h"
#include "ui/controls/eyebrow.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_icon.h"
#include "ui/controls/more_actions.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/popup_menu.h"
#include "ui/controls/rail.h"
#include "ui/controls/surface.h"
#include "ui/controls/with_undo.h"
#include "ui/controls/wordmark.h"
#include "ui/input/input_mode.h"
#include "ui/screens/screen_context.h"
#include "ui/screens/screen_text.h"
#include "ui/strings/format.h"
#include "ui/strings/localized_message.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// Keeps the order of the items, so position i in the result names the same title as position i in
// the list. The rail receives these ids next to a bind callback that looks titles up by index, and
// relies on the two agreeing.
std::vector<std::string> idsOf(const std::vector<CatalogItem>& items) {
    std::vector<std::string> ids;
    for (const CatalogItem& item : items) ids.push_back(item.id.str());
    return ids;
}

// Serves both as the rail heading and as the row name in the undo notice and the tile menu's
// remove entry, so the wording stays the same in all of them.
const std::string& rowTitle(HomeRow row) {
    const Strings& s = currentStrings();
    switch (row) {
        case HomeRow::continueWatching: return s.homeContinue;
        case HomeRow::favorites: return s.homeFavorites;
        case HomeRow::recent: return s.homeRecent;
    }
    // Reached only by a value that none of the cases names; it gives the function a result on
    // every path.
    return s.homeRecent;
}

// Linear search that returns a copy of the first record matching the item, or nothing when the
// title has no recorded progress. It runs each time a tile is bound, so the tile gets the progress
// of that moment.
std::optional<PlaybackProgress> progressOf(const AppModel& model, const CatalogItem& item) {
    for (const PlaybackProgress& progress : model.profileProgress()) {
        if (Progress::matches(progress, item)) return progress;
    }
    return std::nullopt;
}

// A download counts only when it is both completed and has a file path; a completed entry without
// a path does not. The result decides whether the first-playlist page offers a downloads button,
// and it is part of Shown so that a change rebuilds that page.
bool anyDownloaded(const AppState& state) {
    return std::any_of(state.downloads.downloads.begin(), state.downloads.downloads.end(), [](const Download& download) {
        return download.state == DownloadState::COMPLETED && download.filePath.has_value();
    });
}

}  // namespace

// --- Top bar -------------------------------------------------------------------------------

HomeTopBar::HomeTopBar(ScreenContext& context) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), context_(context) { build(); }

// Does nothing while the width stays on the same side of the compact limit. Once it crosses, the
// old buttons are gone and downloads_ and sync_ point at them until build() sets both again, so
// nothing may use them in between. The new buttons carry no state yet: the caller has to run
// update() afterwards.
void HomeTopBar::windowResized() {
    if (compact_ == M::compactNavigation(context_.windowWidth())) return;
    // Labels show or go with the width class: the bar is made again for the new one.
    for (Gtk::Widget* child : get_children()) remove(*child);
    // Forgetting the phase makes the next update() style the new sync button. If the old value
    // stayed, an unchanged phase would return early there and leave the button in its initial
    // kind.
    syncPhase_.reset();
    build();
}

// Runs from the constructor and again after a change of width class. It records in compact_ the
// class it was built for, which windowResized() compares against, and sets the two button pointers
// that update() uses without a null check.
void HomeTopBar::build() {
    AppModel& model = context_.model();
    const Strings& s = currentStrings();
    const double width = context_.windowWidth();
    const bool compact = M::compactNavigation(width);
    compact_ = compact;
    // In line with the page below it: the gutter at both edges, and room above.
    const int gutter = static_cast<int>(M::gutter(width));
    set_margin_start(gutter);
    set_margin_end(gutter);
    set_margin_top(20);
    // The handlers refer to the AppModel itself, not to anything local to build(), so they remain
    // usable after it returns for as long as the model lives.
    auto* bar = Gtk::manage(new NavBar({.onBack = [&model] { model.showProfiles(); }, .windowWidth = width}));
    auto* mark = Gtk::manage(new Wordmark());
    mark->set_margin_start(14);
    bar->addLeading(*mark);

    downloads_ = Gtk::manage(new DownloadsButton([&model] { model.showDownloads(); }));
    downloads_->set_name("home-downloads");
    bar->addTrailing(*downloads_);

    sync_ = Gtk::manage(new MButton(s.sync, [&model] { model.showSync(); }, {.icon = IconName::cloud, .iconOnly = compact}));
    sync_->set_name("home-sync");
    bar->addTrailing(*sync_);
    // Icon only at every width, unlike the sync button above, which shows its label when there is
    // room.
    auto* settings = Gtk::manage(new MButton(s.settingsTitle, [&model] { model.showSettings(); },
                                             {.icon = IconName::settings, .iconOnly = true}));
    settings->set_name("home-settings");
    bar->addTrailing(*settings);
    pack_start(*bar, Gtk::PACK_SHRINK);
    show_all_children();
}

// The downloads button is refreshed on every call because its count and fraction can move at any
// time; the sync button is touched only when the phase differs from the last one applied.
void HomeTopBar::update(const AppModel& model) {
    const AppState& state = model.state();
    const int pending = static_cast<int>(model.pendingDownloads().size());
    // The live progress of the transfer: its row is written only now and then.
    std::optional<double> fraction;
    // With no active transfer the fraction stays empty, which is distinct from 0, a transfer that
    // has only just begun.
    if (const auto active = state.downloads.downloadActivity.active(*state.downloads.downloads)) fraction = active->fraction();
    downloads_->setState(pending, fraction, context_.windowWidth());
    const SyncPhase phase = state.sync.syncStatus.phase;
    // An empty syncPhase_ equals no phase, so the first update after a build always gets past this
    // line.
    if (syncPhase_ == phase) return;
    syncPhase_ = phase;
    // A ready sync is drawn as a quiet ghost button; every other phase gets the more visible
    // secondary kind.
    sync_->setKind(phase == SyncPhase::ready ? ButtonKind::ghost : ButtonKind::secondary);
}

// --- Home ----------------------------------------------------------------------------------

PlaylistHomeScreen::PlaylistHomeScreen(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title), context_(context), topBar_(context) {
    get_style_context()->add_class(theme::kPage);
    pack_start(topBar_, Gtk::PACK_SHRINK);
    // The undo wrapper takes body_ once and stays for the life of the screen. rebuild() swaps only
    // the children of body_, so an undo that is pending is not torn down with the page.
    undo_ = Gtk::manage(new WithUndo(body_));
    pack_start(*undo_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

// The destructor body runs before the members are destroyed, so the menu goes while the tiles
// under body_ still exist. It is defined here because the header only forward-declares PopupMenu,
// and deleting it needs the full type.
PlaylistHomeScreen::~PlaylistHomeScreen() { menu_.reset(); }

// The order matters: the bar may have new buttons that need their state from update(), and
// rebuild() leaves fresh rails that are empty and hidden until updateRails() fills them.
void PlaylistHomeScreen::windowResized() {
    topBar_.windowResized();
    topBar_.update(context_.model());
    rebuild(context_.model());
    updateRails(context_.model());
}

// Slices that affect only the rails or the bar do not cause a rebuild, as Shown leaves them out.
// Anything the upper part starts to display has to be added to Shown too, or its changes will not
// appear.
void PlaylistHomeScreen::update(const AppModel& model) {
    topBar_.update(model);
    const AppState& state = model.state();
    Shown now;
    now.playlists = state.playlists.playlists;
    now.active = state.playlists.activePlaylistId;
    now.anyDownloaded = anyDownloaded(state);
    now.width = context_.windowWidth();
    // shown_ is empty before the first update and then differs from any snapshot, so the page is
    // always built once. The width takes part because gutters and card widths are fixed at build
    // time.
    if (shown_ != now) {
        shown_ = now;
        rebuild(model);
    }
    updateRails(model);
    // The key joins the row's number and the item id, so removing the same title from another row
    // counts as a new removal. It is empty when no removal is pending.
    const std::optional<std::string> removal =
        state.home.homeRemoval ? std::optional<std::string>(std::to_string(int(state.home.homeRemoval->row)) + state.home.homeRemoval->item.id.str())
                          : std::nullopt;
    // Other updates arrive while a removal is pending; without this comparison each of them would
    // set the same notice again.
    if (removalShown_ != removal) {
        removalShown_ = removal;
        // The model parameter is const, so the undo action goes through the context's mutable
        // reference.
        AppModel& actions = context_.model();
        undo_->setPending(state.home.homeRemoval ? rowTitle(state.home.homeRemoval->row) : std::string(),
                          [&actions] { actions.undoHomeRemoval(); });
    }
}

// Makes one of three pages: the first-playlist page when there are no playlists, the active
// playlist with its buttons, or a list of cards to choose from. It only creates the rails; callers
// follow it with updateRails().
void PlaylistHomeScreen::rebuild(const AppModel& model) {
    const AppState& state = model.state();
    const Strings& s = currentStrings();
    AppModel& actions = context_.model();
    const int width = context_.windowWidth();
    const int gutter = static_cast<int>(M::gutter(width));
    menu_.reset();  // before the tile it belongs to
    // The Rail pointers in rails_ refer to widgets inside this tree, so the list is emptied
    // together with it and cannot be used to reach removed rails.
    removeChildren(body_);
    rails_.clear();

    if (state.playlists.playlists.empty()) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 16));
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        column->set_vexpand(true);
        auto* tile = Gtk::manage(new Gtk::Overlay());
        auto* square = Gtk::manage(new Gtk::Box());
        square->set_size_request(88, 88);
        setStyle(*square, "background-color: " + theme::cssColor(palette::raised) + "; border-radius: 24px;");
        auto* tv = Gtk::manage(new MIcon(IconName::tv, 42));
        tv->set_halign(Gtk::ALIGN_CENTER);
        tv->set_valign(Gtk::ALIGN_CENTER);
        square->pack_start(*tv, Gtk::PACK_EXPAND_WIDGET);
        tile->add(*square);
        auto* plus = Gtk::manage(new Gtk::Box());
        plus->set_size_request(34, 34);
        plus->set_halign(Gtk::ALIGN_END);
        plus->set_valign(Gtk::ALIGN_END);
        plus->set_margin_end(-10);
        plus->set_margin_bottom(-10);
        // The radius of 17 is half the 34 pixel side, which makes the badge a circle.
        setStyle(*plus, "background-color: " + theme::cssColor(palette::accentStrong) + "; border-radius: 17px;");
        plus->pack_start(*Gtk::manage(new MIcon(IconName::plus, 20)), Gtk::PACK_EXPAND_WIDGET);
        tile->add_overlay(*plus);
        tile->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*tile, Gtk::PACK_SHRINK);
        column->pack_start(screenText(s.addFirstPlaylist, type::headlineSmall, {.centred = true, .heading = true}),
                           Gtk::PACK_SHRINK);
        column->pack_start(screenText(s.addXtreamProvider, type::bodyLarge,
                                      {.colour = "zuno-secondary-text", .centred = true, .maxWidthChars = 50}),
                           Gtk::PACK_SHRINK);
        auto* add = Gtk::manage(new MButton(s.actionAddPlaylist, [&actions] { actions.addPlaylistScreen(); },
                                            {.kind = ButtonKind::primary, .icon = IconName::plus,
                                             .size = ButtonSize::large, .autofocus = true}));
        add->set_name("home-add-first-playlist");
        add->set_halign(Gtk::ALIGN_CENTER);
        column->pack_start(*add, Gtk::PACK_SHRINK);
        // Finished files do not depend on having a playlist, so they get their own way in on this
        // page. The button is absent when there is nothing to open.
        if (anyDownloaded(state)) {
            auto* downloads = Gtk::manage(new MButton(s.downloads, [&actions] { actions.showDownloads(); },
                                                      {.icon = IconName::download, .size = ButtonSize::large}));
            downloads->set_halign(Gtk::ALIGN_CENTER);
            column->pack_start(*downloads, Gtk::PACK_SHRINK);
        }
        body_.pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
        Gtk::Label& footer = screenText(s.homeEmptyFooter, type::caption, {.colour = "zuno-muted-text", .centred = true});
        footer.set_margin_bottom(24);
        body_.pack_end(footer, Gtk::PACK_SHRINK);
        body_.show_all();
        // Leaves rails_ empty, so the updateRails() call that follows has no rail to fill.
        return;
    }

    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    column->set_margin_start(gutter);
    column->set_margin_end(gutter);
    // Four percent of the window height, kept between 16 and 40 pixels: a height of 720 gives 28,
    // 300 gives 12 and is raised to 16, and 1200 gives 48 and is cut to 40.
    column->set_margin_top(std::clamp(context_.windowHeight() * 4 / 100, 16, 40));
    column->set_margin_bottom(48);
    // Stays null both when no playlist is active and when the active id is not in the list; either
    // way the page falls back to the cards. The pointer leads into the state's list and is used
    // only during this call, while the handlers below capture no part of it.
    const Playlist* active = nullptr;
    for (const Playlist& playlist : state.playlists.playlists) {
        if (state.playlists.activePlaylistId == playlist.id) active = &playlist;
    }
    if (active != nullptr) column->pack_start(*Gtk::manage(new Eyebrow(s.playlistActive, palette::accent, false)), Gtk::PACK_SHRINK);
    column->pack_start(screenText(active ? active->name : s.chooseAPlaylist, type::hero, {.heading = true, .lines = 2}),
                       Gtk::PACK_SHRINK);
    Gtk::Label& secondary = screenText(active && active->syncing ? s.refreshing : s.liveMoviesSeries, type::bodyLarge,
                                       {.colour = "zuno-secondary-text"});
    secondary.set_margin_bottom(18);
    column->pack_start(secondary, Gtk::PACK_SHRINK);
    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    if (active != nullptr) {
        auto* browse = Gtk::manage(new MButton(s.playlistBrowse, [&actions] { actions.browseActivePlaylist(); },
                                               {.kind = ButtonKind::primary, .icon = IconName::play,
                                                .size = ButtonSize::large, .autofocus = true}));
        browse->set_name("home-browse");
        buttons->pack_start(*browse, Gtk::PACK_SHRINK);
        const bool compact = context_.widthClass() == WidthClass::compact;
        buttons->pack_start(*Gtk::manage(new MButton(s.search, [&actions] { actions.showSearch(); },
                                                     {.icon = IconName::search, .size = ButtonSize::large, .iconOnly = compact})),
                            Gtk::PACK_SHRINK);
        // With an active playlist, adding and managing move into this menu so that browsing stands
        // out as the primary action. Without one, the branch below shows them as buttons of their
        // own.
        std::vector<MoreAction> more{
            {"home-add-playlist", s.menuAddPlaylist, IconName::plus, [&actions] { actions.addPlaylistScreen(); }, true, std::nullopt},
            {"home-manage-playlists", s.managePlaylists, IconName::list, [&actions] { actions.showPlaylists(); }, true,
             std::nullopt}};
        buttons->pack_start(*Gtk::manage(new MoreActions(std::move(more), "", false, ButtonKind::secondary, true)),
                            Gtk::PACK_SHRINK);
    } else {
        buttons->pack_start(*Gtk::manage(new MButton(s.menuAddPlaylist, [&actions] { actions.addPlaylistScreen(); },
                                                     {.icon = IconName::plus, .size = ButtonSize::large})),
                            Gtk::PACK_SHRINK);
        buttons->pack_start(*Gtk::manage(new MButton(s.managePlaylists, [&actions] { actions.showPlaylists(); },
                                                     {.icon = IconName::list, .size = ButtonSize::large})),
                            Gtk::PACK_SHRINK);
    }
    column->pack_start(*buttons, Gtk::PACK_SHRINK);

    if (active == nullptr) {
        auto* cards = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        cards->set_margin_top(36);
        // At most 1024 pixels, less when the window is narrower. With a gutter of 40, a width of
        // 1280 leaves 1200 and is held to 1024, while a width of 800 gives 720.
        cards->set_size_request(std::min(1024, width - 2 * gutter), -1);
        cards->set_halign(Gtk::ALIGN_START);
        bool first = true;
        for (const Playlist& playlist : state.playlists.playlists) {
            auto* card = Gtk::manage(new Surface());
            card->setRadius(20);
            setStyle(*card, "background-color: " + theme::cssColor(palette::panel) + ";");
            card->setAccessibleLabel(playlist.name);
            // Only the first card asks for the focus, since this page has no browse button to take
            // it.
            card->setAutofocus(first);
            // The handler holds its own copy of the playlist, so a click does not depend on the
            // state's list still being the one this card was made from.
            card->setPrimaryAction([&actions, playlist] { actions.selectPlaylist(playlist); });
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 14));
            row->set_margin_start(18);
            row->set_margin_end(18);
            row->set_margin_top(14);
            row->set_margin_bottom(14);
            row->pack_start(*Gtk::manage(new MIcon(IconName::tv, 28)), Gtk::PACK_SHRINK);
            auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
            texts->pack_start(screenText(playlist.name, type::titleMedium, {.wrap = false, .lines = 1}), Gtk::PACK_SHRINK);
            texts->pack_start(screenText(playlist.syncing ? s.refreshing : s.liveMoviesSeries, type::caption,
                                         {.colour = "zuno-secondary-text"}),
                              Gtk::PACK_SHRINK);
            if (playlist.error) texts->pack_start(screenText(localizeUserMessage(*playlist.error), type::caption, {.colour = "zuno-danger-light"}), Gtk::PACK_SHRINK);
            row->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            row->pack_end(*Gtk::manage(new MIcon(IconName::chevronRight, 20)), Gtk::PACK_SHRINK);
            card->add(*row);
            cards->pack_start(*card, Gtk::PACK_SHRINK);
            first = false;
        }
        column->pack_start(*cards, Gtk::PACK_SHRINK);
    }

    rails_.clear();
    for (HomeRow row : {HomeRow::continueWatching, HomeRow::favorites, HomeRow::recent}) {
        auto* rail = Gtk::manage(new Rail(rowTitle(row)));
        rail->set_margin_top(row == HomeRow::continueWatching ? 40 : 32);
        // Makes the show_all() on body_ below skip the rails. They stay hidden until updateRails()
        // finds titles for them, so an empty heading does not flash up after a rebuild.
        rail->set_no_show_all(true);
        column->pack_start(*rail, Gtk::PACK_SHRINK);
        rails_.emplace_back(row, rail);
    }
    scroll->add(*column);
    body_.pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    body_.show_all();
}

// The rails: landscape tiles for continue watching, posters for the other rows; a row without
// titles is hidden.
void PlaylistHomeScreen::updateRails(const AppModel& model) {
    AppModel& actions = context_.model();
    const AppState& state = model.state();
    const int width = context_.windowWidth();
    // The stated return type keeps this a reference to the list in the state; a deduced one would
    // copy the whole vector at each call.
    const auto itemsOf = [&state](HomeRow row) -> const std::vector<CatalogItem>& {
        return row == HomeRow::continueWatching ? state.home.visibleContinue.get()
               : row == HomeRow::favorites      ? state.home.visibleFavorites.get()
                                                : state.home.visibleRecent.get();
    };
    // The menu goes before its tile can: once closed, or while open when its title leaves the row
    // (a removal from another device).
    if (menu_) {
        const auto& items = itemsOf(menuRow_);
        // Only the row the menu was opened from is searched. The same title may also stand in
        // another row, but that is a different tile and does not keep this menu alive.
        const bool tileStays = std::any_of(items.begin(), items.end(), [this](const CatalogItem& item) {
            return item.id.str() == menuItemId_;
        });
        if (!menu_->isOpen() || !tileStays) menu_.reset();
    }
    for (auto& [row, rail] : rails_) {
        const std::vector<CatalogItem>& items = itemsOf(row);
        const bool landscape = row == HomeRow::continueWatching;
        // Landscape tiles take about 1/4.2 of the width within 240 to 360, posters an eighth
        // within 140 to 200. A width of 1280 gives 304 and 160; 1920 gives 457 and 240, cut to 360
        // and 200; 900 gives 214 and 112, raised to 240 and 140.
        const int tileWidth = landscape ? std::clamp(int(width / 4.2), 240, 360) : std::clamp(width / 8, 140, 200);
        const HomeRow rowKind = row;
        // The bind runs again as tiles scroll near, after this update: it holds its titles.
        auto titles = std::make_shared<const std::vector<CatalogItem>>(items);
        // The ids and the held titles come from the same list, so the index passed to the bind
        // callback fits both. The first callback makes a blank tile of the row's shape, the second
        // fills it in and may run again for the same tile.
        rail->update(
            idsOf(items), tileWidth,
            [tileWidth, landscape](std::size_t) {
                return std::make_unique<ArtTile>(landscape ? ArtTile::Shape::landscape : ArtTile::Shape::poster, tileWidth,
                                                 true);
            },
            [this, &actions, titles, rowKind, landscape](Gtk::Widget& widget, std::size_t index) {
                // Valid because the callback above creates nothing but ArtTile for this rail.
                auto& tile = static_cast<ArtTile&>(widget);
                const CatalogItem& item = (*titles)[index];
                const auto progress = progressOf(actions, item);
                ArtTile::Item shown;
                shown.title = item.title.str();
                shown.artwork = item.artworkUrl ? item.artworkUrl->str() : "";
                shown.seed = item.artSeed;
                shown.favorite = actions.state().home.favoriteIds->contains(item.id.str());
                if (landscape && progress) shown.progress = Progress::fractionWatched(*progress);
                // An episode keeps its own subtitle in every row, even when it could be resumed.
                // Other titles get the resume time only in the landscape row and only when their
                // progress allows resuming; the rest have no subtitle.
                if (item.kind == ContentKind::EPISODE) {
                    shown.subtitle = item.subtitle.str();
                } else if (landscape && progress && Progress::canResume(*progress)) {
                    shown.subtitle = currentStrings().resumeAt(format::formatTime(progress->positionMs));
                }
                tile.bind(shown);
                // Joins title and subtitle with a comma for assistive technology, and leaves the
                // comma out when there is no subtitle.
                tile.setAccessibleLabel(shown.subtitle.empty() ? shown.title : shown.title + ", " + shown.subtitle);
                tile.set_name("home-tile-" + item.id.str());
                // The continue-watching row resumes playback, the other two open the chosen title.
                // Each handler copies the item, so it keeps working after the list in the state
                // has been replaced.
                if (landscape) {
                    tile.setPrimaryAction([&actions, item] { actions.resumeHomeItem(item); });
                } else {
                    tile.setPrimaryAction([&actions, item] { actions.selectHomeItem(item); });
                }
                // The handler is installed on this same tile, so the plain pointer refers to the
                // widget that calls it.
                ArtTile* target = &tile;
                tile.setSecondaryAction([this, target, rowKind, item](std::optional<std::pair<double, double>> at) {
                    openTileMenu(*target, rowKind, item, at);
                });
            });
        rail->set_visible(!items.empty());
        if (!items.empty()) rail->show_all();
    }
}

// The tile menu: one entry, at the pointer or 8 pixels under the tile. Chosen from the keys, the
// focus moves on first, so that it does not vanish with the tile.
void PlaylistHomeScreen::openTileMenu(Surface& tile, HomeRow row, const CatalogItem& item,
                                      std::optional<std::pair<double, double>> at) {
    // Called from a tile's secondary action. Assigning menu_ replaces any earlier menu, so at most
    // one exists at a time.
    AppModel& actions = context_.model();
    Surface* anchor = &tile;
    // A missing position is taken to mean that the menu was asked for from the keyboard.
    const bool fromKeys = !at.has_value();
    menu_ = std::make_unique<PopupMenu>(
        tile, std::vector<MenuEntry>{{"home-remove-" + item.id.str(), currentStrings().removeFrom(rowTitle(row)), IconName::trash,
                                      [&actions, anchor, row, item, fromKeys] {
                                          // The focus is moved only if this tile still holds it;
                                          // if it has gone elsewhere, it is left there. The anchor
                                          // pointer is usable here because the menu is dropped
                                          // before its tile.
                                          if (fromKeys && anchor->has_focus()) {
                                              Gtk::Widget* top = anchor->get_toplevel();
                                              const bool rtl = anchor->get_direction() == Gtk::TEXT_DIR_RTL;
                                              // Tries the next tile in reading direction, which
                                              // lies to the left in right-to-left layouts. When
                                              // nothing there can take the focus, as at the end of
                                              // a row, it moves on in Tab order instead.
                                              if (!top->child_focus(rtl ? Gtk::DIR_LEFT : Gtk::DIR_RIGHT)) {
                                                  top->child_focus(Gtk::DIR_TAB_FORWARD);
                                              }
                                          }
                                          actions.removeFromHome(row, item);
                                      },
                                      true, true}});
    // Recorded so that updateRails() can tell whether the tile under the menu still belongs to its
    // row.
    menuRow_ = row;
    menuItemId_ = item.id.str();
    menu_->open(at);
}

}  // namespace zuno
