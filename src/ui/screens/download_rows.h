#pragma once

// The pieces the downloads and offline series screens share: the keyed list that keeps a row's
// widgets (and so the focus on them) while the activity reports arrive about once a second,
// the queue row, the active download's card and the episode row, the navigation bar of an
// inner screen and the watch rules of a download. Rows are bound again in place; a bind with
// the same values touches nothing. Main loop only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "state/app_model.h"
#include "ui/controls/download_action_button.h"
#include "ui/controls/download_cancel_button.h"
#include "ui/controls/eyebrow.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_icon.h"
#include "ui/controls/media_art.h"
#include "ui/controls/nav_bar.h"
#include "ui/controls/progress_bar_m.h"
#include "ui/controls/round_button.h"
#include "ui/screens/screen_context.h"
#include "ui/controls/label_style.h"
#include "base/event_loop.h"

namespace zuno {

// The active profile's progress for a download's title, if any.
std::optional<PlaybackProgress> downloadProgress(const AppModel& model, const Download& download);
// Its watched share, 0 … 1 (0 without a record).
double downloadWatched(const AppModel& model, const Download& download);

// The navigation bar of the downloads screens: back, then Home and the profile chip inside a
// profile, both through the leave check.
std::unique_ptr<NavBar> downloadsNavBar(ScreenContext& context);

// Rows of `Row` in `box` keyed by text: sync() keeps the rows whose key survives, makes the
// new ones, drops the others and puts them in the order of `keys`.
template <typename Row>
class KeyedRows {
public:
    explicit KeyedRows(Gtk::Box& box) : box_(box) {}

    void sync(const std::vector<std::string>& keys, const std::function<std::unique_ptr<Row>(const std::string&)>& make,
              const std::function<void(Row&, std::size_t index)>& bind) {
        std::map<std::string, std::unique_ptr<Row>> kept;
        // Reordering asks the box for each child's place, which costs a walk of its children:
        // only when the order changed.
        const bool reorder = keys != order_;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto found = rows_.find(keys[i]);
            std::unique_ptr<Row> row;
            if (found != rows_.end()) {
                row = std::move(found->second);
                rows_.erase(found);
            } else {
                row = make(keys[i]);
                box_.pack_start(*row, Gtk::PACK_SHRINK);
                row->show();
            }
            if (reorder && box_.child_property_position(*row).get_value() != static_cast<int>(i)) {
                box_.reorder_child(*row, static_cast<int>(i));
            }
            bind(*row, i);
            kept[keys[i]] = std::move(row);
        }
        for (auto& [key, row] : rows_) box_.remove(*row);
        rows_ = std::move(kept);
        order_ = keys;
    }
    Row* find(const std::string& key) const {
        auto found = rows_.find(key);
        return found == rows_.end() ? nullptr : found->second.get();
    }
    std::size_t size() const { return rows_.size(); }

private:
    Gtk::Box& box_;
    std::map<std::string, std::unique_ptr<Row>> rows_;
    std::vector<std::string> order_;
};

// One row of the queue: thumbnail, title, status line, then "Resume download" (paused or
// failed), "Download next" (numbered 2 or more) or nothing, then the cancel button.
class QueueRow : public Gtk::Box {
public:
    QueueRow(ScreenContext& context, const Download& download);
    // `number`: the row's place among the pending (none for paused and failed rows).
    void bind(const Download& download, std::optional<int> number, const DownloadDisplay& display);

private:
    ScreenContext& context_;
    Download download_;
    std::optional<int> number_;
    DownloadDisplay display_;
    bool bound_ = false;
    MediaArt thumb_{8};
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label title_;
    Gtk::Box status_{Gtk::ORIENTATION_HORIZONTAL, 6};
    MIcon statusIcon_{IconName::clock, 16};
    Gtk::Label statusText_;
    MButton resume_;
    MButton moveTop_;
    DownloadCancelButton cancel_;
};

// One queue row's values: the download and its number among the pending (none for paused and
// failed rows).
struct QueueEntry {
    Download download;
    std::optional<int> number;
};

// The queue's rows for a list that may run to hundreds of downloads inside a scrolled page: only
// the rows within about a page of the view have widgets (kept by download id, so the focus stays
// on its row while the list changes, and a focused row is always kept); spacers stand in for the
// others, so the page scrolls as if every row were there. A change of the queue (a download
// finishing renumbers every row) then costs the rows near the view, not the whole list. Rows are
// of one height, measured on a drawn row. Main loop only.
class QueueRowList : public Gtk::Box {
public:
    QueueRowList(ScreenContext& context, int spacing);
    ~QueueRowList() override;

    // `display` gives a row's display when the row is bound (only rows near the view are), so it
    // must hold by value what it reads.
    using Display = std::function<DownloadDisplay(const Download&)>;
    void sync(std::vector<QueueEntry> entries, Display display);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;
    void on_hierarchy_changed(Gtk::Widget* previous) override;

private:
    void relayout();
    void scheduleRelayout();

    ScreenContext& context_;
    int spacing_;
    Gtk::Box top_, bottom_;  // the rows before and after the window
    Gtk::Box rowsBox_;
    KeyedRows<QueueRow> rows_{rowsBox_};
    std::vector<QueueEntry> entries_;
    Display display_;
    int pitch_ = 0;  // a row's height plus the spacing; 0 until a row was drawn
    Glib::RefPtr<Gtk::Adjustment> adjustment_;
    sigc::connection scrolled_, resized_;
    Timer relayout_;
};

// The download being transferred: thumbnail, eyebrow, title, progress bar, bytes and speed, a
// round pause button and the cancel button.
class ActiveDownloadCard : public Gtk::Box {
public:
    explicit ActiveDownloadCard(ScreenContext& context);
    void bind(const Download& download, const DownloadActivity& activity);
    const std::string& id() const { return download_.id; }

private:
    ScreenContext& context_;
    Download download_;
    long long speed_ = -1;
    MediaArt thumb_{12};
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 6};
    Eyebrow eyebrow_;
    Gtk::Label title_;
    ProgressBarM bar_;
    Gtk::Label bytes_;
    RoundButton pause_;
    std::unique_ptr<DownloadCancelButton> cancel_;
};

// One episode of the offline series screen: a focusable surface (thumbnail with a watched bar,
// title, "S1 · E2 · size" or the state), then a round remove button for a finished episode,
// else the episode control and the cancel button.
class EpisodeDownloadRow : public Gtk::Box {
public:
    EpisodeDownloadRow(ScreenContext& context, const Download& download);
    void bind(const Download& download, const DownloadDisplay& display, std::optional<double> watched);
    Surface& surface() { return surface_; }

private:
    void activate();

    ScreenContext& context_;
    Download download_;
    DownloadDisplay display_;
    std::optional<double> watched_;
    bool bound_ = false;
    Surface surface_;
    Gtk::Box content_{Gtk::ORIENTATION_HORIZONTAL, 14};
    Gtk::Box art_{Gtk::ORIENTATION_VERTICAL, 4};
    MediaArt thumb_{8};
    ProgressBarM watchedBar_;
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label title_;
    Gtk::Label meta_;
    MIcon playMark_{IconName::play, 20};
    RoundButton remove_;
    DownloadActionButton control_;
    DownloadCancelButton cancel_;
};

// A poster of the movies and series tabs: artwork (2 : 3), title on two lines, a caption, an
// optional status line in a colour and an optional watched bar. Activating runs the action.
class DownloadPoster : public Surface {
public:
    struct Look {
        std::string title;
        std::string artwork;
        std::string caption;
        std::string status;
        std::uint32_t statusColor = 0;
        std::optional<double> watched;
        bool operator==(const Look&) const = default;
    };
    DownloadPoster(int width, std::function<void()> action);
    void bind(const Look& look);
    void setWidth(int width);

protected:
    // A white ring round the poster instead of the light surface, so the caption stays legible.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    Look look_;
    bool bound_ = false;
    Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 6};
    MediaArt art_{12};
    ProgressBarM watchedBar_;
    Gtk::Label title_;
    Gtk::Label caption_;
    Gtk::Label status_;
};

}  // namespace zuno
