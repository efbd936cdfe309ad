#pragma once

// Gamepads: reads Linux input event devices and turns sticks, hats and buttons into ordinary
// key events (arrows, Enter, Escape, Tab, Page Up/Down, play/pause, Menu) injected into the key
// path of the focused window, marked as game-button keys. Devices are found and lost while
// running (a scan every 3 seconds). The device and capability roots are injectable so tests can
// feed recorded events through a pipe. Main loop only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <giomm/cancellable.h>
#include <giomm/inputstream.h>

#include "base/event_loop.h"

namespace zuno {

enum class GamepadAction { up, down, left, right, enter, escape, tab, shift, pageUp, pageDown,
                           playPause, menu };

class Gamepads {
public:
    struct Roots {
        std::string devices = "/dev/input";
        std::string sysfs = "/sys/class/input";
    };
    // Delivers one synthetic key: down (repeat: a held key's repeat) or up.
    enum class Phase { down, repeat, up };
    using Injector = std::function<void(GamepadAction, Phase)>;

    // Without an injector, keys go to the focused toplevel window.
    Gamepads(Roots roots, Injector injector);
    Gamepads();
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Scans now and every 3 seconds from then on.
    void start();
    // One discovery pass.
    void scan();
    // The window lost (false) or regained (true) focus.
    void setWindowFocused(bool focused);

    // Handles raw event records of a device (24-byte records; a partial one is kept).
    void feed(const std::string& device, const std::uint8_t* bytes, std::size_t size);
    // Forgets a device as if its stream had ended.
    void lose(const std::string& device);

    std::size_t deviceCount() const { return devices_.size(); }
    bool holding(GamepadAction action) const;

    // The capability rule: "key" capability words (most significant first); a gamepad has bit 48
    // of the fifth word from the end (key code 304). Four words or fewer is never a gamepad.
    static bool isGamepad(const std::string& keyCapabilities);
    // Stick scaling: 2·(v − min)/(max − min) − 1 clamped to −1..1; 0 when min ≥ max.
    static double scaleAxis(int value, int min, int max);

    // The key of an action (GDK keyval).
    static unsigned keyval(GamepadAction action);

private:
    struct Device;

    void open(const std::string& name);
    void readNext(const std::string& name);
    void handle(Device& device, std::uint16_t type, std::uint16_t code, std::int32_t value);
    void stickRule(Device& device);
    void hatAxis(Device& device, int& current, int next, GamepadAction negative, GamepadAction positive);
    void hold(const std::string& tag, GamepadAction action, bool pressed);
    void pressOnce(GamepadAction action);
    void release(GamepadAction action);
    void inject(GamepadAction action, Phase phase);
    void injectIntoWindow(GamepadAction action, Phase phase);

    Roots roots_;
    Injector injector_;
    bool enabled_ = true;
    std::map<std::string, std::unique_ptr<Device>> devices_;
    std::map<GamepadAction, std::set<std::string>> sources_;
    std::map<GamepadAction, Timer> repeats_;
    std::set<GamepadAction> pressed_;  // keys we reported down and not yet up
    Timer scanTimer_;
};

// Starts the one watcher of the program (start-up calls it once).
Gamepads& watchGamepads();

}  // namespace zuno
