// Gamepad input: the capability rule, stick hysteresis, hat and stick sharing a direction, hold
// and repeat, long press, device loss and window blur, with a recording injector; and a real
// window steered by events written into a pipe that stands in for the device file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>

#include "support/temp_dir.h"
#include "support/window_input.h"
#include "ui/controls/m_button.h"
#include "ui/gamepad/gamepads.h"
#include "ui/input/input_mode.h"

namespace zuno {
namespace {

using Phase = Gamepads::Phase;
using Action = GamepadAction;

std::vector<std::uint8_t> record(std::uint16_t type, std::uint16_t code, std::int32_t value) {
    std::vector<std::uint8_t> bytes(24, 0);
    std::memcpy(bytes.data() + 16, &type, 2);
    std::memcpy(bytes.data() + 18, &code, 2);
    std::memcpy(bytes.data() + 20, &value, 4);
    return bytes;
}

struct Recorder {
    std::vector<std::pair<Action, Phase>> keys;
    Gamepads pads{Gamepads::Roots{"/nonexistent", "/nonexistent"},
                  [this](Action action, Phase phase) { keys.emplace_back(action, phase); }};

    void send(const std::string& device, std::uint16_t type, std::uint16_t code, std::int32_t value) {
        auto bytes = record(type, code, value);
        pads.feed(device, bytes.data(), bytes.size());
    }
    // Stick position as raw axis values in the default range, then a sync.
    void stick(double x, double y) {
        send("event3", 3, 0, static_cast<std::int32_t>((x + 1) / 2 * 65535 - 32768));
        send("event3", 3, 1, static_cast<std::int32_t>((y + 1) / 2 * 65535 - 32768));
        send("event3", 0, 0, 0);
    }
    std::size_t count(Action action, Phase phase) const {
        std::size_t n = 0;
        for (const auto& key : keys) n += key.first == action && key.second == phase;
        return n;
    }
};

TEST(Gamepads, CapabilityWordsDecideWhatIsAGamepad) {
    const struct {
        const char* text;
        bool gamepad;
    } rows[] = {
        {"7cdb000000000000 0 0 0 0\n", true},        // a pad as the kernel lists it (bit 48 set)
        {"7cda000000000000 0 0 0 0\n", false},       // bit 48 clear
        {"1000000000000 0 0 0 0", true},             // bit 48 alone
        {"ffff 1000000000000 0 0 0 0", true},        // more words: still the fifth from the end
        {"1000000000000 0 0 0 0 0", false},          // the fifth from the end is 0 here
        {"1000000000000 0 0 0", false},              // four words: never
        {"", false},
        {"zz 0 0 0 0", false},
    };
    for (const auto& row : rows) EXPECT_EQ(Gamepads::isGamepad(row.text), row.gamepad) << row.text;
    EXPECT_DOUBLE_EQ(Gamepads::scaleAxis(255, 0, 255), 1);
    EXPECT_DOUBLE_EQ(Gamepads::scaleAxis(0, 0, 255), -1);
    EXPECT_DOUBLE_EQ(Gamepads::scaleAxis(5, 10, 10), 0);
    EXPECT_DOUBLE_EQ(Gamepads::scaleAxis(-99999, -32768, 32767), -1);
}

TEST(Gamepads, StickHysteresisAndSharedDirections) {
    Recorder r;
    r.stick(0.4, 0);
    EXPECT_TRUE(r.keys.empty()) << "0.4 from rest does nothing";
    r.stick(0.6, 0);
    EXPECT_EQ(r.count(Action::right, Phase::down), 1u);
    r.stick(0.4, 0);
    EXPECT_TRUE(r.pads.holding(Action::right)) << "back to 0.4 keeps it held";
    // The hat presses the same direction; the stick letting go does not release it.
    r.send("event3", 3, 16, 1);
    r.stick(0.1, 0);
    EXPECT_TRUE(r.pads.holding(Action::right));
    EXPECT_EQ(r.count(Action::right, Phase::up), 0u);
    r.send("event3", 3, 16, 0);
    EXPECT_EQ(r.count(Action::right, Phase::up), 1u);
    EXPECT_EQ(r.count(Action::right, Phase::down), 1u);
    // Vertical wins when larger; zero counts as down.
    r.stick(0.2, -0.8);
    EXPECT_TRUE(r.pads.holding(Action::up));
}

TEST(Gamepads, HeldDirectionRepeatsAndReleasesOnceSouthLongPressOpensTheMenu) {
    Recorder r;
    r.send("event3", 1, 545, 1);  // pad down
    test::waitUntil([] { return false; }, std::chrono::milliseconds(700));
    r.send("event3", 1, 545, 0);
    ASSERT_FALSE(r.keys.empty());
    EXPECT_EQ(r.keys.front(), std::make_pair(Action::down, Phase::down));
    EXPECT_EQ(r.keys.back(), std::make_pair(Action::down, Phase::up));
    EXPECT_EQ(r.count(Action::down, Phase::down), 1u);
    EXPECT_EQ(r.count(Action::down, Phase::up), 1u);
    EXPECT_GE(r.count(Action::down, Phase::repeat), 1u) << "repeats start while held";
    r.send("event3", 1, 545, 2);  // the kernel's own repeat is ignored
    EXPECT_EQ(r.count(Action::down, Phase::down), 1u);

    r.keys.clear();
    r.send("event3", 1, 304, 1);
    test::waitUntil([] { return false; }, std::chrono::milliseconds(700));
    r.send("event3", 1, 304, 0);
    EXPECT_EQ(r.count(Action::menu, Phase::down), 1u);
    EXPECT_EQ(r.count(Action::enter, Phase::down), 0u) << "a long press does not also activate";
    r.send("event3", 1, 304, 1);
    r.send("event3", 1, 304, 0);
    EXPECT_EQ(r.count(Action::enter, Phase::down), 1u);

    r.keys.clear();
    r.send("event3", 1, 314, 1);  // select: Shift+Tab
    const std::vector<std::pair<Action, Phase>> shiftTab{{Action::shift, Phase::down}, {Action::tab, Phase::down},
                                                         {Action::tab, Phase::up}, {Action::shift, Phase::up}};
    EXPECT_EQ(r.keys, shiftTab);
}

TEST(Gamepads, UnpluggingOrLosingTheWindowReleasesHeldKeys) {
    Recorder r;
    r.send("event3", 1, 546, 1);
    r.send("event4", 1, 547, 1);
    r.pads.lose("event3");
    EXPECT_EQ(r.count(Action::left, Phase::up), 1u);
    EXPECT_TRUE(r.pads.holding(Action::right)) << "another pad's key stays held";
    r.pads.setWindowFocused(false);
    EXPECT_EQ(r.count(Action::right, Phase::up), 1u);
    r.send("event4", 1, 547, 0);
    r.send("event4", 1, 310, 1);
    EXPECT_EQ(r.count(Action::pageUp, Phase::down), 0u) << "disabled while the window is away";
    r.pads.setWindowFocused(true);
    EXPECT_FALSE(r.pads.holding(Action::right)) << "nothing is pressed again";
}

TEST(Gamepads, EventsFromAPipeSteerTheWindowInGamepadMode) {
    test::TempDir root;
    std::filesystem::create_directories(root / "dev");
    std::filesystem::create_directories(root / "sys/event9/device/capabilities");
    std::filesystem::create_directories(root / "sys/event8/device/capabilities");
    std::ofstream(root / "sys/event9/device/capabilities/key") << "7cdb000000000000 0 0 0 0\n";
    std::ofstream(root / "sys/event8/device/capabilities/key") << "ffffffff 0 0 0 0\n";  // a keyboard
    const auto fifo = root / "dev/event9";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(root / "dev/event8");
    std::ofstream(root / "dev/mouse0");
    // Keep a writer open so the reader never sees end of stream between writes.
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);

    Gtk::Window window;
    Gtk::Box row(Gtk::ORIENTATION_HORIZONTAL, 10);
    int activated = 0;
    MButton first("First", [] {}), second("Second", [&] { ++activated; });
    row.pack_start(first, Gtk::PACK_SHRINK);
    row.pack_start(second, Gtk::PACK_SHRINK);
    row.set_valign(Gtk::ALIGN_START);
    window.add(row);
    test::showWindow(window);
    first.grab_focus();
    test::sendClick(window, 700, 500);

    Gamepads pads(Gamepads::Roots{(root / "dev").string(), (root / "sys").string()}, {});
    pads.scan();
    EXPECT_EQ(pads.deviceCount(), 1u) << "only the device with the south button";
    auto write = [&](std::uint16_t type, std::uint16_t code, std::int32_t value) {
        auto bytes = record(type, code, value);
        ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), 24);
    };
    write(1, 547, 1);  // pad right
    write(1, 547, 0);
    ASSERT_TRUE(test::waitUntil([&] { return second.has_focus(); }));
    EXPECT_TRUE(InputMode::gamepadNavigation());
    EXPECT_TRUE(InputMode::keyboardNavigation());
    write(1, 304, 1);  // south: activate
    write(1, 304, 0);
    EXPECT_TRUE(test::waitUntil([&] { return activated == 1; }));

    write(1, 546, 1);  // hold left, then unplug
    ASSERT_TRUE(test::waitUntil([&] { return pads.holding(GamepadAction::left); }));
    ::close(writer);
    EXPECT_TRUE(test::waitUntil([&] { return pads.deviceCount() == 0; }));
    EXPECT_FALSE(pads.holding(GamepadAction::left));
}

}  // namespace
}  // namespace zuno
