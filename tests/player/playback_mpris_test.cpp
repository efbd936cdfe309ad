// The playback screen on the desktop's media controls, on a private session bus: a D-Bus client
// of its own sees the title and pauses playback.

#include "player/playback_mpris.h"

#include <chrono>
#include <memory>
#include <string>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "support/fake_clock.h"
#include "support/fake_playback.h"
#include "support/loop_wait.h"

namespace zuno {
namespace {

using namespace std::chrono_literals;

// Runs the media controls against a throwaway message bus and plays the part of the desktop
// through a second connection. The suite starts one bus for its tests, and each test opens a
// client, builds a controller over a fake engine and puts the controls on top. Requests go out
// through call(), which keeps the main loop turning until the reply arrives, and title() repeats
// such a request until the player answers. What the client reads is then compared with the item's
// title and the engine's state.
constexpr const char* busName = "org.mpris.MediaPlayer2.zuno";
constexpr const char* objectPath = "/org/mpris/MediaPlayer2";

class PlaybackMprisTest : public ::testing::Test {
protected:
    // A null bus after this means no daemon was found; SetUp() skips on it and TearDownTestSuite()
    // has nothing to stop.
    static void SetUpTestSuite() {
        gchar* daemon = g_find_program_in_path("dbus-daemon");
        const bool found = daemon != nullptr;
        g_free(daemon);
        if (!found) return;
        bus = g_test_dbus_new(G_TEST_DBUS_NONE);
        // Also points the session bus address in the environment at this daemon, so it must run
        // before anything here connects to the session bus.
        g_test_dbus_up(bus);
    }
    static void TearDownTestSuite() {
        if (bus == nullptr) return;
        g_test_dbus_stop(bus);
        g_object_unref(bus);
        bus = nullptr;
    }

    void SetUp() override {
        if (bus == nullptr) GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup.sh installs it)";
        // A connection of its own, not the process-wide shared one, so requests really cross the
        // bus. The message bus flag does the initial handshake that gives the client its unique
        // name.
        client = g_dbus_connection_new_for_address_sync(
            g_test_dbus_get_bus_address(bus),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override {
        // Runs after a skipped or failed SetUp() too, when there is no client.
        if (client != nullptr) g_object_unref(client);
    }

    // Calls a method of the player's object from the client, on the loop; none on an error.
    GVariant* call(const char* interface, const char* method, GVariant* parameters = nullptr) {
        struct Reply {
            bool done = false;
            GVariant* value = nullptr;
        } reply;
        // Asynchronous because the player lives in this same process: a blocking call would stop
        // the loop while waiting. It takes over a floating parameters value, and the caller must
        // unref the returned reply.
        g_dbus_connection_call(
            client, busName, objectPath, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5'000,
            nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* answer = static_cast<Reply*>(data);
                answer->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                answer->done = true;
            },
            &reply);
        test::runLoopUntil([&] { return reply.done; });
        return reply.value;
    }

    // The title the desktop sees, once the player's name is on the bus.
    std::string title() {
        std::string seen;
        test::runLoopUntil([&] {
            GVariant* answer = call("org.freedesktop.DBus.Properties", "Get",
                                    g_variant_new("(ss)", "org.mpris.MediaPlayer2.Player", "Metadata"));
            // An error, such as the name having no owner yet, means another try, for up to 5
            // seconds.
            if (answer == nullptr) return false;
            GVariant* boxed = nullptr;
            g_variant_get(answer, "(v)", &boxed);
            const char* text = nullptr;
            // "&s" borrows the text from boxed, so it is copied before the unref. A missing title
            // leaves seen empty and ends the wait.
            if (g_variant_lookup(boxed, "xesam:title", "&s", &text)) seen = text;
            g_variant_unref(boxed);
            g_variant_unref(answer);
            return true;
        }, 5s);
        return seen;
    }

    static inline GTestDBus* bus = nullptr;
    GDBusConnection* client = nullptr;
    // Clock and engine belong to the fixture, so they outlive the controllers built in a test
    // body.
    FakeClock clock;
    test::FakePlaybackEngine engine;
};

TEST_F(PlaybackMprisTest, ADesktopClientSeesTheTitleAndPausesPlayback) {
    PlaybackScreenInput input;
    input.item.kind = ContentKind::MOVIE;
    input.item.id = "p1:MOVIE:7";
    input.item.title = "The Long Night";
    input.item.streamUrl = "http://provider.test/movie/u/p/7.mp4";
    PlaybackController controller(engine, clock, input);
    PlaybackMpris mpris(controller);
    ASSERT_TRUE(test::runLoopUntil([&] { return !engine.last().opens.empty(); }));
    engine.last().load(90 * 60'000);
    ASSERT_TRUE(engine.last().state.playing);

    // Also waits for the name to appear, which lets the later calls go out without retries.
    EXPECT_EQ(title(), "The Long Night");
    GVariant* paused = call("org.mpris.MediaPlayer2.Player", "Pause");
    ASSERT_NE(paused, nullptr);
    g_variant_unref(paused);
    EXPECT_FALSE(engine.last().state.playing);

    GVariant* status = call("org.freedesktop.DBus.Properties", "Get",
                            g_variant_new("(ss)", "org.mpris.MediaPlayer2.Player", "PlaybackStatus"));
    ASSERT_NE(status, nullptr);
    GVariant* boxed = nullptr;
    g_variant_get(status, "(v)", &boxed);
    EXPECT_STREQ(g_variant_get_string(boxed, nullptr), "Paused");
    g_variant_unref(boxed);
    g_variant_unref(status);
}

TEST_F(PlaybackMprisTest, TheNextScreenTakesTheMediaControlsOverFromTheOneItReplaces) {
    auto screenFor = [this](const char* title) {
        PlaybackScreenInput input;
        input.item.kind = ContentKind::LIVE;
        input.item.id = std::string("p1:LIVE:") + title;
        input.item.title = title;
        input.item.streamUrl = "http://provider.test/live/u/p/1.ts";
        return std::make_unique<PlaybackController>(engine, clock, input);
    };
    auto first = screenFor("One");
    auto firstControls = std::make_unique<PlaybackMpris>(*first);
    // Makes sure the first screen holds the name before the second one asks for it.
    ASSERT_EQ(title(), "One");
    // The shell builds the next channel's screen before the one it replaces is gone.
    auto second = screenFor("Two");
    auto secondControls = std::make_unique<PlaybackMpris>(*second);
    // The controls were built on the controller, so they go before it.
    firstControls.reset();
    first.reset();
    // Retries cover only a missing answer; a reply of "One" would end the wait and fail here.
    EXPECT_EQ(title(), "Two");
}

}  // namespace
}  // namespace zuno
