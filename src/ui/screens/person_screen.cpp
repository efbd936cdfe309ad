/*
 * Shows one person with the titles a playlist has of them, as a filterable poster grid. Model
 * updates, resizes and filter changes all end in draw, which gathers the inputs into one snapshot,
 * stops if it equals the last one, and otherwise passes it to the header, chips, state and grid
 * steps. Those steps compare it with the previous snapshot to skip their own rebuilding, so the
 * new one is stored only after they have run. Opening a title records its tile under the person's
 * key, and a later screen for that person takes the key back and restores the focus.
 */
#include "ui/screens/person_screen.h"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>

#include "data/records/metadata_site.h"
#include "state/app_model.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/m_chip.h"
#include "ui/controls/tone.h"
#include "ui/desktop/web_address.h"
#include "ui/screens/screen_context.h"
#include "ui/screens/screen_text.h"
#include "ui/strings/credit_caption.h"
#include "ui/strings/format.h"
#include "ui/strings/localized_message.h"
#include "ui/strings/poster_size_text.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

constexpr int kTileGap = 20;
constexpr int kRowGap = 24;
constexpr int kPictureWidth = 112;
constexpr int kPictureHeight = 140;

// Page key under which the opened tile is remembered: a credit with id 42 gives "person:42". The
// tile action writes under it and update reads it, so both must build it here.
std::string returnFocusKey(const PersonView& view) { return "person:" + std::to_string(view.credit.id); }

// Titles are there to draw: loaded, or kept from an earlier load while a reload runs.
bool titlesLoaded(const PersonView& view) { return !view.titles.empty() || (!view.busy && !view.error); }

// Empty when there is no person or when the person's playlist is no longer in the list.
std::string playlistNameOf(const AppState& state) {
    if (!state.person) return {};
    for (const auto& playlist : state.playlists.playlists) {
        if (playlist.id == state.person->playlistId) return playlist.name;
    }
    return {};
}

void clear(Gtk::Container& box) {
    for (auto* child : box.get_children()) {
        box.remove(*child);
        delete child;
    }
}

// The chip or tile under a flow box child.
Gtk::Widget* inner(Gtk::Widget* child) {
    // A flow box wraps what is added to it in a child widget of its own, so the tile is one level
    // down. Anything else, null included, is returned unchanged.
    auto* box = dynamic_cast<Gtk::FlowBoxChild*>(child);
    return box != nullptr ? box->get_child() : child;
}

}  // namespace

// The order here is the order of the chips. The strings are also the filter values and are
// compared exactly with the departments of a credit, so only the chip labels are translated. The
// static list is built once, which keeps the returned reference valid.
const std::vector<std::string>& PersonPageRules::departments() {
    static const std::vector<std::string> all{"Acting", "Directing", "Writing", "Production"};
    return all;
}

// Walks the kinds, not the titles, so the result has no duplicates and lists movies before series
// however the titles are sorted.
std::vector<ContentKind> PersonPageRules::kindsPresent(const std::vector<FilmographyTitle>& titles) {
    std::vector<ContentKind> kinds;
    for (ContentKind kind : {ContentKind::MOVIE, ContentKind::SERIES}) {
        if (std::any_of(titles.begin(), titles.end(), [&](const auto& title) { return title.credit.kind == kind; })) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

// Same approach for departments. Titles listing "Writing", "Sound" and "Acting" give Acting,
// Writing: the fixed order applies, and a department outside the list gets no entry.
std::vector<std::string> PersonPageRules::departmentsPresent(const std::vector<FilmographyTitle>& titles) {
    std::vector<std::string> present;
    for (const auto& department : departments()) {
        const bool any = std::any_of(titles.begin(), titles.end(), [&](const auto& title) {
            const auto& listed = title.credit.departments;
            return std::find(listed.begin(), listed.end(), department) != listed.end();
        });
        if (any) present.push_back(department);
    }
    return present;
}

// One string serves for both kinds of filter: it is tried as the name of a content kind first,
// then as a department. No filter lets every title pass. This works as long as no department is
// spelled like a kind.
bool PersonPageRules::passes(const FilmographyTitle& title, const std::optional<std::string>& filter) {
    if (!filter) return true;
    if (name(title.credit.kind) == *filter) return true;
    const auto& listed = title.credit.departments;
    return std::find(listed.begin(), listed.end(), *filter) != listed.end();
}

// Chips need something to choose between. Two movies credited only for Acting give one kind and
// one department, so none are shown; a movie and a series are enough.
bool PersonPageRules::showsChips(const std::vector<FilmographyTitle>& titles) {
    return kindsPresent(titles).size() > 1 || departmentsPresent(titles).size() >= 2;
}

PersonScreen::PersonScreen(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title),
      context_(context),
      bar_({.onBack = [&model = context.model()] { model.back(); }, .windowWidth = double(context.windowWidth())}),
      viewOnTmdb_(currentStrings().viewOnTmdb,
                  [this] {
                      // The person is read when the button is pressed, not when it is built, and
                      // may be absent by then.
                      if (const auto& person = context_.model().state().person) {
                          openWebAddress(context_.window(), metadataSitePersonUrl(person->credit.id));
                      }
                  },
                  {.kind = ButtonKind::secondary, .icon = IconName::external}),
      message_(Tone::neutral, IconName::film, "", ""),
      retry_(currentStrings().retry, [&model = context.model()] { model.loadPerson(); },
             {.kind = ButtonKind::secondary, .icon = IconName::refresh}) {
    get_style_context()->add_class(theme::kPage);
    const int gutter = static_cast<int>(M::gutter(context.windowWidth()));
    column_.set_margin_start(gutter);
    column_.set_margin_end(gutter);
    column_.set_margin_top(20);
    column_.set_margin_bottom(48);
    column_.pack_start(bar_, Gtk::PACK_SHRINK);

    picture_.set_size_request(kPictureWidth, kPictureHeight);
    picture_.set_valign(Gtk::ALIGN_START);
    header_.pack_start(picture_, Gtk::PACK_SHRINK);
    name_.get_style_context()->add_class(theme::headlineClass(context.windowWidth()));
    name_.set_xalign(0);
    name_.set_halign(Gtk::ALIGN_START);
    name_.set_line_wrap(true);
    name_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    // A long name wraps to two lines at most and ends in an ellipsis, so it cannot push the
    // header's other texts far down.
    name_.set_lines(2);
    name_.set_ellipsize(Pango::ELLIPSIZE_END);
    if (auto accessible = name_.get_accessible()) accessible->set_role(Atk::ROLE_HEADING);
    facts_.pack_start(name_, Gtk::PACK_SHRINK);
    styleText(factsLine_, type::body, {.colour = "zuno-secondary-text"});
    facts_.pack_start(factsLine_, Gtk::PACK_SHRINK);
    viewOnTmdb_.set_halign(Gtk::ALIGN_START);
    facts_.pack_start(viewOnTmdb_, Gtk::PACK_SHRINK);
    facts_.set_valign(Gtk::ALIGN_CENTER);
    header_.pack_start(facts_, Gtk::PACK_EXPAND_WIDGET);
    column_.pack_start(header_, Gtk::PACK_SHRINK);

    // The row can scroll sideways but draws no scrollbar.
    chipScroll_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    chipScroll_.add(chips_);
    // Ties scrolling to the focus, so a chip beyond the edge comes into view when the keyboard
    // reaches it.
    chips_.set_focus_hadjustment(chipScroll_.get_hadjustment());
    column_.pack_start(chipScroll_, Gtk::PACK_SHRINK);

    loadingText_.set_text(currentStrings().personLoading);
    styleText(loadingText_, type::body, {.colour = "zuno-secondary-text"});
    loading_.pack_start(loadingText_, Gtk::PACK_SHRINK);
    loadingBar_.set_size_request(-1, 4);
    loading_.pack_start(loadingBar_, Gtk::PACK_SHRINK);
    column_.pack_start(loading_, Gtk::PACK_SHRINK);
    message_.addAction(retry_);
    column_.pack_start(message_, Gtk::PACK_SHRINK);

    grid_.set_selection_mode(Gtk::SELECTION_NONE);
    grid_.set_column_spacing(kTileGap);
    grid_.set_row_spacing(kRowGap);
    // All cells get the same size, which keeps the columns aligned when captions differ in length.
    grid_.set_homogeneous(true);
    grid_.set_halign(Gtk::ALIGN_START);
    column_.pack_start(grid_, Gtk::PACK_SHRINK);

    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.add(column_);
    pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

// The idle callback captures this screen, so a pending one must not outlive it.
PersonScreen::~PersonScreen() { afterFrame_.disconnect(); }

// Width left between the two gutters. A window of 1280 with a gutter of 40 would give 1200; the
// floor of 120 keeps the column arithmetic in drawGrid positive in a very narrow window.
int PersonScreen::availableWidth() const {
    const int width = context_.windowWidth();
    return std::max(120, width - 2 * static_cast<int>(M::gutter(width)));
}

void PersonScreen::update(const AppModel& model) {
    const AppState& state = model.state();
    // Without a person there is nothing to draw, and what is on screen stays as it is.
    if (!state.person) return;
    if (!returnTaken_ && titlesLoaded(*state.person)) {
        // The tile to come back to is taken out of the model the first time titles are drawn.
        returnTaken_ = true;
        const auto& returnFocus = state.navigation.returnFocus;
        const std::string key = returnFocusKey(*state.person);
        if (const auto found = returnFocus.find(key); found != returnFocus.end()) {
            // Copied out before the model is told to forget the entry, since that call may
            // invalidate the iterator. It also has to happen before draw, which chooses between
            // this tile and the first one.
            returnKey_ = found->second;
            context_.model().setReturnFocus(key, std::nullopt);
        }
    }
    draw();
}

// The available width is part of the snapshot, so draw does work only when that width has changed.
void PersonScreen::windowResized() { draw(); }

// The filter belongs to the screen, not the model, and so stays in force across model updates.
void PersonScreen::setFilter(std::optional<std::string> filter) {
    filter_ = std::move(filter);
    draw();
}

void PersonScreen::draw() {
    const AppModel& model = context_.model();
    const AppState& state = model.state();
    if (!state.person) return;
    // Everything the page depends on is collected here. A new input has to become part of this
    // snapshot, or a change in it alone would be taken for no change.
    Drawn now{.view = *state.person,
              .playlistName = playlistNameOf(state),
              .posterSize = model.posterSize(),
              .filter = filter_,
              .width = availableWidth()};
    if (drawn_ && *drawn_ == now) return;
    // The steps below still see the previous snapshot in drawn_, or none on the first draw.
    // Storing the new one earlier would make their comparisons report that nothing changed.
    drawHeader(now);
    drawChips(now);
    drawState(now);
    drawGrid(now);
    drawn_ = std::move(now);
    const bool loaded = titlesLoaded(drawn_->view);
    // returnApplied_ is shared by both branches, so the page places the grid focus once, either on
    // the remembered tile or on the first one, and later redraws leave it alone.
    if (loaded && returnKey_ && !returnApplied_) {
        returnApplied_ = true;
        // Left until the loop is idle, because the tiles have only just been added and
        // restoreFocus needs a mapped page.
        afterFrame_ = Glib::signal_idle().connect([this] {
            restoreFocus();
            return false;
        });
    } else if (loaded && !returnKey_ && !returnApplied_ && !gridKeys_.empty()) {
        // The first tile takes the focus when the page opens with nothing to return to.
        returnApplied_ = true;
        afterFrame_ = Glib::signal_idle().connect([this] {
            // The children are looked up when the callback runs, since a redraw in between may
            // have replaced the tiles.
            if (auto children = grid_.get_children(); !children.empty()) {
                if (Gtk::Widget* tile = inner(children.front())) tile->grab_focus();
            }
            return false;
        });
    }
}

void PersonScreen::drawHeader(const Drawn& now) {
    const Strings& S = currentStrings();
    const PersonView& view = now.view;
    const std::optional<Person> person =
        view.filmography ? std::optional(view.filmography->person) : std::nullopt;
    // The loaded filmography is preferred; until it arrives, or if its name is empty, the credit
    // that opened the page supplies the name. The picture falls back in the same way.
    const std::string name = person && !person->name.empty() ? person->name : view.credit.name;
    name_.set_text(format::isolate(name));
    const auto picture = person && person->profileUrl ? person->profileUrl : view.credit.profileUrl;
    picture_.setSource(picture.value_or(""), view.credit.id);

    std::vector<std::string> facts;
    if (person && person->department) facts.push_back(S.personDepartment(*person->department));
    // The count covers all titles and ignores the filter. It is left out until titles are loaded,
    // so a running first load does not claim zero.
    if (titlesLoaded(view)) {
        facts.push_back(S.personTitlesCount(static_cast<int>(view.titles.size()), format::isolate(now.playlistName)));
    }
    std::string line;
    // The separator goes in front of every fact but the first: "A" and "B" become "A  ·  B", and a
    // single fact stands alone.
    for (const auto& fact : facts) line += (line.empty() ? "" : "  ·  ") + fact;
    factsLine_.set_text(line);
    factsLine_.set_visible(!line.empty());
}

void PersonScreen::drawChips(const Drawn& now) {
    const auto& titles = now.view.titles;
    const bool shown = PersonPageRules::showsChips(titles);
    chipScroll_.set_visible(shown);
    // Visibility is settled above before this return. Chips depend on the titles and the filter
    // alone, so a resize or a new poster size does not rebuild them.
    if (drawn_ && drawn_->view.titles == titles && drawn_->filter == now.filter) return;
    clear(chips_);
    if (!shown) return;
    const Strings& S = currentStrings();
    const auto add = [&](const std::string& label, std::optional<std::string> value) {
        // A chip is marked as selected when its value equals the filter. For the "all" chip both
        // sides are unset, which compares as equal.
        auto* chip = Gtk::manage(new MChip(label, now.filter == value, [this, value] { setFilter(value); }));
        chip->set_name("person-chip-" + value.value_or("all"));
        chips_.pack_start(*chip, Gtk::PACK_SHRINK);
    };
    add(S.personAll, std::nullopt);
    // Each group appears only if it offers a choice. A movie and a series that both list just
    // Acting give the chips for all, movies and series, but none for departments.
    if (PersonPageRules::kindsPresent(titles).size() > 1) {
        // The value is the kind's name, the same text that passes compares with; the label is
        // separate and may be translated.
        add(libraryName(Library::MOVIES), std::string(name(ContentKind::MOVIE)));
        add(libraryName(Library::SERIES), std::string(name(ContentKind::SERIES)));
    }
    const auto departments = PersonPageRules::departmentsPresent(titles);
    if (departments.size() >= 2) {
        for (const auto& department : departments) add(S.personDepartment(department), department);
    }
    chips_.show_all();
}

// At most one of loading bar and message is visible. Titles kept from an earlier load count as
// loaded, so while they are there neither a running nor a failed reload covers them.
void PersonScreen::drawState(const Drawn& now) {
    const Strings& S = currentStrings();
    const PersonView& view = now.view;
    const bool loaded = titlesLoaded(view);
    loading_.set_visible(view.busy && !loaded);
    const bool failed = view.error && !loaded;
    const bool empty = loaded && view.titles.empty();
    message_.set_visible(failed || empty);
    retry_.set_visible(failed);
    if (failed) {
        message_.setTone(Tone::error);
        message_.setIcon(IconName::cloud);
        message_.setTitle(localizeUserMessage(*view.error));
        message_.setBody("");
        // Retry takes the focus only when the error is new. Redrawing the same failure, for
        // instance after a resize, does not pull the focus back.
        if (!drawn_ || !drawn_->view.error) {
            afterFrame_.disconnect();
            afterFrame_ = Glib::signal_idle().connect([this] {
                retry_.grab_focus();
                return false;
            });
        }
    } else if (empty) {
        message_.setTone(Tone::neutral);
        message_.setIcon(IconName::film);
        // Two different kinds of empty: no filmography came back for the person, or there is one
        // but it has no titles here.
        if (!view.filmography) {
            message_.setTitle(S.personMissing);
            message_.setBody("");
        } else {
            const std::string name =
                view.filmography->person.name.empty() ? view.credit.name : view.filmography->person.name;
            message_.setTitle(S.personEmpty(format::isolate(name)));
            message_.setBody(S.personEmptyHint);
        }
    }
}

void PersonScreen::drawGrid(const Drawn& now) {
    std::vector<const FilmographyTitle*> shown;
    for (const auto& title : now.view.titles) {
        if (PersonPageRules::passes(title, now.filter)) shown.push_back(&title);
    }
    const int available = now.width;
    // A sixth of the width, kept between 120 and 190: 1200 gives 200 and is cut to 190, 900 gives
    // 150, 600 gives 100 and is raised to 120. The chosen poster size then turns this into a
    // column count from 1 to 12.
    const double base = std::clamp(available / 6.0, 120.0, 190.0);
    const int columns = std::clamp(PosterSizeRules::columns(now.posterSize, base, available), 1, 12);
    // The gaps lie between columns, so there is one fewer than columns. Five columns in 1200 give
    // (1200 - 4 * 20) / 5 = 224.
    const int slot = (available - (columns - 1) * kTileGap) / columns;
    // A tile is wider than its artwork by its focus ring's padding; the slot holds both.
    if (!tileExtra_) {
        // Measures a throwaway tile with artwork 100 wide; what its natural width has beyond 100
        // is the padding. The result is kept, so this happens once per screen.
        ArtTile probe(ArtTile::Shape::poster, 100, true);
        int minimum = 0;
        int natural = 0;
        probe.get_preferred_width(minimum, natural);
        tileExtra_ = std::max(0, natural - 100);
    }
    // With a slot of 224 and a padding of 8 the artwork would be 216 wide. The floor of 60 holds
    // even if the slot is narrower.
    const int tileWidth = std::max(60, slot - *tileExtra_);
    grid_.set_min_children_per_line(1);
    grid_.set_max_children_per_line(static_cast<guint>(columns));
    grid_.set_visible(!shown.empty());

    std::vector<std::string> keys;
    keys.reserve(shown.size());
    for (const auto* title : shown) keys.push_back(tileKey(title->item));
    // The filter is not compared itself, because its effect shows in the keys: a filter that
    // leaves the same titles in the same order keeps the tiles, and with them the focus. Titles,
    // poster size and width are checked because they change a tile's content or size under an
    // unchanged key.
    const bool sameTiles = drawn_ && keys == gridKeys_ && drawn_->view.titles == now.view.titles &&
                           drawn_->posterSize == now.posterSize && drawn_->width == now.width;
    if (sameTiles) return;
    gridKeys_ = keys;
    clear(grid_);
    const double captionScale = posterCaptionScale(now.posterSize);
    AppModel& model = context_.model();
    const std::string pageKey = returnFocusKey(now.view);
    for (const auto* title : shown) {
        auto* tile = Gtk::manage(new ArtTile(ArtTile::Shape::poster, tileWidth, true, captionScale));
        CatalogItem item = title->item;
        // A title without artwork borrows the poster the metadata server has for the credit.
        std::string artwork = item.artworkUrl ? item.artworkUrl->str() : "";
        // Checks for empty text, so an artwork address that is present but blank is replaced too.
        if (artwork.empty() && title->credit.posterUrl) artwork = *title->credit.posterUrl;
        tile->bind({.title = item.title.str(),
                    .artwork = artwork,
                    .seed = item.artSeed,
                    .caption = creditCaption(title->credit)});
        const std::string key = tileKey(item);
        // The key doubles as widget name, which is how restoreFocus finds the tile again.
        tile->set_name(key);
        // Copied for the callback, because the pointer leads into the snapshot of this draw and a
        // later draw replaces that.
        const FilmographyTitle entry = *title;
        tile->setPrimaryAction([&model, entry, key, pageKey] {
            // Recorded before the title is opened, so the entry is already in the model when the
            // page changes.
            model.setReturnFocus(pageKey, key);
            model.selectPersonTitle(entry);
        });
        addToWrap(grid_, *tile);
    }
    grid_.show_all();
}

void PersonScreen::restoreFocus() {
    // A page that is not mapped cannot show the focus, so nothing is done.
    if (!returnKey_ || !get_mapped()) return;
    for (auto* child : grid_.get_children()) {
        Gtk::Widget* tile = inner(child);
        // Tiles with other names are passed over. If the remembered title is gone from the grid,
        // the loop ends and the focus stays where it was.
        if (tile == nullptr || tile->get_name() != *returnKey_) continue;
        tile->grab_focus();
        // Focus alone does not place the tile in the middle, so the page is scrolled to it as
        // well.
        centreInScroll(scroll_, column_, *tile);
        return;
    }
}

}  // namespace zuno
