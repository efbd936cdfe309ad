/*
 * Builds the settings page, the sheets its rows open and the sort sheet handed to other callers. A
 * ChoiceSheet keeps no selection of its own: each refresh() calls its groups function and draws
 * what comes back, so a new choice shows as selected only once the model's state has changed and
 * the sheet is refreshed. On the settings page update() does this, rebuilding the rows when
 * settings or profiles changed and then refreshing an open sheet. The rows and choices act through
 * lambdas that hold a reference to the AppModel, so the model has to outlive the widgets built
 * here.
 */
#include "ui/screens/settings_screen.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include "data/catalog/sort_rules.h"
#include "state/app_model.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/eyebrow.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_icon.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/side_sheet.h"
#include "ui/controls/surface.h"
#include "ui/screens/screen_context.h"
#include "ui/screens/screen_text.h"
#include "ui/strings/languages.h"
#include "ui/strings/poster_size_text.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

// rebuild() draws one sorting panel per entry in this order, and allProvider() checks exactly
// these entries. A library left out would get no rows and would not count towards enabling the
// reset button.
constexpr Library kLibraries[] = {Library::LIVE, Library::MOVIES, Library::SERIES};
constexpr PosterSize kPosterSizes[] = {PosterSize::smaller, PosterSize::standard, PosterSize::larger, PosterSize::largest};

// Looks a text up without inserting. A missing key yields a reference to one static empty string,
// so the returned reference is valid in both cases, for as long as the map itself lives.
const std::string& mapped(const Strings::TextMap& map, std::string_view key) {
    static const std::string none;
    const auto found = map.find(key);
    return found != map.end() ? found->second : none;
}

std::string categorySortLabel(CategorySort sort) {
    const Strings& s = currentStrings();
    switch (sort) {
        case CategorySort::provider: return s.sortProvider;
        case CategorySort::name: return s.sortName;
        case CategorySort::nameDesc: return s.sortNameDesc;
    }
    // Reached only for a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when a new enumerator is not handled.
    return s.sortProvider;
}

// True when the sort of each library in kLibraries equals a default-constructed LibrarySort. One
// library with a changed title order is enough to make it false, and that enables the reset button
// in rebuild().
bool allProvider(const SortPreferences& sorts) {
    for (Library library : kLibraries) {
        if (sorts.of(library) != LibrarySort{}) return false;
    }
    return true;
}

// A settings row: label, the current value (accent when not the default) and a chevron.
Gtk::Widget& settingsRow(const std::string& label, const std::string& value, bool highlighted, std::function<void()> open,
                         const std::string& key) {
    // Managed, so the container the row is packed into owns it. The caller has to pack the
    // returned reference.
    auto* row = Gtk::manage(new Surface());
    row->get_style_context()->add_class("zuno-row");
    row->setRadius(14);
    // Gives the whole row one spoken text: label "Language" with value "Deutsch" becomes
    // "Language: Deutsch", and an empty value leaves the label without a dangling colon.
    row->setAccessibleLabel(value.empty() ? label : label + ": " + value);
    row->setPrimaryAction(std::move(open));
    row->set_name(key);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    line->set_margin_start(18);
    line->set_margin_end(14);
    line->set_margin_top(14);
    line->set_margin_bottom(14);
    line->pack_start(screenText(label, type::label, {.wrap = false}), Gtk::PACK_EXPAND_WIDGET);
    if (!value.empty()) {
        // A highlighted value gets no colour class here, because its accent colour is set as a
        // direct style on the next line.
        Gtk::Label& shown = screenText(value, type::bodyMedium, {.colour = highlighted ? nullptr : "zuno-muted-text", .wrap = false});
        if (highlighted) setStyle(shown, "color: " + theme::cssColor(palette::accentLight) + ";");
        // The value label has a name of its own, derived from the row's: the row "autoplay" holds
        // "autoplay-value".
        shown.set_name(key + "-value");
        line->pack_start(shown, Gtk::PACK_SHRINK);
    }
    line->pack_start(*Gtk::manage(new MIcon(IconName::chevronRight, 18, palette::secondaryText)), Gtk::PACK_SHRINK);
    row->add(*line);
    return *row;
}

// Rounded background for a block of rows. Managed like the rows, so each caller fills it and then
// packs it into content_.
Gtk::Box& panel() {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    setStyle(*box, "background-color: " + theme::cssColor(palette::panel) + "; border-radius: 18px; padding: 4px;");
    return *box;
}

}  // namespace

std::string titleSortLabel(Library library, TitleSort sort) {
    const Strings& s = currentStrings();
    switch (sort) {
        case TitleSort::provider: return library == Library::LIVE ? s.sortChannelNumber : s.sortProvider;
        case TitleSort::added: return s.sortAdded;
        case TitleSort::name: return s.sortName;
        case TitleSort::nameDesc: return s.sortNameDesc;
        case TitleSort::year: return s.sortYear;
        case TitleSort::rating: return s.sortRating;
    }
    return s.sortProvider;
}

// The order of the tests decides the reason. While availability.refreshed is false, each
// unsupported sort gets the same refresh text. After that, year and rating have their own texts,
// and whatever else is unsupported gets the one about the added date. showSortSheet() treats an
// empty result as "enabled".
std::string unavailableReason(TitleSort sort, const SortAvailability& availability) {
    if (availability.supports(sort)) return "";
    const Strings& s = currentStrings();
    if (!availability.refreshed) return s.sortAfterRefresh;
    if (sort == TitleSort::year) return s.sortNoYear;
    if (sort == TitleSort::rating) return s.sortNoRating;
    return s.sortNoAdded;
}

// --- Choice sheet --------------------------------------------------------------------------

ChoiceSheet::ChoiceSheet(ScreenContext& context, std::string title, Groups groups, Footer footer)
    : title_(std::move(title)), groups_(std::move(groups)), footer_(std::move(footer)),
      sheet_(std::make_unique<SideSheet>(context.layer(), 400)) {
    const Strings& s = currentStrings();
    // The constructor's parameters were moved from in the initialiser list, so the body reads the
    // members title_ and footer_ instead.
    sheet_->setLabel(title_);
    Gtk::Box& content = sheet_->content();
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    header->pack_start(screenText(title_, type::titleLarge, {.heading = true}), Gtk::PACK_EXPAND_WIDGET);
    // The button captures this, so the ChoiceSheet must stay at one address while its widgets
    // live. Its unique_ptr member and declared destructor already rule out copying and moving, and
    // its owners hold it by unique_ptr.
    auto* done = Gtk::manage(new MButton(s.done, [this] { close(); }, {.kind = ButtonKind::ghost, .icon = IconName::close}));
    done->set_name("sheet-done");
    header->pack_end(*done, Gtk::PACK_SHRINK);
    content.pack_start(*header, Gtk::PACK_SHRINK);
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    // Scrolls vertically only. The Done button and the footer are packed outside the scrolled
    // area, so they stay in view with a long list.
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    list_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    scroll->add(*list_);
    content.pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    // An empty std::function tests false, so a sheet without a footer gets no separator and
    // footerBox_ stays null. refresh() relies on that null to skip the footer.
    if (footer_) {
        content.pack_start(*Gtk::manage(new Gtk::Separator()), Gtk::PACK_SHRINK);
        footerBox_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        content.pack_start(*footerBox_, Gtk::PACK_SHRINK);
    }
    // Shows the fixed parts once. refresh() later shows only the list and the footer box, whose
    // children it replaces.
    content.show_all();
    refresh();
}

// Defined here because the header only forward-declares SideSheet, and destroying the unique_ptr
// needs the complete type.
ChoiceSheet::~ChoiceSheet() = default;

// Shows the rows as last drawn, first by the constructor. It does not call groups_ again, so
// values that changed in between need a refresh().
void ChoiceSheet::open() {
    sheet_->open();
    focusInitial();
}

void ChoiceSheet::close() { sheet_->close(); }
bool ChoiceSheet::isOpen() const { return sheet_->isOpen(); }

// Throws the rows away and builds new ones from groups_(). The focus is carried over by position,
// counting only ChoiceRow children so that group titles do not shift it: in title, A, B, title, C,
// a focus on C is place 2, and the third choice built takes it. With no focused row the place
// stays -1 and matches nothing, and if the new list is shorter, no row takes the focus.
void ChoiceSheet::refresh() {
    // The focused choice's place, to focus the choice drawn there again.
    int focused = -1, index = 0;
    for (Gtk::Widget* child : list_->get_children()) {
        if (auto* row = dynamic_cast<ChoiceRow*>(child); row != nullptr && row->has_focus()) focused = index;
        if (dynamic_cast<ChoiceRow*>(child) != nullptr) ++index;
    }
    // The focused place has to be known before this call, since the old rows leave the list here.
    removeChildren(*list_);
    index = 0;
    for (const ChoiceGroup& group : groups_()) {
        if (!group.title.empty()) {
            auto* eyebrow = Gtk::manage(new Eyebrow(group.title, palette::accent, false));
            eyebrow->set_margin_top(12);
            list_->pack_start(*eyebrow, Gtk::PACK_SHRINK);
        }
        for (const Choice& choice : group.choices) {
            // A disabled choice gets an empty function even if its group supplied an action, so
            // activating the row cannot run it.
            auto action = choice.enabled ? choice.action : std::function<void()>();
            auto* row = Gtk::manage(new ChoiceRow(choice.label, choice.detail, choice.selected, choice.enabled, action));
            list_->pack_start(*row, Gtk::PACK_SHRINK);
            // The row is packed before it takes the focus, because a widget outside a window
            // cannot become that window's focus.
            if (index++ == focused) row->grab_focus();
        }
    }
    // The footer is drawn again as well, so that a state such as the reset button's enabled flag
    // follows the saved values.
    if (footerBox_ != nullptr) {
        removeChildren(*footerBox_);
        footer_(*footerBox_);
    }
    list_->show_all();
    if (footerBox_ != nullptr) footerBox_->show_all();
}

// The last choice that is selected and enabled, else the first.
void ChoiceSheet::focusInitial() {
    // In the sort sheet both groups can have a selected choice. As each match overwrites the one
    // before, the focus lands on the title order, the later group, if its selected row has an
    // action, and otherwise on the category order.
    ChoiceRow* first = nullptr;
    ChoiceRow* chosen = nullptr;
    for (Gtk::Widget* child : list_->get_children()) {
        auto* row = dynamic_cast<ChoiceRow*>(child);
        if (row == nullptr) continue;
        if (first == nullptr) first = row;
        if (row->selected() && row->hasPrimaryAction()) chosen = row;
    }
    // With no usable selection the first row takes the focus, even a disabled one. An empty list
    // leaves the focus where it was.
    if (ChoiceRow* target = chosen != nullptr ? chosen : first) target->grab_focus();
}

// The caller owns the returned sheet, which is already open, and has to call refresh() after model
// changes. The actions here only save and never close the sheet, unlike those wrapped by
// SettingsScreen::openSheet().
std::unique_ptr<ChoiceSheet> showSortSheet(ScreenContext& context, Library library) {
    AppModel& model = context.model();
    const std::string key(name(library));
    const Strings& s = currentStrings();
    auto groups = [&model, library, key] {
        // Texts are fetched on each draw instead of captured from the enclosing function, so a
        // refresh after a language change shows the new ones.
        const Strings& t = currentStrings();
        const AppState& state = model.state();
        const LibrarySort sort = state.settings.sorts.of(library);
        ChoiceGroup categories{t.sortCategories, {}};
        for (CategorySort option : categorySorts) {
            // The action saves a copy of the sort as it was when the row was drawn, with one field
            // replaced. A refresh() must therefore come between two choices: if the category order
            // was just changed and the rows were not redrawn, choosing a title order would write
            // the earlier category order back.
            categories.choices.push_back({categorySortLabel(option), "", sort.categories == option, true,
                                          [&model, library, sort, option] { model.saveSort(library, sort.copyWith(option)); }});
        }
        ChoiceGroup titles{mapped(t.sortTitles, key), {}};
        // Marks the order that results for the browsed playlist's availability, which need not be
        // the saved one. The settings page marks the saved value instead.
        const TitleSort effective = SortRules::effective(library, sort.titles, state.browse.sortAvailability);
        for (TitleSort option : titleSortsOffered(library)) {
            // One text serves two purposes: it is the detail line under the choice, and being
            // empty is what enables the choice.
            const std::string reason = unavailableReason(option, state.browse.sortAvailability);
            titles.choices.push_back({titleSortLabel(library, option), reason, effective == option, reason.empty(),
                                      [&model, library, sort, option] {
                                          // The first argument belongs to the category order.
                                          // Passing nullopt there leaves it alone while the title
                                          // order is replaced.
                                          model.saveSort(library, sort.copyWith(std::nullopt, option));
                                      }});
        }
        return std::vector<ChoiceGroup>{categories, titles};
    };
    auto footer = [&model, library, key](Gtk::Box& box) {
        const Strings& t = currentStrings();
        box.pack_start(screenText(mapped(t.sortRemembered, key), type::caption, {.colour = "zuno-muted-text"}), Gtk::PACK_SHRINK);
        // The reset covers this library only, and is disabled when there is nothing to reset
        // because the saved sort already equals the default.
        const bool providerOnly = model.state().settings.sorts.of(library) == LibrarySort{};
        auto* reset = Gtk::manage(new MButton(t.sortReset, [&model, library] { model.saveSort(library, LibrarySort{}); },
                                              {.kind = ButtonKind::ghost, .icon = IconName::refresh, .enabled = !providerOnly}));
        reset->set_halign(Gtk::ALIGN_START);
        box.pack_start(*reset, Gtk::PACK_SHRINK);
    };
    auto sheet = std::make_unique<ChoiceSheet>(context, mapped(s.sortTitle, key), groups, footer);
    sheet->open();
    return sheet;
}

// --- Settings ------------------------------------------------------------------------------

SettingsScreen::SettingsScreen(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title), context_(context) {
    get_style_context()->add_class(theme::kPage);
    AppModel& model = context.model();
    // The window width is read once, here and for the gutter below. Nothing in update() lays the
    // page out again for another width.
    auto* bar = Gtk::manage(new NavBar({.onBack = [&model] { model.back(); }, .windowWidth = double(context.windowWidth()), .inset = true}));
    bar->addLeading(screenText(currentStrings().settingsTitle, type::titleLarge, {.wrap = false, .heading = true, .lines = 1}));
    pack_start(*bar, Gtk::PACK_SHRINK);
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    const int gutter = static_cast<int>(M::gutter(context.windowWidth()));
    content_.set_margin_start(gutter);
    content_.set_margin_end(gutter);
    content_.set_margin_bottom(48);
    // The column is capped at 720 and otherwise fills the space between the gutters. With a gutter
    // of 24, a window 600 wide gives 552, and one 1000 wide gives 720 instead of 952. The height
    // of -1 leaves it to the content.
    content_.set_size_request(std::min(720, context.windowWidth() - 2 * gutter), -1);
    content_.set_halign(Gtk::ALIGN_START);
    // content_ is a member, not a managed widget, so it belongs to the screen and rebuild() can
    // empty and refill it in place. It has no rows until the first update() that reports settings
    // or profiles as changed.
    scroll->add(content_);
    pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    show_all_children();
}

SettingsScreen::~SettingsScreen() = default;

// A change in the browse slice alone also arrives here, since slices() asks for it, but it leaves
// the rows as they are. An open sheet is refreshed on every call, whatever changed, which is how
// its selection catches up with a save.
void SettingsScreen::update(const AppModel& model) {
    if (changed().any({Slice::settings, Slice::profiles})) rebuild(model);
    if (sheet_ && sheet_->isOpen()) sheet_->refresh();
}

// A settings sheet: choosing saves and closes it.
void SettingsScreen::openSheet(std::string title, ChoiceSheet::Groups groups) {
    // Wraps the given groups function so that each choice runs its own action and then closes the
    // sheet. groups is captured by value because the sheet calls the wrapper on each refresh, long
    // after openSheet() has returned.
    auto closing = [this, groups]() {
        std::vector<ChoiceGroup> drawn = groups();
        for (ChoiceGroup& group : drawn) {
            for (Choice& choice : group.choices) {
                // The original action is copied into the new lambda before the assignment replaces
                // it, so the wrapper calls the original and not itself. It is called without a
                // test for empty, so each enabled choice passed in needs an action.
                choice.action = [this, action = choice.action] {
                    action();
                    if (sheet_) sheet_->close();
                };
            }
        }
        return drawn;
    };
    // Opening another sheet replaces the previous one, which is destroyed once the new one has
    // been constructed. No footer is passed.
    sheet_ = std::make_unique<ChoiceSheet>(context_, std::move(title), closing);
    sheet_->open();
}

// Empties the column and builds each section again from the current state. The model parameter is
// used for reading, while the row actions use the non-const model from the context. Sheets are not
// touched here, so one that is open survives the rebuild.
void SettingsScreen::rebuild(const AppModel& model) {
    const Strings& s = currentStrings();
    AppModel& actions = context_.model();
    const AppState& state = model.state();
    removeChildren(content_);
    const auto profile = model.activeProfile();
    // Without an active profile the sentence is built with an empty name.
    content_.pack_start(screenText(s.settingsFor(profile ? profile->name : ""), type::body, {.colour = "zuno-secondary-text"}),
                        Gtk::PACK_SHRINK);
    const auto section = [&](const std::string& title) {
        Gtk::Label& label = screenText(title, type::titleMedium, {.heading = true});
        label.set_margin_top(20);
        content_.pack_start(label, Gtk::PACK_SHRINK);
    };

    section(s.settingsSorting);
    const SortPreferences sorts = state.settings.sorts;
    for (Library library : kLibraries) {
        // The library's name is the lookup key for the per-library texts and the suffix that keeps
        // the widget names of the panels apart.
        const std::string key(name(library));
        content_.pack_start(screenText(mapped(s.libraryTabs, key), type::eyebrow, {.colour = "zuno-secondary-text", .wrap = false}), Gtk::PACK_SHRINK);
        Gtk::Box& group = panel();
        const LibrarySort sort = sorts.of(library);
        // The row captures the library and key by value, since it outlives this loop. Its sheet
        // reads the model again on each draw, so it does not depend on the values the row was
        // built with.
        group.pack_start(settingsRow(s.sortCategories, categorySortLabel(sort.categories), sort.categories != CategorySort::provider,
                                     [this, &actions, library, key] {
                                         openSheet(currentStrings().sortCategories + " · " + mapped(currentStrings().libraryTabs, key), [&actions, library] {
                                             const LibrarySort now = actions.state().settings.sorts.of(library);
                                             ChoiceGroup group;
                                             for (CategorySort option : categorySorts) {
                                                 group.choices.push_back({categorySortLabel(option), "", now.categories == option, true, [&actions, library, option] {
                                                     // Reads all preferences at the moment of choosing
                                                     // and replaces one field of one library. Saving a
                                                     // new category order for movies therefore keeps the
                                                     // movies' title order and the sorts of the other
                                                     // libraries.
                                                     const SortPreferences all = actions.state().settings.sorts;
                                                     actions.saveSorts(all.withLibrary(library, all.of(library).copyWith(option)));
                                                 }});
                                             }
                                             return std::vector<ChoiceGroup>{group};
                                         });
                                     },
                                     "sort-categories-" + key),
                         Gtk::PACK_SHRINK);
        // Each order offered for the library is enabled here, with no look at what the browsed
        // playlist supports, and the saved order is marked. The sort sheet can therefore mark a
        // different one for the same library.
        group.pack_start(settingsRow(mapped(s.sortTitlesShort, key), titleSortLabel(library, sort.titles), sort.titles != TitleSort::provider,
                                     [this, &actions, library, key] {
                                         openSheet(mapped(currentStrings().sortTitles, key), [&actions, library] {
                                             const LibrarySort now = actions.state().settings.sorts.of(library);
                                             ChoiceGroup group;
                                             for (TitleSort option : titleSortsOffered(library)) {
                                                 group.choices.push_back({titleSortLabel(library, option), "", now.titles == option, true, [&actions, library, option] {
                                                     const SortPreferences all = actions.state().settings.sorts;
                                                     actions.saveSorts(all.withLibrary(library, all.of(library).copyWith(std::nullopt, option)));
                                                 }});
                                             }
                                             return std::vector<ChoiceGroup>{group};
                                         });
                                     },
                                     "sort-titles-" + key),
                         Gtk::PACK_SHRINK);
        content_.pack_start(group, Gtk::PACK_SHRINK);
    }
    content_.pack_start(screenText(s.settingsSortNote, type::caption, {.colour = "zuno-muted-text"}), Gtk::PACK_SHRINK);
    // Replaces the sorts of all libraries at once. Its enabled state is fixed when drawn, and the
    // rebuild that follows a settings change brings it up to date.
    auto* reset = Gtk::manage(new MButton(s.settingsResetSorting, [&actions] { actions.saveSorts(SortPreferences{}); },
                                          {.kind = ButtonKind::ghost, .icon = IconName::refresh, .enabled = !allProvider(sorts)}));
    reset->set_name("reset-sorting");
    reset->set_halign(Gtk::ALIGN_START);
    content_.pack_start(*reset, Gtk::PACK_SHRINK);

    section(s.settingsPlayback);
    const PlaybackPreferences preferences = state.settings.preferences;
    Gtk::Box& playback = panel();
    // On counts as the usual state for autoplay, so the last flag is inverted and the value is
    // accented when autoplay is off.
    playback.pack_start(settingsRow(s.autoplayNext, preferences.autoplayNext ? s.autoplayOn : s.off, !preferences.autoplayNext,
                                    [this, &actions] {
                                        openSheet(currentStrings().autoplayNext, [&actions] {
                                            const Strings& t = currentStrings();
                                            const PlaybackPreferences now = actions.state().settings.preferences;
                                            // Builds the action for either choice. The bool is
                                            // captured by value, and the preferences are read
                                            // again when the action runs, so only autoplayNext
                                            // changes and swapControls keeps its saved value.
                                            const auto set = [&actions](bool on) {
                                                return [&actions, on] {
                                                    PlaybackPreferences next = actions.state().settings.preferences;
                                                    next.autoplayNext = on;
                                                    actions.savePlaybackPreferences(next);
                                                };
                                            };
                                            return std::vector<ChoiceGroup>{{"", {{t.autoplayOn, t.autoplayOnDetail, now.autoplayNext, true, set(true)},
                                                                                  {t.off, t.autoplayOffDetail, !now.autoplayNext, true, set(false)}}}};
                                        });
                                    },
                                    "autoplay"),
                        Gtk::PACK_SHRINK);
    playback.pack_start(settingsRow(s.controlBar, preferences.swapControls ? s.controlBarSwapped : s.controlBarDefault,
                                    preferences.swapControls,
                                    [this, &actions] {
                                        openSheet(currentStrings().controlBar, [&actions] {
                                            const Strings& t = currentStrings();
                                            const PlaybackPreferences now = actions.state().settings.preferences;
                                            // Works like the autoplay setter: it changes
                                            // swapControls in a fresh copy of the preferences and
                                            // leaves autoplayNext as saved.
                                            const auto set = [&actions](bool swapped) {
                                                return [&actions, swapped] {
                                                    PlaybackPreferences next = actions.state().settings.preferences;
                                                    next.swapControls = swapped;
                                                    actions.savePlaybackPreferences(next);
                                                };
                                            };
                                            return std::vector<ChoiceGroup>{{"", {{t.controlBarDefault, t.controlBarDefaultDetail, !now.swapControls, true, set(false)},
                                                                                  {t.controlBarSwapped, t.controlBarSwappedDetail, now.swapControls, true, set(true)}}}};
                                        });
                                    },
                                    "control-bar"),
                        Gtk::PACK_SHRINK);
    content_.pack_start(playback, Gtk::PACK_SHRINK);

    section(s.settingsDisplay);
    Gtk::Box& display = panel();
    const PosterSize size = state.settings.posterSize;
    display.pack_start(settingsRow(s.posterSize, mapped(s.posterSizeNames, posterSizeStringKey(size)), size != PosterSize::standard,
                                   [this, &actions] {
                                       openSheet(currentStrings().posterSize, [&actions] {
                                           const Strings& t = currentStrings();
                                           ChoiceGroup group;
                                           for (PosterSize option : kPosterSizes) {
                                               // Name and detail come from two maps under the same
                                               // key. A size missing from either map shows an empty
                                               // text there.
                                               group.choices.push_back({mapped(t.posterSizeNames, posterSizeStringKey(option)),
                                                                        mapped(t.posterSizeDetails, posterSizeStringKey(option)),
                                                                        actions.state().settings.posterSize == option, true,
                                                                        [&actions, option] { actions.savePosterSize(option); }});
                                           }
                                           return std::vector<ChoiceGroup>{group};
                                       });
                                   },
                                   "poster-size"),
                       Gtk::PACK_SHRINK);
    content_.pack_start(display, Gtk::PACK_SHRINK);
    content_.pack_start(screenText(s.posterSizeNote, type::caption, {.colour = "zuno-muted-text"}), Gtk::PACK_SHRINK);

    section(s.settingsGeneral);
    Gtk::Box& general = panel();
    // An empty choice means that the language follows the device. The row then shows the device
    // text without the accent.
    const auto choice = state.settings.languageChoice;
    general.pack_start(settingsRow(s.language, choice ? std::string(languageInfo(*choice).nativeName) : s.languageDevice,
                                   choice.has_value(),
                                   [this, &actions] {
                                       openSheet(currentStrings().language, [&actions] {
                                           const Strings& t = currentStrings();
                                           const auto now = actions.state().settings.languageChoice;
                                           ChoiceGroup group;
                                           // Saving nullopt clears the explicit choice. The detail
                                           // line names the language the device setting currently
                                           // stands for.
                                           group.choices.push_back({t.languageDevice,
                                                                    t.languageDeviceDetail(languageInfo(deviceLanguage()).nativeName),
                                                                    !now.has_value(), true, [&actions] { actions.saveLanguage(std::nullopt); }});
                                           for (const LanguageInfo& language : supportedLanguages()) {
                                               // Copied into a string of its own because the action
                                               // keeps it after the loop has ended. An empty
                                               // optional never equals a code, so with no explicit
                                               // language only the device choice above is selected.
                                               const std::string code(language.code);
                                               group.choices.push_back({std::string(language.nativeName), "", now == code, true,
                                                                        [&actions, code] { actions.saveLanguage(code); }});
                                           }
                                           return std::vector<ChoiceGroup>{group};
                                       });
                                   },
                                   "language"),
                       Gtk::PACK_SHRINK);
    content_.pack_start(general, Gtk::PACK_SHRINK);
    content_.pack_start(screenText(s.languageNote, type::caption, {.colour = "zuno-muted-text"}), Gtk::PACK_SHRINK);
    Gtk::Box& about = panel();
    // Opens no sheet and has no value, so the row shows just its label and the chevron.
    about.pack_start(settingsRow(s.aboutTitle, "", false, [&actions] { actions.showAbout(); }, "about"), Gtk::PACK_SHRINK);
    content_.pack_start(about, Gtk::PACK_SHRINK);
    // The rows were added after the constructor's show_all_children(), so they have to be shown
    // here.
    content_.show_all();
}

}  // namespace zuno
