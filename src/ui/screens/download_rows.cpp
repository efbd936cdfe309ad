/*
 * Builds the widgets that show downloads: queue rows, the card of the active transfer, episode
 * rows and posters. A widget is built once and then fed through bind, which keeps what it was
 * given and returns early when nothing changed; the buttons read that kept copy when pressed and
 * act through the model. QueueRowList makes only the rows near the visible part of the page and
 * lets two spacers stand for the rest. New entries lay it out at once, while scrolling and size
 * changes go through a timer.
 */
#include "ui/screens/download_rows.h"

#include <algorithm>
#include <utility>

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include "data/storage/profile_rules.h"
#include "ui/controls/download_display.h"
#include "ui/controls/download_view_rules.h"
#include "ui/screens/download_actions.h"
#include "ui/strings/localized_message.h"
#include "ui/strings/strings.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"
#include "ui/theme/theme.h"

namespace zuno {
namespace {

// All three widths are multiples of 16, so sizeThumb gets whole heights for its 16:9 shape: 63,
// 108 and 81 pixels.
constexpr int queueThumbWidth = 112;
constexpr int cardThumbWidth = 192;
constexpr int episodeThumbWidth = 144;

void sizeThumb(MediaArt& art, int width) { art.set_size_request(width, width * 9 / 16); }

// The download's own poster, else its series poster.
std::string thumbAddress(const Download& download) {
    // An empty address counts as none, so the series poster gets its turn; with neither, the
    // result is an empty string.
    if (download.artworkUrl && !download.artworkUrl->empty()) return *download.artworkUrl;
    return download.seriesArtworkUrl.value_or("");
}

}  // namespace

// Goes through the active profile's entries in order and takes the first that Progress::matches
// pairs with the download's catalog item. No entry gives nullopt, which a caller can tell apart
// from an entry at the very start.
std::optional<PlaybackProgress> downloadProgress(const AppModel& model, const Download& download) {
    const CatalogItem item = download.item();
    for (const PlaybackProgress& entry : model.profileProgress()) {
        if (Progress::matches(entry, item)) return entry;
    }
    return std::nullopt;
}

// Gives 0.0 also when there is no progress entry; use downloadProgress where that difference
// matters.
double downloadWatched(const AppModel& model, const Download& download) {
    const auto progress = downloadProgress(model, download);
    return progress ? Progress::fractionWatched(*progress) : 0.0;
}

// Back calls the model directly, while home and profiles hand their move to context.leave as a
// closure. Without an active profile the chip and both of these stay unset. The closures refer to
// the context and the model, so both must outlive the bar.
std::unique_ptr<NavBar> downloadsNavBar(ScreenContext& context) {
    AppModel& model = context.model();
    NavBar::Options options;
    options.onBack = [&model] { model.back(); };
    options.windowWidth = context.windowWidth();
    options.inset = true;
    if (const auto profile = model.activeProfile()) {
        options.profile = ProfileChip{profile->name, ProfileRules::avatarFace(profile->avatar),
                                      ProfileRules::avatarColor(profile->avatar)};
        options.goHome = [&context, &model] { context.leave([&model] { model.goHome(); }); };
        options.goProfiles = [&context, &model] { context.leave([&model] { model.goProfiles(); }); };
    }
    return std::make_unique<NavBar>(options);
}

// The button actions read download_ when pressed, so they act on what bind stored last. The
// accessible names are set only here, from the first download, which is why a row belongs to one
// download id for its whole life. Poster, title and status stay blank until the first bind.
QueueRow::QueueRow(ScreenContext& context, const Download& download)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16), context_(context), download_(download),
      resume_(currentStrings().downloadResume, [this] { context_.model().resumeDownload(download_.id); },
              MButton::Options{.kind = ButtonKind::secondary, .icon = IconName::resume, .size = ButtonSize::small}),
      moveTop_(currentStrings().downloadMoveTop, [this] { context_.model().moveDownloadToFront(download_.id); },
               MButton::Options{.kind = ButtonKind::ghost, .icon = IconName::moveTop, .size = ButtonSize::small}),
      cancel_([this] { cancelDownload(context_.model(), context_.window(), download_); },
              DownloadViewRules::displayTitle(download)) {
    get_style_context()->add_class("zuno-download-row");
    // Every row has these buttons: their names say which title they act on.
    const std::string title = DownloadViewRules::displayTitle(download);
    resume_.setAccessibleLabel(currentStrings().downloadResume + ", " + title);
    moveTop_.setAccessibleLabel(currentStrings().downloadMoveTop + ", " + title);
    sizeThumb(thumb_, queueThumbWidth);
    thumb_.set_valign(Gtk::ALIGN_CENTER);
    pack_start(thumb_, Gtk::PACK_SHRINK);
    styleLabel(title_, type::label, false, 0);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    status_.pack_start(statusIcon_, Gtk::PACK_SHRINK);
    statusText_.set_xalign(0);
    statusText_.set_ellipsize(Pango::ELLIPSIZE_END);
    statusText_.get_style_context()->add_class(theme::styleClass(type::caption));
    status_.pack_start(statusText_, Gtk::PACK_EXPAND_WIDGET);
    texts_.set_valign(Gtk::ALIGN_CENTER);
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    texts_.pack_start(status_, Gtk::PACK_SHRINK);
    pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(resume_, Gtk::PACK_SHRINK);
    pack_start(moveTop_, Gtk::PACK_SHRINK);
    pack_start(cancel_, Gtk::PACK_SHRINK);
    show_all();
    // Set after the row's own show_all, which would otherwise have skipped these two buttons. From
    // here on a show_all from a parent cannot bring back a button that bind has hidden.
    resume_.set_no_show_all(true);
    moveTop_.set_no_show_all(true);
}

void QueueRow::bind(const Download& download, std::optional<int> number, const DownloadDisplay& display) {
    if (bound_ && download == download_ && number == number_ && display == display_) return;
    // A finished download renumbers the rows: only what changed is set, so a row's other parts
    // keep their measured sizes.
    const bool first = !bound_;
    // The constructor already stored the download, so comparing old and new alone could find no
    // difference on the first call; `first` makes every part be set once.
    bound_ = true;
    const Download was = std::exchange(download_, download);
    const DownloadDisplay shown = std::exchange(display_, display);
    const std::optional<int> wasNumber = std::exchange(number_, number);
    if (first || thumbAddress(was) != thumbAddress(download)) thumb_.setSource(thumbAddress(download), 0);
    const std::string title = DownloadViewRules::displayTitle(download);
    // A download at place 3 reads "3. " and then its title. When the one ahead of it finishes, the
    // number becomes 2 and this label is set again, while poster and icon are left as they are.
    if (first || wasNumber != number || DownloadViewRules::displayTitle(was) != title) {
        title_.set_text(number ? std::to_string(*number) + ". " + title : title);
    }
    const std::uint32_t color = downloadToneColor(display.tone);
    if (first || shown.icon != display.icon || shown.tone != display.tone) {
        statusIcon_.setIcon(display.icon);
        statusIcon_.setColor(color);
    }
    // A refused or failed download says why, in its own words.
    const auto statusOf = [](const Download& d, const DownloadDisplay& look) {
        return d.error && !d.error->text.empty() ? localizeUserMessage(*d.error) : look.label;
    };
    // Text and colour are set together, so a change of tone has to come through here even when the
    // words stay the same.
    if (first || shown.tone != display.tone || statusOf(was, shown) != statusOf(download, display)) {
        setColoredText(statusText_, statusOf(download, display), color);
    }
    const bool stopped = download.state == DownloadState::PAUSED || download.state == DownloadState::FAILED;
    resume_.set_visible(stopped);
    // Place 1 has nothing ahead of it, so the button starts at place 2. A stopped row offers
    // resume instead, and a row without a number offers neither move nor place.
    moveTop_.set_visible(!stopped && number && *number >= 2);
}

// Stacks a spacer, the rows that exist and a second spacer. relayout sizes the spacers so that the
// page is about as high as if every row had been made.
QueueRowList::QueueRowList(ScreenContext& context, int spacing)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), context_(context), spacing_(spacing), rowsBox_(Gtk::ORIENTATION_VERTICAL, spacing) {
    pack_start(top_, Gtk::PACK_SHRINK);
    pack_start(rowsBox_, Gtk::PACK_SHRINK);
    pack_start(bottom_, Gtk::PACK_SHRINK);
    show_all();
}

// The adjustment belongs to the scrolled window and can outlive this list, while the connected
// lambdas hold a bare `this`, so they must be cut here.
QueueRowList::~QueueRowList() {
    scrolled_.disconnect();
    resized_.disconnect();
}

// `display` is kept and called again at later relayouts, also those that scrolling starts, so
// whatever it captured must stay valid as long as the list uses it.
void QueueRowList::sync(std::vector<QueueEntry> entries, Display display) {
    entries_ = std::move(entries);
    display_ = std::move(display);
    relayout();
}

// Leaves the work to a timer instead of doing it inside the signal, because on_size_allocate also
// calls this, and adding or removing rows there would disturb the layout under way. Calls made
// while the timer is pending join into one relayout.
void QueueRowList::scheduleRelayout() {
    if (relayout_.pending()) return;
    relayout_ = Timer::once(0, [this] { relayout(); });
}

// Runs when the list is put under a window or taken out of it. The old connections are dropped
// first, so a list that moves does not keep following its former scroller. With no scrolled window
// above it adjustment_ stays empty, and relayout falls back to the first rows.
void QueueRowList::on_hierarchy_changed(Gtk::Widget* previous) {
    Gtk::Box::on_hierarchy_changed(previous);
    scrolled_.disconnect();
    resized_.disconnect();
    adjustment_.reset();
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(get_ancestor(GTK_TYPE_SCROLLED_WINDOW));
    if (scroller == nullptr) return;
    adjustment_ = scroller->get_vadjustment();
    scrolled_ = adjustment_->signal_value_changed().connect([this] { scheduleRelayout(); });
    // value_changed tells of scrolling; changed tells of a new range or page size, as when the
    // window is resized, which also alters how many rows are needed.
    resized_ = adjustment_->signal_changed().connect([this] { scheduleRelayout(); });
}

void QueueRowList::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    // Measures only the first row and takes its height plus the spacing as the step for all, so
    // the rows are expected to be equally high: 64 pixels with a spacing of 12 give a pitch of 76.
    // A height of 1 or less means the row has no real size yet. Scheduling only when the pitch
    // differs keeps an allocation from starting relayouts without end.
    for (Gtk::Widget* row : rowsBox_.get_children()) {
        const int pitch = row->get_allocated_height() + spacing_;
        if (row->get_allocated_height() > 1 && pitch != pitch_) {
            pitch_ = pitch;
            scheduleRelayout();
        }
        break;
    }
}

// Works out the range from `first` up to but not including `last`, makes or binds those rows, then
// sizes the spacers. A waiting timer is cancelled because this call does its work.
void QueueRowList::relayout() {
    relayout_.cancel();
    const long count = static_cast<long>(entries_.size());
    // Until a row was drawn, a page's worth from the top.
    long first = 0;
    long last = std::min<long>(count, 24);
    if (pitch_ > 0 && adjustment_) {
        Gtk::Widget* content = nullptr;
        // Climbs to the widget directly inside the viewport, which is the whole scrolled page.
        // Measured against it, the list's position does not change with scrolling, and whatever
        // stands above the list is counted in y.
        for (Gtk::Widget* at = this; at != nullptr; at = at->get_parent()) {
            if (dynamic_cast<Gtk::Viewport*>(at->get_parent()) != nullptr) {
                content = at;
                break;
            }
        }
        int x = 0, y = 0;
        if (content != nullptr && translate_coordinates(*content, 0, 0, x, y)) {
            // This list's top is at y in the page, which the view shows from `value` for a page.
            const double top = adjustment_->get_value() - y;
            const double page = adjustment_->get_page_size();
            // A few rows beyond each edge: a step of the keys or the wheel finds its row made.
            const long margin = 3;
            // With a pitch of 76, y at 200, the view at 960 and a page of 600, top is 760: first
            // is 10 - 3 = 7 and last is 17 + 1 + 3 = 21, so rows 7 to 20 are made. A list still
            // below the view gives a negative top, which is clamped to 0; one scrolled far past
            // gives an empty range at the end.
            first = std::clamp(static_cast<long>(top / pitch_) - margin, 0L, count);
            last = std::clamp(static_cast<long>((top + page) / pitch_) + 1 + margin, first, count);
        }
    }
    // The row under the focus stays, wherever the list has moved it.
    if (Gtk::Widget* focused = rowsBox_.get_focus_child()) {
        // Widens the range until it holds the focused row, since dropping that widget would lose
        // the keyboard focus. The range has no gaps, so the rows in between are made too: with
        // rows 7 to 20 and the focus on row 2, it starts at 2. If the focused download has left
        // the entries, nothing is widened.
        for (long i = 0; i < count; ++i) {
            if (rows_.find(entries_[static_cast<std::size_t>(i)].download.id) == focused) {
                first = std::min(first, i);
                last = std::max(last, i + 1);
                break;
            }
        }
    }
    std::vector<std::string> keys;
    for (long i = first; i < last; ++i) keys.push_back(entries_[static_cast<std::size_t>(i)].download.id);
    // Translates a place in `keys` into a place in entries_: with `first` at 7, index 0 is entry
    // 7.
    const auto entry = [this, first](std::size_t index) -> const QueueEntry& {
        return entries_[static_cast<std::size_t>(first) + index];
    };
    // The first function builds a row for an id that has none, the second binds the row at an
    // index. Both refer to locals of this relayout, so they are good only while this call runs.
    rows_.sync(
        keys,
        [this, &keys, &entry](const std::string& id) {
            const auto at = std::find(keys.begin(), keys.end(), id);
            return std::make_unique<QueueRow>(context_, entry(static_cast<std::size_t>(at - keys.begin())).download);
        },
        [this, &entry](QueueRow& row, std::size_t index) {
            const QueueEntry& shown = entry(index);
            row.bind(shown.download, shown.number, display_(shown.download));
        });
    // In the example with 50 entries, 7 rows above give 532 pixels and 29 below give 2204. This
    // keeps the scroll range and the rows' places steady while rows come and go. Before the first
    // measurement the pitch is 0 and both spacers are empty.
    top_.set_size_request(-1, static_cast<int>(first) * pitch_);
    bottom_.set_size_request(-1, static_cast<int>(count - last) * pitch_);
}

// One card serves one active download after another, so pause reads download_ when pressed. The
// cancel button is missing here: bind makes it, because it needs a title.
ActiveDownloadCard::ActiveDownloadCard(ScreenContext& context)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 20), context_(context),
      eyebrow_(currentStrings().downloadsDownloading, palette::accent, true), bar_(0.0, 6, palette::accent, palette::line),
      pause_(IconName::pause, currentStrings().downloadPause, [this] { context_.model().pauseDownload(download_.id); }) {
    get_style_context()->add_class("zuno-download-card");
    sizeThumb(thumb_, cardThumbWidth);
    pack_start(thumb_, Gtk::PACK_SHRINK);
    styleLabel(title_, type::titleMedium, false, 0);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    styleLabel(bytes_, type::caption, true, 0);
    texts_.set_valign(Gtk::ALIGN_CENTER);
    texts_.pack_start(eyebrow_, Gtk::PACK_SHRINK);
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    texts_.pack_start(bar_, Gtk::PACK_SHRINK);
    texts_.pack_start(bytes_, Gtk::PACK_SHRINK);
    pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(pause_, Gtk::PACK_SHRINK);
    show_all();
}

void ActiveDownloadCard::bind(const Download& download, const DownloadActivity& activity) {
    // The cancel button gets its title only when built, so another download needs a new button,
    // while progress on the same one keeps it and any focus on it. The old button leaves the box
    // before the pointer is replaced, and the new one is shown by hand because the constructor's
    // show_all is long past.
    if (!cancel_ || download.id != download_.id) {
        if (cancel_) remove(*cancel_);
        cancel_ = std::make_unique<DownloadCancelButton>(
            [this] { cancelDownload(context_.model(), context_.window(), download_); },
            DownloadViewRules::displayTitle(download));
        pack_start(*cancel_, Gtk::PACK_SHRINK);
        cancel_->show();
    } else if (download == download_ && activity.bytesPerSecond == speed_) {
        return;
    }
    download_ = download;
    speed_ = activity.bytesPerSecond;
    thumb_.setSource(thumbAddress(download), 0);
    title_.set_text(DownloadViewRules::displayTitle(download));
    // A download whose fraction is not known shows an empty bar.
    bar_.setValue(download.fraction().value_or(0));
    const Strings& s = currentStrings();
    // Without a known total the line gives only the bytes received, leaving out both total and
    // speed.
    bytes_.set_text(download.totalBytes > 0
                        ? s.downloadProgressBytes(sizeText(download.bytesDownloaded), sizeText(download.totalBytes),
                                                  sizeText(activity.bytesPerSecond))
                        : s.downloadProgressBytesPlain(sizeText(download.bytesDownloaded)));
}

// Places the controls for both cases side by side: remove and the play mark for a completed
// episode, control and cancel for any other; bind chooses which are visible. The surface and the
// control button share activate, so both do the same thing.
EpisodeDownloadRow::EpisodeDownloadRow(ScreenContext& context, const Download& download)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), context_(context), download_(download),
      watchedBar_(0.0, 4, palette::accent, palette::withOpacity(palette::white, 0.2)),
      remove_(IconName::trash, currentStrings().downloadRemove,
              [this] { confirmRemoveDownload(context_.model(), context_.window(), download_.id); },
              RoundButton::Options{.size = 44, .iconSize = 20}),
      control_(DownloadActionButton::Form::episode, [this] { activate(); }, download.title),
      cancel_([this] { cancelDownload(context_.model(), context_.window(), download_); }, download.title) {
    get_style_context()->add_class("zuno-download-row");
    sizeThumb(thumb_, episodeThumbWidth);
    art_.pack_start(thumb_, Gtk::PACK_SHRINK);
    art_.pack_start(watchedBar_, Gtk::PACK_SHRINK);
    content_.pack_start(art_, Gtk::PACK_SHRINK);
    styleLabel(title_, type::label, false, 0);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    title_.set_text(download.title);
    meta_.set_xalign(0);
    meta_.get_style_context()->add_class(theme::styleClass(type::caption));
    texts_.set_valign(Gtk::ALIGN_CENTER);
    texts_.pack_start(title_, Gtk::PACK_SHRINK);
    texts_.pack_start(meta_, Gtk::PACK_SHRINK);
    content_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
    content_.pack_start(playMark_, Gtk::PACK_SHRINK);
    content_.set_margin_start(8);
    content_.set_margin_end(12);
    surface_.add(content_);
    surface_.setPrimaryAction([this] { activate(); });
    pack_start(surface_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(remove_, Gtk::PACK_SHRINK);
    pack_start(control_, Gtk::PACK_SHRINK);
    pack_start(cancel_, Gtk::PACK_SHRINK);
    show_all();
    // These five parts are switched by bind, so a later show_all from a parent must pass them
    // over.
    for (Gtk::Widget* part : std::initializer_list<Gtk::Widget*>{&watchedBar_, &playMark_, &remove_, &control_, &cancel_})
        part->set_no_show_all(true);
}

// `watched` has three cases: nullopt hides the bar, 0.0 shows it empty, and a larger value fills
// it.
void EpisodeDownloadRow::bind(const Download& download, const DownloadDisplay& display, std::optional<double> watched) {
    if (bound_ && download == download_ && display == display_ && watched == watched_) return;
    bound_ = true;
    download_ = download;
    display_ = display;
    watched_ = watched;
    thumb_.setSource(thumbAddress(download), 0);
    title_.set_text(download.title);
    const bool completed = isCompleted(download);
    std::string meta;
    if (completed) {
        const std::string size = sizeText(download.totalBytes);
        // The longer text needs both the season and the episode number; if either is missing, the
        // size stands alone.
        meta = download.seasonNumber && download.episodeNumber
                   ? currentStrings().downloadEpisodeMeta(*download.seasonNumber, *download.episodeNumber, size)
                   : size;
        meta_.get_style_context()->add_class("zuno-secondary-text");
        meta_.set_text(meta);
    } else {
        meta = display.label;
        // The row can go from completed back to another state, so the class of the completed look
        // is taken off before the tone's colour is set.
        meta_.get_style_context()->remove_class("zuno-secondary-text");
        setColoredText(meta_, display.label, downloadToneColor(display.tone));
    }
    watchedBar_.set_visible(watched.has_value());
    if (watched) watchedBar_.setValue(*watched);
    playMark_.set_visible(completed);
    remove_.set_visible(completed);
    control_.set_visible(!completed);
    cancel_.set_visible(!completed);
    control_.setDisplay(display, isPending(download));
    // Speaks the same words as the line under the title, so a change of size or status is part of
    // the name as well.
    surface_.setAccessibleLabel(download.title + ", " + meta);
}

// A completed episode plays and returns, so the removal question in onDownloadControl is not
// reached from here; the trash button asks it instead. Otherwise the press pauses or resumes, or,
// if the model no longer holds the download, queues it again from the item and series kept in
// download_.
void EpisodeDownloadRow::activate() {
    AppModel& model = context_.model();
    if (isCompleted(download_)) {
        model.playDownload(download_);
        return;
    }
    onDownloadControl(model, context_.window(), download_.item(), download_.seriesItem());
}

DownloadPoster::DownloadPoster(int width, std::function<void()> action)
    : watchedBar_(0.0, 4, palette::accent, palette::withOpacity(palette::white, 0.2)) {
    get_style_context()->add_class("zuno-download-poster");
    // The surface's own highlight is turned off because on_draw puts a ring around the artwork
    // alone; the redraw on highlightChanged makes that ring appear and go.
    setHighlightAllowed(false);
    highlightChanged().connect([this] { queue_draw(); });
    // Room for the focus ring inside the surface.
    column_.property_margin() = 6;
    column_.pack_start(art_, Gtk::PACK_SHRINK);
    column_.pack_start(watchedBar_, Gtk::PACK_SHRINK);
    styleLabel(title_, type::label, false, 0);
    title_.set_line_wrap(true);
    title_.set_lines(2);
    title_.set_ellipsize(Pango::ELLIPSIZE_END);
    // Keeps a long title from asking for its full text width; the label takes the width given in
    // setWidth and wraps within it.
    title_.set_max_width_chars(1);
    column_.pack_start(title_, Gtk::PACK_SHRINK);
    styleLabel(caption_, type::caption, true, 0);
    column_.pack_start(caption_, Gtk::PACK_SHRINK);
    status_.set_xalign(0);
    status_.get_style_context()->add_class(theme::styleClass(type::caption));
    column_.pack_start(status_, Gtk::PACK_SHRINK);
    add(column_);
    column_.show_all();
    watchedBar_.set_no_show_all(true);
    status_.set_no_show_all(true);
    setWidth(width);
    setPrimaryAction(std::move(action));
}

// The surface draws first, so the ring lies on top of the artwork. Focus gives a fully white ring
// and hovering one at 0.8 opacity; focus wins when both hold.
bool DownloadPoster::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    Surface::on_draw(cr);
    if (!focusHighlighted() && !hovered()) return true;
    cairo_t* c = cr->cobj();
    const Gtk::Allocation art = art_.get_allocation();
    const Gtk::Allocation own = get_allocation();
    // Allocations share one origin, while drawing starts at this widget's own corner, so the
    // difference gives the artwork's place inside the poster.
    const double x = art.get_x() - own.get_x(), y = art.get_y() - own.get_y();
    cairo_set_line_width(c, 3);
    setSourceArgb(c, palette::withOpacity(palette::white, focusHighlighted() ? 1.0 : 0.8));
    // The line runs 4 pixels outside the artwork and is 3 wide, so it reaches 5.5 pixels out and
    // fits the column's margin of 6. A larger offset or line needs a larger margin.
    roundedRect(c, x - 4, y - 4, art.get_width() + 8, art.get_height() + 8, 16);
    cairo_stroke(c);
    return true;
}

// Gives the artwork a 2:3 shape, so a width of 160 makes it 240 high, and holds the title to the
// same width.
void DownloadPoster::setWidth(int width) {
    art_.set_size_request(width, width * 3 / 2);
    title_.set_size_request(width, -1);
}

void DownloadPoster::bind(const Look& look) {
    if (bound_ && look == look_) return;
    bound_ = true;
    look_ = look;
    art_.setSource(look.artwork, javaHashCode(look.title));
    title_.set_text(look.title);
    caption_.set_text(look.caption);
    status_.set_visible(!look.status.empty());
    if (!look.status.empty()) setColoredText(status_, look.status, look.statusColor);
    watchedBar_.set_visible(look.watched.has_value());
    if (look.watched) watchedBar_.setValue(*look.watched);
    // The status joins the name only when there is one, so no stray comma is left at the end.
    std::string name = look.title + ", " + look.caption;
    if (!look.status.empty()) name += ", " + look.status;
    setAccessibleLabel(name);
}

}  // namespace zuno
