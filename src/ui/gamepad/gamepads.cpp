/*
 * Turns game controllers into key events for the application's window. A repeating scan finds
 * devices, each opened device gets an asynchronous read loop, and handle maps the records to
 * actions that are either held or pressed once. sources_ keeps the tags holding an action, so a
 * held action goes down with its first holder and up with its last. Output leaves through inject,
 * to the injector if one was given and otherwise to a window of the application. Losing a device
 * or the window's focus releases what was held.
 */
#include "ui/gamepad/gamepads.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <gdk/gdk.h>
#include <gdk/gdkkeysyms.h>
#include <giomm/unixinputstream.h>
#include <gtk/gtk.h>

#include "ui/input/input_mode.h"

namespace zuno {

namespace {

// Bytes in one input record: 16 that feed skips, then a 2-byte type, a 2-byte code and a 4-byte
// value.
constexpr std::size_t kRecord = 24;
constexpr int kSouth = 304;
constexpr int kSelect = 314;

struct AxisRange {
    int min = -32768;
    int max = 32767;
};

// Decides twice: handle holds these actions instead of pressing them once, and hold gives them a
// repeat timer. Shift is held as well but is not listed, so it does not repeat.
bool isDirectionOrPage(GamepadAction action) {
    switch (action) {
    case GamepadAction::up:
    case GamepadAction::down:
    case GamepadAction::left:
    case GamepadAction::right:
    case GamepadAction::pageUp:
    case GamepadAction::pageDown:
        return true;
    default:
        return false;
    }
}

// Button codes and what they do; held actions repeat, the others are pressed once.
std::optional<GamepadAction> buttonAction(int code) {
    // kSouth and kSelect are missing here because handle deals with them before this lookup.
    // Unknown codes give none and are ignored.
    switch (code) {
    case 305: return GamepadAction::escape;
    case 307: return GamepadAction::tab;
    case 308: return GamepadAction::tab;
    case 310: return GamepadAction::pageUp;
    case 311: return GamepadAction::pageDown;
    case 315: return GamepadAction::playPause;
    case 544: return GamepadAction::up;
    case 545: return GamepadAction::down;
    case 546: return GamepadAction::left;
    case 547: return GamepadAction::right;
    default: return std::nullopt;
    }
}

// An unreadable file gives empty text, which isGamepad rejects.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Stick range of axes 0 and 1 from the kernel; the default range when either is unknown.
std::pair<AxisRange, AxisRange> stickRange(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    AxisRange ranges[2];
    bool ok = true;
    for (int axis = 0; axis < 2 && ok; ++axis) {
        std::int32_t info[6] = {};
        ok = ::ioctl(fd, 0x80184500UL + (axis + 64), info) >= 0;
        if (ok) ranges[axis] = AxisRange{info[1], info[2]};
    }
    ::close(fd);
    if (!ok) return {};
    return {ranges[0], ranges[1]};
}

}  // namespace

// What one controller needs between records: unprocessed bytes, the last stick position from -1 to
// 1, the hat's signs and the action the stick holds. The south timer's callback keeps a reference
// to this object, so its address must not change; devices_ therefore holds it by pointer.
struct Gamepads::Device {
    std::string name;
    AxisRange xRange, yRange;
    Glib::RefPtr<Gio::InputStream> stream;
    Glib::RefPtr<Gio::Cancellable> cancellable;
    std::vector<std::uint8_t> buffer;
    double x = 0, y = 0;
    int hatX = 0, hatY = 0;
    std::optional<GamepadAction> stickAction;
    Timer southTimer;
    bool longPress = false;
};

Gamepads::Gamepads(Roots roots, Injector injector)
    : roots_(std::move(roots)), injector_(std::move(injector)) {}

Gamepads::Gamepads() : Gamepads(Roots{}, Injector{}) {}

// Reads still under way finish later, when this object may be gone. Their callbacks own a
// reference to the cancellable and return on finding it cancelled, before they touch `this`.
Gamepads::~Gamepads() {
    for (auto& [name, device] : devices_) {
        if (device->cancellable) device->cancellable->cancel();
    }
}

bool Gamepads::isGamepad(const std::string& keyCapabilities) {
    std::string text = keyCapabilities;
    const auto begin = text.find_first_not_of(" \t\r\n");
    const auto end = text.find_last_not_of(" \t\r\n");
    if (begin == std::string::npos) return false;
    text = text.substr(begin, end - begin + 1);
    std::vector<std::string> words;
    std::size_t start = 0;
    while (true) {
        const auto space = text.find(' ', start);
        words.push_back(text.substr(start, space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    if (words.size() <= 4) return false;
    // Words count from the end, 64 bits each, so the fifth from last covers bits 256 to 319. Bit
    // 48 in it is 256 + 48 = 304, the code in kSouth. With four words or fewer there is no bit
    // that high.
    const std::string& word = words[words.size() - 5];
    // At most 16 hexadecimal digits fit in 64 bits, so together with the digit check below
    // std::stoull cannot throw.
    if (word.empty() || word.size() > 16) return false;
    for (char ch : word)
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
    const unsigned long long bits = std::stoull(word, nullptr, 16);
    return ((bits >> 48) & 1) != 0;
}

// Maps min to -1 and max to 1: in the range 0 to 255, the value 255 gives 1 and 128 gives about
// 0.004. An empty range gives 0 instead of a division by zero, and the casts come first so that
// max - min cannot overflow an int.
double Gamepads::scaleAxis(int value, int min, int max) {
    if (min >= max) return 0;
    const double position = 2.0 * (static_cast<double>(value) - min) / (static_cast<double>(max) - min) - 1;
    return std::clamp(position, -1.0, 1.0);
}

unsigned Gamepads::keyval(GamepadAction action) {
    switch (action) {
    case GamepadAction::up: return GDK_KEY_Up;
    case GamepadAction::down: return GDK_KEY_Down;
    case GamepadAction::left: return GDK_KEY_Left;
    case GamepadAction::right: return GDK_KEY_Right;
    case GamepadAction::enter: return GDK_KEY_Return;
    case GamepadAction::escape: return GDK_KEY_Escape;
    case GamepadAction::tab: return GDK_KEY_Tab;
    case GamepadAction::shift: return GDK_KEY_Shift_L;
    case GamepadAction::pageUp: return GDK_KEY_Page_Up;
    case GamepadAction::pageDown: return GDK_KEY_Page_Down;
    case GamepadAction::playPause: return GDK_KEY_AudioPlay;
    case GamepadAction::menu: return GDK_KEY_Menu;
    }
    return GDK_KEY_VoidSymbol;
}

void Gamepads::start() {
    scan();
    // Repeated scans pick up controllers plugged in later, and lost ones that return, since lose
    // removes their names from devices_.
    scanTimer_ = Timer::every(3000, [this] { scan(); });
}

void Gamepads::scan() {
    std::error_code error;
    std::filesystem::directory_iterator it(roots_.devices, error);
    if (error) return;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("event", 0) != 0 || devices_.count(name) != 0) continue;
        const auto capabilities = std::filesystem::path(roots_.sysfs) / name / "device" / "capabilities" / "key";
        if (!isGamepad(readText(capabilities))) continue;
        // Prove access first; a device we may not read is tried again on the next scan.
        const std::string path = entry.path().string();
        const int probe = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) continue;
        ::close(probe);
        open(name);
    }
}

void Gamepads::open(const std::string& name) {
    const std::string path = (std::filesystem::path(roots_.devices) / name).string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    auto device = std::make_unique<Device>();
    device->name = name;
    const auto [x, y] = stickRange(path);
    device->xRange = x;
    device->yRange = y;
    // The true hands the descriptor to the stream, which closes it; nothing here may close fd
    // after this line.
    device->stream = Gio::UnixInputStream::create(fd, true);
    device->cancellable = Gio::Cancellable::create();
    // Stored before readNext, which looks the device up by name.
    devices_[name] = std::move(device);
    readNext(name);
}

// Starts one read, whose callback feeds the bytes and calls readNext again. The name is captured
// rather than the Device, which may be erased while the read waits; if feed led to its loss, the
// lookup here fails and the loop ends.
void Gamepads::readNext(const std::string& name) {
    auto found = devices_.find(name);
    if (found == devices_.end()) return;
    Device& device = *found->second;
    auto stream = device.stream;
    auto cancellable = device.cancellable;
    stream->read_bytes_async(
        4096,
        [this, name, stream, cancellable](Glib::RefPtr<Gio::AsyncResult>& result) {
            if (cancellable->is_cancelled()) return;  // the watcher or the device is gone
            Glib::RefPtr<Glib::Bytes> bytes;
            try {
                bytes = stream->read_bytes_finish(result);
            } catch (const Glib::Error&) {
                lose(name);
                return;
            }
            gsize size = 0;
            const auto* data = bytes ? static_cast<const std::uint8_t*>(bytes->get_data(size)) : nullptr;
            if (data == nullptr || size == 0) {
                lose(name);  // end of stream: unplugged
                return;
            }
            feed(name, data, size);
            readNext(name);
        },
        cancellable);
}

void Gamepads::feed(const std::string& name, const std::uint8_t* bytes, std::size_t size) {
    auto found = devices_.find(name);
    if (found == devices_.end()) {
        // Fed directly (tests): a device with the default range.
        auto device = std::make_unique<Device>();
        device->name = name;
        found = devices_.emplace(name, std::move(device)).first;
    }
    Device& device = *found->second;
    // A read may stop inside a record, so leftovers wait in the buffer: 60 bytes yield two records
    // and keep 12 for the next call.
    device.buffer.insert(device.buffer.end(), bytes, bytes + size);
    std::size_t offset = 0;
    while (device.buffer.size() - offset >= kRecord) {
        const std::uint8_t* record = device.buffer.data() + offset + 16;
        std::uint16_t type, code;
        std::int32_t value;
        // Copied out because the buffer gives no alignment guarantee for wider types.
        std::memcpy(&type, record, 2);
        std::memcpy(&code, record + 2, 2);
        std::memcpy(&value, record + 4, 4);
        offset += kRecord;
        handle(device, type, code, value);
        // Looked up by name because `device` may be a dangling reference by now.
        if (devices_.count(name) == 0) return;  // lost while handling
    }
    device.buffer.erase(device.buffer.begin(), device.buffer.begin() + static_cast<long>(offset));
}

void Gamepads::handle(Device& device, std::uint16_t type, std::uint16_t code, std::int32_t value) {
    if (type == 1) {
        if (value == 2) return;  // the kernel's own auto-repeat
        const bool pressed = value == 1;
        // The outcome depends on how long the button is down. Released after 200 ms, it cancels
        // the timer and sends enter; held for 700 ms, the timer has sent menu at 600 and the
        // release finds nothing pending.
        if (code == kSouth) {
            if (pressed) {
                device.longPress = false;
                device.southTimer = Timer::once(600, [this, &device] {
                    device.longPress = true;
                    pressOnce(GamepadAction::menu);
                });
            } else if (device.southTimer.pending()) {
                device.southTimer.cancel();
                pressOnce(GamepadAction::enter);
            }
            return;
        }
        if (code == kSelect) {
            if (pressed) {
                // Shift has to be held while tab is injected, because injectIntoWindow takes the
                // shift state from pressed_. The tag needs no device name, as it is removed within
                // the same call.
                hold("shiftTab", GamepadAction::shift, true);
                pressOnce(GamepadAction::tab);
                hold("shiftTab", GamepadAction::shift, false);
            }
            return;
        }
        const auto action = buttonAction(code);
        if (!action) return;
        if (isDirectionOrPage(*action)) {
            // The tag names both device and code, so two buttons or two controllers holding the
            // same action count as separate holders.
            hold(device.name + ":" + std::to_string(code), *action, pressed);
        } else if (pressed) {
            pressOnce(*action);
        }
        return;
    }
    if (type == 3) {
        switch (code) {
        case 0: device.x = scaleAxis(value, device.xRange.min, device.xRange.max); break;
        case 1: device.y = scaleAxis(value, device.yRange.min, device.yRange.max); break;
        // The sign expression reduces the value to -1, 0 or 1, so the size of the reported number
        // does not matter.
        case 16: hatAxis(device, device.hatX, (value > 0) - (value < 0), GamepadAction::left, GamepadAction::right); break;
        case 17: hatAxis(device, device.hatY, (value > 0) - (value < 0), GamepadAction::up, GamepadAction::down); break;
        default: break;
        }
        return;
    }
    // Axis records only store a position. It is judged here, so x and y changed by the records
    // before this one are weighed together.
    if (type == 0) stickRule(device);
}

void Gamepads::stickRule(Device& device) {
    const double ax = std::abs(device.x), ay = std::abs(device.y);
    // Two thresholds keep a stick near the edge from flickering. At x = 0.6 it holds right, back
    // at 0.4 it still does, and at 0.2 it lets go. When both axes are equally far out, the
    // vertical one wins.
    const double m = std::max(ax, ay);
    std::optional<GamepadAction> next;
    if (m < 0.3) {
        next = std::nullopt;
    } else if (m > 0.5) {
        if (ax > ay) {
            next = device.x < 0 ? GamepadAction::left : GamepadAction::right;
        } else {
            next = device.y < 0 ? GamepadAction::up : GamepadAction::down;
        }
    } else {
        next = device.stickAction;
    }
    if (next == device.stickAction) return;
    const std::string tag = device.name + ":stick";
    // The old direction is released before the new one is pressed, so the stick does not hold two
    // at once.
    if (device.stickAction) hold(tag, *device.stickAction, false);
    if (next) hold(tag, *next, true);
    device.stickAction = next;
}

// `current` refers to the device's hatX or hatY and is updated at the end. A jump from -1 to 1
// releases the negative action and then presses the positive one. Both axes can share a tag
// because holders are kept per action.
void Gamepads::hatAxis(Device& device, int& current, int next, GamepadAction negative,
                       GamepadAction positive) {
    if (next == current) return;
    const std::string tag = device.name + ":hat";
    if (current != 0) hold(tag, current < 0 ? negative : positive, false);
    if (next != 0) hold(tag, next < 0 ? negative : positive, true);
    current = next;
}

// Events are sent only when the set of holders becomes non-empty or empty. If the hat and the
// stick both hold up, one press goes out, and letting go of one of them sends nothing.
void Gamepads::hold(const std::string& tag, GamepadAction action, bool pressed) {
    if (!enabled_) return;
    auto& holders = sources_[action];
    const bool wasEmpty = holders.empty();
    if (pressed) {
        holders.insert(tag);
    } else {
        holders.erase(tag);
    }
    if (wasEmpty && !holders.empty()) {
        inject(action, Phase::down);
        if (isDirectionOrPage(action)) {
            // The first repeat comes after 400 ms and later ones every 90, so at about 400, 490
            // and 580 ms. The second timer takes the first one's place in repeats_, where release
            // finds it.
            repeats_[action] = Timer::once(400, [this, action] {
                inject(action, Phase::repeat);
                repeats_[action] = Timer::every(90, [this, action] { inject(action, Phase::repeat); });
            });
        }
    } else if (!wasEmpty && holders.empty()) {
        release(action);
    }
}

void Gamepads::release(GamepadAction action) {
    // The repeat timer goes first, so no repeat can follow the release.
    repeats_.erase(action);
    if (pressed_.count(action) != 0) inject(action, Phase::up);
}

void Gamepads::pressOnce(GamepadAction action) {
    // An action that is already held is not pressed again, since the release sent here would end
    // that hold early.
    if (!enabled_ || !sources_[action].empty()) return;
    inject(action, Phase::down);
    inject(action, Phase::up);
}

bool Gamepads::holding(GamepadAction action) const { return pressed_.count(action) != 0; }

void Gamepads::lose(const std::string& name) {
    auto found = devices_.find(name);
    if (found == devices_.end()) return;
    if (found->second->cancellable) found->second->cancellable->cancel();
    // Destroying the device cancels its south-button timer.
    devices_.erase(found);
    // The colon matters: without it, losing "event1" would also drop tags of "event12".
    const std::string prefix = name + ":";
    for (auto& [action, holders] : sources_) {
        const bool had = !holders.empty();
        for (auto it = holders.begin(); it != holders.end();) {
            it = it->rfind(prefix, 0) == 0 ? holders.erase(it) : std::next(it);
        }
        // Without this, a key held when the controller was unplugged would stay down and go on
        // repeating.
        if (had && holders.empty()) release(action);
    }
}

void Gamepads::setWindowFocused(bool focused) {
    if (focused) {
        enabled_ = true;
        return;
    }
    // Releases go straight to release, because hold ignores calls while disabled. Holds do not
    // come back with the focus: a button still down has to be let go and pressed again.
    enabled_ = false;
    for (auto& [action, holders] : sources_) {
        const bool had = !holders.empty();
        holders.clear();
        if (had) release(action);
    }
}

void Gamepads::inject(GamepadAction action, Phase phase) {
    // pressed_ changes before the event is passed on, so injectIntoWindow sees the shift state
    // that belongs to it.
    if (phase == Phase::up) {
        pressed_.erase(action);
    } else {
        pressed_.insert(action);
    }
    if (injector_) {
        injector_(action, phase);
    } else {
        injectIntoWindow(action, phase);
    }
}

void Gamepads::injectIntoWindow(GamepadAction action, Phase phase) {
    GtkWindow* target = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        // The active window wins; failing that, the first visible one in the list is used.
        if (gtk_window_is_active(window) || (target == nullptr && gtk_widget_get_visible(GTK_WIDGET(window))))
            target = window;
        if (gtk_window_is_active(window)) break;
    }
    g_list_free(toplevels);
    if (target == nullptr || gtk_widget_get_window(GTK_WIDGET(target)) == nullptr) return;

    GdkEvent* event = gdk_event_new(phase == Phase::up ? GDK_KEY_RELEASE : GDK_KEY_PRESS);
    // The event owns a reference to its window, which gdk_event_free drops, so one is taken here.
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(target))));
    event->key.send_event = TRUE;
    // Stamped from the monotonic clock in ms (never 0, which means "now" to GDK).
    event->key.time = static_cast<guint32>(std::max<gint64>(1, g_get_monotonic_time() / 1000));
    event->key.keyval = keyval(action);
    // Keys sent between shift's press and release carry the shift mask, which makes the tab of
    // kSelect a Shift+Tab. Shift's own events do not carry it.
    event->key.state = pressed_.count(GamepadAction::shift) != 0 && action != GamepadAction::shift
                           ? GDK_SHIFT_MASK
                           : 0;
    GdkDisplay* display = gdk_window_get_display(event->key.window);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    if (seat != nullptr) gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    // The first keymap entry supplies the hardware code; a keyval the layout lacks leaves it as it
    // was.
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), event->key.keyval,
                                          &keys, &count) && count > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    }
    g_free(keys);
    // Through the event queue, as a hardware key comes: the global hook sees it, marked as a
    // game button, and turns gamepad navigation on.
    InputMode::markGamepadKey(event);
    // gdk_event_put queues a copy, so this event is still ours to free.
    gdk_event_put(event);
    gdk_event_free(event);
}

// The watcher is created and started on the first call and never deleted; later calls return the
// same object.
Gamepads& watchGamepads() {
    static Gamepads* watcher = [] {
        auto* gamepads = new Gamepads();
        gamepads->start();
        return gamepads;
    }();
    return *watcher;
}

}  // namespace zuno
