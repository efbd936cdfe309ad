// Messages and progress that screens update in place: a state message whose texts, tone and icon
// change without rebuilding it, and a progress ring that turns only while it has no value.

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "support/window_input.h"
#include "ui/controls/progress_ring.h"
#include "ui/controls/state_message.h"
#include "ui/controls/tone.h"

namespace zuno {
namespace {

TEST(StateMessage, TextsToneAndIconChangeInPlaceAndAreAnnounced) {
    StateMessage message(Tone::neutral, IconName::search, "No results", "");
    EXPECT_EQ(message.icon(), IconName::search) << "any icon, not only the tone's";
    EXPECT_EQ(message.get_accessible()->get_name(), "No results");

    message.setBody("Try another word.");
    EXPECT_EQ(message.get_accessible()->get_name(), "No results. Try another word.");
    message.setTone(Tone::error);
    EXPECT_EQ(message.icon(), IconName::search) << "an icon of its own stays with another tone";

    StateMessage toned(Tone::neutral, "Loading failed", "Body");
    toned.setTone(Tone::warning);
    EXPECT_EQ(toned.icon(), toneIcon(Tone::warning)) << "the tone's own icon follows the tone";
    toned.setTitle("Still failing");
    toned.setBody("");
    EXPECT_EQ(toned.get_accessible()->get_name(), "Still failing");
}

TEST(ProgressRing, TurnsOnlyOnScreenAndOnlyWithoutAValue) {
    Gtk::Window window;
    ProgressRing ring(26);
    window.add(ring);
    ring.setValue(std::nullopt);
    EXPECT_FALSE(ring.turning()) << "not on screen yet";
    test::showWindow(window, 100, 100);
    EXPECT_TRUE(ring.turning());
    ring.setValue(1.7);
    EXPECT_FALSE(ring.turning());
    EXPECT_EQ(ring.value(), 1.0) << "clamped";
    ring.setValue(std::nullopt);
    window.hide();
    EXPECT_FALSE(ring.turning()) << "no frames for a hidden ring";
}

}  // namespace
}  // namespace zuno
