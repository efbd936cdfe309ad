/*
 * Builds the modal card for one downloaded movie and carries out its buttons. The constructor
 * reads the movie's progress for the active profile once, and that one answer decides the watched
 * bar, the time left, the label of the main button and whether Start over exists. Playing closes
 * the card and hands the download to the model, with or without a start position; removal goes
 * through a confirmation that closes the card once it is done. The card lives on the heap and
 * deletes itself, so nobody holds an owning pointer.
 */
#include "ui/screens/downloaded_movie_dialog.h"

#include <memory>
#include <optional>

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "state/app_model.h"
#include "ui/controls/download_display.h"
#include "ui/controls/download_view_rules.h"
#include "ui/controls/eyebrow.h"
#include "ui/controls/label_style.h"
#include "ui/controls/m_button.h"
#include "ui/controls/media_art.h"
#include "ui/controls/modal_card.h"
#include "ui/controls/progress_bar_m.h"
#include "ui/screens/download_actions.h"
#include "ui/screens/download_rows.h"
#include "ui/screens/screen_context.h"
#include "ui/strings/strings.h"
#include "ui/theme/palette.h"

namespace zuno {
namespace {

constexpr int dialogMaxWidth = 560;
constexpr int posterWidth = 150;

// The card and what it holds; deleted by the card itself on the loop turn after it closes.
class DownloadedMovieCard : public ModalCard {
public:
    DownloadedMovieCard(ScreenContext& context, const Download& download)
        : ModalCard(context.window(), DownloadViewRules::displayTitle(download), dialogMaxWidth), model_(context.model()),
          download_(download) {
        const Strings& s = currentStrings();
        const auto progress = downloadProgress(model_, download);
        // The record is tested before it is dereferenced; the later uses of *progress sit behind
        // resumable, which implies a record.
        const bool resumable = progress && Progress::canResume(*progress);
        setLeading(eyebrow_);
        // Posters are 2 : 3, so a width of 150 asks for a height of 225.
        poster_.set_size_request(posterWidth, posterWidth * 3 / 2);
        poster_.setSource(download.artworkUrl.value_or(""), javaHashCode(download.title));
        poster_.set_valign(Gtk::ALIGN_START);
        row_.pack_start(poster_, Gtk::PACK_SHRINK);
        const std::string size = sizeText(download.totalBytes);
        meta_.set_text(download.kind == ContentKind::MOVIE ? s.downloadMovieMeta(size) : size);
        styleLabel(meta_, type::body, true);
        texts_.pack_start(meta_, Gtk::PACK_SHRINK);
        if (resumable) {
            watchedBar_.setValue(Progress::fractionWatched(*progress));
            texts_.pack_start(watchedBar_, Gtk::PACK_SHRINK);
            left_.set_text(s.minutesLeft(DownloadViewRules::minutesLeft(*progress)));
            styleLabel(left_, type::caption, true);
            texts_.pack_start(left_, Gtk::PACK_SHRINK);
        }
        texts_.set_valign(Gtk::ALIGN_CENTER);
        row_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
        body().pack_start(row_, Gtk::PACK_SHRINK);
        // No position leaves the starting point to the model, while Start over passes an explicit
        // 0, so the two must stay distinct although both call play().
        play_ = std::make_unique<MButton>(
            resumable ? s.resume : s.play, [this] { play(std::nullopt); },
            MButton::Options{.kind = ButtonKind::primary, .icon = IconName::play, .size = ButtonSize::large});
        buttons_.pack_start(*play_, Gtk::PACK_SHRINK);
        if (resumable) {
            startOver_ = std::make_unique<MButton>(
                s.startOver, [this] { play(0); },
                MButton::Options{.kind = ButtonKind::secondary, .icon = IconName::restart, .size = ButtonSize::large});
            buttons_.pack_start(*startOver_, Gtk::PACK_SHRINK);
        }
        // Asked over this card, which closes once the download is gone.
        remove_ = std::make_unique<MButton>(
            s.downloadRemove, [this] { confirmRemoveDownload(model_, *this, download_.id, [this] { close(); }); },
            MButton::Options{.kind = ButtonKind::destructive, .icon = IconName::trash, .size = ButtonSize::large});
        buttons_.pack_start(*remove_, Gtk::PACK_SHRINK);
        buttons_.set_margin_top(12);
        body().pack_start(buttons_, Gtk::PACK_SHRINK);
        present(play_.get());
    }

private:
    // The members are still there after close(), since the card is deleted on a later loop turn
    // and not inside that call.
    void play(std::optional<long long> position) {
        close();
        model_.playDownload(download_, position);
    }

    AppModel& model_;
    // A copy, because the buttons use it when the constructor's reference may be long gone.
    Download download_;
    Eyebrow eyebrow_{currentStrings().downloadedEyebrow, palette::success, true};
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 20};
    MediaArt poster_{12};
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Label meta_, left_;
    ProgressBarM watchedBar_{0.0, 4, palette::accent, palette::line};
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 12};
    // startOver_ stays null for a movie that cannot be resumed.
    std::unique_ptr<MButton> play_, startOver_, remove_;
};

}  // namespace

Gtk::Window* openDownloadedMovie(ScreenContext& context, const Download& download) {
    return new DownloadedMovieCard(context, download);
}

}  // namespace zuno
