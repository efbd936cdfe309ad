/*
 * Shows the live channels of the catalog as a one-column virtual list, with or without a side
 * panel that previews a channel and prints its guide. The list asks for tiles and has bindRow fill
 * them from the model's state; pointer, focus and clicks on a tile come back through showChannel
 * and choose. Two remembered choices, the previewed and the pointed channel, decide what the panel
 * and the raised row show, with the model's focus index behind them. update() has to follow a
 * change of the model's items, as it finds both choices again by id before rows and panel are
 * drawn. The guide text has one drawing routine, used in the panel and in the dialog a row can
 * open.
 */
#include "ui/screens/channel_list.h"

#include <algorithm>
#include <cstdint>

#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/overlay.h>
#include <gtkmm/separator.h>

#include "data/records/playback_rules.h"
#include "player/live_preview.h"
#include "state/app_model.h"
#include "ui/controls/eyebrow.h"
#include "ui/controls/modal_card.h"
#include "ui/controls/progress_bar_m.h"
#include "ui/controls/round_button.h"
#include "ui/controls/surface.h"
#include "ui/input/input_mode.h"
#include "ui/screens/browser_rules.h"
#include "ui/screens/screen_context.h"
#include "ui/strings/format.h"
#include "ui/strings/localized_message.h"
#include "ui/strings/strings.h"
#include "ui/theme/palette.h"
#include "ui/theme/rounded_rect.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

constexpr int kLogoWidth = 56;
constexpr int kLogoHeight = 32;
constexpr int kRowProgressWidth = 180;
// Rows listed below the line of the next programme. show() asks for one more, 11 + 1 = 12, because
// the first upcoming programme fills that line itself.
constexpr std::size_t kMoreProgrammes = 11;

// One line cut with an ellipsis by default. With more lines the text wraps and the ellipsis falls
// on the last one; GTK heeds set_lines() only on a label that both wraps and ellipsizes, so these
// calls belong together.
void styleLabel(Gtk::Label& label, const type::TextStyle& style, int lines = 1) {
    label.get_style_context()->add_class(theme::styleClass(style));
    label.set_xalign(0);
    label.set_halign(Gtk::ALIGN_FILL);
    label.set_ellipsize(Pango::ELLIPSIZE_END);
    if (lines > 1) {
        label.set_line_wrap(true);
        label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        label.set_lines(lines);
    }
}

// Null when the guide has no entry for the channel. The result points into the guide the state
// holds, so it must not be kept past a change of that guide.
const std::vector<Programme>* programmesOf(const AppState& state, const CatalogItem& channel) {
    const auto& guide = state.guide.guide.get();
    const auto found = guide.find(epgChannelKey(channel));
    return found == guide.end() ? nullptr : &found->second;
}

// Null both for a channel without a guide entry and for one with nothing on at the guide's clock;
// callers treat the two alike. The pointer leads into the guide, as in programmesOf.
const Programme* onNowOf(const AppState& state, const CatalogItem& channel) {
    const auto* programmes = programmesOf(state, channel);
    return programmes == nullptr ? nullptr : BrowserRules::onNow(*programmes, state.guide.now);
}

std::string artworkOf(const CatalogItem& item) { return item.artworkUrl ? item.artworkUrl->str() : ""; }

// The focusable part of a channel's row: the logo, the title, the number and the programme on
// now, on a raised background when its channel is the shown one.
class ChannelSurface : public Surface {
public:
    // Called on every bind, so a redraw is queued only when the mark really flips.
    void setShown(bool shown) {
        if (shown == shown_) return;
        shown_ = shown;
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        // The background goes first, so that what the base class paints lies over it. It follows
        // the surface's own corner radius.
        if (shown_) {
            roundedRect(cr->cobj(), 0, 0, get_allocated_width(), get_allocated_height(), radius());
            setSourceArgb(cr->cobj(), palette::raised);
            cr->fill();
        }
        return Surface::on_draw(cr);
    }

private:
    bool shown_ = false;
};

// One channel of the list: the row's surface with the guide and favourite buttons laid over its
// end, so that a click on a button never reaches the row (buttons inside a button would). The
// list focuses the tile, which hands the focus to the row.
class ChannelRow : public Gtk::Overlay {
public:
    // With the preview panel beside the list the row is the plain one: no progress bar and no
    // guide button, so progress_ and guide_ stay null there and each use has to check them.
    ChannelRow(ArtworkService* artwork, bool preview) {
        surface_.setRadius(12);
        row_.set_margin_start(12);
        // Keeps the texts clear of the buttons laid over the row. One button takes 12 margin + 40
        // = 52, and 64 leaves a gap of 12; two take 12 + 40 + 8 + 40 = 100, and 116 leaves 16.
        row_.set_margin_end(preview ? 64 : 116);
        logo_.setArtwork(artwork);
        logo_.setFit(MediaArt::Fit::contain);
        logo_.set_size_request(kLogoWidth, kLogoHeight);
        logo_.set_valign(Gtk::ALIGN_CENTER);
        row_.pack_start(logo_, Gtk::PACK_SHRINK);
        styleLabel(title_, type::label, 2);
        styleLabel(line_, type::caption);
        line_.get_style_context()->add_class("zuno-secondary-text");
        text_.set_valign(Gtk::ALIGN_CENTER);
        text_.pack_start(title_, Gtk::PACK_SHRINK);
        text_.pack_start(line_, Gtk::PACK_SHRINK);
        if (!preview) {
            progress_ = std::make_unique<ProgressBarM>(0.0, 4, palette::accent, palette::line);
            progress_->set_size_request(kRowProgressWidth, 4);
            progress_->set_halign(Gtk::ALIGN_START);
            text_.pack_start(*progress_, Gtk::PACK_SHRINK);
        }
        row_.pack_start(text_, Gtk::PACK_EXPAND_WIDGET);
        surface_.add(row_);
        add(surface_);
        buttons_.set_halign(Gtk::ALIGN_END);
        buttons_.set_valign(Gtk::ALIGN_CENTER);
        buttons_.set_margin_end(12);
        if (!preview) {
            // The callback is looked up at the click, not here, so bindRow can set or replace
            // onGuide and onFavorite after the row is built.
            guide_ = std::make_unique<RoundButton>(IconName::calendar, "", [this] { if (onGuide) onGuide(); },
                                                   RoundButton::Options{.size = 40, .iconSize = 20});
            buttons_.pack_start(*guide_, Gtk::PACK_SHRINK);
        }
        favorite_ = std::make_unique<RoundButton>(IconName::star, "", [this] { if (onFavorite) onFavorite(); },
                                                  RoundButton::Options{.size = 40, .iconSize = 20});
        buttons_.pack_start(*favorite_, Gtk::PACK_SHRINK);
        add_overlay(buttons_);
        // The row turns white under the key focus; its buttons turn dark on it to stay seen.
        surface_.highlightChanged().connect([this] {
            for (RoundButton* button : {guide_.get(), favorite_.get()}) {
                if (button == nullptr) continue;
                if (surface_.focusHighlighted()) {
                    button->get_style_context()->add_class("on-light");
                } else {
                    button->get_style_context()->remove_class("on-light");
                }
            }
        });
        show_all();
    }

    Surface& surface() { return surface_; }

    // Fills the row for one channel, again and again as the list reuses it. `now` may be null and
    // is read only during the call. The progress and the shown mark come before the comparison
    // with bound_, since they change while the texts stay the same.
    void bind(const CatalogItem& item, std::size_t index, const Programme* now, long long clock, bool favorite,
              bool shown) {
        if (progress_) {
            progress_->setValue(now != nullptr ? BrowserRules::progress(*now, clock) : 0.0);
            progress_->set_visible(now != nullptr);
        }
        surface_.setShown(shown);
        // Most binds (the guide's clock moving, the focus passing) change nothing else.
        std::string bound = item.id.str() + '\n' + std::to_string(index) + '\n' + (favorite ? "*" : "") + '\n' +
                            (now != nullptr ? now->title + '\n' + std::to_string(now->startsAt) : std::string());
        // The key joins the id, the place, the favourite mark and the programme on now. The place
        // counts because the number shown is worked out from it too, and the start time tells two
        // programmes in a row with the same title apart.
        if (bound == bound_) return;
        bound_ = std::move(bound);
        const Strings& S = currentStrings();
        const std::string title = item.title.str();
        logo_.setSource(artworkOf(item), item.artSeed);
        title_.set_text(title);
        // This line is parsed as markup, so the programme's title has to be escaped: a bare
        // ampersand in it would make the whole line invalid. The title label and the accessible
        // label take plain text and need no escaping.
        std::string line = "<b>" + BrowserRules::channelNumber(item.channelNumber, index) + "</b>";
        if (now != nullptr) line += " · " + Glib::Markup::escape_text(now->title);
        line_.set_markup(line);
        surface_.setAccessibleLabel(now != nullptr ? title + ", " + now->title : title);
        if (guide_) guide_->setAccessibleLabel(S.showGuide(format::isolate(title)));
        favorite_->setAccessibleLabel(S.toggleFavorite(format::isolate(title)));
        favorite_->setIcon(favorite ? IconName::starFilled : IconName::star);
        favorite_->setActive(favorite);
    }

    std::function<void()> onGuide, onFavorite;

protected:
    void on_grab_focus() override { surface_.grab_focus(); }

private:
    ChannelSurface surface_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 14};
    Gtk::Box text_{Gtk::ORIENTATION_VERTICAL, 4};
    MediaArt logo_{6};
    Gtk::Label title_, line_;
    std::unique_ptr<ProgressBarM> progress_;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};
    std::unique_ptr<RoundButton> guide_, favorite_;
    std::string bound_;  // what the texts show now
};

}  // namespace

// With its own header the guide shows logo, title and hint itself. Without it header_ stays empty
// for the owner to fill through header(), as the preview panel does; the three widgets are set up
// but never packed.
ChannelGuide::ChannelGuide(ScreenContext& context, bool ownHeader)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14), context_(context), ownHeader_(ownHeader) {
    logo_.setArtwork(context.artwork());
    logo_.setFit(MediaArt::Fit::contain);
    logo_.set_size_request(88, 50);
    logo_.set_halign(Gtk::ALIGN_START);
    styleLabel(title_, type::titleLarge, 2);
    styleLabel(hint_, type::body, 2);
    hint_.get_style_context()->add_class("zuno-secondary-text");
    if (ownHeader_) {
        header_.pack_start(logo_, Gtk::PACK_SHRINK);
        header_.pack_start(title_, Gtk::PACK_SHRINK);
        header_.pack_start(hint_, Gtk::PACK_SHRINK);
    }
    pack_start(header_, Gtk::PACK_SHRINK);
    pack_start(panel_, Gtk::PACK_SHRINK);
}

// Builds a key of everything the text depends on and, when it differs from the last one, throws
// the panel's rows away and builds them anew. The header is kept and only gets new values. Without
// a channel the key is empty: the rows are cleared once and later calls return early.
void ChannelGuide::show(const AppState& state, const std::optional<CatalogItem>& channel) {
    const Strings& S = currentStrings();
    // Drawn again only when what it says can have changed: another channel, guide or status, or
    // another minute (the progress and what counts as upcoming).
    const auto& status = state.guide.guideStatus;
    std::string shown;
    if (channel) {
        // The clock is in milliseconds and enters as whole minutes: 119999 gives 1 and 120000
        // gives 2, so ticks within a minute draw nothing. The guide enters by its address, which
        // spares a comparison of all its programmes. The status adds its syncing flag and error
        // text, so the start, end or failure of a download shows at once.
        shown = channel->id.str() + '\n' + std::to_string(state.guide.now / 60000) + '\n' +
                std::to_string(reinterpret_cast<std::uintptr_t>(&state.guide.guide.get())) + '\n' +
                (status ? (status->syncing ? "syncing" : "") + (status->error ? status->error->text : "") : "none");
    }
    if (shown == shown_) return;
    shown_ = std::move(shown);
    // get_children() returns a list of its own, so taking children out does not disturb the loop.
    // A managed widget removed from its container is no longer freed by it, hence the delete.
    for (auto* child : panel_.get_children()) {
        panel_.remove(*child);
        delete child;
    }
    if (!channel) return;
    if (ownHeader_) {
        logo_.setSource(artworkOf(*channel), channel->artSeed);
        title_.set_text(channel->title.str());
        hint_.set_text(S.selectChannelHint);
    }
    // Appends a label to the panel, so the order of the calls below is the order on screen.
    // `colour` is the name of a style class, not a colour value.
    auto text = [this](const std::string& value, const type::TextStyle& style, const char* colour = nullptr) {
        auto* label = Gtk::manage(new Gtk::Label(value));
        styleLabel(*label, style, 2);
        if (colour != nullptr) label->get_style_context()->add_class(colour);
        panel_.pack_start(*label, Gtk::PACK_SHRINK);
        return label;
    };
    const bool anyProgrammes = !state.guide.guide.get().empty();
    // A running download hides the error of an earlier one. This block only adds a status on top:
    // the programme lines below follow in every case, so a cached guide stays readable while it is
    // refreshed.
    if (status && status->syncing) {
        text(S.downloadingProgrammes, type::body);
        auto* bar = Gtk::manage(new ProgressBarM(std::nullopt, 4, palette::accent, palette::line));
        bar->set_size_request(-1, 4);
        panel_.pack_start(*bar, Gtk::PACK_SHRINK);
    } else if (!anyProgrammes) {
        // Reached only with no programmes at all. While a cached guide exists, a failed refresh is
        // not mentioned here.
        if (status && status->error) {
            // The class name is a temporary that lives to the end of this statement, which is
            // enough because text() uses it before it returns.
            text(localizeUserMessage(*status->error), type::body, theme::foregroundClass(palette::warning).c_str());
        } else {
            text(S.noGuideCached, type::body, "zuno-secondary-text");
        }
    }
    const long long now = state.guide.now;
    // Stands in for a missing entry, so that a channel without one and a channel with an empty
    // list take the same path and get the "missing" lines. It is static because `programmes` is a
    // reference and the pointers taken below lead into it.
    static const std::vector<Programme> none;
    const auto* found = programmesOf(state, *channel);
    const auto& programmes = found != nullptr ? *found : none;
    const Programme* current = BrowserRules::onNow(programmes, now);
    if (current != nullptr) {
        text(S.guideNow(format::clock(current->startsAt), format::clock(current->endsAt), format::isolate(current->title)),
             type::label);
        auto* bar = Gtk::manage(new ProgressBarM(BrowserRules::progress(*current, now), 4, palette::accent, palette::line));
        bar->set_size_request(-1, 4);
        panel_.pack_start(*bar, Gtk::PACK_SHRINK);
    } else {
        text(S.guideNowMissing, type::label);
    }
    const auto upcoming = BrowserRules::upcoming(programmes, now, kMoreProgrammes + 1);
    if (!upcoming.empty()) {
        text(S.guideNext(format::clock(upcoming.front()->startsAt), format::isolate(upcoming.front()->title)), type::body);
    } else {
        text(S.guideNextMissing, type::body);
    }
    // Starts at 1, as the first upcoming programme is already in the line above. With one or none
    // upcoming the loop does not run, so no separator is left hanging.
    for (std::size_t i = 1; i < upcoming.size(); ++i) {
        panel_.pack_start(*Gtk::manage(new Gtk::Separator()), Gtk::PACK_SHRINK);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        auto* start = Gtk::manage(new Gtk::Label(format::clock(upcoming[i]->startsAt)));
        styleLabel(*start, type::caption);
        // A common least width for the times makes the titles beside them start in one column.
        start->set_size_request(56, -1);
        auto* title = Gtk::manage(new Gtk::Label(upcoming[i]->title));
        styleLabel(*title, type::body);
        row->pack_start(*start, Gtk::PACK_SHRINK);
        row->pack_start(*title, Gtk::PACK_EXPAND_WIDGET);
        panel_.pack_start(*row, Gtk::PACK_SHRINK);
    }
    // In GTK 3 new widgets start hidden, and these were made after the panel was first shown;
    // without this call a redraw would leave it blank.
    panel_.show_all();
}

// Builds the list and, with `preview`, the panel beside it. `rowHeight` is the distance from one
// row to the next, gap included. Without `preview` panel_ stays null and drawPanel() returns at
// once, so the other methods can call it either way.
LiveChannels::LiveChannels(ScreenContext& context, bool preview, int previewWidth, double rowHeight)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 20),
      context_(context),
      preview_(preview),
      rowHeight_(rowHeight),
      list_({.tileWidth = 600, .tileHeight = static_cast<int>(rowHeight), .spacing = 0, .padding = 0, .list = true},
            [this, &context] {
                auto row = std::make_unique<ChannelRow>(context.artwork(), preview_);
                // The list owns the row; rows_ only remembers it so that refreshRows() can reach
                // every tile made so far.
                rows_.push_back(row.get());
                return std::unique_ptr<Gtk::Widget>(std::move(row));
            },
            [this](Gtk::Widget& tile, std::size_t index) { bindRow(tile, index); }) {
    // One column over the full width. The gap is taken out of the row height: 64 gives a tile of
    // 60 and a gap of 4, so rows still repeat every 64, the figure the first scroll offset is
    // worked out from. The width is kept at 1 or more for a list that has no room yet.
    list_.setLayoutRule([this](int width) {
        return VirtualGrid::Layout{.columns = 1,
                                   .tileWidth = std::max(1, width),
                                   .tileHeight = static_cast<int>(rowHeight_) - 4,
                                   .columnGap = 0,
                                   .rowGap = 4};
    });
    pack_start(list_, Gtk::PACK_EXPAND_WIDGET);
    if (preview_) {
        const Strings& S = currentStrings();
        panel_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
        panel_->set_size_request(previewWidth, -1);
        auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        top->pack_start(*Gtk::manage(new Eyebrow(S.liveTv, palette::accent, true)), Gtk::PACK_EXPAND_WIDGET);
        refresh_ = std::make_unique<MButton>(S.refreshGuide, [this] { context_.model().refreshGuide(); },
                                             MButton::Options{.kind = ButtonKind::ghost, .icon = IconName::refresh,
                                                              .size = ButtonSize::small});
        top->pack_start(*refresh_, Gtk::PACK_SHRINK);
        panel_->pack_start(*top, Gtk::PACK_SHRINK);
        // Made without its own header: the preview picture, the title and the hint are packed into
        // it below, so that they scroll together with the programmes.
        panelGuide_ = std::make_unique<ChannelGuide>(context, false);
        if (PlaybackEngine* engine = context.playbackEngine()) {
            AppModel& model = context.model();
            // Resolving the stream and naming the playlist in preview are left to the model; the
            // preview itself only gets these two callbacks and the engine.
            livePreview_ = std::make_unique<LivePreview>(
                *engine, context.clock(), [&model](CatalogItem channel) { return model.resolveStream(std::move(channel)); },
                [&model](std::optional<std::string> playlistId) { model.setPreviewPlaylist(std::move(playlistId)); });
            livePreview_->setArtwork(context.artwork());
            // A 16:9 picture in the panel's width less 24: for 344 that is 320 * 9 / 16 = 180.
            // Multiplying before dividing keeps the whole-number result from losing more than the
            // last fraction.
            livePreview_->set_size_request(-1, (previewWidth - 24) * 9 / 16);
            panelGuide_->header().pack_start(*livePreview_, Gtk::PACK_SHRINK);
        } else {
            // Without an engine (tests that play nothing) the shown channel's logo stands in.
            previewArt_ = std::make_unique<MediaArt>(12);
            previewArt_->setArtwork(context.artwork());
            previewArt_->setFit(MediaArt::Fit::contain);
            previewArt_->set_size_request(-1, (previewWidth - 24) * 9 / 16);
            panelGuide_->header().pack_start(*previewArt_, Gtk::PACK_SHRINK);
        }
        previewTitle_ = std::make_unique<Gtk::Label>();
        styleLabel(*previewTitle_, type::titleLarge, 2);
        previewHint_ = std::make_unique<Gtk::Label>();
        styleLabel(*previewHint_, type::body, 2);
        previewHint_->get_style_context()->add_class("zuno-secondary-text");
        panelGuide_->header().pack_start(*previewTitle_, Gtk::PACK_SHRINK);
        panelGuide_->header().pack_start(*previewHint_, Gtk::PACK_SHRINK);
        panelScroll_ = std::make_unique<Gtk::ScrolledWindow>();
        // No sideways scrolling, so the labels have to wrap or be cut at the panel's width instead
        // of widening it.
        panelScroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        panelScroll_->add(*panelGuide_);
        panel_->pack_start(*panelScroll_, Gtk::PACK_EXPAND_WIDGET);
        pack_start(*panel_, Gtk::PACK_SHRINK);
        // The preview plays only while the panel is on screen.
        panelMapped_ = panel_->signal_map().connect([this] { drawPanel(); });
        panelUnmapped_ = panel_->signal_unmap().connect([this] { drawPanel(); });
    }
    // On the first layout the list places the focus row like the poster grid, from the real row
    // height.
    list_.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        // Waits for an allocation with a real height and at least one channel. An empty list
        // leaves the flag set, so the placing still happens once the catalog arrives, and then
        // never again.
        if (!firstLayout_ || allocation.get_height() <= 1 || list_.count() == 0) return;
        firstLayout_ = false;
        const AppState& state = context_.model().state();
        // A negative focus index counts as the first row.
        const auto index = static_cast<std::size_t>(std::max(0, state.browse.focusIndex));
        const double offset = BrowserRules::firstOffset(index, list_.count(), 1, rowHeight_, allocation.get_height());
        // Put off to idle so that the list is not laid out again from inside its own allocation.
        // Whether a title is selected in the model is noted now, before that can change. The
        // connection is kept because the callback uses this object and must be dropped with it.
        firstScroll_ = Glib::signal_idle().connect([this, offset, index, returning = state.detail.selectedId.has_value()] {
            // The first layout gives the adjustment its true length, against which the offset is
            // clamped: a length of 6400 and a page of 600 allow at most 5800, and a list shorter
            // than its page gives 0. The second moves the tiles to the new offset before one of
            // them is given the focus.
            list_.relayoutNow();
            auto adjustment = list_.adjustment();
            adjustment->set_value(std::min(offset, std::max(0.0, adjustment->get_upper() - adjustment->get_page_size())));
            list_.relayoutNow();
            // The focus is taken only on the way back from a selected title or while keys are in
            // use; otherwise the list is just scrolled.
            if (returning || InputMode::keyboardNavigation()) list_.focusIndex(index);
            return false;
        });
    });
    show_all_children();
}

LiveChannels::~LiveChannels() {
    // The idle callback may not have run yet and would use this object after its end.
    firstScroll_.disconnect();
    // The panel may still be on screen while its parts go.
    panelMapped_.disconnect();
    panelUnmapped_.disconnect();
    // Stopped before the rest goes: its player and the model's hold on the playlist's downloads.
    livePreview_.reset();
    // The dialog's buttons call back into this object, so it is closed along with it.
    if (dialog_ != nullptr) dialog_->close();
}

// Null while no items are loaded and for an index past the end. The pointer leads into the model's
// current list and is good only as long as that list is, which is why choose() and openGuide()
// copy the channel.
const CatalogItem* LiveChannels::itemAt(std::size_t index) const {
    const auto& items = context_.model().state().browse.items;
    if (!items || index >= items->get().size()) return nullptr;
    return &items->get()[index];
}

// Runs when the list gives a tile a place and again from refreshRows(). The actions are set anew
// each time, because the same tile may now stand for another index. The cast holds since the
// list's factory makes nothing but ChannelRow.
void LiveChannels::bindRow(Gtk::Widget& tile, std::size_t index) {
    const CatalogItem* item = itemAt(index);
    if (item == nullptr) return;
    const AppState& state = context_.model().state();
    auto& row = static_cast<ChannelRow&>(tile);
    const CatalogItem* shown = shownChannel();
    // `shown` and `item` both come from itemAt(), so comparing addresses is enough to tell whether
    // this row is the shown one.
    row.bind(*item, index, onNowOf(state, *item), state.guide.now,
             state.home.favoriteIds.get().contains(item->id.str()), shown == item);
    row.surface().setPrimaryAction([this, index] { choose(index); });
    row.onGuide = [this, index] { openGuide(index); };
    // The channel is looked up at the click, so the toggle acts on what the model holds at that
    // place then.
    row.onFavorite = [this, index] {
        if (const CatalogItem* channel = itemAt(index)) context_.model().toggleFavorite(*channel);
    };
    // The mark on the tile keeps the watchers from being connected again at each bind, which would
    // multiply the calls. They ask the list for the tile's place when the event comes, so they
    // stay right after the tile is reused. Returning false lets the event go on to other handlers.
    if (!row.get_data("zuno-channel-watch")) {
        row.set_data("zuno-channel-watch", this);
        row.surface().signal_enter_notify_event().connect([this, &row](GdkEventCrossing*) {
            if (auto at = list_.indexOf(row)) showChannel(*at);
            return false;
        });
        row.surface().signal_focus_in_event().connect([this, &row](GdkEventFocus*) {
            if (auto at = list_.indexOf(row)) showChannel(*at);
            return false;
        });
    }
}

// Takes over a new state. The choices are put right first, because binding the rows and drawing
// the panel both ask shownChannel(), which trusts the stored places.
void LiveChannels::update(const AppState& state) {
    const std::size_t count = state.browse.items ? state.browse.items->get().size() : 0;
    // A channel that left the list (or moved in it) is found again by its id, or let go.
    for (auto* choice : {&previewed_, &pointed_}) {
        if (*choice && !locate(**choice)) choice->reset();
    }
    if (count != list_.count()) {
        list_.setCount(count);
    } else {
        // The same count can still mean other channels, favourites, programmes or another clock,
        // so the rows in use are bound again.
        refreshRows();
    }
    drawPanel();
}

// Puts the choice's index right and tells whether its channel is still listed. The old place is
// tried first, so the usual case needs no scan. With b chosen at 1 in a, b, c and a removed, place
// 1 holds c, and the scan finds b at 0. While no items are loaded the answer is false, and
// update() drops the choice.
bool LiveChannels::locate(Choice& choice) const {
    const auto& items = context_.model().state().browse.items;
    if (!items) return false;
    const auto& all = items->get();
    if (choice.index < all.size() && all[choice.index].id.str() == choice.id) return true;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].id.str() == choice.id) {
            choice.index = i;
            return true;
        }
    }
    return false;
}

// Tiles that have no place at the moment are passed over; the list binds them when it uses them
// again.
void LiveChannels::refreshRows() {
    for (Gtk::Widget* row : rows_) {
        if (auto index = list_.indexOf(*row)) bindRow(*row, *index);
    }
}

// The result tells the caller whether there was a preview to stop. The pointed channel is kept, so
// the panel goes back to it, or to the focus index if there is none.
bool LiveChannels::stopPreview() {
    if (!previewed_) return false;
    previewed_.reset();
    refreshRows();
    drawPanel();
    return true;
}

// Remembers the channel under the pointer or the focus. Place and id must both match to skip the
// work, since another channel may have moved into the same place. During a preview the choice is
// stored without a redraw: the previewed channel comes first, and this one shows when the preview
// stops.
void LiveChannels::showChannel(std::size_t index) {
    const CatalogItem* item = itemAt(index);
    if (item == nullptr || (pointed_ && pointed_->index == index && pointed_->id == item->id.str())) return;
    pointed_ = Choice{item->id.str(), index};
    if (!previewed_) {
        refreshRows();
        drawPanel();
    }
}

void LiveChannels::choose(std::size_t index) {
    const CatalogItem* item = itemAt(index);
    if (item == nullptr) return;
    // A copy, because the item belongs to the model's list and the calls below reach into the
    // model.
    const CatalogItem channel = *item;
    const std::optional<std::string> previewedId = previewed_ ? std::optional(previewed_->id) : std::nullopt;
    // The rule weighs the previewed channel, the clicked one and whether there is a panel. On
    // PREVIEW only the choice changes and drawPanel() starts the playing; any other answer opens
    // the channel through the model.
    if (PlaybackRules::livePreviewTap(previewedId, channel.id.str(), preview_) == LivePreviewTap::PREVIEW) {
        previewed_ = Choice{channel.id.str(), index};
        refreshRows();
        drawPanel();
        return;
    }
    // The preview's connection closes before the full player opens the channel: many providers
    // allow one connection at a time.
    if (livePreview_) livePreview_->stop();
    context_.model().selectCategoryItem(channel, static_cast<int>(index));
}

// The previewed channel comes first, then the pointed one, then the model's focus index. The id is
// checked as well as the place, so between a change of the items and the next update() a stale
// place is passed over instead of showing a wrong channel. Null when the list is empty.
const CatalogItem* LiveChannels::shownChannel() const {
    // The places are kept current by update(), so this is a look-up, not a scan.
    for (const auto* choice : {&previewed_, &pointed_}) {
        if (!*choice) continue;
        const CatalogItem* item = itemAt((*choice)->index);
        if (item != nullptr && item->id.str() == (*choice)->id) return item;
    }
    return itemAt(static_cast<std::size_t>(std::max(0, context_.model().state().browse.focusIndex)));
}

std::string LiveChannels::shownChannelTitle() const {
    const CatalogItem* shown = shownChannel();
    return shown != nullptr ? shown->title.str() : std::string();
}

// Brings the whole panel in line with the state. It can be called at any time: after a choice, an
// update, or when the panel comes on or goes off screen.
void LiveChannels::drawPanel() {
    if (!panel_) return;
    const AppState& state = context_.model().state();
    const Strings& S = currentStrings();
    const CatalogItem* shown = shownChannel();
    // Off while a download runs, so that a second one is not asked for from here.
    refresh_->setEnabled(!(state.guide.guideStatus && state.guide.guideStatus->syncing));
    // A previewed channel that could not be found at its place does not count: the panel then
    // shows another channel, which must not start playing.
    const bool previewing = previewed_ && shown != nullptr && shown->id.str() == previewed_->id;
    if (livePreview_) {
        // Plays the previewed channel while the panel is on screen; any other shown channel
        // shows its logo.
        livePreview_->set(shown != nullptr ? std::optional<CatalogItem>(*shown) : std::nullopt,
                          previewing && panel_->get_mapped());
    } else if (shown) {
        // previewArt_ was made only for the case without an engine, the same case in which
        // livePreview_ is null.
        previewArt_->setSource(artworkOf(*shown), shown->artSeed);
    }
    previewTitle_->set_text(shown ? shown->title.str() : std::string());
    previewHint_->set_text(previewing ? S.previewAgainHint : S.previewHint);
    panelGuide_->show(state, shown != nullptr ? std::optional<CatalogItem>(*shown) : std::nullopt);
}

// Opens one dialog at a time: while dialog_ is set, further calls do nothing. The channel is
// copied because the buttons need it for as long as the dialog is open, whatever becomes of the
// list.
void LiveChannels::openGuide(std::size_t index) {
    const CatalogItem* item = itemAt(index);
    if (item == nullptr || dialog_ != nullptr) return;
    const Strings& S = currentStrings();
    const CatalogItem channel = *item;
    dialog_ = ModalCard::open(context_.window(), S.liveTv, 560);
    auto& body = dialog_->body();
    auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    top->pack_start(*Gtk::manage(new Eyebrow(S.liveTv, palette::accent, true)), Gtk::PACK_EXPAND_WIDGET);
    auto* close = Gtk::manage(new MButton(S.close, [this] { if (dialog_) dialog_->close(); },
                                          {.kind = ButtonKind::ghost, .icon = IconName::close, .iconOnly = true}));
    top->pack_start(*close, Gtk::PACK_SHRINK);
    body.pack_start(*top, Gtk::PACK_SHRINK);
    auto* guide = Gtk::manage(new ChannelGuide(context_, true));
    guide->show(context_.model().state(), channel);
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The dialog grows with the guide's text up to 420 and scrolls beyond that.
    scroll->set_propagate_natural_height(true);
    scroll->set_max_content_height(420);
    scroll->add(*guide);
    body.pack_start(*scroll, Gtk::PACK_EXPAND_WIDGET);
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    // The dialog is closed before the model is asked to open the channel. The click uses the
    // channel and index from when the dialog was opened.
    auto* play = Gtk::manage(new MButton(S.play, [this, channel, index] {
        if (dialog_) dialog_->close();
        context_.model().selectCategoryItem(channel, static_cast<int>(index));
    }, {.kind = ButtonKind::primary, .icon = IconName::play, .size = ButtonSize::large}));
    auto* refresh = Gtk::manage(new MButton(S.refreshGuide, [this] { context_.model().refreshGuide(); },
                                            {.icon = IconName::refresh, .size = ButtonSize::large, .iconOnly = true}));
    actions->pack_start(*play, Gtk::PACK_SHRINK);
    actions->pack_start(*refresh, Gtk::PACK_SHRINK);
    body.pack_start(*actions, Gtk::PACK_SHRINK);
    // Clears the pointer however the dialog was closed, so that the checks on dialog_ hold and the
    // guide can be opened again.
    dialog_->onClosed([this] { dialog_ = nullptr; });
    dialog_->present(play);
}

}  // namespace zuno
