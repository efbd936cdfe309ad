/*
 * Draws the model's search state and sends the user's actions back to the model. Typing sets the
 * model's query; changes return through update, which compares a snapshot with the last one drawn
 * and, when they differ, runs the draw methods one after another. A chosen result goes through
 * openResult, which stores the key of its control in the model. The next search screen takes that
 * key out in its constructor and, once results are drawn, restoreFocus looks the control up by it.
 * Keys given to the rails and names set on the chips must therefore come from the same key
 * helpers.
 */
#include "ui/screens/search_screen.h"

#include <algorithm>
#include <memory>

#include <glibmm/main.h>

#include "base/text.h"
#include "state/app_model.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/m_chip.h"
#include "ui/controls/tone.h"
#include "ui/screens/screen_context.h"
#include "ui/screens/screen_text.h"
#include "ui/strings/format.h"
#include "ui/strings/poster_size_text.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

constexpr int kFieldMaxWidth = 640;
constexpr int kPosterWidth = 150;
constexpr int kChannelWidth = 260;
// The constructor reads the model's return focus under this key and openResult writes it, so both
// must use the same one.
constexpr const char* kReturnFocusKey = "search";

// Why a title matched when its name did not; nothing for a title match.
std::string reasonCaption(const std::optional<SearchReason>& reason) {
    if (!reason) return {};
    const Strings& S = currentStrings();
    switch (reason->field) {
        case SearchField::genre: return S.searchGenre(format::isolate(reason->value));
        case SearchField::cast: return S.searchWith(format::isolate(reason->value));
        case SearchField::director: return S.searchDirectedBy(format::isolate(reason->value));
    }
    return {};
}

// The search's own playlist goes before the active one. The name is empty when neither is set or
// when the id is not in the list.
std::string playlistNameOf(const AppState& state) {
    const auto& id = state.search.playlistId ? state.search.playlistId : state.playlists.activePlaylistId;
    if (!id) return {};
    for (const auto& playlist : state.playlists.playlists) {
        if (playlist.id == *id) return playlist.name;
    }
    return {};
}

// The results are for the query now in the field.
bool resultsCurrent(const SearchView& view) { return view.results && view.results->query == view.query; }

// A query of blanks alone counts as no query: it brings up the hint, not the progress bar.
bool blank(const std::string& text) { return text::trim(text).empty(); }

}  // namespace

// Strings and the window width are read here once. That is enough for the language, because the
// frame builds a new screen when it changes. The callbacks given to the bar, the field and the
// retry button hold the model, which must outlive the frame and so this screen too.
SearchScreen::SearchScreen(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title),
      context_(context),
      bar_({.onBack = [&model = context.model()] { model.back(); },
            .windowWidth = double(context.windowWidth())}),
      heading_(currentStrings().search, "", context.windowWidth()),
      field_({.hint = currentStrings().searchPlaceholder,
              .leadingIcon = IconName::search,
              .action = FieldAction::search},
             [&model = context.model()](const std::string& text) { model.setSearchQuery(text); },
             [](const std::string&) {}),
      noResults_(Tone::neutral, "", currentStrings().searchNoResultsHint),
      peopleRail_(currentStrings().searchPeople),
      peopleRetry_(currentStrings().retry, [&model = context.model()] { model.retryPeopleSearch(); },
                   {.kind = ButtonKind::secondary, .icon = IconName::refresh}),
      movies_(libraryName(Library::MOVIES)),
      series_(libraryName(Library::SERIES)),
      channels_(currentStrings().searchChannels) {
    const Strings& S = currentStrings();
    get_style_context()->add_class(theme::kPage);
    AppModel& model = context.model();

    // The control to come back to is taken out of the model once, when the screen is made.
    const auto& returnFocus = model.state().navigation.returnFocus;
    if (const auto found = returnFocus.find(kReturnFocusKey); found != returnFocus.end()) {
        // The iterator points into the model's own map, so the value is copied before the entry is
        // cleared. Clearing it means that a later visit without an opened result starts in the
        // field again.
        returnKey_ = found->second;
        model.setReturnFocus(kReturnFocusKey, std::nullopt);
    }

    const int gutter = static_cast<int>(M::gutter(context.windowWidth()));
    column_.set_margin_start(gutter);
    column_.set_margin_end(gutter);
    column_.set_margin_top(20);
    column_.set_margin_bottom(48);

    column_.pack_start(bar_, Gtk::PACK_SHRINK);
    column_.pack_start(heading_, Gtk::PACK_SHRINK);

    field_.set_halign(Gtk::ALIGN_START);
    // The field fills the space between the gutters, within 200 and 640. With a gutter of 40, a
    // window of 1000 leaves 920 and gives 640, one of 500 gives 420, and one of 250 leaves 170 and
    // gives 200.
    field_.set_size_request(std::min(kFieldMaxWidth, std::max(200, context.windowWidth() - 2 * gutter)), -1);
    field_.setText(model.state().search.query);
    column_.pack_start(field_, Gtk::PACK_SHRINK);

    styleText(hint_, type::body, {.colour = "zuno-secondary-text"});
    column_.pack_start(hint_, Gtk::PACK_SHRINK);
    searching_.set_size_request(-1, 4);
    column_.pack_start(searching_, Gtk::PACK_SHRINK);
    noResults_.set_halign(Gtk::ALIGN_CENTER);
    column_.pack_start(noResults_, Gtk::PACK_SHRINK);

    peopleHeading_.set_text(S.searchPeople);
    styleText(peopleHeading_, type::titleLarge, {.heading = true});
    peopleStatus_.pack_start(peopleHeading_, Gtk::PACK_SHRINK);
    styleText(peopleText_, type::body, {.colour = "zuno-secondary-text"});
    peopleStatus_.pack_start(peopleText_, Gtk::PACK_SHRINK);
    peopleBar_.set_size_request(-1, 4);
    peopleStatus_.pack_start(peopleBar_, Gtk::PACK_SHRINK);
    peopleRetry_.set_halign(Gtk::ALIGN_START);
    peopleStatus_.pack_start(peopleRetry_, Gtk::PACK_SHRINK);
    people_.pack_start(peopleRail_, Gtk::PACK_SHRINK);
    people_.pack_start(peopleStatus_, Gtk::PACK_SHRINK);
    column_.pack_start(people_, Gtk::PACK_SHRINK);

    categoriesHeading_.set_text(S.categories);
    styleText(categoriesHeading_, type::titleLarge, {.heading = true});
    categories_.pack_start(categoriesHeading_, Gtk::PACK_SHRINK);
    // Each chip has its own action, so the flow box keeps no selection beside it.
    categoryChips_.set_selection_mode(Gtk::SELECTION_NONE);
    categoryChips_.set_column_spacing(8);
    categoryChips_.set_row_spacing(8);
    categoryChips_.set_homogeneous(false);
    // A flow box puts at most 7 children on a line by default; the higher limit lets short chips
    // fill a wide window.
    categoryChips_.set_max_children_per_line(30);
    categories_.pack_start(categoryChips_, Gtk::PACK_SHRINK);
    column_.pack_start(categories_, Gtk::PACK_SHRINK);

    for (Rail* rail : {&movies_, &series_, &channels_}) column_.pack_start(*rail, Gtk::PACK_SHRINK);

    // The column never scrolls sideways, so bringing a result into view only has to move the
    // vertical adjustment.
    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.add(column_);
    pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    // This would show again whatever an update had hidden, so it has to run here, before the first
    // update decides which parts are visible.
    show_all_children();
    // The frame adds the screen to the window only after this constructor returns, so taking the
    // focus waits for an idle turn. Returning false makes the handler run once. With a remembered
    // control the field is left alone, and update arranges the focus instead.
    if (!returnKey_) {
        afterFrame_ = Glib::signal_idle().connect([this] {
            field_.frame().grab_focus();
            return false;
        });
    }
}

// A waiting idle handler holds this screen and must not run after it is gone.
SearchScreen::~SearchScreen() { afterFrame_.disconnect(); }

void SearchScreen::update(const AppModel& model) {
    const AppState& state = model.state();
    // The snapshot holds values, not references into the model, so it can be compared with a later
    // state. A settings or playlists change that alters none of these four values ends at the test
    // below, with no widget touched.
    Drawn now{.view = state.search,
              .playlistName = playlistNameOf(state),
              .posterSize = model.posterSize(),
              .peopleApply = model.peopleSearchApplies()};
    if (drawn_ && *drawn_ == now) return;
    field_.setText(now.view.query);
    drawStatus(now);
    drawPeople(now);
    drawCategories(now);
    // Missing results are drawn as empty lists, which hides the title rails.
    const SearchResults none;
    const SearchResults& results = now.view.results ? *now.view.results : none;
    drawTitles(movies_, results.movies, now);
    drawTitles(series_, results.series, now);
    drawChannels(now);
    // The results reference above points into this snapshot, so the move has to come after the
    // last draw call.
    drawn_ = std::move(now);
    // The control to return to cannot exist before results are drawn. The flag is set at once, so
    // results that arrive later, while the user types, do not pull the focus out of the field.
    if (drawn_->view.results && returnKey_ && !returnApplied_) {
        returnApplied_ = true;
        afterFrame_.disconnect();
        afterFrame_ = Glib::signal_idle().connect([this] {
            restoreFocus();
            return false;
        });
    }
}

// A blank query shows the hint, and a query without any results yet shows the progress bar. The
// message that nothing was found needs results for exactly the query in the field.
void SearchScreen::drawStatus(const Drawn& now) {
    const Strings& S = currentStrings();
    const SearchView& view = now.view;
    const bool empty = blank(view.query);
    hint_.set_text(S.searchHint(format::isolate(now.playlistName)));
    hint_.set_visible(empty);
    searching_.set_visible(!empty && !view.results);

    bool nothing = false;
    // If the field says "ab" while the results are still for "a", neither the bar nor the message
    // shows, and the rails keep the results for "a" until the model replaces them.
    if (!empty && resultsCurrent(view)) {
        const SearchResults& results = *view.results;
        const bool catalogEmpty = results.categories.empty() && results.movies.empty() && results.series.empty() &&
                                  results.channels.empty();
        // People count as empty only when their search has ended without error and with an empty
        // list. While it is busy, failed or unanswered, the message is held back. Where the people
        // search does not apply, the catalog alone decides.
        const bool peopleEmpty = !now.peopleApply ||
                                 (!view.peopleBusy && !view.peopleError && view.people && view.people->empty());
        nothing = catalogEmpty && peopleEmpty;
    }
    if (nothing) {
        // The query keeps its own direction inside the sentence (Latin text in an Arabic one).
        noResults_.setTitle(S.searchNoResults(format::isolate(view.query), format::isolate(now.playlistName)));
    }
    noResults_.set_visible(nothing);
}

// People already found go before any status. A new search over them only dims the rail, and an
// error leaves it as it is. With nobody found, the status block shows the loading text and bar
// while busy, or the error text with the retry button after a failure.
void SearchScreen::drawPeople(const Drawn& now) {
    const Strings& S = currentStrings();
    const SearchView& view = now.view;
    const bool found = view.people && !view.people->empty();
    people_.set_visible(now.peopleApply && (found || view.peopleBusy || view.peopleError));
    peopleRail_.set_visible(found);
    peopleStatus_.set_visible(!found && (view.peopleBusy || view.peopleError));
    // With neither flag set this picks the error text, but the status block is hidden then.
    peopleText_.set_text(view.peopleBusy ? S.searchPeopleLoading : S.searchPeopleError);
    const std::string danger = theme::foregroundClass(toneColor(Tone::error));
    // The label is reused from one search to the next, so the colour class of the other state has
    // to come off.
    if (view.peopleBusy) {
        peopleText_.get_style_context()->remove_class(danger);
        peopleText_.get_style_context()->add_class("zuno-secondary-text");
    } else {
        peopleText_.get_style_context()->remove_class("zuno-secondary-text");
        peopleText_.get_style_context()->add_class(danger);
    }
    peopleBar_.set_visible(view.peopleBusy);
    peopleRetry_.set_visible(!view.peopleBusy && view.peopleError);
    // A new people search dims the people found so far until its answer.
    peopleRail_.row().set_opacity(view.peopleBusy ? 0.5 : 1.0);

    static const std::vector<PersonResult> nobody;
    const auto& people = found ? *view.people : nobody;
    std::vector<std::string> keys;
    keys.reserve(people.size());
    for (const auto& person : people) keys.push_back(personKey(person));
    // The cast drops the fraction: a scale of 1.25 makes 187.5, so the tiles are 187 wide.
    const int width = static_cast<int>(kPosterWidth * PosterSizeRules::scale(now.posterSize));
    const double captionScale = posterCaptionScale(now.posterSize);
    AppModel& model = context_.model();
    peopleRail_.setInset(0);
    // Binds run again as tiles scroll near: they hold what they show.
    auto shown = std::make_shared<const std::vector<PersonResult>>(people);
    // Keys and the shared list have the same order, so an index from the rail picks the person
    // behind its key. The first callback makes a bare tile and the second fills it; the cast to
    // ArtTile holds because the first makes nothing else.
    peopleRail_.update(
        keys, width,
        [width, captionScale](std::size_t) {
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::portrait, width, true, captionScale);
            tile->show_all();
            return tile;
        },
        [this, &model, shown, width, captionScale](Gtk::Widget& widget, std::size_t index) {
            auto& tile = static_cast<ArtTile&>(widget);
            const PersonResult& person = (*shown)[index];
            const Strings& S = currentStrings();
            std::vector<std::string> facts;
            if (person.department) facts.push_back(S.personDepartment(*person.department));
            if (!person.knownFor.empty()) facts.push_back(format::isolate(person.knownFor.front()));
            std::string subtitle;
            // The separator goes only between facts: "A" and "B" give "A · B", while "A" alone
            // stays "A".
            for (const auto& fact : facts) subtitle += (subtitle.empty() ? "" : " · ") + fact;
            // Size and caption scale are set on each bind too, so a tile made for another poster
            // size is brought up to date.
            tile.setWidth(width);
            tile.setCaptionScale(captionScale);
            tile.bind({.title = format::isolate(text::trim(person.name)),
                       .artwork = person.profileUrl.value_or(""),
                       .seed = person.id,
                       .subtitle = subtitle});
            tile.set_name(personKey(person));
            // The action keeps its own copy of the person, since a reference into the list could
            // outlive the list.
            tile.setPrimaryAction([this, &model, person] {
                openResult(personKey(person), [&model, person] { model.openSearchPerson(person); });
            });
        });
}

void SearchScreen::drawCategories(const Drawn& now) {
    static const std::vector<Category> none;
    const auto& categories = now.view.results ? now.view.results->categories : none;
    categories_.set_visible(!categories.empty());
    // Chips are rebuilt only when the list differs, so a focused chip survives updates that
    // concern other parts. The remembered list starts empty, which matches a box without chips.
    if (categories == drawnCategories_) return;
    drawnCategories_ = categories;
    for (auto* child : categoryChips_.get_children()) {
        categoryChips_.remove(*child);
        delete child;
    }
    AppModel& model = context_.model();
    for (const auto& category : categories) {
        // A category "Drama" in the library "Movies" reads "Movies · Drama", which tells it from a
        // "Drama" in another library.
        auto* chip = Gtk::manage(new MChip(libraryName(category.library) + " · " + format::isolate(category.name), false,
                                           [this, &model, category] {
                                               openResult(categoryKey(category),
                                                          [&model, category] { model.openSearchCategory(category); });
                                           }));
        // The name is what widgetForKey compares when it looks for this chip.
        chip->set_name(categoryKey(category));
        addToWrap(categoryChips_, *chip);
    }
    categoryChips_.show_all();
}

// Serves both the movies and the series rail. It works like the people rail: keys and the shared
// list run in the same order, and the poster size sets the tile width.
void SearchScreen::drawTitles(Rail& rail, const std::vector<SearchHit>& hits, const Drawn& now) {
    rail.set_visible(!hits.empty());
    std::vector<std::string> keys;
    keys.reserve(hits.size());
    for (const auto& hit : hits) keys.push_back(titleKey(hit.item));
    const int width = static_cast<int>(kPosterWidth * PosterSizeRules::scale(now.posterSize));
    const double captionScale = posterCaptionScale(now.posterSize);
    AppModel& model = context_.model();
    rail.setInset(0);
    auto shown = std::make_shared<const std::vector<SearchHit>>(hits);
    rail.update(
        keys, width,
        [width, captionScale](std::size_t) {
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, width, true, captionScale);
            tile->show_all();
            return tile;
        },
        [this, &model, shown, width, captionScale](Gtk::Widget& widget, std::size_t index) {
            auto& tile = static_cast<ArtTile&>(widget);
            const CatalogItem& item = (*shown)[index].item;
            tile.setWidth(width);
            tile.setCaptionScale(captionScale);
            // The caption stays empty when the title itself matched; otherwise it names the genre,
            // cast member or director that did. An item without artwork passes an empty address,
            // with its seed alongside.
            tile.bind({.title = item.title.str(),
                       .artwork = item.artworkUrl ? item.artworkUrl->str() : "",
                       .seed = item.artSeed,
                       .caption = reasonCaption((*shown)[index].reason)});
            tile.set_name(titleKey(item));
            tile.setPrimaryAction([this, &model, item] {
                openResult(titleKey(item), [&model, item] { model.openSearchItem(item); });
            });
        });
}

// Channel tiles have a fixed width, so the poster size plays no part and the bind sets no size.
// Channels come as plain items without a match reason, hence no caption.
void SearchScreen::drawChannels(const Drawn& now) {
    static const std::vector<CatalogItem> none;
    const auto& channels = now.view.results ? now.view.results->channels : none;
    channels_.set_visible(!channels.empty());
    std::vector<std::string> keys;
    keys.reserve(channels.size());
    for (const auto& channel : channels) keys.push_back(titleKey(channel));
    AppModel& model = context_.model();
    channels_.setInset(0);
    auto shown = std::make_shared<const std::vector<CatalogItem>>(channels);
    channels_.update(
        keys, kChannelWidth,
        [](std::size_t) {
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::landscape, kChannelWidth);
            tile->show_all();
            return tile;
        },
        [this, &model, shown](Gtk::Widget& widget, std::size_t index) {
            auto& tile = static_cast<ArtTile&>(widget);
            const CatalogItem& item = (*shown)[index];
            tile.bind({.title = item.title.str(),
                       .artwork = item.artworkUrl ? item.artworkUrl->str() : "",
                       .seed = item.artSeed});
            tile.set_name(titleKey(item));
            tile.setPrimaryAction([this, &model, item] {
                openResult(titleKey(item), [&model, item] { model.openSearchItem(item); });
            });
        });
}

// The key is stored first because opening changes what the shell shows and may replace this
// screen. For the same reason nothing here uses a member after the call to open.
void SearchScreen::openResult(const std::string& controlKey, const std::function<void()>& open) {
    context_.model().setReturnFocus(kReturnFocusKey, controlKey);
    open();
}

// Looks in the rails first, then among the chips. The key prefixes for titles, categories and
// people differ, so a key cannot match a control of another kind. The result is null when the
// control is no longer drawn.
Gtk::Widget* SearchScreen::widgetForKey(const std::string& key) {
    for (Rail* rail : {&peopleRail_, &movies_, &series_, &channels_}) {
        if (auto* widget = rail->tileFor(key)) return widget;
    }
    for (auto* child : categoryChips_.get_children()) {
        auto* box = dynamic_cast<Gtk::FlowBoxChild*>(child);
        // The flow box lists its own wrapper children, while the name sits on the chip inside.
        Gtk::Widget* chip = box != nullptr ? box->get_child() : child;
        if (chip != nullptr && chip->get_name() == key) return chip;
    }
    return nullptr;
}

void SearchScreen::restoreFocus() {
    // A screen that is not mapped is not on show and must not take the focus.
    if (!returnKey_ || !get_mapped()) return;
    Gtk::Widget* target = widgetForKey(*returnKey_);
    // The remembered result may be absent from the results now drawn; the field then takes the
    // focus, as on a first visit.
    if (target == nullptr) {
        field_.frame().grab_focus();
        return;
    }
    target->grab_focus();
    // Centring comes last, so its position stands even if taking the focus has moved the view.
    centreInScroll(scroll_, column_, *target);
}

}  // namespace zuno
