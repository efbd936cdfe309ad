/*
 * Draws the downloaded episodes of one series from the model's state. Each update filters the
 * downloads by the parent id, returns early when nothing it draws has changed, and otherwise
 * switches between two layouts: a message with a Back button when no episode is left, or a header,
 * keyed rows and the remove button. The layouts are swapped only when the answer to "are there
 * episodes" changes, so ordinary progress updates just rebind the existing rows. Removal asks for
 * confirmation first, then changes the model and goes back.
 */
#include "ui/screens/offline_series_screen.h"

#include "ui/controls/download_display.h"
#include "ui/controls/confirm.h"
#include "ui/controls/download_view_rules.h"
#include "ui/screens/download_actions.h"
#include "ui/strings/strings.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {
namespace {

constexpr int pageMaxWidth = 1180;
constexpr int posterWidth = 140;

}  // namespace

// The base class is initialised before the members, so it copies the id as its key before
// parentId_ takes the string over by move. Swapping the two uses would leave the base an emptied
// string.
OfflineSeriesScreen::OfflineSeriesScreen(ScreenContext& context, std::string parentId)
    : Screen(parentId, currentStrings().downloads), context_(context), parentId_(std::move(parentId)),
      eyebrow_(currentStrings().downloadedSeriesEyebrow, palette::success, true),
      removeAll_(currentStrings().downloadRemoveAll, [this] { removeAll(); },
                 MButton::Options{.kind = ButtonKind::destructive, .icon = IconName::trash}) {}

OfflineSeriesScreen::~OfflineSeriesScreen() = default;

void OfflineSeriesScreen::windowResized() {
    // The bar is first created by showSeries, so a resize before that, or on a screen that was
    // empty from the start, has nothing to adjust.
    if (nav_) nav_->setWindowWidth(context_.windowWidth());
}

// Takes the current children out, then builds the message and its button. Both are held as members
// because the box does not own them.
void OfflineSeriesScreen::showEmpty() {
    for (Gtk::Widget* child : get_children()) remove(*child);
    const Strings& s = currentStrings();
    empty_ = std::make_unique<StateMessage>(Tone::neutral, IconName::tv, s.downloadsEmptySeries, "");
    emptyBack_ = std::make_unique<MButton>(s.back, [this] { context_.model().back(); },
                                           MButton::Options{.kind = ButtonKind::secondary, .icon = IconName::chevronLeft});
    empty_->addAction(*emptyBack_);
    empty_->set_vexpand(true);
    pack_start(*empty_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    // Has to follow show_all, since a widget that is not visible cannot take the focus.
    emptyBack_->grab_focus();
}

void OfflineSeriesScreen::showSeries() {
    for (Gtk::Widget* child : get_children()) remove(*child);
    empty_.reset();
    emptyBack_.reset();
    nav_ = downloadsNavBar(context_);
    pack_start(*nav_, Gtk::PACK_SHRINK);
    // A 2:3 poster: 140 wide gives 140 * 3 / 2 = 210 high. Multiplying first keeps the integer
    // division exact.
    poster_.set_size_request(posterWidth, posterWidth * 3 / 2);
    header_.pack_start(poster_, Gtk::PACK_SHRINK);
    title_.set_xalign(0);
    title_.set_line_wrap(true);
    title_.get_style_context()->add_class(theme::styleClass(type::headlineSmall));
    title_.get_accessible()->set_role(Atk::ROLE_HEADING);
    summary_.set_xalign(0);
    summary_.get_style_context()->add_class("zuno-secondary-text");
    headerTexts_.set_valign(Gtk::ALIGN_CENTER);
    headerTexts_.pack_start(eyebrow_, Gtk::PACK_SHRINK);
    headerTexts_.pack_start(title_, Gtk::PACK_SHRINK);
    headerTexts_.pack_start(summary_, Gtk::PACK_SHRINK);
    header_.pack_start(headerTexts_, Gtk::PACK_EXPAND_WIDGET);
    page_.pack_start(header_, Gtk::PACK_SHRINK);
    page_.pack_start(rowsBox_, Gtk::PACK_SHRINK);
    removeAll_.set_halign(Gtk::ALIGN_START);
    page_.pack_start(removeAll_, Gtk::PACK_SHRINK);
    scroll_ = std::make_unique<PageScroll>(page_, pageMaxWidth);
    pack_start(*scroll_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
}

void OfflineSeriesScreen::update(const AppModel& model) {
    const AppState& state = model.state();
    const auto episodes = DownloadViewRules::episodesOf(state.downloads.downloads, parentId_);
    const auto progress = model.profileProgress();
    // Compares everything the rows depend on with what was drawn last: the episodes, the download
    // activity and the watch progress. drawn_ is tested as well because a first update with no
    // episodes would equal the empty defaults and never show the message.
    if (drawn_ && episodes == drawnEpisodes_ && state.downloads.downloadActivity == drawnActivity_ && progress == drawnProgress_)
        return;
    // Read before drawn_ is set, as the focus decision at the end needs the earlier value.
    const bool firstDraw = !drawn_;
    drawn_ = true;
    drawnEpisodes_ = episodes;
    drawnActivity_ = state.downloads.downloadActivity;
    drawnProgress_ = progress;
    // Must be current before the rows are synced, because the row factory looks episodes up here;
    // removeAll takes its ids from it too.
    episodes_ = episodes;

    const bool has = !episodes.empty();
    // An unset optional differs from both true and false, so the first draw builds a layout
    // whichever way the answer falls.
    if (hadEpisodes_ != has) {
        hadEpisodes_ = has;
        if (!has) {
            showEmpty();
            return;
        }
        showSeries();
    }
    if (!has) return;

    const Download& first = episodes.front();
    // The series title may be missing from a download; the first episode's own title then names
    // the page.
    seriesTitle_ = first.seriesTitle.value_or(first.title);
    setTitle(seriesTitle_);
    // The seed is derived from the title, so the same series gets the same seed on every draw,
    // with or without an artwork address.
    poster_.setSource(first.seriesArtworkUrl.value_or(""), javaHashCode(seriesTitle_));
    title_.set_text(seriesTitle_);
    // Counts finished episodes only: with five rows of which three are completed the summary says
    // 3, and the size beside it is likewise that of the completed ones.
    int completed = 0;
    for (const Download& episode : episodes) completed += isCompleted(episode) ? 1 : 0;
    summary_.set_text(currentStrings().downloadsEpisodes(completed) + " · " +
                      sizeText(DownloadViewRules::completedBytes(episodes)));

    // Built from the whole download list, not just this series, so a row's display can be worked
    // out against the full queue.
    const DownloadQueueView view{state.downloads.downloads, state.downloads.downloadActivity};
    std::vector<std::string> keys;
    for (const Download& episode : episodes) keys.push_back(episode.id);
    // Rows are matched by episode id: the first callback makes a row for an id, the second binds
    // the episode at the same index, so keys and episodes must stay in the same order.
    rows_.sync(
        keys,
        [this](const std::string& id) {
            for (const Download& episode : episodes_) {
                if (episode.id == id) return std::make_unique<EpisodeDownloadRow>(context_, episode);
            }
            return std::unique_ptr<EpisodeDownloadRow>();
        },
        [&](EpisodeDownloadRow& row, std::size_t i) {
            const Download& episode = episodes[i];
            const auto entry = downloadProgress(model, episode);
            // An entry at position 0 counts as not started, so the row gets no fraction at all
            // instead of one of zero.
            const std::optional<double> watched =
                entry && entry->positionMs > 0 ? std::optional(Progress::fractionWatched(*entry)) : std::nullopt;
            row.bind(episode, downloadDisplay(episode, view), watched);
        });
    // Only the very first draw moves the focus; later updates leave it where the user put it.
    if (firstDraw && !keys.empty()) rows_.find(keys.front())->surface().grab_focus();
}

void OfflineSeriesScreen::removeAll() {
    const Strings& s = currentStrings();
    // The ids are copied when the button is pressed, so an episode that appears while the dialog
    // is open is not removed.
    std::vector<std::string> ids;
    for (const Download& episode : episodes_) ids.push_back(episode.id);
    AppModel& model = context_.model();
    confirm(context_.window(),
            {.title = s.downloadRemoveAllTitle(seriesTitle_), .message = s.downloadRemoveAllMessage,
             .confirmLabel = s.remove, .cancelLabel = s.cancel},
            [&model, ids](bool yes) {
                // Uses the captured model and ids but not the screen, so the answer does not
                // depend on this screen still existing.
                if (!yes) return;
                model.removeDownloads(ids);
                model.back();
            });
}

}  // namespace zuno
