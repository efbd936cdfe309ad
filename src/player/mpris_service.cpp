/*
 * Publishes the player on the session bus as an MPRIS media player, so that desktop media controls
 * can read its state and trigger its actions. Services with the same instance name share one Bus,
 * which owns the bus name, the exported object and the current actions and state. Creating a
 * service makes it the active one by token; updates and clean-up from superseded services are
 * ignored. Method calls and property reads arrive through GLib callbacks, while update() stores
 * new state and announces it.
 */
#include "player/mpris_service.h"

#include <memory>
#include <string>

#include <gio/gio.h>

namespace zuno {

namespace {

constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";

// onAcquired() picks the interfaces by position, so the root interface has to stay first and the
// player second. Every property is read-only, which is why no setter is registered. Seek,
// SetPosition and OpenUri are declared but have no action in call(): they are answered and do
// nothing.
constexpr const char* introspection = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition"><arg direction="in" name="TrackId" type="o"/><arg direction="in" name="Position" type="x"/></method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

}  // namespace

// The name and the object on the bus, shared by every service alive: the playback screen that
// replaces another (the next channel or episode) takes them over rather than asking for the
// name again while the one before still holds it. The newest service is the one they serve.
struct MprisService::Bus {
    // Suffix of the bus name and the DesktopEntry value; a service with another instance gets a
    // Bus of its own.
    std::string instance;
    MprisActions actions;
    MprisState state;
    // Token of the service being served; 0 means none, which no service can hold because tokens
    // start at 1.
    unsigned long long activeToken = 0;
    unsigned long long nextToken = 1;
    unsigned ownerId = 0;
    // Null until the session bus answers; borrowed, since no reference is taken here.
    GDBusConnection* connection = nullptr;
    // Registration ids; 0 means not registered.
    unsigned rootId = 0, playerId = 0;
    GDBusNodeInfo* node = nullptr;

    Bus() = default;
    // GLib holds this object's address as callback data, so it must neither be copied nor move.
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;
    ~Bus();

    // Builds a floating variant that the receiver takes over. Title and track id are present even
    // when the title is empty; artwork and length are left out when unknown.
    GVariant* metadata() const {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&builder, "{sv}", "mpris:trackid",
                              g_variant_new_object_path("/org/mpris/MediaPlayer2/Track/Current"));
        g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(state.title.c_str()));
        if (!state.artUrl.empty()) {
            g_variant_builder_add(&builder, "{sv}", "mpris:artUrl", g_variant_new_string(state.artUrl.c_str()));
        }
        if (state.lengthMs > 0) {
            // MPRIS counts in microseconds: 90,000 ms is sent as 90,000,000.
            g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(state.lengthMs * 1000));
        }
        return g_variant_builder_end(&builder);
    }

    // Answers for both interfaces by name alone, which works because they share no property name.
    // Each property in the introspection XML has a branch here; one added there needs one too, or
    // the null at the end reaches GLib, and changed() cannot pack a null value.
    GVariant* property(const char* name) const {
        const std::string_view n(name);
        if (n == "CanQuit" || n == "HasTrackList" || n == "CanSeek") return g_variant_new_boolean(false);
        if (n == "CanRaise") return g_variant_new_boolean(static_cast<bool>(actions.raise));
        if (n == "Identity") return g_variant_new_string("ZUNO");
        if (n == "DesktopEntry") return g_variant_new_string(instance.c_str());
        if (n == "SupportedUriSchemes" || n == "SupportedMimeTypes") return g_variant_new_strv(nullptr, 0);
        if (n == "PlaybackStatus") return g_variant_new_string(state.playing ? "Playing" : "Paused");
        if (n == "Rate" || n == "MinimumRate" || n == "MaximumRate" || n == "Volume") return g_variant_new_double(1.0);
        if (n == "Metadata") return metadata();
        if (n == "Position") return g_variant_new_int64(0);
        if (n == "CanGoNext") return g_variant_new_boolean(state.canGoNext);
        if (n == "CanGoPrevious") return g_variant_new_boolean(state.canGoPrevious);
        if (n == "CanPlay" || n == "CanControl") return g_variant_new_boolean(true);
        if (n == "CanPause") return g_variant_new_boolean(state.canPause);
        return nullptr;
    }

    void call(const char* method) const {
        const std::string_view m(method);
        // Calling an empty std::function would throw, so an action that was not supplied is
        // skipped.
        auto run = [](const std::function<void()>& action) {
            if (action) action();
        };
        if (m == "Raise") run(actions.raise);
        else if (m == "Play") run(actions.play);
        else if (m == "Pause") run(actions.pause);
        else if (m == "PlayPause") run(actions.playPause);
        else if (m == "Stop") run(actions.stop);
        else if (m == "Next") run(actions.next);
        else if (m == "Previous") run(actions.previous);
    }

    // Broadcasts the current values of the named properties, read back through property(), so the
    // state must be stored before the call. Without a connection there is nobody to tell; clients
    // that come later read the stored values. The final null makes the list of invalidated
    // properties empty.
    void changed(const char* interface, std::initializer_list<const char*> names) const {
        if (connection == nullptr) return;
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        for (const char* name : names) g_variant_builder_add(&builder, "{sv}", name, property(name));
        g_dbus_connection_emit_signal(connection, nullptr, objectPath, "org.freedesktop.DBus.Properties",
                                      "PropertiesChanged",
                                      g_variant_new("(sa{sv}as)", interface, &builder, nullptr), nullptr);
    }

    static void onMethod(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                         GDBusMethodInvocation* invocation, void* data) {
        // Answer first: an action may end the surface that owns this service.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        static_cast<Bus*>(data)->call(method);
    }

    static GVariant* onProperty(GDBusConnection*, const char*, const char*, const char*, const char* name,
                                GError**, void* data) {
        return static_cast<Bus*>(data)->property(name);
    }

    // Runs when the bus connection is there, before the name is requested, so that the object is
    // already exported once clients see the name. Both interfaces sit at the same path with this
    // Bus as their callback data.
    static void onAcquired(GDBusConnection* connection, const char*, void* data) {
        auto* bus = static_cast<Bus*>(data);
        static const GDBusInterfaceVTable vtable{onMethod, onProperty, nullptr, {}};
        bus->connection = connection;
        bus->rootId = g_dbus_connection_register_object(connection, objectPath, bus->node->interfaces[0], &vtable,
                                                        bus, nullptr, nullptr);
        bus->playerId = g_dbus_connection_register_object(connection, objectPath, bus->node->interfaces[1], &vtable,
                                                          bus, nullptr, nullptr);
    }
};

MprisService::Bus::~Bus() {
    // Unregistering comes first because the name ownership is what keeps the borrowed connection
    // alive. Giving up the name also ends its callback, which carries a raw pointer to this Bus.
    if (connection != nullptr) {
        if (rootId != 0) g_dbus_connection_unregister_object(connection, rootId);
        if (playerId != 0) g_dbus_connection_unregister_object(connection, playerId);
    }
    g_bus_unown_name(ownerId);
    g_dbus_node_info_unref(node);
}

namespace {
// Weak, so the registry does not keep the name taken: the Bus goes with the last service that
// holds it. Returned by reference because the constructor replaces the entry.
std::weak_ptr<MprisService::Bus>& sharedBus() {
    static std::weak_ptr<MprisService::Bus> bus;
    return bus;
}
}  // namespace

MprisService::MprisService(std::string instance, MprisActions actions) {
    bus_ = sharedBus().lock();
    // A live Bus of the same instance is reused, which needs the new service to be built before
    // the old one is destroyed; otherwise the name is requested afresh.
    if (!bus_ || bus_->instance != instance) {
        bus_ = std::make_shared<Bus>();
        bus_->instance = std::move(instance);
        bus_->node = g_dbus_node_info_new_for_xml(introspection, nullptr);
        const std::string name = "org.mpris.MediaPlayer2." + bus_->instance;
        // Asynchronous: the name is taken on the loop when the session bus answers (or never,
        // without a session bus, and the player works on without media controls).
        bus_->ownerId = g_bus_own_name(G_BUS_TYPE_SESSION, name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE, &Bus::onAcquired,
                                       nullptr, nullptr, bus_.get(), nullptr);
        sharedBus() = bus_;
    }
    // Taking over is just a newer token. If one screen holds 1 and its successor gets 2, the first
    // one's updates and destructor find 2 active and leave the successor's actions and state
    // alone.
    token_ = bus_->nextToken++;
    bus_->activeToken = token_;
    bus_->actions = std::move(actions);
    bus_->state = {};
}

MprisService::~MprisService() {
    if (bus_->activeToken != token_) return;
    // Nothing plays through this service any more.
    bus_->actions = {};
    // Has to run while the token is still active, since update() ignores everyone else. An older
    // service that is still alive does not become active again afterwards.
    update({});
    bus_->activeToken = 0;
}

void MprisService::update(const MprisState& state) {
    // An unchanged state sends no signal, so callers may report as often as they like.
    if (bus_->activeToken != token_ || state == bus_->state) return;
    bus_->state = state;
    bus_->changed(playerInterface,
                  {"PlaybackStatus", "Metadata", "CanGoNext", "CanGoPrevious", "CanPause"});
}

}  // namespace zuno
