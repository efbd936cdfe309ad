#include "ui/screens/downloaded_movie_dialog.h"

#include <algorithm>
#include <optional>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "base/event_loop.h"
#include "state/app_model.h"
#include "ui/controls/download_view_rules.h"
#include "ui/controls/eyebrow.h"
#include "ui/controls/m_button.h"
#include "ui/controls/media_art.h"
#include "ui/controls/progress_bar_m.h"
#include "ui/screens/download_actions.h"
#include "ui/screens/download_rows.h"
#include "ui/screens/screen_context.h"
#include "ui/strings/strings.h"
#include "ui/theme/palette.h"
#include "ui/theme/theme.h"

namespace zuno {
namespace {

constexpr int dialogMaxWidth = 560;
constexpr int posterWidth = 150;

class DownloadedMovieDialog : public Gtk::Window {
public:
    DownloadedMovieDialog(ScreenContext& context, const Download& download)
        : Gtk::Window(Gtk::WINDOW_TOPLEVEL), context_(context), download_(download),
          eyebrow_(currentStrings().downloadedEyebrow, palette::success, true),
          watchedBar_(0.0, 4, palette::accent, palette::line) {
        const Strings& s = currentStrings();
        AppModel& model = context.model();
        const auto progress = downloadProgress(model, download);
        const bool resumable = progress && Progress::canResume(*progress);

        set_transient_for(context.window());
        set_modal(true);
        set_decorated(false);
        set_resizable(false);
        set_type_hint(Gdk::WINDOW_TYPE_HINT_DIALOG);
        set_position(Gtk::WIN_POS_CENTER_ON_PARENT);
        set_title(download.title);
        box_.get_style_context()->add_class("zuno-dialog");
        box_.set_size_request(std::min(dialogMaxWidth, std::max(300, context.window().get_width() - 64)), -1);

        poster_.set_size_request(posterWidth, posterWidth * 3 / 2);
        poster_.setSource(download.artworkUrl.value_or(""), javaHashCode(download.title));
        poster_.set_valign(Gtk::ALIGN_START);
        row_.pack_start(poster_, Gtk::PACK_SHRINK);
        title_.set_text(DownloadViewRules::displayTitle(download));
        title_.set_xalign(0);
        title_.set_line_wrap(true);
        title_.set_max_width_chars(24);
        title_.get_style_context()->add_class(theme::styleClass(type::headlineSmall));
        title_.get_accessible()->set_role(Atk::ROLE_HEADING);
        const std::string size = formatBytes(download.totalBytes);
        meta_.set_text(download.kind == ContentKind::MOVIE ? s.downloadMovieMeta(size) : size);
        meta_.set_xalign(0);
        meta_.get_style_context()->add_class("zuno-secondary-text");
        texts_.pack_start(eyebrow_, Gtk::PACK_SHRINK);
        texts_.pack_start(title_, Gtk::PACK_SHRINK);
        texts_.pack_start(meta_, Gtk::PACK_SHRINK);
        if (resumable) {
            watchedBar_.setValue(Progress::fractionWatched(*progress));
            texts_.pack_start(watchedBar_, Gtk::PACK_SHRINK);
            left_.set_text(s.minutesLeft(DownloadViewRules::minutesLeft(*progress)));
            left_.set_xalign(0);
            left_.get_style_context()->add_class(theme::styleClass(type::caption));
            left_.get_style_context()->add_class("zuno-secondary-text");
            texts_.pack_start(left_, Gtk::PACK_SHRINK);
        }
        row_.pack_start(texts_, Gtk::PACK_EXPAND_WIDGET);
        box_.pack_start(row_, Gtk::PACK_SHRINK);

        play_ = std::make_unique<MButton>(resumable ? s.resume : s.play, [this] { play(std::nullopt); },
                                          MButton::Options{.kind = ButtonKind::primary, .icon = IconName::play,
                                                           .size = ButtonSize::large});
        buttons_.pack_start(*play_, Gtk::PACK_SHRINK);
        if (resumable) {
            startOver_ = std::make_unique<MButton>(s.startOver, [this] { play(0); },
                                                   MButton::Options{.kind = ButtonKind::secondary,
                                                                    .icon = IconName::restart, .size = ButtonSize::large});
            buttons_.pack_start(*startOver_, Gtk::PACK_SHRINK);
        }
        remove_ = std::make_unique<MButton>(s.downloadRemove, [this] { removeDownload(); },
                                            MButton::Options{.kind = ButtonKind::destructive, .icon = IconName::trash,
                                                             .size = ButtonSize::large});
        buttons_.pack_start(*remove_, Gtk::PACK_SHRINK);
        buttons_.set_margin_top(12);
        box_.pack_start(buttons_, Gtk::PACK_SHRINK);
        add(box_);
        get_accessible()->set_role(Atk::ROLE_DIALOG);
        get_accessible()->set_name(download.title);
        signal_key_press_event().connect(
            [this](GdkEventKey* event) {
                if (event->keyval != GDK_KEY_Escape && event->keyval != GDK_KEY_Back) return false;
                close();
                return true;
            },
            false);
        signal_delete_event().connect([this](GdkEventAny*) {
            close();
            return true;
        });
        show_all();
        play_->grab_focus();
    }

private:
    void close() {
        if (closed_) return;
        closed_ = true;
        hide();
        // Deleted on the next loop turn: closing may come from inside one of our handlers.
        closing_ = Timer::once(0, [this] { delete this; });
    }

    void play(std::optional<long long> position) {
        AppModel& model = context_.model();
        const Download download = download_;
        close();
        model.playDownload(download, position);
    }

    // Asked over this dialog; it closes once the download is removed.
    void removeDownload() { confirmRemoveDownload(context_.model(), *this, download_.id, [this] { close(); }); }

    ScreenContext& context_;
    Download download_;
    bool closed_ = false;
    Timer closing_;
    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 14};
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 20};
    MediaArt poster_{12};
    Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 8};
    Eyebrow eyebrow_;
    Gtk::Label title_, meta_, left_;
    ProgressBarM watchedBar_;
    Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 12};
    std::unique_ptr<MButton> play_, startOver_, remove_;
};

}  // namespace

Gtk::Window* openDownloadedMovie(ScreenContext& context, const Download& download) {
    return new DownloadedMovieDialog(context, download);
}

}  // namespace zuno
