/*
 * Draws the downloads page from the model's state: posters of finished movies, posters of series,
 * or the transfer queue, below a row of tabs. Tabs and buttons only call the model; the widgets
 * change when update() next runs. It compares the new state with what was last drawn and then
 * returns, refreshes just the active card and the storage figure, or redraws the chosen tab. body_
 * holds one thing at a time, the poster grid, an empty-state message or the queue box, and
 * showTab(), showEmpty(), syncGrid() and updateQueue() together keep it so by removing what was
 * there.
 */
#include "ui/screens/downloads_screen.h"

#include <algorithm>

#include "ui/controls/download_display.h"
#include "ui/controls/download_view_rules.h"
#include "ui/screens/download_actions.h"
#include "ui/screens/downloaded_movie_dialog.h"
#include "ui/strings/strings.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {
namespace {

constexpr int pageMaxWidth = 1600;

// Two reports that differ at most in the active transfer's progress and speed: every row but the
// active card shows the same.
bool sameQueueStanding(const DownloadActivity& a, const DownloadActivity& b) {
    // A new field of DownloadActivity that a row depends on has to be compared here too, or
    // update() takes its change for a progress tick and leaves the rows stale.
    return a.activeId == b.activeId && a.heldPlaylistId == b.heldPlaylistId && a.waitReason == b.waitReason &&
           a.retryAt == b.retryAt;
}

void heading(Gtk::Label& label, const std::string& text) {
    label.set_text(text);
    label.set_xalign(0);
    label.get_style_context()->add_class(theme::styleClass(type::titleMedium));
    label.get_accessible()->set_role(Atk::ROLE_HEADING);
}

}  // namespace

DownloadsScreen::DownloadsScreen(ScreenContext& context, std::string key)
    : Screen(std::move(key), currentStrings().downloads), context_(context),
      header_(currentStrings().downloads, currentStrings().downloadsSubtitle, context.windowWidth()),
      moviesTab_(currentStrings().downloadsTabMovies, false,
                 [this] { context_.model().selectDownloadTab(DownloadTab::movies); }),
      seriesTab_(currentStrings().downloadsTabSeries, false,
                 [this] { context_.model().selectDownloadTab(DownloadTab::series); }),
      queueTab_(currentStrings().downloadsTabQueue, false,
                [this] { context_.model().selectDownloadTab(DownloadTab::queue); }),
      pauseAll_(currentStrings().downloadsPauseAll, [this] { context_.model().pauseAllDownloads(); },
                MButton::Options{.kind = ButtonKind::secondary, .icon = IconName::pause}),
      resumeAll_(currentStrings().downloadsResumeAll, [this] { context_.model().resumeAllDownloads(); },
                 MButton::Options{.kind = ButtonKind::secondary, .icon = IconName::resume}),
      card_(context), upNext_(context, 8), attention_(context, 8) {
    nav_ = downloadsNavBar(context);
    pack_start(*nav_, Gtk::PACK_SHRINK);
    page_.pack_start(header_, Gtk::PACK_SHRINK);
    tabs_.pack_start(moviesTab_, Gtk::PACK_SHRINK);
    tabs_.pack_start(seriesTab_, Gtk::PACK_SHRINK);
    tabs_.pack_start(queueTab_, Gtk::PACK_SHRINK);
    tabsRow_.pack_start(tabs_, Gtk::PACK_SHRINK);
    storage_.set_xalign(0);
    storage_.get_style_context()->add_class(theme::styleClass(type::caption));
    storage_.get_style_context()->add_class("zuno-secondary-text");
    tabsRow_.pack_start(storage_, Gtk::PACK_SHRINK);
    page_.pack_start(tabsRow_, Gtk::PACK_SHRINK);
    page_.pack_start(body_, Gtk::PACK_EXPAND_WIDGET);

    // Widgets marked like this are skipped by the show_all() calls at the end of the constructor;
    // updateQueue() decides when each is visible.
    pauseAll_.set_no_show_all(true);
    resumeAll_.set_no_show_all(true);
    queue_.pack_start(pauseAll_, Gtk::PACK_SHRINK);
    queue_.pack_start(resumeAll_, Gtk::PACK_SHRINK);
    card_.set_no_show_all(true);
    queue_.pack_start(card_, Gtk::PACK_SHRINK);
    heading(upNextHeading_, currentStrings().downloadsUpNext);
    heading(attentionHeading_, currentStrings().downloadsNeedsAttention);
    upNextHeading_.set_no_show_all(true);
    attentionHeading_.set_no_show_all(true);
    queue_.pack_start(upNextHeading_, Gtk::PACK_SHRINK);
    queue_.pack_start(upNext_, Gtk::PACK_SHRINK);
    queue_.pack_start(attentionHeading_, Gtk::PACK_SHRINK);
    queue_.pack_start(attention_, Gtk::PACK_SHRINK);
    // queue_ is not in body_ yet, so the show_all() of the screen would miss it; its children are
    // shown here, ready for updateQueue() to pack it.
    queue_.show_all();

    scroll_ = std::make_unique<PageScroll>(page_, pageMaxWidth);
    pack_start(*scroll_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

DownloadsScreen::~DownloadsScreen() = default;

// An eighth of the window, held to 140 … 200: a width of 1000 gives 125 and so 140, 1280 gives
// 160, 1920 gives 240 and so 200.
int DownloadsScreen::posterWidth() const { return std::clamp(context_.windowWidth() / 8, 140, 200); }

void DownloadsScreen::windowResized() {
    header_.setWindowWidth(context_.windowWidth());
    nav_->setWindowWidth(context_.windowWidth());
    if (!grid_) return;
    for (auto& [key, poster] : grid_->posters) poster->setWidth(posterWidth());
}

// On the first call drawn_ is false, which makes both comparisons below fail and forces a full
// draw.
void DownloadsScreen::update(const AppModel& model) {
    const AppState& state = model.state();
    const DownloadActivity& activity = state.downloads.downloadActivity;
    // Shared values: a tick that changed neither list compares two pointers, copying nothing.
    const bool sameProgress = drawn_ && state.profiles.progress == drawnProgress_ &&
                              state.profiles.activeProfileId == drawnProfileId_;
    const bool sameRows = drawn_ && state.downloads.downloads == drawnDownloads_ && sameProgress &&
                          shownTab_ == state.downloads.downloadTab;
    if (sameRows && activity == drawnActivity_) return;
    if (sameRows && sameQueueStanding(activity, drawnActivity_)) {
        // A progress tick of the active transfer: only its card and the storage figure move.
        drawnActivity_ = activity;
        storage_.set_text(currentStrings().downloadsStorage(sizeText(model.downloadsUsedBytes())));
        // Off the queue tab the card may fall behind; choosing that tab makes shownTab_ differ
        // from the state, and the full draw binds the card afresh.
        if (shownTab_ == DownloadTab::queue && card_.is_visible()) {
            if (const auto active = activity.active(*state.downloads.downloads)) card_.bind(*active, activity);
        }
        return;
    }
    drawn_ = true;
    drawnDownloads_ = state.downloads.downloads;
    drawnActivity_ = state.downloads.downloadActivity;
    drawnProgress_ = state.profiles.progress;
    drawnProfileId_ = state.profiles.activeProfileId;
    updateTabs(model);
    // shownTab_ has no value at first, so the first draw passes here as well. The old tab's
    // widgets must be gone before the switch below fills body_, since syncGrid() would otherwise
    // go on using the movies' grid for the series.
    if (shownTab_ != state.downloads.downloadTab) showTab(state.downloads.downloadTab);
    switch (state.downloads.downloadTab) {
    case DownloadTab::movies: updateMovies(model); break;
    case DownloadTab::series: updateSeries(model); break;
    case DownloadTab::queue: updateQueue(model); break;
    }
}

void DownloadsScreen::updateTabs(const AppModel& model) {
    const AppState& state = model.state();
    const Strings& s = currentStrings();
    const auto pending = DownloadViewRules::pending(state.downloads.downloads);
    // The count is left off at zero: three pending downloads read as the label, two spaces and 3,
    // none as the label alone.
    queueTab_.setLabel(pending.empty() ? s.downloadsTabQueue
                                       : s.downloadsTabQueue + "  " + std::to_string(pending.size()));
    moviesTab_.setChosen(state.downloads.downloadTab == DownloadTab::movies);
    seriesTab_.setChosen(state.downloads.downloadTab == DownloadTab::series);
    queueTab_.setChosen(state.downloads.downloadTab == DownloadTab::queue);
    storage_.set_text(s.downloadsStorage(sizeText(model.downloadsUsedBytes())));
}

void DownloadsScreen::showTab(DownloadTab tab) {
    // Leaving a tab drops its widgets; the queue's are kept, as they are the screen's own.
    if (grid_) {
        body_.remove(grid_->flow);
        grid_.reset();
    }
    if (empty_) {
        body_.remove(*empty_);
        empty_.reset();
    }
    if (queueShown_) {
        body_.remove(queue_);
        queueShown_ = false;
    }
    shownTab_ = tab;
}

void DownloadsScreen::showEmpty(IconName icon, const std::string& title, const std::string& body) {
    if (grid_) {
        body_.remove(grid_->flow);
        grid_.reset();
    }
    if (queueShown_) {
        body_.remove(queue_);
        queueShown_ = false;
    }
    // A message already up stays as it is, with its old text. That holds because showTab() drops
    // it on a tab change, so one found here belongs to the same tab.
    if (empty_) return;
    empty_ = std::make_unique<StateMessage>(Tone::neutral, icon, title, body);
    empty_->set_margin_top(60);
    body_.pack_start(*empty_, Gtk::PACK_SHRINK);
    empty_->show_all();
}

// Brings the grid to exactly `keys`, with looks[i] belonging to keys[i]. The two lists must be
// equally long and the keys distinct, as posters are stored and moved by key. Posters are
// rearranged only when the keys or their order changed; the looks are bound on each call.
void DownloadsScreen::syncGrid(const std::vector<std::string>& keys, const std::vector<DownloadPoster::Look>& looks,
                               const std::function<void(const std::string&)>& open) {
    if (empty_) {
        body_.remove(*empty_);
        empty_.reset();
    }
    if (!grid_) {
        grid_ = std::make_unique<PosterGrid>();
        grid_->flow.set_selection_mode(Gtk::SELECTION_NONE);
        grid_->flow.set_homogeneous(false);
        grid_->flow.set_column_spacing(18);
        grid_->flow.set_row_spacing(24);
        grid_->flow.set_max_children_per_line(30);
        grid_->flow.set_valign(Gtk::ALIGN_START);
        body_.pack_start(grid_->flow, Gtk::PACK_SHRINK);
        grid_->flow.show();
    }
    PosterGrid& grid = *grid_;
    if (keys != grid.order) {
        // A new set or order of titles: keep the posters that stay, in the new order.
        std::map<std::string, std::unique_ptr<DownloadPoster>> kept;
        std::optional<std::string> focused;
        for (auto& [key, poster] : grid.posters) {
            // The focus is noted before the poster leaves its parent, because a widget taken out
            // of the window loses it.
            if (poster->has_focus()) focused = key;
            if (Gtk::Container* holder = poster->get_parent()) holder->remove(*poster);
        }
        // Just the emptied wrappers are left by now; the posters came out first, so they can be
        // added again below.
        for (Gtk::Widget* child : grid.flow.get_children()) grid.flow.remove(*child);
        for (const std::string& key : keys) {
            auto found = grid.posters.find(key);
            std::unique_ptr<DownloadPoster> poster;
            if (found != grid.posters.end()) {
                poster = std::move(found->second);
            } else {
                // `open` and `key` are copied into the action, and a poster that survives keeps
                // the action it was made with. `open` must therefore look up current data when it
                // runs, not capture values of one update.
                poster = std::make_unique<DownloadPoster>(posterWidth(), [open, key] { open(key); });
            }
            grid.flow.add(*poster);
            poster->show();
            kept[key] = std::move(poster);
        }
        // The flow box wraps each poster in a child of its own that must not take the focus.
        for (auto* child : grid.flow.get_children()) child->set_can_focus(false);
        // Read before order is overwritten; an empty order means the grid was just made.
        const bool first = grid.order.empty();
        grid.posters = std::move(kept);
        grid.order = keys;
        // The focus goes back to its poster, or to the first one if that title is gone: with a, b,
        // c and the focus on b, the keys a, c move it to a. A focus outside the posters, say on a
        // tab, is left alone unless the grid is new.
        if (focused && grid.posters.contains(*focused)) {
            grid.posters[*focused]->grab_focus();
        } else if ((first || focused) && !keys.empty()) {
            grid.posters[keys.front()]->grab_focus();
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) grid.posters[keys[i]]->bind(looks[i]);
}

void DownloadsScreen::updateMovies(const AppModel& model) {
    const Strings& s = currentStrings();
    const auto movies = DownloadViewRules::completedMovies(model.state().downloads.downloads);
    if (movies.empty()) {
        showEmpty(IconName::film, s.downloadsEmptyMovies, s.downloadsEmptyMoviesHint);
        return;
    }
    std::vector<std::string> keys;
    std::vector<DownloadPoster::Look> looks;
    for (const Download& movie : movies) {
        keys.push_back(movie.id);
        const auto progress = downloadProgress(model, movie);
        // Movies have no status line. The bar gets a value only where a progress record exists, so
        // a movie without one has no value rather than 0.
        looks.push_back({movie.title, movie.artworkUrl.value_or(""), sizeText(movie.totalBytes), "", 0,
                         progress ? std::optional(Progress::fractionWatched(*progress)) : std::nullopt});
    }
    syncGrid(keys, looks, [this](const std::string& id) {
        // Asked of the model when the poster is activated, since the download may be gone by then;
        // in that case no dialog opens.
        if (const auto movie = context_.model().downloadFor(id)) openDownloadedMovie(context_, *movie);
    });
}

void DownloadsScreen::updateSeries(const AppModel& model) {
    const Strings& s = currentStrings();
    // The watched share depends on the active profile, which is why update() compares progress and
    // profile along with the downloads.
    const auto groups = DownloadViewRules::seriesGroups(
        model.state().downloads.downloads, [&model](const Download& d) { return downloadWatched(model, d); });
    if (groups.empty()) {
        showEmpty(IconName::tv, s.downloadsEmptySeries, s.downloadsEmptySeriesHint);
        return;
    }
    std::vector<std::string> keys;
    std::vector<DownloadPoster::Look> looks;
    for (const SeriesGroup& group : groups) {
        keys.push_back(group.parentId);
        std::string status;
        std::uint32_t color = palette::secondaryText;
        // Pending episodes outrank the watched state: a group with two pending shows that count in
        // the accent colour even when allWatched is set.
        if (group.pendingCount > 0) {
            status = s.downloadsSeriesPending(group.pendingCount);
            color = palette::accent;
        } else if (group.allWatched) {
            status = s.downloadsSeriesWatched;
            color = palette::success;
        } else {
            status = s.downloadsSeriesReady;
        }
        // Without a series title, the title of the group's first download stands in.
        looks.push_back({group.first.seriesTitle.value_or(group.first.title), group.first.seriesArtworkUrl.value_or(""),
                         s.downloadsEpisodes(group.completedCount) + " · " + sizeText(group.completedBytes), status,
                         color, std::nullopt});
    }
    syncGrid(keys, looks, [this](const std::string& parentId) { context_.model().openOfflineSeries(parentId); });
}

void DownloadsScreen::updateQueue(const AppModel& model) {
    const AppState& state = model.state();
    const Strings& s = currentStrings();
    const QueueLayout layout = DownloadViewRules::queue(state.downloads.downloads, state.downloads.downloadActivity);
    if (layout.empty()) {
        showEmpty(IconName::download, s.downloadsEmptyQueue, s.downloadsEmptyQueueHint);
        return;
    }
    if (empty_) {
        body_.remove(*empty_);
        empty_.reset();
    }
    if (!queueShown_) {
        body_.pack_start(queue_, Gtk::PACK_SHRINK);
        queue_.show();
        queueShown_ = true;
    }
    // One of the two buttons shows at a time: Pause all while something is pending, otherwise
    // Resume all.
    pauseAll_.set_visible(layout.anyPending);
    resumeAll_.set_visible(!layout.anyPending);
    card_.set_visible(layout.active.has_value());
    if (layout.active) card_.bind(*layout.active, state.downloads.downloadActivity);
    // Held by value: rows that scroll near later are bound from these.
    const auto display = [downloads = state.downloads.downloads, activity = state.downloads.downloadActivity](
                             const Download& download) { return downloadDisplay(download, {*downloads, activity}); };

    std::vector<QueueEntry> upNext;
    for (const auto& entry : layout.upNext) upNext.push_back({entry.download, entry.number});
    upNext_.sync(std::move(upNext), display);
    upNextHeading_.set_visible(!layout.upNext.empty());

    std::vector<QueueEntry> attention;
    for (const auto& download : layout.attention) attention.push_back({download, std::nullopt});
    // Synced even when empty, like the list above, so that rows whose downloads have left the list
    // go away.
    attention_.sync(std::move(attention), display);
    attentionHeading_.set_visible(!layout.attention.empty());
}

}  // namespace zuno
