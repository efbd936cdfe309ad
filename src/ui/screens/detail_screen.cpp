/*
 * Shows the page of one title and keeps it in step with the model. update takes the saved focus
 * key once and calls draw, which gathers the model's state into a Page and passes it to one method
 * per section. The bar, the season chips and the crew chips are rebuilt only when a signature
 * string differs from the one last drawn. Opening a person or a linked title goes through
 * openFrom, which first saves the key of the control used. An idle callback after a draw places
 * focus and scroll position, and later draws repeat it until both are settled.
 */
#include "ui/screens/detail_screen.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <glibmm/main.h>
#include <gtkmm/adjustment.h>

#include "data/records/metadata_site.h"
#include "data/storage/poster_size_rules.h"
#include "state/app_model.h"
#include "ui/controls/art_tile.h"
#include "ui/controls/download_action_button.h"
#include "ui/controls/download_cancel_button.h"
#include "ui/controls/download_season_button.h"
#include "ui/controls/download_view_rules.h"
#include "ui/controls/m_banner.h"
#include "ui/controls/m_chip.h"
#include "ui/controls/m_icon.h"
#include "ui/controls/more_actions.h"
#include "ui/controls/tmdb_logo.h"
#include "ui/desktop/web_address.h"
#include "ui/screens/download_actions.h"
#include "ui/screens/screen_context.h"
#include "ui/screens/screen_text.h"
#include "ui/strings/credit_caption.h"
#include "ui/strings/format.h"
#include "ui/strings/poster_size_text.h"
#include "ui/strings/localized_message.h"
#include "ui/strings/strings.h"
#include "ui/theme/layout_metrics.h"
#include "ui/theme/theme.h"

namespace zuno {

namespace {

constexpr int kPortraitWidth = 150;
constexpr int kPosterWidth = 150;
constexpr std::uint32_t kAccent = 0xFFFF5C7A;

// The classes whose header has room for the overview and the bar. drawHeader and drawCrew share
// this test, so the crew chips of the header are made for the same widths at which the header
// shows them.
bool wideClass(WidthClass widthClass) {
    return widthClass == WidthClass::wide || widthClass == WidthClass::expanded || widthClass == WidthClass::widest;
}

// GTK limits the lines only of a label that both wraps and ellipsizes, so set_lines comes together
// with set_ellipsize. With `lines` at 0 the label wraps without limit. WRAP_WORD_CHAR also breaks
// inside a word that is too long for a line of its own.
void styleLabel(Gtk::Label& label, const type::TextStyle& style, const char* extra = nullptr, int lines = 0) {
    label.get_style_context()->add_class(theme::styleClass(style));
    if (extra != nullptr) label.get_style_context()->add_class(extra);
    label.set_xalign(0);
    label.set_halign(Gtk::ALIGN_START);
    label.set_line_wrap(true);
    label.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    if (lines > 0) {
        label.set_lines(lines);
        label.set_ellipsize(Pango::ELLIPSIZE_END);
    }
}

void clear(Gtk::Container& box) {
    for (auto* child : box.get_children()) {
        box.remove(*child);
        delete child;
    }
}

// True for empty text too. The unsigned char parameter matters: std::isspace is undefined for
// negative values, which the bytes of non-ASCII UTF-8 text would give where char is signed.
bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Looking at single bytes is enough because UTF-8 continuation bytes lie between 0x80 and 0xBF and
// so cannot be taken for these lead bytes. The letter U+0627, for example, is stored as D8 A7 and
// is found by its first byte.
bool hasArabic(std::string_view text) {
    // U+0600 to U+06FF are encoded as 0xD8 to 0xDB lead bytes.
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0xD8 && static_cast<unsigned char>(c) <= 0xDB; });
}

// Empty parts are skipped along with their separator, so callers can pass values that may be
// missing: "Drama", "" and "Crime" joined with ", " give "Drama, Crime".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

std::string kindLabel(ContentKind kind) {
    const Strings& S = currentStrings();
    switch (kind) {
        case ContentKind::MOVIE: return S.kindMovie;
        case ContentKind::SERIES: return S.kindSeries;
        case ContentKind::EPISODE: return S.kindEpisode;
        case ContentKind::LIVE: return S.kindLive;
    }
    // Reached only for a value outside the four kinds; every case above returns.
    return S.kindMovie;
}

// Returns a copy, so the result does not depend on how long the list passed in lives.
std::optional<PlaybackProgress> progressOf(const std::vector<PlaybackProgress>& progress, const CatalogItem& item) {
    for (const auto& entry : progress) {
        if (Progress::matches(entry, item)) return entry;
    }
    return std::nullopt;
}

// An empty string means no picture; drawHeader and drawTitles test for it to choose what to show
// in its place.
std::string artworkOf(const CatalogItem& item) { return item.artworkUrl ? item.artworkUrl->str() : ""; }

// Empty unless both numbers are known. drawBar then falls back to a label without a code, and a
// tile gets an empty caption.
std::string episodeCodeOf(const CatalogItem& episode) {
    if (!episode.seasonNumber || !episode.episodeNumber) return {};
    return currentStrings().episodeCode(*episode.seasonNumber, *episode.episodeNumber);
}

}  // namespace

// What the page is drawn from, worked out on every update.
struct DetailScreen::Page {
    CatalogItem item;
    std::optional<MediaMetadata> metadata;
    std::string title;
    WidthClass widthClass = WidthClass::wide;
    int width = 1280;
    int height = 800;
    PosterSize posterSize = PosterSize::standard;
    // Filled only when Progress::canResume allows it, so its presence alone turns the play button
    // into a resume button and adds the start-over button.
    std::optional<PlaybackProgress> itemProgress;
    std::vector<PlaybackProgress> progress;
    std::vector<CatalogItem> episodes;
    std::optional<CatalogItem> continueEpisode;
    // The resumable position of continueEpisode, under the same condition as itemProgress.
    std::optional<PlaybackProgress> episodeProgress;
    // Any progress entry of an episode counts, resumable or not. It separates a series already
    // begun from one never opened when drawBar picks the play label.
    bool watchedAny = false;
    // No value means that all episodes are shown, which is also the case for a series with a
    // single season until the user chooses.
    std::optional<int> season;
    // True for every playlist type except xtream; stays false when the item's playlist is not in
    // the model's list.
    bool m3u = false;
    // Offered for the title itself. downloadShown is the wider of the two: it is also true for a
    // series with episodes, whose bar gets a season download in place of the single one.
    bool downloadsOffered = false;
    bool downloadShown = false;
    bool favourite = false;
    bool detailsLoading = false;
    std::optional<std::string> detailsError;
    bool metadataLoading = false;
    std::optional<std::string> metadataError;
    std::vector<DetailPeopleRow> people;
    std::vector<RelatedRow> related;
    // Left empty when the model's next episode is the title of this page.
    std::optional<CatalogItem> nextEpisode;
    std::optional<std::string> focusEpisodeId;
};

// Builds the widget tree once and connects the handlers that last as long as the page. Texts,
// sizes and visibility that depend on the title or the window are left to the draw methods, so
// nothing here reads the model's state.
DetailScreen::DetailScreen(ScreenContext& context, const ScreenChoice& choice)
    : Screen(choice.key, choice.title),
      context_(context),
      itemId_(choice.key),
      bar_({.onBack = [&model = context.model()] { model.back(); },
            .overArtwork = true,
            .windowWidth = double(context.windowWidth())}),
      episodes_(currentStrings().episodes),
      cast_(currentStrings().topBilledCast) {
    const Strings& S = currentStrings();
    get_style_context()->add_class(theme::kPage);

    backdrop_.setArtwork(context.artwork());
    backdrop_.setFit(MediaArt::Fit::cover, MediaArt::Alignment::top);
    header_.add(backdrop_);
    // Darkened from the start edge and towards the bottom so that the text stays readable.
    shade_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        const double w = shade_.get_allocated_width();
        const double h = shade_.get_allocated_height();
        // In a right-to-left layout the text starts at the right edge, so the ends of the gradient
        // swap and the dark end stays beneath it.
        const bool rtl = get_direction() == Gtk::TEXT_DIR_RTL;
        auto side = Cairo::LinearGradient::create(rtl ? w : 0, 0, rtl ? 0 : w, 0);
        side->add_color_stop_rgba(0, 0.04, 0.04, 0.06, 0.92);
        side->add_color_stop_rgba(0.6, 0.04, 0.04, 0.06, 0.45);
        side->add_color_stop_rgba(1, 0.04, 0.04, 0.06, 0.15);
        cr->set_source(side);
        cr->paint();
        // Painted over the first gradient: clear down to 35 % of the height, then darker until it
        // is opaque at the lower edge. In a header 600 px high the fade runs from 210 to 600.
        auto bottom = Cairo::LinearGradient::create(0, h * 0.35, 0, h);
        bottom->add_color_stop_rgba(0, 0.04, 0.04, 0.06, 0);
        bottom->add_color_stop_rgba(1, 0.04, 0.04, 0.06, 1);
        cr->set_source(bottom);
        cr->paint();
        // Ends the draw signal here; no later handler draws over the shade.
        return true;
    });
    // Overlays stack in the order they are added: the backdrop lies at the bottom, the shade
    // darkens it, and the content added next stays undimmed on top.
    header_.add_overlay(shade_);
    headerContent_.pack_start(bar_, Gtk::PACK_SHRINK);
    header_.add_overlay(headerContent_);

    poster_.setArtwork(context.artwork());
    poster_.set_valign(Gtk::ALIGN_END);
    posterRow_.pack_start(poster_, Gtk::PACK_SHRINK);
    kind_.get_style_context()->add_class(theme::styleClass(type::eyebrow));
    kind_.get_style_context()->add_class(theme::foregroundClass(kAccent));
    kind_.set_halign(Gtk::ALIGN_START);
    facts_.pack_start(kind_, Gtk::PACK_SHRINK);
    styleLabel(title_, type::hero, nullptr, 3);
    title_.set_max_width_chars(32);
    // The role lets a screen reader present the title as a heading; the episode and crew titles
    // get it too. get_accessible may give nothing, hence the test.
    if (auto accessible = title_.get_accessible()) accessible->set_role(Atk::ROLE_HEADING);
    facts_.pack_start(title_, Gtk::PACK_SHRINK);
    styleLabel(factsLine_, type::bodyMedium, "zuno-secondary-text", 2);
    facts_.pack_start(factsLine_, Gtk::PACK_SHRINK);
    styleLabel(tagline_, type::bodyLarge, "zuno-secondary-text", 2);
    tagline_.get_style_context()->add_class("zuno-italic");
    about_.pack_start(tagline_, Gtk::PACK_SHRINK);
    overviewLabel_.set_text(S.overview);
    styleLabel(overviewLabel_, type::eyebrow, "zuno-secondary-text");
    overviewLabel_.set_line_wrap(false);
    about_.pack_start(overviewLabel_, Gtk::PACK_SHRINK);
    styleLabel(overview_, type::body, nullptr, 6);
    overview_.set_max_width_chars(80);
    about_.pack_start(overview_, Gtk::PACK_SHRINK);
    facts_.pack_start(headCrew_, Gtk::PACK_SHRINK);
    facts_.set_valign(Gtk::ALIGN_END);
    facts_.set_size_request(-1, -1);
    posterRow_.pack_start(facts_, Gtk::PACK_SHRINK);
    posterRow_.set_valign(Gtk::ALIGN_END);
    // The row takes the height the back bar leaves in the header and aligns to its end, which puts
    // the poster and the facts at the bottom.
    posterRow_.set_vexpand(true);
    headerContent_.pack_start(posterRow_, Gtk::PACK_EXPAND_WIDGET);

    actionRow_.set_halign(Gtk::ALIGN_START);
    actions_.pack_start(actionRow_, Gtk::PACK_SHRINK);
    resumeBar_.set_size_request(224, 4);
    resumeBar_.set_valign(Gtk::ALIGN_CENTER);
    resumeLine_.pack_start(resumeBar_, Gtk::PACK_SHRINK);
    styleLabel(minutesLeft_, type::caption, "zuno-secondary-text");
    resumeLine_.pack_start(minutesLeft_, Gtk::PACK_SHRINK);
    actions_.pack_start(resumeLine_, Gtk::PACK_SHRINK);
    // Placed in the header or the body by the width class on the first draw.
    actions_.show_all();
    // about_ and actions_ have no parent yet, so the show_all_children call at the end of the
    // constructor would not reach them.
    about_.show_all();
    column_.pack_start(header_, Gtk::PACK_SHRINK);

    body_.set_margin_top(24);
    body_.set_margin_bottom(48);
    styleLabel(fetching_, type::bodyMedium, "zuno-secondary-text");
    fetching_.set_text(S.fetchingTmdb);
    body_.pack_start(fetching_, Gtk::PACK_SHRINK);
    styleLabel(metadataError_, type::bodyMedium, "zuno-secondary-text");
    body_.pack_start(metadataError_, Gtk::PACK_SHRINK);
    detailsBar_.set_size_request(-1, 3);
    body_.pack_start(detailsBar_, Gtk::PACK_SHRINK);
    body_.pack_start(detailsError_, Gtk::PACK_SHRINK);

    styleLabel(episodesTitle_, type::titleLarge);
    episodesTitle_.set_text(S.episodes);
    if (auto accessible = episodesTitle_.get_accessible()) accessible->set_role(Atk::ROLE_HEADING);
    episodeHead_.pack_start(episodesTitle_, Gtk::PACK_SHRINK);
    episodeSection_.pack_start(episodeHead_, Gtk::PACK_SHRINK);
    episodeSection_.pack_start(seasonChips_, Gtk::PACK_SHRINK);
    styleLabel(downloadHint_, type::caption, "zuno-secondary-text");
    downloadHint_.set_text(S.downloadHint);
    episodeSection_.pack_start(downloadHint_, Gtk::PACK_SHRINK);
    auto* film = Gtk::manage(new MIcon(IconName::film, 22, 0x99FFFFFF));
    noEpisodes_.pack_start(*film, Gtk::PACK_SHRINK);
    styleLabel(noEpisodesText_, type::bodyMedium, "zuno-secondary-text");
    noEpisodesText_.set_text(S.noCachedEpisodes);
    noEpisodes_.pack_start(noEpisodesText_, Gtk::PACK_SHRINK);
    noEpisodes_.get_style_context()->add_class(theme::kMessageTile);
    noEpisodes_.set_border_width(18);
    episodeSection_.pack_start(noEpisodes_, Gtk::PACK_SHRINK);
    // The rail's own title is the section heading above.
    episodes_.setTitle("");
    episodeSection_.pack_start(episodes_, Gtk::PACK_SHRINK);
    body_.pack_start(episodeSection_, Gtk::PACK_SHRINK);

    styleLabel(crewTitle_, type::titleLarge);
    crewTitle_.set_text(S.keyCrew);
    if (auto accessible = crewTitle_.get_accessible()) accessible->set_role(Atk::ROLE_HEADING);
    crewSection_.pack_start(crewTitle_, Gtk::PACK_SHRINK);
    // POLICY_EXTERNAL shows no scrollbar yet lets the chips be wider than the view. POLICY_NEVER
    // would make the row ask for the width of all chips together and push the page wider.
    crewScroll_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_NEVER);
    crewScroll_.add(crewChips_);
    // Makes the row scroll by itself when the keyboard focus moves to a chip outside the view.
    crewChips_.set_focus_hadjustment(crewScroll_.get_hadjustment());
    crewSection_.pack_start(crewScroll_, Gtk::PACK_SHRINK);
    body_.pack_start(crewSection_, Gtk::PACK_SHRINK);
    body_.pack_start(cast_, Gtk::PACK_SHRINK);
    body_.pack_start(peopleRails_, Gtk::PACK_SHRINK);
    body_.pack_start(relatedRails_, Gtk::PACK_SHRINK);

    tmdbLogo_ = std::make_unique<TmdbLogo>(16);
    attribution_.pack_start(*tmdbLogo_, Gtk::PACK_SHRINK);
    styleLabel(notEndorsed_, type::caption, "zuno-secondary-text");
    notEndorsed_.set_text(S.tmdbNotEndorsed);
    attribution_.pack_start(notEndorsed_, Gtk::PACK_SHRINK);
    body_.pack_start(attribution_, Gtk::PACK_SHRINK);
    styleLabel(providerLibrary_, type::caption, "zuno-secondary-text");
    body_.pack_start(providerLibrary_, Gtk::PACK_SHRINK);
    // The handler keeps a reference to the model, so the model has to outlive the page. The label
    // is empty until drawFooter knows the episode.
    nextEpisode_ = std::make_unique<MButton>("", [&model = context.model()] { model.playNextEpisode(); },
                                             MButton::Options{.kind = ButtonKind::secondary, .icon = IconName::next});
    nextEpisode_->set_halign(Gtk::ALIGN_START);
    body_.pack_start(*nextEpisode_, Gtk::PACK_SHRINK);
    column_.pack_start(body_, Gtk::PACK_SHRINK);

    scroll_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_.add(column_);
    // Rails that arrive later grow the page under the control the focus came back to: it stays
    // in the middle until the user moves the focus or scrolls.
    scroll_.get_vadjustment()->signal_changed().connect([this] {
        // An adjustment emits "changed" when its range or page size changes, not when only its
        // value does. Scrolling by the user is therefore noticed at the next change of size, by
        // comparing the value with centredAt_. The widget behind centred_ is used only after it
        // has proved to be the window's focus; until then the pointer is just compared.
        if (centred_ == nullptr) return;
        if (context_.window().get_focus() != centred_ || scroll_.get_vadjustment()->get_value() != centredAt_) {
            centred_ = nullptr;
            return;
        }
        // centre also stores the new position in centredAt_, so the next growth of the page is
        // measured against it.
        centre(*centred_);
    });
    pack_start(scroll_, Gtk::PACK_EXPAND_WIDGET);
    // Makes every section visible, those without content too; the draw methods then hide what does
    // not apply to the title.
    show_all_children();
}

// The idle callback captures this page, so it must not stay connected once the page is gone.
DetailScreen::~DetailScreen() { afterFrame_.disconnect(); }

void DetailScreen::update(const AppModel& model) {
    const AppState& state = model.state();
    if (!returnTaken_) {
        // The control to come back to is taken out of the model once, when the page is made.
        returnTaken_ = true;
        const std::string key = "detail:" + itemId_;
        if (const auto found = state.navigation.returnFocus.find(key); found != state.navigation.returnFocus.end()) {
            // Copied before the next line clears the entry, since `found` points into the model's
            // own map.
            returnKey_ = found->second;
            context_.model().setReturnFocus(key, std::nullopt);
        }
    }
    draw();
}

// A signature is never empty, so clearing the stored one forces the bar to be rebuilt even when
// the window stays in the same width class.
void DetailScreen::windowResized() {
    drawnBar_.clear();
    draw();
}

// seasonChosen_ is kept apart from the value because "all episodes" is a choice as well and is
// stored as no season. Once it is set, draw no longer asks openingSeason, so new progress cannot
// move the user to another season.
void DetailScreen::chooseSeason(std::optional<int> season) {
    chosenSeason_ = season;
    seasonChosen_ = true;
    draw();
}

// Gathers the whole Page before any section is drawn, so the sections agree with one another. It
// runs after every model update, resize and choice of a season, which is why the section methods
// must cope with being called again with the same values.
void DetailScreen::draw() {
    const AppModel& model = context_.model();
    const AppState& state = model.state();
    const DetailSlice& detail = state.detail;
    // The model can already hold another title, or none, while this page still exists; going on
    // would put the other title's data on it.
    if (!detail.selected || detail.selected->id != itemId_) return;

    Page page;
    page.item = *detail.selected;
    page.metadata = detail.shown.metadata;
    // The title from the metadata wins over the provider's, unless it is empty.
    page.title = page.metadata && !page.metadata->title.empty() ? page.metadata->title : page.item.title.str();
    page.widthClass = context_.widthClass();
    page.width = context_.windowWidth();
    page.height = context_.windowHeight();
    page.posterSize = model.posterSize();
    page.progress = model.profileProgress();
    if (auto progress = progressOf(page.progress, page.item); progress && Progress::canResume(*progress)) {
        page.itemProgress = progress;
    }
    const bool series = page.item.kind == ContentKind::SERIES;
    if (series) {
        page.episodes = detail.episodes;
        page.focusEpisodeId = detail.focusEpisodeId;
        // The bar, the opening season and the start of the rail all follow this one rule, so they
        // point at the same episode unless a focus episode or a chosen season says otherwise.
        page.continueEpisode = SeriesRules::continueEpisode(page.episodes, page.progress);
        if (page.continueEpisode) {
            if (auto progress = progressOf(page.progress, *page.continueEpisode);
                progress && Progress::canResume(*progress)) {
                page.episodeProgress = progress;
            }
        }
        page.watchedAny = std::any_of(page.episodes.begin(), page.episodes.end(), [&](const CatalogItem& episode) {
            return progressOf(page.progress, episode).has_value();
        });
        if (seasonChosen_) {
            // A chosen season that has gone from the episodes shows all of them instead of an
            // empty rail. chosenSeason_ itself is kept, so the choice applies again when the
            // season comes back.
            const bool present = chosenSeason_ && std::any_of(page.episodes.begin(), page.episodes.end(), [&](const auto& e) {
                                     return SeriesRules::seasonOf(e) == *chosenSeason_;
                                 });
            page.season = present ? chosenSeason_ : std::nullopt;
        } else {
            page.season = SeriesRules::openingSeason(page.episodes, page.progress, page.focusEpisodeId);
        }
    }
    for (const auto& playlist : state.playlists.playlists) {
        if (playlist.id == page.item.playlistId) page.m3u = playlist.type != PlaylistType::xtream;
    }
    // With an xtream playlist a movie has both flags set, and a series with episodes only
    // downloadShown. With an M3U playlist both are false for every kind.
    page.downloadsOffered =
        !page.m3u && (page.item.kind == ContentKind::MOVIE || page.item.kind == ContentKind::EPISODE);
    page.downloadShown = page.downloadsOffered || (!page.m3u && series && !page.episodes.empty());
    page.favourite = state.home.favoriteIds->count(page.item.id.str()) > 0;
    page.detailsLoading = detail.detailsLoading;
    if (detail.detailsError) page.detailsError = localizeUserMessage(*detail.detailsError);
    page.metadataLoading = detail.metadataLoading;
    if (detail.metadataError) page.metadataError = localizeUserMessage(*detail.metadataError);
    page.people = detail.shown.people;
    page.related = detail.shown.related;
    // A title naming itself as the next episode would give a button that leads nowhere new.
    if (detail.nextEpisode && detail.nextEpisode->id != page.item.id) page.nextEpisode = detail.nextEpisode;

    drawHeader(page);
    drawBar(page);
    drawStates(page);
    drawEpisodes(page);
    drawCrew(page);
    drawCast(page);
    drawPeople(page);
    drawRelated(page);
    drawFooter(page);

    // At most one callback waits, however many draws come before it runs. GTK does its layout and
    // drawing at a higher priority than a default idle callback, so new widgets normally have
    // their sizes by then.
    if (!afterFrame_.connected() && (!returnApplied_ || !episodeFocusApplied_)) {
        afterFrame_ = Glib::signal_idle().connect([this] {
            afterFirstFrame();
            // False removes the callback after one run; the next draw connects it again when
            // something is still to be settled.
            return false;
        });
    }
}

// Sets the sizes and texts of the header, then moves the overview and the bar to the place the
// width class gives them. The gutter is applied to the back bar, the poster row and the body
// alike, so their edges line up.
void DetailScreen::drawHeader(const Page& page) {
    const Strings& S = currentStrings();
    const bool wide = wideClass(page.widthClass);
    const int gutter = static_cast<int>(M::gutter(page.width));
    // From 720 px of width the header takes 72 % of the window's height within limits: a height of
    // 800 gives 576, 600 gives 432 raised to 460, and 1200 gives 864 cut to 820. Narrower windows
    // get a fixed 320.
    const int height = page.width >= 720 ? std::clamp(static_cast<int>(page.height * 0.72), 460, 820) : 320;
    header_.set_size_request(-1, height);
    bar_.setWindowWidth(page.width);
    bar_.set_margin_start(gutter);
    bar_.set_margin_end(gutter);
    bar_.set_margin_top(20);
    posterRow_.set_margin_start(gutter);
    posterRow_.set_margin_end(gutter);
    posterRow_.set_margin_bottom(24);
    body_.set_margin_start(gutter);
    body_.set_margin_end(gutter);

    const auto& metadata = page.metadata;
    std::string backdrop = metadata && metadata->backdropUrl ? *metadata->backdropUrl : artworkOf(page.item);
    backdrop_.setSource(backdrop, page.item.artSeed);
    // Without a picture the header stays dark rather than showing a placeholder across it.
    backdrop_.set_opacity(backdrop.empty() ? 0.0 : 1.0);
    poster_.setSource(metadata && metadata->posterUrl ? *metadata->posterUrl : artworkOf(page.item), page.item.artSeed);
    // The poster is 16 % of the window's width in wide classes: 1280 gives 204, hence 204 by 306,
    // and 2000 gives 320 cut to 260. Narrow classes use 96 by 144.
    const int posterWidth = wide ? std::clamp(static_cast<int>(page.width * 0.16), 160, 260) : 96;
    poster_.set_size_request(posterWidth, posterWidth * 3 / 2);
    poster_.set_visible(true);

    kind_.set_text(kindLabel(page.item.kind));
    title_.set_text(page.title);
    auto titleStyle = title_.get_style_context();
    // The size class depends on the window, so classes from the constructor or an earlier draw are
    // taken off before the new one is added; left in place they would pile up. The loop walks a
    // list returned by value, so removing classes on the way does not disturb it.
    for (const auto& cls : titleStyle->list_classes()) {
        if (cls.find("zuno-hero") == 0 || cls.find("zuno-headline") == 0) titleStyle->remove_class(cls);
    }
    titleStyle->add_class(wide ? theme::styleClass(type::hero) : theme::headlineClass(page.width));
    if (hasArabic(page.title)) {
        // Arabic letters join; spacing between them breaks the script.
        auto attributes = Pango::AttrList();
        auto spacing = Pango::Attribute::create_attr_letter_spacing(0);
        attributes.insert(spacing);
        title_.set_attributes(attributes);
    }

    std::vector<std::string> facts;
    if (metadata) {
        if (auto year = DetailRules::year(metadata->releaseDate)) facts.push_back(*year);
        // A title without genres adds an empty part here, which joined leaves out together with
        // its separator.
        facts.push_back(joined(metadata->genres, " · "));
        if (metadata->runtimeMinutes && *metadata->runtimeMinutes > 0) {
            facts.push_back(S.runtimeMinutes(*metadata->runtimeMinutes));
        }
        if (metadata->rating) facts.push_back(DetailRules::rating(*metadata->rating));
    }
    std::string line = joined(facts, "  ·  ");
    // The provider's subtitle stands in only when the metadata yields no fact at all; the two are
    // not mixed.
    if (line.empty() && !blank(page.item.subtitle.str())) line = page.item.subtitle.str();
    factsLine_.set_text(line);
    factsLine_.set_visible(!line.empty());

    const std::string tagline = metadata && metadata->tagline ? *metadata->tagline : "";
    tagline_.set_text(tagline);
    tagline_.set_visible(!blank(tagline));
    const std::string overview =
        metadata && !blank(metadata->overview) ? metadata->overview : page.item.description.str();
    overview_.set_text(overview);
    overview_.set_visible(!blank(overview));
    overviewLabel_.set_text(Glib::ustring(S.overview).uppercase());
    overviewLabel_.set_visible(!blank(overview));

    // Wide windows keep the overview and the bar in the header beside the poster; narrow ones
    // move them to the top of the body.
    Gtk::Box& aboutHome = wide ? facts_ : body_;
    // The parent is null on the first draw. Later the box moves only when the window crosses
    // between wide and narrow, so ordinary draws leave it in place. Taking it out of its parent
    // does not destroy it, because it is a member of the page.
    if (about_.get_parent() != &aboutHome) {
        if (auto* parent = about_.get_parent()) parent->remove(about_);
        aboutHome.pack_start(about_, Gtk::PACK_SHRINK);
        // In narrow windows the actions are put at position 0 after this, so they end up above the
        // overview. In wide ones position 3 lies behind the kind, the title and the line of facts,
        // and before the crew chips.
        if (!wide) body_.reorder_child(about_, 0);
        else facts_.reorder_child(about_, 3);
    }
    Gtk::Box& actionsHome = wide ? headerContent_ : body_;
    if (actions_.get_parent() != &actionsHome) {
        if (auto* parent = actions_.get_parent()) parent->remove(actions_);
        actionsHome.pack_start(actions_, Gtk::PACK_SHRINK);
        if (!wide) body_.reorder_child(actions_, 0);
    }
    actions_.set_margin_start(wide ? gutter : 0);
    actions_.set_margin_end(wide ? gutter : 0);
    actions_.set_margin_bottom(wide ? 28 : 0);
    about_.show_all();
    // show_all has just revealed the labels hidden further up, so their visibility has to be set a
    // second time.
    tagline_.set_visible(!blank(tagline));
    overview_.set_visible(!blank(overview));
    overviewLabel_.set_visible(!blank(overview));

    // The first three crew members sit under the overview in wide windows.
    headCrew_.set_visible(wide && metadata && !metadata->crew.empty());
}

// Lists the actions that fit the title, then compares a signature of them with the one last drawn
// and rebuilds the buttons only when it differs. The order of the list is the order handed to
// splitBar. The line with the remaining time is outside that test and is updated on every call.
void DetailScreen::drawBar(const Page& page) {
    const Strings& S = currentStrings();
    AppModel& model = context_.model();
    std::vector<DetailAction> actions;
    if (page.item.kind == ContentKind::SERIES) {
        if (page.continueEpisode) {
            const std::string code = episodeCodeOf(*page.continueEpisode);
            std::string label;
            // Three cases: the episode can be resumed, some episode has been played before, or the
            // series is untouched. The first two name the episode when it has a code.
            if (page.episodeProgress) label = code.empty() ? S.resume : S.resumeEpisode(code);
            else if (page.watchedAny) label = code.empty() ? S.playNextEpisode : S.playEpisode(code);
            else label = S.play;
            // Copied for the handler, since the Page is gone as soon as draw returns while the
            // button stays.
            const CatalogItem episode = *page.continueEpisode;
            const long long position = page.episodeProgress ? page.episodeProgress->positionMs : 0;
            actions.push_back({.id = "continue-series",
                               .label = label,
                               .icon = IconName::play,
                               .action = [&model, episode, position] { model.playEpisode(episode, position); },
                               .pinned = true,
                               .kind = ButtonKind::primary});
        }
    } else {
        // Without a resumable position this is 0, and the button plays from the beginning.
        const long long position = page.itemProgress ? page.itemProgress->positionMs : 0;
        actions.push_back({.id = "detail-play",
                           .label = page.itemProgress ? S.resumeAt(format::formatTime(position)) : S.play,
                           .icon = IconName::play,
                           .action = [&model, position] { model.play(position); },
                           .pinned = true,
                           .kind = ButtonKind::primary});
        if (page.itemProgress) {
            actions.push_back({.id = "detail-start-over",
                               .label = S.startOver,
                               .icon = IconName::restart,
                               .action = [&model] { model.play(0); },
                               .pinned = true});
        }
    }
    const CatalogItem item = page.item;
    actions.push_back({.id = "detail-favorite",
                       .label = page.favourite ? S.removeFavorite : S.addFavorite,
                       .icon = page.favourite ? IconName::starFilled : IconName::star,
                       .action = [&model, item] { model.toggleFavorite(item); },
                       .pinned = true});
    const auto& metadata = page.metadata;
    // The trailer, the TMDB page and the refresh are not pinned, so they are the ones splitBar may
    // move into the "more" menu when the slots run out.
    if (metadata && metadata->trailerUrl) {
        const std::string address = *metadata->trailerUrl;
        actions.push_back({.id = "detail-trailer",
                           .label = S.trailer,
                           .icon = IconName::film,
                           .action = [this, address] { openLink(address); }});
    }
    if (metadata) {
        const std::string address = metadataSiteTitleUrl(metadata->kind, metadata->tmdbId);
        actions.push_back({.id = "detail-tmdb",
                           .label = S.informationFromTmdb,
                           .icon = IconName::external,
                           .action = [this, address] { openLink(address); }});
    }
    if (page.item.kind == ContentKind::MOVIE || page.item.kind == ContentKind::SERIES) {
        actions.push_back({.id = "detail-refresh",
                           .label = S.refreshDetails,
                           .icon = IconName::refresh,
                           .action = [&model] { model.refreshDetails(std::nullopt, true); },
                           .enabled = !page.detailsLoading && !page.metadataLoading,
                           .alwaysIcon = true});
    }

    // Rebuilt only when what it shows changes; the focused button keeps the focus.
    std::string signature = std::string(name(page.widthClass)) + (page.downloadShown ? "+d" : "");
    // A trailing minus marks a disabled action. The refresh action is disabled while details or
    // metadata load, so the bar is rebuilt when loading starts and again when it ends.
    for (const auto& action : actions) signature += "|" + action.id + ":" + action.label + (action.enabled ? "" : "-");
    // Only whether a download exists and whether it is complete enters the signature, because the
    // cancel button beside it depends on exactly that.
    std::optional<Download> download = page.downloadsOffered ? model.downloadFor(page.item.id.str()) : std::nullopt;
    signature += download ? "|dl" + std::string(isCompleted(*download) ? "c" : "p") : "";
    if (page.item.kind == ContentKind::SERIES) {
        // The offer of the season download is worked out from the season shown, so a change of
        // season must rebuild the bar as well.
        signature += "|s" + (page.season ? std::to_string(*page.season) : std::string("all"));
    }
    if (signature != drawnBar_) {
        std::string focusedName;
        Gtk::Widget* focus = context_.window().get_focus();
        // The focus can sit on a widget inside the bar's control, such as the button of the "more"
        // menu, so ancestors count too. The name is kept rather than the pointer, because the
        // widgets are destroyed below and the new ones carry the same names.
        for (auto& widget : barWidgets_) {
            if (focus != nullptr && (focus == widget.get() || focus->is_ancestor(*widget))) focusedName = widget->get_name();
        }
        drawnBar_ = signature;
        for (auto& widget : barWidgets_) actionRow_.remove(*widget);
        barWidgets_.clear();
        const auto split = DetailRules::splitBar(actions, page.widthClass, page.downloadShown);
        // barWidgets_ owns the widgets and actionRow_ only shows them, which is why a rebuild
        // removes each one from the row before the vector is cleared. The id set as the name is
        // what finds the focus again.
        const auto add = [&](std::unique_ptr<Gtk::Widget> widget, const std::string& id) {
            widget->set_name(id);
            actionRow_.pack_start(*widget, Gtk::PACK_SHRINK);
            widget->show_all();
            barWidgets_.push_back(std::move(widget));
        };
        const auto button = [&](const DetailAction& action) {
            auto made = std::make_unique<MButton>(action.label, action.action,
                                                  MButton::Options{.kind = action.kind,
                                                                   .icon = action.icon,
                                                                   .size = ButtonSize::large,
                                                                   .iconOnly = DetailRules::iconOnly(action, page.widthClass),
                                                                   .enabled = action.enabled});
            add(std::move(made), action.id);
        };
        // The download control follows the pinned actions, before what may overflow.
        bool downloadPlaced = false;
        // Called before each action that is not pinned and once more after the loop. The flag
        // makes only the first call count, and the last one covers a bar in which every visible
        // action is pinned.
        const auto placeDownload = [&] {
            if (downloadPlaced || !page.downloadShown) return;
            downloadPlaced = true;
            const auto form = page.widthClass == WidthClass::compact ? DownloadActionButton::Form::compact
                                                                     : DownloadActionButton::Form::wide;
            Gtk::Window& window = context_.window();
            if (page.downloadsOffered) {
                auto control = std::make_unique<DownloadActionButton>(form, [&model, &window, item] {
                    onDownloadControl(model, window, item, std::nullopt);
                });
                control->setDisplay(downloadDisplay(model, item.id.str()));
                add(std::move(control), "detail-download");
                if (download && !isCompleted(*download)) {
                    // The handler keeps its own copy, because the optional it comes from ends with
                    // this call.
                    const Download held = *download;
                    add(std::make_unique<DownloadCancelButton>([&model, &window, held] { cancelDownload(model, window, held); }),
                        "detail-download-cancel");
                }
            } else {
                auto control = std::make_unique<DownloadSeasonButton>(
                    [&model, item](const std::vector<CatalogItem>& episodes) { model.download(episodes, item); },
                    [&model] { model.showDownloads(); });
                control->setOffer(DownloadViewRules::season(page.episodes, page.season, [&model](const std::string& id) {
                    return model.downloadFor(id);
                }));
                add(std::move(control), "detail-download");
            }
        };
        for (const auto& action : split.visible) {
            if (!action.pinned) placeDownload();
            button(action);
        }
        placeDownload();
        if (!split.overflow.empty()) {
            std::vector<MoreAction> more;
            for (const auto& action : split.overflow) {
                more.push_back({.key = action.id,
                                .label = action.label,
                                .icon = action.icon,
                                .action = action.action,
                                .enabled = action.enabled,
                                .kind = std::nullopt});
            }
            add(std::make_unique<MoreActions>(std::move(more), S.moreActions,
                                              DetailRules::compactMore(page.widthClass, page.downloadShown),
                                              ButtonKind::glass, true),
                "detail-more");
        }
        for (auto& widget : barWidgets_) {
            if (!focusedName.empty() && widget->get_name() == focusedName) {
                // The "more" control wraps a button, and it is this inner button that has to take
                // the focus.
                if (auto* more = dynamic_cast<MoreActions*>(widget.get()); more && more->button()) more->button()->grab_focus();
                else widget->grab_focus();
            }
        }
    }

    // A position can be resumable while the duration is unknown; a bar and remaining minutes would
    // then mean nothing, so the line is hidden.
    const bool resume = page.itemProgress && page.itemProgress->durationMs > 0;
    resumeLine_.set_visible(resume);
    if (resume) {
        resumeBar_.setValue(Progress::fractionWatched(*page.itemProgress));
        // A position past the stated duration counts as nothing left. Minutes are rounded down:
        // 90,000 ms left shows 1, and anything under a minute shows 0.
        const long long left = std::max(0LL, page.itemProgress->durationMs - page.itemProgress->positionMs);
        minutesLeft_.set_text(S.minutesLeft(static_cast<int>(left / 60000)));
    }
}

void DetailScreen::drawStates(const Page& page) {
    const Strings& S = currentStrings();
    fetching_.set_visible(page.metadataLoading);
    // An error from an earlier attempt is hidden while a new one runs, so it does not stand beside
    // the loading text.
    metadataError_.set_visible(page.metadataError.has_value() && !page.metadataLoading);
    if (page.metadataError) metadataError_.set_text(*page.metadataError);
    detailsBar_.set_visible(page.detailsLoading);
    if (!page.detailsError) {
        detailsError_.set_visible(false);
        return;
    }
    // Made with the first error and kept for later ones; the page owns it, and the banner gets it
    // as its action.
    if (!retry_) {
        retry_ = std::make_unique<MButton>(S.retry, [&model = context_.model()] { model.refreshDetails(std::nullopt, true); },
                                           MButton::Options{.kind = ButtonKind::secondary, .icon = IconName::refresh});
    }
    retry_->setEnabled(!page.detailsLoading);
    if (auto* banner = dynamic_cast<MBanner*>(detailsBanner_.get()); banner == nullptr) {
        auto made = std::make_unique<MBanner>(Tone::error, S.detailsErrorTitle, *page.detailsError);
        made->setAction(*retry_);
        detailsError_.pack_start(*made, Gtk::PACK_SHRINK);
        detailsBanner_ = std::move(made);
    }
    detailsError_.show_all();
    detailsError_.set_visible(true);
}

// Draws the season chips, filters the episodes by season and feeds the rail. The rail fills its
// tiles later, as they come near the view, and fillEpisode then reads episodeWidth_,
// episodeDownloads_, seriesItem_ and shownEpisodes_; these must therefore be set before the rail
// is updated.
void DetailScreen::drawEpisodes(const Page& page) {
    const Strings& S = currentStrings();
    const bool series = page.item.kind == ContentKind::SERIES;
    episodeSection_.set_visible(series);
    if (!series) return;

    const auto seasons = SeriesRules::seasons(page.episodes);
    const bool chips = seasons.size() >= 2;
    seasonChips_.set_visible(chips);
    // Holds the chosen season and the size of each one: season 2 chosen, with 10 and 8 episodes,
    // gives "2|1:10|2:8". A new episode or another choice changes it, and other redraws leave the
    // chips and their focus alone.
    std::string signature = page.season ? std::to_string(*page.season) : "all";
    for (const auto& [season, count] : seasons) signature += "|" + std::to_string(season) + ":" + std::to_string(count);
    if (chips && signature != drawnSeasons_) {
        drawnSeasons_ = signature;
        clear(seasonChips_);
        auto* all = Gtk::manage(new MChip(S.allEpisodesCount(static_cast<int>(page.episodes.size())), !page.season,
                                          [this] { chooseSeason(std::nullopt); }));
        all->set_name("season-all");
        seasonChips_.pack_start(*all, Gtk::PACK_SHRINK);
        for (const auto& [season, count] : seasons) {
            const int number = season;
            auto* chip = Gtk::manage(new MChip(S.seasonEpisodesCount(season, count), page.season == season,
                                               [this, number] { chooseSeason(number); }));
            chip->set_name("season-" + std::to_string(season));
            seasonChips_.pack_start(*chip, Gtk::PACK_SHRINK);
        }
        seasonChips_.show_all();
    }
    downloadHint_.set_visible(!page.m3u);
    noEpisodes_.set_visible(page.episodes.empty());
    episodes_.set_visible(!page.episodes.empty());

    std::vector<CatalogItem> shown;
    for (const auto& episode : page.episodes) {
        // Uses the same seasonOf as the chips, so an episode without a season number is counted
        // and shown under season 1 and the number on a chip matches the tiles.
        if (!page.season || SeriesRules::seasonOf(episode) == *page.season) shown.push_back(episode);
    }
    std::vector<std::string> keys;
    keys.reserve(shown.size());
    // The keys run in the same order as shownEpisodes_, so an index the rail hands back is valid
    // for both.
    for (const auto& episode : shown) keys.push_back(episodeKey(episode));
    // 21 % of the window's width within limits: 1280 gives 268, 900 gives 189 raised to 208, and
    // 1600 gives 336 cut to 304.
    episodeWidth_ = std::clamp(static_cast<int>(page.width * 0.21), 208, 304);
    episodeDownloads_ = !page.m3u;
    seriesItem_ = page.item;
    shownEpisodes_ = std::move(shown);
    episodes_.setInset(0);
    // The rail makes an episode's tile and download controls only as it comes near the view,
    // so a series of hundreds of episodes builds, lays out and asks pictures for a screenful;
    // it starts around the episode the page opens at.
    std::size_t start = 0;
    if (const auto id = railStartId()) {
        for (std::size_t i = 0; i < shownEpisodes_.size(); ++i) {
            if (shownEpisodes_[i].id == *id) start = i;
        }
    }
    // Set before update, so that the first build already makes the tiles around this index and not
    // those at the start.
    episodes_.setStartIndex(start);
    episodes_.update(
        keys, episodeWidth_,
        [](std::size_t) -> std::unique_ptr<Gtk::Widget> { return std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8); },
        [this](Gtk::Widget& widget, std::size_t index) {
            // The slot was made as a box by the function above, which the cast relies on. The
            // episode is read from the member at the time of binding, not from a copy taken in
            // this draw.
            auto& slot = static_cast<Gtk::Box&>(widget);
            slot.set_name(episodeKey(shownEpisodes_[index]));
            fillEpisode(slot, shownEpisodes_[index]);
        });
}

// Works from the model and not from a Page, because afterFirstFrame calls it as well. Both
// candidates must be among the shown episodes: with season 2 chosen and the episode to continue
// with in season 1, there is no id and the rail starts at its first tile.
std::optional<std::string> DetailScreen::railStartId() const {
    const AppState& state = context_.model().state();
    const auto present = [&](const std::string& id) {
        return std::any_of(shownEpisodes_.begin(), shownEpisodes_.end(), [&](const auto& e) { return e.id == id; });
    };
    if (state.detail.focusEpisodeId && present(*state.detail.focusEpisodeId)) return state.detail.focusEpisodeId;
    if (auto next = SeriesRules::continueEpisode(state.detail.episodes, context_.model().profileProgress());
        next && present(next->id.str())) {
        return next->id.str();
    }
    return std::nullopt;
}

// Runs for an empty slot and again for one already filled: widgets are made only where they are
// missing, then bound to the episode. Children are found by position, the tile first and the row
// of download controls second, so another widget must not be packed before them; afterFirstFrame
// also takes the first child for the tile.
void DetailScreen::fillEpisode(Gtk::Box& slot, const CatalogItem& episode) {
    const Strings& S = currentStrings();
    AppModel& model = context_.model();
    auto children = slot.get_children();
    ArtTile* tile = children.empty() ? nullptr : static_cast<ArtTile*>(children.front());
    if (tile == nullptr) {
        tile = Gtk::manage(new ArtTile(ArtTile::Shape::landscape, episodeWidth_, true));
        tile->setArtwork(context_.artwork());
        slot.pack_start(*tile, Gtk::PACK_SHRINK);
        if (episodeDownloads_) slot.pack_start(*Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8)), Gtk::PACK_SHRINK);
        slot.show_all();
        // The list read above is from before the packing, so it has to be read again.
        children = slot.get_children();
    }
    const auto progress = progressOf(model.profileProgress(), episode);
    const bool finished = progress && SeriesRules::finished(*progress);
    std::string stateText;
    if (finished) stateText = S.watched;
    else if (progress && progress->positionMs > 0) stateText = S.inProgress;
    std::optional<double> fraction;
    // A finished episode shows a full bar, although its position may be only at 95 %.
    if (finished) fraction = 1.0;
    else if (progress && progress->positionMs > 0) fraction = Progress::fractionWatched(*progress);
    tile->setWidth(episodeWidth_);
    tile->bind({.title = episode.title.str(),
                .artwork = artworkOf(episode),
                .seed = episode.artSeed,
                .progress = fraction,
                .finished = finished,
                .caption = episodeCodeOf(episode),
                .subtitle = episode.subtitle.str(),
                .state = stateText});
    tile->setAccessibleLabel(joined({episode.title.str(), episode.subtitle.str(), stateText}, ", "));
    tile->set_name(episodeKey(episode));
    // The handler needs its own copy, since shownEpisodes_ is replaced on the next draw.
    const CatalogItem chosen = episode;
    tile->setPrimaryAction([&model, chosen] { model.selectEpisode(chosen); });
    // Without downloads the slot holds just the tile, and there is nothing more to fill.
    if (children.size() < 2) return;

    auto& controls = *static_cast<Gtk::Box*>(children[1]);
    Gtk::Window& window = context_.window();
    const CatalogItem series = seriesItem_;
    const auto download = model.downloadFor(episode.id.str());
    // The row follows the same scheme as the slot: the download button first, the cancel button
    // second and only while it is needed.
    auto parts = controls.get_children();
    auto* button = parts.empty() ? nullptr : dynamic_cast<DownloadActionButton*>(parts.front());
    if (button == nullptr) {
        button = Gtk::manage(new DownloadActionButton(
            DownloadActionButton::Form::episode,
            [&model, &window, chosen, series] { onDownloadControl(model, window, chosen, series); }, episode.title.str()));
        controls.pack_start(*button, Gtk::PACK_SHRINK);
        button->show_all();
    }
    button->setDisplay(downloadDisplay(model, episode.id.str()));
    // A completed download has nothing left to cancel, so the second button exists only between
    // the start and the end of a download.
    const bool cancel = download && !isCompleted(*download);
    parts = controls.get_children();
    if (cancel && parts.size() < 2) {
        const std::string id = episode.id.str();
        auto* cancelButton = Gtk::manage(new DownloadCancelButton(
            [&model, &window, id] {
                // Looked up again at the press: the download may have ended or changed since the
                // button was made, and then the current one counts or nothing happens.
                if (auto current = model.downloadFor(id)) cancelDownload(model, window, *current);
            },
            episode.title.str()));
        controls.pack_start(*cancelButton, Gtk::PACK_SHRINK);
        cancelButton->show_all();
    } else if (!cancel && parts.size() >= 2) {
        controls.remove(*parts[1]);
        delete parts[1];
    }
}

// Makes a chip for each crew member in the body and, in wide windows, a second set for the first
// three in the header.
void DetailScreen::drawCrew(const Page& page) {
    const Strings& S = currentStrings();
    // Gives the reference below something that outlives the call when there is no metadata, and
    // spares a copy of the list when there is.
    static const std::vector<MediaCredit> none;
    const auto& crew = page.metadata ? page.metadata->crew : none;
    crewSection_.set_visible(!crew.empty());
    // The width belongs in the signature because the header chips exist only in wide windows;
    // without it they would be missing after the window is widened.
    std::string signature = std::to_string(crew.size()) + (wideClass(page.widthClass) ? "w" : "n");
    for (const auto& member : crew) signature += "|" + crewKey(member) + member.name;
    // Leaving early keeps the existing chips, and with them the focus one of them may hold.
    if (signature == drawnCrew_) return;
    drawnCrew_ = signature;
    clear(crewChips_);
    clear(headCrew_);
    AppModel& model = context_.model();
    const auto chip = [&](const MediaCredit& member) {
        auto* made = Gtk::manage(new MChip(format::isolate(member.name) + "  ›  " + S.crewRole(member.role), false,
                                           [this, &model, member] {
                                               openFrom(crewKey(member), [&model, member] { model.openPerson(member); });
                                           }));
        made->set_size_request(108, -1);
        return made;
    };
    for (const auto& member : crew) {
        auto* made = chip(member);
        made->set_name(crewKey(member));
        crewChips_.pack_start(*made, Gtk::PACK_SHRINK);
    }
    if (wideClass(page.widthClass)) {
        for (std::size_t i = 0; i < std::min<std::size_t>(3, crew.size()); ++i) {
            auto* made = chip(crew[i]);
            // The prefix keeps this name apart from that of the same person's chip in the body. A
            // press on either saves the plain crewKey, so on return widgetForKey finds the chip in
            // the body.
            made->set_name("head-" + crewKey(crew[i]));
            headCrew_.pack_start(*made, Gtk::PACK_SHRINK);
        }
    }
    crewChips_.show_all();
    headCrew_.show_all();
}

// Gives the rail a key for each member, one function that makes an empty tile and one that fills
// it. Everything that depends on the person is in the second, so a tile can be filled again for
// another one.
void DetailScreen::drawCast(const Page& page) {
    const Strings& S = currentStrings();
    static const std::vector<MediaCredit> none;
    const auto& cast = page.metadata ? page.metadata->cast : none;
    cast_.set_visible(!cast.empty());
    cast_.setTitle(S.topBilledCast);
    std::vector<std::string> keys;
    keys.reserve(cast.size());
    for (const auto& member : cast) keys.push_back(castKey(member));
    const int width = static_cast<int>(kPortraitWidth * PosterSizeRules::scale(page.posterSize));
    const double captionScale = posterCaptionScale(page.posterSize);
    AppModel& model = context_.model();
    ArtworkService* artwork = context_.artwork();
    cast_.setInset(0);
    // Binds run again as tiles scroll near: they hold the cast they show.
    auto members = std::make_shared<const std::vector<MediaCredit>>(cast);
    cast_.update(
        keys, width,
        [width, captionScale, artwork](std::size_t) {
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::portrait, width, true, captionScale);
            tile->setArtwork(artwork);
            tile->show_all();
            return tile;
        },
        [this, &model, members, width, captionScale](Gtk::Widget& widget, std::size_t index) {
            auto& tile = static_cast<ArtTile&>(widget);
            const MediaCredit& member = (*members)[index];
            // The tile may have been made when another poster size was set, so its width and
            // caption scale are set on each bind and not only when it is made.
            tile.setWidth(width);
            tile.setCaptionScale(captionScale);
            tile.bind({.title = format::isolate(member.name) + "  ›",
                       .artwork = member.profileUrl.value_or(""),
                       .seed = member.id,
                       .subtitle = member.role});
            tile.setAccessibleLabel(currentStrings().personTitlesLabel(member.name));
            tile.set_name(castKey(member));
            tile.setPrimaryAction([this, &model, member] {
                openFrom(castKey(member), [&model, member] { model.openPerson(member); });
            });
        });
}

namespace {

// Poster tiles of matched titles in a rail: the credit's poster stands in for missing artwork.
void drawTitles(Rail& rail, const std::vector<FilmographyTitle>& titles, const std::string& keyPrefix, int width,
                double captionScale, ArtworkService* artwork, bool captions,
                const std::function<void(const std::string&, const FilmographyTitle&)>& open) {
    std::vector<std::string> keys;
    keys.reserve(titles.size());
    // The same title can stand in several rails of the page. The prefix keeps the keys apart, so
    // that widgetForKey, which searches the rails one after another, returns to the rail the user
    // left from.
    for (const auto& title : titles) keys.push_back(keyPrefix + title.item.id.str());
    rail.setInset(0);
    // The bind runs again as tiles scroll near: it holds the titles it shows.
    auto shown = std::make_shared<const std::vector<FilmographyTitle>>(titles);
    rail.update(
        keys, width,
        [width, captionScale, artwork](std::size_t) {
            auto tile = std::make_unique<ArtTile>(ArtTile::Shape::poster, width, true, captionScale);
            tile->setArtwork(artwork);
            tile->show_all();
            return tile;
        },
        [shown, keyPrefix, width, captionScale, captions, open](Gtk::Widget& widget, std::size_t index) {
            auto& tile = static_cast<ArtTile&>(widget);
            const FilmographyTitle& title = (*shown)[index];
            std::string art = artworkOf(title.item);
            if (art.empty() && title.credit.posterUrl) art = *title.credit.posterUrl;
            // Set on each bind for the same reason as in drawCast: the poster size may have
            // changed since the tile was made.
            tile.setWidth(width);
            tile.setCaptionScale(captionScale);
            tile.bind({.title = title.item.title.str(),
                       .artwork = art,
                       .seed = title.item.artSeed,
                       .caption = captions ? creditCaption(title.credit) : std::string()});
            const std::string key = keyPrefix + title.item.id.str();
            tile.set_name(key);
            // The key, the title and the callback are copied into the action, which stays on the
            // tile after this call has ended.
            tile.setPrimaryAction([open, key, title] { open(key, title); });
        });
}

}  // namespace

// Keeps one rail for each person and reuses them by position, adding or dropping rails only at the
// end. people_ and seeAll_ run in parallel: entry i of both belongs to row i, so they must grow
// and shrink together.
void DetailScreen::drawPeople(const Page& page) {
    const Strings& S = currentStrings();
    AppModel& model = context_.model();
    peopleRails_.set_visible(!page.people.empty());
    while (people_.size() > page.people.size()) {
        // The rail leaves its box before the vector destroys it.
        peopleRails_.remove(*people_.back());
        people_.pop_back();
        seeAll_.pop_back();
    }
    while (people_.size() < page.people.size()) {
        people_.push_back(std::make_unique<Rail>(""));
        // A placeholder that keeps the two lists equally long; the loop below makes the button,
        // because only there the person is known.
        seeAll_.push_back(nullptr);
        peopleRails_.pack_start(*people_.back(), Gtk::PACK_SHRINK);
        people_.back()->show_all();
    }
    const int width = static_cast<int>(kPosterWidth * PosterSizeRules::scale(page.posterSize));
    for (std::size_t i = 0; i < page.people.size(); ++i) {
        const DetailPeopleRow& row = page.people[i];
        Rail& rail = *people_[i];
        const std::string name = format::isolate(row.credit.name);
        rail.setTitle(row.isDirector ? S.moreFrom(name) : S.moreWith(name));
        const MediaCredit credit = row.credit;
        const std::string seeAllKey = "see-all-" + std::to_string(credit.id);
        // A reused rail may now stand for another person. The button's action holds the credit it
        // was made with, so it is replaced when the id in its name no longer fits and kept
        // otherwise, along with its focus.
        if (!seeAll_[i] || seeAll_[i]->get_name() != seeAllKey) {
            seeAll_[i] = std::make_unique<MButton>(S.seeAll, [this, &model, credit, seeAllKey] {
                openFrom(seeAllKey, [&model, credit] { model.openPerson(credit); });
            }, MButton::Options{.kind = ButtonKind::ghost, .icon = IconName::chevronRight});
            seeAll_[i]->set_name(seeAllKey);
            rail.setEndButton(*seeAll_[i]);
            seeAll_[i]->show_all();
        }
        drawTitles(rail, row.titles, "more-" + std::to_string(credit.id) + "-", width,
                   posterCaptionScale(page.posterSize), context_.artwork(), true,
                   [this, &model](const std::string& key, const FilmographyTitle& title) {
                       openFrom(key, [&model, title] { model.selectPersonTitle(title); });
                   });
    }
}

// Matches rails to rows by position in the same way as drawPeople, without the buttons at the end.
void DetailScreen::drawRelated(const Page& page) {
    const Strings& S = currentStrings();
    AppModel& model = context_.model();
    relatedRails_.set_visible(!page.related.empty());
    while (related_.size() > page.related.size()) {
        relatedRails_.remove(*related_.back());
        related_.pop_back();
    }
    while (related_.size() < page.related.size()) {
        related_.push_back(std::make_unique<Rail>(""));
        relatedRails_.pack_start(*related_.back(), Gtk::PACK_SHRINK);
        related_.back()->show_all();
    }
    const int width = static_cast<int>(kPosterWidth * PosterSizeRules::scale(page.posterSize));
    for (std::size_t i = 0; i < page.related.size(); ++i) {
        const RelatedRow& row = page.related[i];
        // Only this id has a title of its own; every other row is headed as a suggestion.
        related_[i]->setTitle(row.id == "similar-titles" ? S.similarTitles : S.youMayAlsoLike);
        // A row without titles keeps its rail, hidden, so that the positions of the rails and the
        // rows still agree.
        related_[i]->set_visible(!row.titles.empty());
        drawTitles(*related_[i], row.titles, row.id + "-title-", width, posterCaptionScale(page.posterSize),
                   context_.artwork(), false, [this, &model](const std::string& key, const FilmographyTitle& title) {
                       const CatalogItem item = title.item;
                       openFrom(key, [&model, item] { model.selectLinkedTitle(item); });
                   });
    }
}

void DetailScreen::drawFooter(const Page& page) {
    const Strings& S = currentStrings();
    // The TMDB logo and notice belong to the metadata and disappear when there is none; the
    // provider's line stays in every case.
    attribution_.set_visible(page.metadata.has_value());
    providerLibrary_.set_text(S.providerLibrary(name(page.item.kind)));
    nextEpisode_->set_visible(page.nextEpisode.has_value());
    if (page.nextEpisode) nextEpisode_->setLabel(S.nextEpisodeTitle(page.nextEpisode->title.str()));
}

// The key is saved before `open` runs, since that call can lead away from this page. It is stored
// under the id of the title, where update finds it when a page for the same title is made again.
void DetailScreen::openFrom(const std::string& key, const std::function<void()>& open) {
    context_.model().setReturnFocus("detail:" + itemId_, key);
    open();
}

void DetailScreen::openLink(const std::string& address) { openWebAddress(context_.window(), address); }

// Finds a control by the key that openFrom saved. Null means that no such control exists at the
// moment, for instance because its rail has not loaded yet, and afterFirstFrame then decides
// whether to wait. Episode tiles are not searched; they are reached through focusEpisodeId.
Gtk::Widget* DetailScreen::widgetForKey(const std::string& key) {
    if (auto* widget = cast_.tileFor(key)) return widget;
    for (auto& rail : people_) {
        if (auto* widget = rail->tileFor(key)) return widget;
    }
    for (auto& rail : related_) {
        if (auto* widget = rail->tileFor(key)) return widget;
    }
    for (auto& button : seeAll_) {
        if (button && button->get_name() == key) return button.get();
    }
    for (auto* chip : crewChips_.get_children()) {
        if (chip->get_name() == key) return chip;
    }
    return nullptr;
}

// Remembers the position only when the scroll was carried out; the handler on the scroll
// adjustment compares against it to tell whether the user has scrolled since.
void DetailScreen::centre(Gtk::Widget& widget) {
    if (centreInScroll(scroll_, column_, widget)) centredAt_ = scroll_.get_vadjustment()->get_value();
}

// Settles two things on their own flags: the control to return to (returnApplied_) and the focus
// episode (episodeFocusApplied_). While a wanted widget is missing and something still loads, its
// flag stays open and a later draw brings the callback back; once loading is over it is given up.
// Without that end, every draw would go on scheduling the callback.
void DetailScreen::afterFirstFrame() {
    // A page that is not on show leaves both flags as they are, so a later draw tries again.
    if (!get_mapped()) return;
    const AppState& state = context_.model().state();
    const bool loading = state.detail.detailsLoading || state.detail.metadataLoading;
    Gtk::Widget* episodeTile = nullptr;
    std::optional<std::string> focusId = state.detail.focusEpisodeId;
    const bool series = state.detail.selected && state.detail.selected->kind == ContentKind::SERIES;
    if (series && episodes_.size() > 0) {
        // The rail starts at the focus episode (else the one to continue with) on its first build.
        const std::optional<std::string> startId = railStartId();
        // Done once: scrolling again on a later run would undo what the user has scrolled since.
        if (!railPlaced_ && startId) {
            for (std::size_t i = 0; i < episodes_.size(); ++i) {
                // The prefix is written out here and below, so it has to match the keys that
                // episodeKey gives the rail in drawEpisodes.
                if (episodes_.keyAt(i) == "episode-" + *startId) {
                    railPlaced_ = true;
                    episodes_.scrollToIndex(i);
                }
            }
        }
        if (focusId) episodeTile = episodes_.tileFor("episode-" + *focusId);
    }
    if (!returnApplied_ && returnKey_) {
        if (Gtk::Widget* target = widgetForKey(*returnKey_)) {
            returnApplied_ = true;
            target->grab_focus();
            centre(*target);
            // From here on the handler in the constructor keeps the control in the middle while
            // the rails above it are still growing.
            centred_ = target;
        } else if (!loading) {
            // Everything has loaded and the control is still not there, so the search ends and the
            // focus is left alone.
            returnApplied_ = true;
        }
    } else if (!returnApplied_) {
        returnApplied_ = true;
        // Without a saved key the page starts at the first button of the bar: the play button, or
        // the favourite button for a series that has no episodes yet.
        if (!barWidgets_.empty()) barWidgets_.front()->grab_focus();
    }
    if (!episodeFocusApplied_ && series && focusId) {
        if (episodeTile != nullptr) {
            episodeFocusApplied_ = true;
            auto children = static_cast<Gtk::Box*>(episodeTile)->get_children();
            // The rail's tile is the slot box that fillEpisode filled; its first child is the one
            // that takes the focus.
            Gtk::Widget* tile = children.empty() ? episodeTile : children.front();
            // A saved control goes before the focus episode, so the episode takes the focus only
            // when there was nothing to return to.
            if (!returnKey_) tile->grab_focus();
            centre(*tile);
        } else if (!loading) {
            // Loading is over and the episode is not in the rail, so there is nothing left to wait
            // for.
            episodeFocusApplied_ = true;
        }
    } else if (!series || !focusId) {
        // With no series or no focus episode there is nothing to place; closing the flag lets draw
        // stop scheduling the callback.
        episodeFocusApplied_ = true;
    }
}

}  // namespace zuno
