// The download controls on a real window: accessible names in every form, what each runs,
// and the top bar button's count and label.

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/window.h>

#include "ui/controls/download_action_button.h"
#include "ui/controls/download_cancel_button.h"
#include "ui/controls/download_season_button.h"
#include "ui/controls/downloads_button.h"
#include "support/window_input.h"
#include "support/window_queries.h"

namespace zuno {
namespace {

using test::accessibleName;

// Puts the download buttons in a real GTK window and checks their accessible names, their sizes
// and the callbacks they run. The controls are packed and the window shown first, because
// allocated sizes and key input need a laid-out, visible window. States are then pushed in through
// setters and read back as names, visibility or width. The callbacks only change local counters or
// a list, which are declared before the buttons so that they outlive them.
TEST(DownloadControlsTest, ActionButtonsNameTheirStateAndRunTheirAction) {
    Gtk::Window window;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 10);
    int runs = 0;
    DownloadActionButton wide(DownloadActionButton::Form::wide, [&] { ++runs; });
    DownloadActionButton compact(DownloadActionButton::Form::compact, [&] { ++runs; });
    DownloadActionButton episode(DownloadActionButton::Form::episode, [&] { ++runs; }, "Pilot");
    for (Gtk::Widget* w : {static_cast<Gtk::Widget*>(&wide), static_cast<Gtk::Widget*>(&compact),
                           static_cast<Gtk::Widget*>(&episode)})
        column.pack_start(*w, Gtk::PACK_SHRINK);
    window.add(column);
    test::showWindow(window);

    EXPECT_EQ(accessibleName(wide), "Download");
    EXPECT_EQ(accessibleName(episode), "Download · Pilot");
    const DownloadDisplay downloading{IconName::pauseLine, "Downloading 40%", DownloadTone::normal, 0.4};
    wide.setDisplay(downloading);
    compact.setDisplay(downloading);
    episode.setDisplay(downloading, true);
    EXPECT_EQ(accessibleName(wide), "Downloading 40%");
    EXPECT_EQ(accessibleName(compact), "Downloading 40%") << "the compact form's label is its name only";
    EXPECT_EQ(accessibleName(episode), "Downloading 40% · Pilot");
    EXPECT_EQ(wide.get_allocated_height(), 50);
    EXPECT_EQ(compact.get_allocated_width(), 50);
    EXPECT_EQ(episode.get_allocated_width(), 44);

    // The key goes to whichever widget has the focus, so the episode form must take it first for
    // Return to run its action.
    episode.grab_focus();
    test::sendKey(window, GDK_KEY_Return);
    EXPECT_EQ(runs, 1);
    wide.clicked();
    EXPECT_EQ(runs, 2);
}

TEST(DownloadControlsTest, SeasonAndCancelButtons) {
    Gtk::Window window;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 10);
    // Keeps one size per call, so a single comparison covers both how often the queue callback ran
    // and how many episodes it got.
    std::vector<std::size_t> queued;
    int shown = 0;
    DownloadSeasonButton season([&](const std::vector<CatalogItem>& items) { queued.push_back(items.size()); },
                                [&] { ++shown; });
    int cancels = 0;
    DownloadCancelButton cancel([&] { ++cancels; }, "Pilot");
    DownloadCancelButton plain([&] { ++cancels; });
    column.pack_start(season, Gtk::PACK_SHRINK);
    column.pack_start(cancel, Gtk::PACK_SHRINK);
    column.pack_start(plain, Gtk::PACK_SHRINK);
    window.add(column);
    test::showWindow(window);

    // The offer's kind decides which callback a click runs: queue hands over the offered episodes,
    // downloading calls the second callback instead.
    season.setOffer({SeasonDownload::Kind::queue, IconName::download, "Download season 1", {CatalogItem{}, CatalogItem{}}});
    season.clicked();
    season.setOffer({SeasonDownload::Kind::downloading, IconName::clock, "Downloading 1 of 2", {}});
    EXPECT_EQ(accessibleName(season), "Downloading 1 of 2");
    season.clicked();
    season.setOffer({SeasonDownload::Kind::queue, IconName::download, "Download season 5", {}});
    season.clicked();  // nothing to queue: disabled
    // Only the first click queued anything. Had the empty offer gone through, the list would read
    // 2, 0.
    EXPECT_EQ(queued, (std::vector<std::size_t>{2}));
    EXPECT_EQ(shown, 1);

    EXPECT_EQ(accessibleName(cancel), "Cancel download, Pilot");
    EXPECT_EQ(accessibleName(plain), "Cancel download");
    EXPECT_EQ(cancel.get_allocated_width(), 44);
    EXPECT_EQ(cancel.get_allocated_height(), 44);
    cancel.clicked();
    EXPECT_EQ(cancels, 1);
}

TEST(DownloadControlsTest, TheTopBarButtonCountsThePendingAndHidesItsLabelWhenNarrow) {
    Gtk::Window window;
    Gtk::Box column(Gtk::ORIENTATION_VERTICAL, 10);
    int opened = 0;
    DownloadsButton button([&] { ++opened; });
    column.pack_start(button, Gtk::PACK_SHRINK);
    window.add(column);
    test::showWindow(window);

    EXPECT_EQ(accessibleName(button), "Downloads");
    EXPECT_FALSE(button.ring().get_visible());
    // Measured with the label showing and before any count is set, as the width the narrow form is
    // compared with.
    const int wideWidth = button.get_allocated_width();
    // The arguments are the pending count, the transferred share and the window width.
    button.setState(3, 0.5, 1280);
    EXPECT_EQ(accessibleName(button), "Downloads · 3");
    EXPECT_TRUE(button.ring().get_visible());
    EXPECT_EQ(button.ring().value(), 0.5);
    // The transferred share not known yet: the ring turns without a value.
    button.setState(3, std::nullopt, 1280);
    test::settle();
    EXPECT_TRUE(button.ring().turning());
    EXPECT_EQ(button.get_tooltip_text(), "Downloads");
    button.setState(3, 0.5, 600);
    // The condition never holds, so this waits out the full 50 ms, giving the narrower button time
    // to be laid out before its width is read.
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_LT(button.get_allocated_width(), wideWidth) << "no label below 640";
    // Hiding the label must not take the count from the accessible name.
    EXPECT_EQ(accessibleName(button), "Downloads · 3");
    // With nothing pending the ring is hidden, although a missing share would otherwise make it
    // turn.
    button.setState(0, std::nullopt, 600);
    EXPECT_EQ(accessibleName(button), "Downloads");
    EXPECT_FALSE(button.ring().get_visible());
    button.clicked();
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace zuno
