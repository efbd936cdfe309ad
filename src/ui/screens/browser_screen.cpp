/*
 * Shows one playlist's library as a header, a category list and a content area holding channels,
 * posters or a state message. User actions go to the application model, and its changes come back
 * through update(), which compares text keys with those of the last pass to decide what to
 * rebuild. arrange() rebuilds the header and category panel, while drawContent() compares a
 * snapshot in drawn_ to keep, refresh or replace the content. Both read layout_, so it must be set
 * before either runs. Focus and first-scroll work share one idle connection, afterFrame_, where a
 * newer task replaces a waiting one.
 */
#include "ui/screens/browser_screen.h"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "base/text.h"
#include "data/catalog/sort_rules.h"
#include "state/app_model.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/badge.h"
#include "ui/controls/eyebrow.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_icon.h"
#include "ui/controls/m_tab.h"
#include "ui/controls/m_text_field.h"
#include "ui/controls/more_actions.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/progress_bar_m.h"
#include "ui/controls/side_sheet.h"
#include "ui/controls/state_message.h"
#include "ui/controls/surface.h"
#include "ui/controls/tab_track.h"
#include "ui/input/back_navigation.h"
#include "ui/input/input_mode.h"
#include "ui/screens/channel_list.h"
#include "ui/screens/screen_context.h"
#include "ui/screens/screen_text.h"
#include "ui/screens/settings_screen.h"
#include "ui/strings/format.h"
#include "ui/strings/poster_size_text.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// How long scroll events are ignored after the header changes. It outlasts the 200 ms slide of
// collapsible_, so the list has settled before its offsets count again.
constexpr long long kIgnoreMs = 300;
constexpr int kRingRoom = 6;
constexpr Library kLibraries[] = {Library::LIVE, Library::MOVIES, Library::SERIES};

// Returns a reference, so the fallback for a library without an entry is a static string that
// outlives the call.
const std::string& mappedText(const Strings::TextMap& names, Library library) {
    static const std::string none;
    const auto found = names.find(name(library));
    return found == names.end() ? none : found->second;
}

std::string libraryKey(Library library) { return std::string(name(library)); }

long long nowMs(const ScreenContext& context) { return epochMs(context.clock().now()); }

// Gives an empty name both when no playlist is selected and when the selected id is not in the
// list.
std::string playlistName(const AppState& state) {
    if (!state.playlists.selectedPlaylistId) return {};
    for (const auto& playlist : state.playlists.playlists) {
        if (playlist.id == *state.playlists.selectedPlaylistId) return playlist.name;
    }
    return {};
}

// The category button's text: what the list now shows.
std::string selectionLabel(const AppState& state) {
    const Strings& S = currentStrings();
    const BrowseSlice& browse = state.browse;
    // History is tested before favourites, and both before the category, so a category id still
    // set in the slice does not name the list while either of them is on.
    if (browse.historyOnly) return S.browserHistory;
    if (browse.favoritesOnly) return S.homeFavorites;
    if (!browse.categoryId) return S.allLibrary(libraryKey(browse.library));
    for (const auto& category : browse.categories.get()) {
        if (category.id == *browse.categoryId) return category.name;
    }
    // Reached when the chosen id is not among the loaded categories; the button then carries the
    // general word.
    return S.categories;
}

// One entry of the category list: an icon or a badge, the name, selected when it is the
// current choice.
class CategoryEntry : public Surface {
public:
    CategoryEntry(const std::string& label, std::optional<IconName> icon, const std::string& badge, bool selected,
                  std::function<void()> action) {
        setRadius(10);
        row_.set_margin_start(12);
        row_.set_margin_end(12);
        row_.set_margin_top(8);
        row_.set_margin_bottom(8);
        if (icon) {
            row_.pack_start(*Gtk::manage(new MIcon(*icon, 20)), Gtk::PACK_SHRINK);
        } else if (!badge.empty()) {
            row_.pack_start(*Gtk::manage(new Badge(badge)), Gtk::PACK_SHRINK);
        } else {
            // An entry with neither icon nor badge gets an empty box as wide as the 20 pixel icon,
            // so its name does not slide to the start edge.
            auto* gap = Gtk::manage(new Gtk::Box());
            gap->set_size_request(20, -1);
            row_.pack_start(*gap, Gtk::PACK_SHRINK);
        }
        label_.set_text(label);
        label_.set_xalign(0);
        label_.set_ellipsize(Pango::ELLIPSIZE_END);
        label_.get_style_context()->add_class(theme::styleClass(type::label));
        row_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
        add(row_);
        setAccessibleLabel(label);
        setSelected(selected);
        setPrimaryAction(std::move(action));
        show_all();
    }

private:
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
    Gtk::Label label_;
};

}  // namespace

// Identifies which list is on show, joined from playlist, library, category, query and the two
// flags. A different key makes update() bring the header back and drawContent() build a new list;
// an equal key lets the existing list and its scroll position stay.
std::string ProviderBrowserScreen::browseKey(const AppState& state) {
    const BrowseSlice& b = state.browse;
    return state.playlists.selectedPlaylistId.value_or("") + ":" + libraryKey(b.library) + ":" +
           b.categoryId.value_or("") + ":" + b.query + ":" + (b.favoritesOnly ? "true" : "false") + ":" +
           (b.historyOnly ? "true" : "false");
}

ProviderBrowserScreen::ProviderBrowserScreen(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title), context_(context) {
    get_style_context()->add_class(theme::kPage);
    // Comes before arrange(), which picks the panel and the header's form from layout_. No list is
    // drawn in the constructor: content_ is filled by drawContent().
    layout_ = BrowserRules::layout(context.windowWidth(), theme::textScale());
    collapsible_.set_transition_type(Gtk::REVEALER_TRANSITION_TYPE_SLIDE_UP);
    collapsible_.set_transition_duration(200);
    collapsible_.set_reveal_child(true);
    main_.set_margin_top(16);
    content_.set_vexpand(true);
    body_.pack_start(main_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    // Back closes the filter field first, and stops a channel preview before that.
    back_ = std::make_unique<BackHandler>(
        *this,
        [this] {
            if (channels_ && channels_->stopPreview()) return;
            // showFilter() keeps this row hidden in panel layouts, so Back goes on to the model
            // there. Elsewhere toggleSearch() also clears the query, and it takes another press to
            // leave the screen.
            if (filter_ != nullptr && filterRow_.get_visible()) {
                toggleSearch();
                return;
            }
            context_.model().back();
        });
    arrange();
    show_all_children();
}

ProviderBrowserScreen::~ProviderBrowserScreen() {
    afterFrame_.disconnect();
    scrolled_.disconnect();
    if (drawer_) drawer_->close();
}

void ProviderBrowserScreen::windowResized() {
    const BrowserLayout now = BrowserRules::layout(context_.windowWidth(), theme::textScale());
    // The comparison covers the preview width as well as the flags. A preview window going from
    // 1200 to 1300 changes that width from 360 to 390 and is rebuilt, while a resize that leaves
    // the whole layout equal costs nothing more.
    if (now == layout_) return;
    layout_ = now;
    // The panel takes over the drawer's job in this layout, so an open drawer is closed before the
    // panel is built.
    if (drawer_ && layout_.panel) drawer_->close();
    arrange();
    drawContent(context_.model().state(), true);
    show_all_children();
    // Runs after show_all_children(), which also shows filterRow_; without this call the filter
    // row would stay visible when it should be closed.
    showFilter(false);
}

// Rebuilds what depends on the layout or on the current choice: the panel and the header. The
// filter row and the content area are members that are taken out and packed again, so the list
// inside content_ survives.
void ProviderBrowserScreen::arrange() {
    const int gutter = static_cast<int>(M::gutter(context_.windowWidth()));
    // The panel belongs to panel_, not to body_, so it is taken out of the box before it is
    // destroyed.
    if (panel_) {
        body_.remove(*panel_);
        panel_.reset();
    }
    if (layout_.panel) {
        panel_ = makeCategoryList(false);
        panel_->set_size_request(BrowserRules::panelWidth, -1);
        panel_->set_margin_start(gutter);
        panel_->set_margin_top(16);
        body_.pack_start(*panel_, Gtk::PACK_SHRINK);
        // main_ is already packed, so the new panel lands after it and has to be moved to the
        // front to sit at the start edge.
        body_.reorder_child(*panel_, 0);
    }
    main_.set_margin_start(gutter);
    main_.set_margin_end(gutter);
    // The old header must leave main_ before buildHeader() replaces headerBox_, which owns it.
    for (auto* child : main_.get_children()) main_.remove(*child);
    buildHeader();
    main_.pack_start(*headerBox_, Gtk::PACK_SHRINK);
    main_.pack_start(filterRow_, Gtk::PACK_SHRINK);
    main_.pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
}

// The selected tab is fixed when the track is built. Pressing another one just tells the model;
// the new selection appears when update() notices the changed library and arranges the screen
// again.
Gtk::Widget* ProviderBrowserScreen::makeTabs() {
    const Strings& S = currentStrings();
    auto* track = Gtk::manage(new TabTrack());
    const Library current = context_.model().state().browse.library;
    for (Library library : kLibraries) {
        track->pack_start(*Gtk::manage(new MTab(mappedText(S.libraryTabs, library), library == current,
                                                [this, library] { context_.model().selectLibrary(library); })),
                          Gtk::PACK_SHRINK);
    }
    track->set_halign(Gtk::ALIGN_START);
    return track;
}

MButton* ProviderBrowserScreen::makeCategoryButton() {
    auto* button = Gtk::manage(new MButton(selectionLabel(context_.model().state()), [this] { openDrawer(); },
                                           {.icon = IconName::menu}));
    return button;
}

MTextField* ProviderBrowserScreen::makeFilterField() {
    const Strings& S = currentStrings();
    const Library library = context_.model().state().browse.library;
    const std::string hint = library == Library::LIVE ? S.findAChannel : S.searchLibrary(libraryKey(library));
    auto* field = Gtk::manage(new MTextField({.hint = hint, .leadingIcon = IconName::search, .action = FieldAction::search},
                                             [this](const std::string& text) {
                                                 // Text the model already has as its query starts no
                                                 // search, so filling the field from the model a few
                                                 // lines below cannot set one off.
                                                 if (text != context_.model().state().browse.query) context_.model().search(text);
                                             },
                                             [](const std::string&) {}));
    field->setText(context_.model().state().browse.query);
    return field;
}

// Makes a new header for layout_ and points filter_, searchButton_, categoryButton_ and tabs_ at
// its parts. Panel layouts put the filter in the header itself and have no search or category
// button; the others put it in filterRow_, which showFilter() opens and closes.
void ProviderBrowserScreen::buildHeader() {
    const Strings& S = currentStrings();
    const AppState& state = context_.model().state();
    const int width = context_.windowWidth();
    // The revealer is a member that outlives each header and can hold a single child, so it is
    // emptied before the compact branch adds a new one.
    if (collapsible_.get_child() != nullptr) collapsible_.remove();
    headerBox_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    // These pointers refer to parts of the previous header, so they are cleared before the new
    // parts exist. In panel layouts searchButton_ stays null, which is why its users test it.
    filter_ = nullptr;
    searchButton_ = nullptr;
    for (auto* child : filterRow_.get_children()) {
        filterRow_.remove(*child);
        // Removing the field from the row does not end its life in gtkmm, so the old one is
        // deleted here before another is made.
        delete child;
    }

    auto* bar = Gtk::manage(new NavBar({.onBack = [this] { context_.model().back(); }, .windowWidth = double(width)}));
    bar_ = bar;
    auto* title = Gtk::manage(new Gtk::Label(playlistName(state)));
    title->get_style_context()->add_class(theme::styleClass(type::titleLarge));
    title->set_xalign(0);
    title->set_line_wrap(true);
    title->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    title->set_lines(layout_.compact ? 4 : 2);
    title->set_ellipsize(Pango::ELLIPSIZE_END);
    // Marks the playlist name as a heading for assistive technology; the accessible object is
    // tested because there may be none.
    if (auto accessible = title->get_accessible()) accessible->set_role(Atk::ROLE_HEADING);
    bar->addLeading(*title);
    auto sortButton = [this, &S] {
        return Gtk::manage(new MButton(S.sort, [this] { openSort(); }, {.kind = ButtonKind::ghost, .icon = IconName::sort}));
    };

    if (layout_.panel) {
        bar->addTrailing(*Gtk::manage(new MButton(S.managePlaylists, [this] { context_.model().showPlaylists(); },
                                                  {.kind = ButtonKind::ghost, .icon = IconName::settings, .iconOnly = true})));
        tabs_ = makeTabs();
        filter_ = makeFilterField();
        if (layout_.tabsInBar) {
            filter_->set_size_request(280, -1);
            bar->addTrailing(*tabs_);
            bar->addTrailing(*filter_);
            bar->addTrailing(*sortButton());
            headerBox_->pack_start(*bar, Gtk::PACK_SHRINK);
        } else {
            filter_->set_size_request(320, -1);
            auto* wrap = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
            wrap->pack_start(*tabs_, Gtk::PACK_SHRINK);
            wrap->pack_start(*filter_, Gtk::PACK_SHRINK);
            wrap->pack_start(*sortButton(), Gtk::PACK_SHRINK);
            headerBox_->pack_start(*bar, Gtk::PACK_SHRINK);
            headerBox_->pack_start(*wrap, Gtk::PACK_SHRINK);
        }
        // The category panel replaces this button, and the early return skips filterRow_, which
        // therefore stays empty in panel layouts.
        categoryButton_ = nullptr;
        return;
    }

    searchButton_ = Gtk::manage(new MButton(S.search, [this] { toggleSearch(); },
                                            {.kind = ButtonKind::ghost, .icon = IconName::search}));
    std::vector<MoreAction> more;
    more.push_back({.key = "open-sort", .label = S.sort, .icon = IconName::sort, .action = [this] { openSort(); }, .enabled = true, .kind = std::nullopt});
    more.push_back({.key = "manage-playlists", .label = S.managePlaylists, .icon = IconName::settings,
                    .action = [this] { context_.model().showPlaylists(); }, .enabled = true, .kind = std::nullopt});
    auto* menu = Gtk::manage(new MoreActions(std::move(more), S.moreActions, layout_.compact, ButtonKind::ghost, false));
    categoryButton_ = makeCategoryButton();
    tabs_ = makeTabs();
    if (layout_.compact) {
        // The bar and the tabs go into the revealer and slide away while the list scrolls. The row
        // with the category, search and more buttons is packed outside it and so stays reachable.
        auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        top->pack_start(*bar, Gtk::PACK_SHRINK);
        auto* tabScroll = Gtk::manage(new Gtk::ScrolledWindow());
        // Tabs wider than a narrow window scroll sideways; the vertical policy keeps the strip at
        // the height the tabs need.
        tabScroll->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
        tabScroll->add(*tabs_);
        top->pack_start(*tabScroll, Gtk::PACK_SHRINK);
        collapsible_.add(*top);
        // A rebuild in the middle of scrolling keeps the header hidden if it was hidden, in step
        // with header_.
        collapsible_.set_reveal_child(!header_.hidden);
        headerBox_->pack_start(collapsible_, Gtk::PACK_SHRINK);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->pack_start(*categoryButton_, Gtk::PACK_SHRINK);
        row->pack_start(*searchButton_, Gtk::PACK_SHRINK);
        row->pack_end(*menu, Gtk::PACK_SHRINK);
        headerBox_->pack_start(*row, Gtk::PACK_SHRINK);
    } else {
        headerBox_->pack_start(*bar, Gtk::PACK_SHRINK);
        auto* wrap = Gtk::manage(new Gtk::FlowBox());
        wrap->set_selection_mode(Gtk::SELECTION_NONE);
        wrap->set_column_spacing(12);
        wrap->set_row_spacing(12);
        wrap->set_homogeneous(false);
        wrap->set_max_children_per_line(8);
        for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{tabs_, categoryButton_, searchButton_, menu}) {
            addToWrap(*wrap, *part);
        }
        headerBox_->pack_start(*wrap, Gtk::PACK_SHRINK);
    }
    filter_ = makeFilterField();
    // The window less both gutters, within 200 to 640: a width of 500 with gutters of 16 gives
    // 468, and a width of 900 is cut to 640.
    filter_->set_size_request(std::min(640, std::max(200, width - 2 * static_cast<int>(M::gutter(width)))), -1);
    filterRow_.pack_start(*filter_, Gtk::PACK_SHRINK);
}

void ProviderBrowserScreen::showFilter(bool focus) {
    if (layout_.panel) {
        filterRow_.set_visible(false);
        return;
    }
    // A query keeps the row on screen even if searchOpen_ is false, so the user can see why the
    // list is short and clear the text.
    const bool shown = searchOpen_ || !context_.model().state().browse.query.empty();
    filterRow_.set_visible(shown);
    if (searchButton_ != nullptr) searchButton_->setKind(shown ? ButtonKind::secondary : ButtonKind::ghost);
    // The focus moves just when the caller asks for it, as toggleSearch() does on opening.
    // update() passes false, so a change in the model does not pull the focus into the field.
    if (shown && focus && filter_ != nullptr) filter_->frame().grab_focus();
}

void ProviderBrowserScreen::toggleSearch() {
    if (filterRow_.get_visible()) {
        // Cleared before the query, so that a redraw caused by search() already finds the field
        // closed. The query has to go too, because showFilter() would otherwise keep the row open
        // for it.
        searchOpen_ = false;
        if (!context_.model().state().browse.query.empty()) context_.model().search("");
        showFilter(false);
        afterFrame_.disconnect();
        // Waits until the main loop is idle and reads searchButton_ then, since clearing the query
        // may lead to a new header with another button.
        afterFrame_ = Glib::signal_idle().connect([this] {
            if (searchButton_ != nullptr) searchButton_->grab_focus();
            return false;
        });
        return;
    }
    searchOpen_ = true;
    // The user may open the search while the compact header is scrolled away, so the header is
    // brought back together with the field.
    header_.hidden = false;
    collapsible_.set_reveal_child(true);
    showFilter(true);
}

// Builds the same list for the panel and the drawer. History and favourites stay fixed at the top,
// and the library's categories scroll below them. Selection marks are taken from the model at this
// moment, so a changed choice needs a new list.
std::unique_ptr<Gtk::Widget> ProviderBrowserScreen::makeCategoryList(bool inDrawer) {
    const Strings& S = currentStrings();
    const AppState& state = context_.model().state();
    const BrowseSlice& browse = state.browse;
    AppModel& model = context_.model();
    auto list = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    // Wraps an entry's action so that, in the drawer, choosing also closes it. The action comes
    // first, and drawer_ is looked up at the press rather than when the list is built.
    auto choose = [this, inDrawer](std::function<void()> action) {
        return [this, inDrawer, action = std::move(action)] {
            action();
            if (inDrawer && drawer_) drawer_->close();
        };
    };
    if (!inDrawer) list->pack_start(*Gtk::manage(new Eyebrow(S.categories, palette::secondaryText, false)), Gtk::PACK_SHRINK);
    list->pack_start(*Gtk::manage(new CategoryEntry(S.browserHistory, IconName::history, "", browse.historyOnly,
                                                    choose([&model] { model.showHistory(); }))),
                     Gtk::PACK_SHRINK);
    list->pack_start(*Gtk::manage(new CategoryEntry(S.homeFavorites,
                                                    browse.favoritesOnly ? IconName::starFilled : IconName::star, "",
                                                    browse.favoritesOnly, choose([&model] { model.showFavorites(); }))),
                     Gtk::PACK_SHRINK);
    list->pack_start(*Gtk::manage(new Gtk::Separator()), Gtk::PACK_SHRINK);
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll->set_vexpand(true);
    auto* entries = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    // While history or favourites are shown, neither the whole-library entry nor a category is
    // marked, even if a category id is still set, so the list has a single kind of selection at a
    // time.
    const bool plain = !browse.favoritesOnly && !browse.historyOnly;
    entries->pack_start(*Gtk::manage(new CategoryEntry(S.allLibrary(libraryKey(browse.library)), IconName::grid, "",
                                                       plain && !browse.categoryId,
                                                       choose([&model] { model.filterCategory(std::nullopt); }))),
                        Gtk::PACK_SHRINK);
    // The category order is a setting of the library being browsed, so live channels and films can
    // be sorted differently.
    const auto categories =
        SortRules::categories(browse.categories.get(), state.settings.sorts.of(browse.library).categories);
    for (const auto& category : categories) {
        // The action keeps its own copy of the id, because it runs long after this loop and its
        // category variable are gone.
        const std::string id = category.id;
        entries->pack_start(*Gtk::manage(new CategoryEntry(category.name, std::nullopt,
                                                           BrowserRules::categoryBadge(category.name),
                                                           plain && browse.categoryId == id,
                                                           choose([&model, id] { model.filterCategory(id); }))),
                            Gtk::PACK_SHRINK);
    }
    scroll->add(*entries);
    list->pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    list->show_all();
    return list;
}

bool ProviderBrowserScreen::drawerOpen() const { return drawer_ && drawer_->isOpen(); }

void ProviderBrowserScreen::openDrawer() {
    if (layout_.panel) return;
    const Strings& S = currentStrings();
    // A new sheet is made for every opening, so its entries and selection match the model at that
    // time.
    drawer_ = std::make_unique<SideSheet>(context_.layer(), BrowserRules::drawerWidth);
    drawer_->setLabel(S.categories);
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    top->pack_start(*Gtk::manage(new Eyebrow(S.categories, palette::secondaryText, false)), Gtk::PACK_EXPAND_WIDGET);
    top->pack_start(*Gtk::manage(new MButton(S.close, [this] { if (drawer_) drawer_->close(); },
                                             {.kind = ButtonKind::ghost, .icon = IconName::close, .iconOnly = true})),
                    Gtk::PACK_SHRINK);
    drawer_->content().pack_start(*top, Gtk::PACK_SHRINK);
    // release() gives up the unique pointer's ownership and manage() passes it to the sheet's
    // container, so the list has one owner.
    drawer_->content().pack_start(*Gtk::manage(makeCategoryList(true).release()), Gtk::PACK_EXPAND_WIDGET);
    drawer_->content().show_all();
    drawer_->onClosed([this] {
        afterFrame_.disconnect();
        afterFrame_ = Glib::signal_idle().connect([this] {
            // The focus returns to the category button provided it is still on screen, the drawer
            // was not opened again and nothing else has taken the focus in the meantime. These
            // tests run at idle because a choice in the drawer can also change the screen
            // underneath.
            if (categoryButton_ != nullptr && categoryButton_->get_mapped() && !drawerOpen() &&
                context_.window().get_focus() == nullptr) {
                categoryButton_->grab_focus();
            }
            return false;
        });
    });
    drawer_->open();
}

void ProviderBrowserScreen::openSort() {
    sort_ = showSortSheet(context_, context_.model().state().browse.library);
}

void ProviderBrowserScreen::ignoreHeaderFor300ms() { ignoreUntil_ = nowMs(context_) + kIgnoreMs; }

// Hides or shows the compact header as the list moves. The extent is the largest offset the list
// can reach, that is its full height less the visible page.
void ProviderBrowserScreen::noteContentScroll(double offset, double extent) {
    if (!layout_.compact) return;
    // The sliding header changes the list's height and can itself move the offset. Reacting to
    // that would let the header flip back and forth, so events in this window are dropped and
    // merely noted in rebase_.
    if (nowMs(context_) < ignoreUntil_) {
        rebase_ = true;
        return;
    }
    if (rebase_) {
        rebase_ = false;
        // The first event after the pause becomes the new reference point, so distance covered
        // during the pause does not count as scrolling by the user.
        header_.anchor = offset;
    }
    const double headerHeight = headerBox_ ? headerBox_->get_allocated_height() + 12 : 12;
    // The last argument is the distance left to the end less the header's height. With offset 100,
    // extent 1000 and a header of 140 plus 12, it is 748.
    const HeaderScroll next = BrowseHeaderRules::next(header_, offset, extent - offset - headerHeight);
    // Compared before header_ is overwritten, as the old state is needed to tell whether the
    // revealer has to move.
    const bool changed = next.hidden != header_.hidden;
    header_ = next;
    if (changed) {
        collapsible_.set_reveal_child(!header_.hidden);
        ignoreHeaderFor300ms();
    }
}

// Brings the screen in line with the model in three steps: a new list key resets the header, a
// changed header text rebuilds the header and panel, and the content is then redrawn as far as
// needed.
void ProviderBrowserScreen::update(const AppModel& model) {
    const AppState& state = model.state();
    const std::string key = browseKey(state);
    // A different list starts with the header shown and its scroll state at the defaults. The
    // pause keeps the offset changes of loading that list from hiding it at once.
    if (key != lastKey_) {
        lastKey_ = key;
        header_ = {};
        collapsible_.set_reveal_child(true);
        ignoreHeaderFor300ms();
    }
    // The header's parts show the current library, category and query.
    std::string headerState = libraryKey(state.browse.library) + "|" + selectionLabel(state) + "|" + playlistName(state);
    // Adds what the category list depends on: the number of categories and their sort order. The
    // query is left out, so typing in the filter does not by itself rebuild the header that serves
    // it.
    std::string categoriesState = headerState + "|" + std::to_string(state.browse.categories.get().size()) + "|" +
                                  std::to_string(static_cast<int>(state.settings.sorts.of(state.browse.library).categories));
    if (lastCategories_ != categoriesState) {
        // The first pass just records the state, because the constructor has already arranged the
        // screen.
        const bool first = !lastCategories_.has_value();
        lastCategories_ = categoriesState;
        if (!first) {
            // Tabs, the selection label and the panel follow the model; the filter keeps the focus
            // it may have.
            const bool typing = filter_ != nullptr && filter_->editor().has_focus();
            if (!typing) {
                arrange();
                show_all_children();
            }
        }
    }
    // Also needed after the rebuild above, whose show_all_children() makes a closed filter row
    // visible.
    showFilter(false);
    drawContent(state, false);
}

// Does the least work that shows the new state. An equal snapshot at most updates the channel
// rows, a change of favourites alone rebinds the posters, and anything else picks one of five
// contents: progress, failure, empty, channels or posters. Passing rebuild skips both shortcuts,
// as a new layout needs new widgets.
void ProviderBrowserScreen::drawContent(const AppState& state, bool rebuild) {
    Drawn now{.key = browseKey(state),
              .items = state.browse.items,
              .failed = state.browse.itemsFailed,
              .favorites = state.home.favoriteIds};
    const bool sameKey = drawn_ && drawn_->key == now.key;
    if (!rebuild && drawn_ && *drawn_ == now) {
        // The same list: rows follow the guide's clock and the favourites, posters nothing else.
        if (channels_ && changed().any({Slice::guide, Slice::home, Slice::browse})) channels_->update(state);
        return;
    }
    // Needs a grid, so a favourite changed among live channels passes on to the channel branch
    // below and its update().
    if (!rebuild && drawn_ && sameKey && drawn_->items == now.items && drawn_->failed == now.failed && grid_) {
        refreshPosters();  // only the favourite marks changed
        drawn_ = std::move(now);
        return;
    }
    const Strings& S = currentStrings();
    const std::string noun = libraryKey(state.browse.library);
    // Empties the content area before a branch fills it. The scroll handler is cut off first, as
    // it reads the list about to go, and the widgets leave the box before their owners grid_,
    // channels_ and state_ destroy them.
    auto clear = [this] {
        scrolled_.disconnect();
        for (auto* child : content_.get_children()) content_.remove(*child);
        state_.reset();
    };
    // Tested first because the later branches look inside the items, which do not exist yet here.
    if (!state.browse.items) {
        clear();
        grid_.reset();
        channels_.reset();
        auto* bar = new ProgressBarM(std::nullopt, 4, palette::accent, palette::line);
        bar->set_size_request(-1, 4);
        state_.reset(bar);
        content_.pack_start(*state_, Gtk::PACK_SHRINK);
    } else if (state.browse.itemsFailed) {
        clear();
        grid_.reset();
        channels_.reset();
        auto* message = new StateMessage(Tone::error, IconName::alert, S.couldNotReadLibrary, S.tryAgainLibrary);
        auto* retry = Gtk::manage(new MButton(S.retry, [this] { context_.model().retryBrowse(); },
                                              {.kind = ButtonKind::primary, .icon = IconName::refresh, .autofocus = true}));
        message->addAction(*retry);
        message->addAction(*Gtk::manage(new MButton(S.managePlaylists, [this] { context_.model().showPlaylists(); })));
        state_.reset(message);
        content_.pack_start(*state_, Gtk::PACK_EXPAND_WIDGET);
        afterFrame_.disconnect();
        afterFrame_ = Glib::signal_idle().connect([retry] {
            retry->grab_focus();
            return false;
        });
    } else if (state.browse.items->get().empty()) {
        clear();
        grid_.reset();
        channels_.reset();
        const BrowseSlice& b = state.browse;
        // With a query, an empty history or favourites list means that nothing matched, not that
        // nothing was stored. Favourites filtered by a word therefore get the no-results title and
        // the search help, yet keep the star icon.
        const bool bare = b.query.empty();
        IconName icon = b.historyOnly ? IconName::history : b.favoritesOnly ? IconName::star : IconName::search;
        std::string title = b.historyOnly && bare     ? S.browserHistoryEmpty
                            : b.favoritesOnly && bare ? S.browserFavoritesEmpty
                                                      : S.noCategoryResults(noun);
        std::string body = !bare ? S.browserSearchHelp
                           : b.historyOnly ? S.browserHistoryHelp
                           : b.favoritesOnly ? S.browserFavoritesHelp
                                             : std::string();
        auto* message = new StateMessage(Tone::neutral, icon, title, body);
        // Offers a way out of an empty history or favourites list by going to the whole library.
        // With a query the user can clear the filter instead.
        if (bare && (b.historyOnly || b.favoritesOnly)) {
            message->addAction(*Gtk::manage(new MButton(S.showAllLibrary(noun),
                                                        [this] { context_.model().filterCategory(std::nullopt); },
                                                        {.icon = IconName::grid})));
        }
        state_.reset(message);
        content_.pack_start(*state_, Gtk::PACK_EXPAND_WIDGET);
    } else if (state.browse.library == Library::LIVE) {
        // The same list with new items keeps its widget, and with it the scroll position. The null
        // test covers the step from progress or failure to channels, where the key has not
        // changed.
        if (!sameKey || rebuild || !channels_) {
            clear();
            grid_.reset();
            // The preview, its width and the row height are fixed at construction, which is why a
            // changed layout has to come through with rebuild set.
            channels_ = std::make_unique<LiveChannels>(context_, layout_.preview, layout_.previewWidth,
                                                       BrowserRules::channelRowHeight(layout_.preview, theme::textScale()));
            content_.pack_start(*channels_, Gtk::PACK_EXPAND_WIDGET);
            scrolled_ = channels_->list().adjustment()->signal_value_changed().connect([this] {
                auto adjustment = channels_->list().adjustment();
                noteContentScroll(adjustment->get_value(), adjustment->get_upper() - adjustment->get_page_size());
            });
        }
        channels_->update(state);
    } else {
        if (!sameKey || rebuild || !grid_) {
            clear();
            channels_.reset();
            makePosterGrid(state);
        } else if (grid_->count() != state.browse.items->get().size()) {
            // The list is the same but its length changed, so the grid gets the new count and is
            // not replaced.
            grid_->setCount(state.browse.items->get().size());
        } else {
            // An equal count can still hide different items, so the existing tiles are bound again
            // to whatever now stands at their index.
            refreshPosters();
        }
    }
    content_.show_all();
    // Stored last, so the next call compares against what was really put on screen.
    drawn_ = std::move(now);
}

void ProviderBrowserScreen::makePosterGrid(const AppState& state) {
    const PosterSize size = context_.model().posterSize();
    // Holds plain pointers to tiles the grid owns. Those of the previous grid are dropped before
    // the new one starts adding its own through the factory below.
    posters_.clear();
    grid_ = std::make_unique<VirtualGrid>(
        VirtualGrid::Options{.tileWidth = 150, .tileHeight = 260, .spacing = PosterGridGeometry::gap, .padding = 0},
        [this, size] {
            // A tile can be made while the grid is still being constructed and grid_ is not set,
            // hence the fallback of 150. bindPoster() gives the tile its real width later.
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, grid_ ? grid_->layout().tileWidth : 150, true,
                                                  posterCaptionScale(size));
            posters_.push_back(tile.get());
            tile->setArtwork(context_.artwork());
            tile->show_all();
            return std::unique_ptr<Gtk::Widget>(std::move(tile));
        },
        [this](Gtk::Widget& tile, std::size_t index) { bindPoster(tile, index); });
    grid_->setLayoutRule([size](int width) {
        // Room at the ends for the focus ring, which tiles draw outside their artwork.
        const PosterGridGeometry geometry = BrowserRules::posterGrid(size, std::max(1, width - 2 * kRingRoom));
        // The row height includes the gap, but the grid takes the gap separately, so it is
        // subtracted again: 350.5 becomes a row of 350, made of a 330 tile and a 20 gap.
        const int row = static_cast<int>(geometry.rowHeight);
        return VirtualGrid::Layout{.columns = geometry.columns,
                                   .tileWidth = geometry.tileWidth,
                                   .tileHeight = row - PosterGridGeometry::gap,
                                   .columnGap = PosterGridGeometry::gap,
                                   .rowGap = PosterGridGeometry::gap};
    });
    grid_->set_margin_start(kRingRoom);
    grid_->setCount(state.browse.items->get().size());
    content_.pack_start(*grid_, Gtk::PACK_EXPAND_WIDGET);
    scrolled_ = grid_->adjustment()->signal_value_changed().connect([this] {
        auto adjustment = grid_->adjustment();
        noteContentScroll(adjustment->get_value(), adjustment->get_upper() - adjustment->get_page_size());
    });
    // The first layout puts the focus row a third down, and gives its tile the focus when the
    // keyboard is in use or the user comes back from that title.
    auto first = std::make_shared<sigc::connection>();
    *first = grid_->signal_size_allocate().connect([this, first](Gtk::Allocation& allocation) {
        // An allocation of one pixel is not a real size yet, and the offset depends on the view's
        // height, so the handler waits for a later one.
        if (allocation.get_height() <= 1 || allocation.get_width() <= 1) return;
        // The handler runs to the end once; otherwise a later resize would throw the user back to
        // the starting row.
        first->disconnect();
        afterFrame_.disconnect();
        // Scrolling changes the layout, so it waits until the allocation in progress is over. The
        // grid and the model are read afresh at that point, as either may have changed.
        afterFrame_ = Glib::signal_idle().connect([this, height = allocation.get_height()] {
            if (!grid_) return false;
            const AppState& now = context_.model().state();
            // A negative index is raised to 0 before the cast, which would turn it into a huge
            // unsigned number.
            const auto index = static_cast<std::size_t>(std::max(0, now.browse.focusIndex));
            const auto& layout = grid_->layout();
            // Index 32 in 5 columns is row 6; with rows of 350 and a view of 900 the offset is
            // 2100 - 300 = 1800.
            const double offset = BrowserRules::firstOffset(index, grid_->count(), layout.columns,
                                                            layout.tileHeight + layout.rowGap, height);
            // Brings the adjustment's range up to date before the offset is capped by it, so a row
            // near the end stops at the last reachable position. The second call lays out the
            // tiles at the new offset before one of them is given the focus.
            grid_->relayoutNow();
            auto adjustment = grid_->adjustment();
            adjustment->set_value(std::min(offset, std::max(0.0, adjustment->get_upper() - adjustment->get_page_size())));
            grid_->relayoutNow();
            // Typing in the filter keeps the focus in the field while the grid follows.
            const bool typing = filter_ != nullptr && filter_->editor().has_focus();
            if (!typing && (now.detail.selectedId || InputMode::keyboardNavigation())) grid_->focusIndex(index);
            return false;
        });
    });
}

// Binds the grid's existing tiles again in place, for new favourite marks or items. Tiles that
// have no index at the moment are skipped.
void ProviderBrowserScreen::refreshPosters() {
    for (Gtk::Widget* tile : posters_) {
        if (auto index = grid_->indexOf(*tile)) bindPoster(*tile, *index);
    }
}

void ProviderBrowserScreen::bindPoster(Gtk::Widget& widget, std::size_t index) {
    const AppState& state = context_.model().state();
    // The model's list may have shrunk since the grid was given its count, so an index past the
    // end leaves the tile as it is.
    if (!state.browse.items || index >= state.browse.items->get().size()) return;
    const CatalogItem& item = state.browse.items->get()[index];
    auto& tile = static_cast<ArtTile&>(widget);
    // Set at each binding because tiles outlive a change of columns, and their width changes with
    // it.
    tile.setWidth(grid_->layout().tileWidth);
    tile.bind({.title = item.title.str(),
               .artwork = item.artworkUrl ? item.artworkUrl->str() : "",
               .seed = item.artSeed,
               .favorite = state.home.favoriteIds.get().contains(item.id.str())});
    tile.setAccessibleLabel(item.title.str());
    // Replaces the action from an earlier binding. It keeps the index and looks the item up at the
    // press, so it acts on the current list, and a place that no longer exists does nothing.
    tile.setPrimaryAction([this, index] {
        const AppState& now = context_.model().state();
        if (!now.browse.items || index >= now.browse.items->get().size()) return;
        // Copied because the model may replace its item list while handling the selection, which
        // would leave a reference into that list dangling.
        const CatalogItem chosen = now.browse.items->get()[index];
        context_.model().selectCategoryItem(chosen, static_cast<int>(index));
    });
}

}  // namespace zuno
