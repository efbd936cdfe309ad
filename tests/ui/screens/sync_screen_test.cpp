// The sync screen on the real window against the real sync service on a throwaway cluster:
// sign in with the mailed code (typed in Arabic-Indic digits), create the passphrase, see a
// second device's changes arrive, sign out; pair a second window by reading its QR code back
// from a screenshot; the leave guard; and pairing that is unavailable (or offers an address that
// is not https) showing the email form at once. Screenshots land in the build's "ui-artefacts".

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "data/catalog/browsing_repository.h"
#include "data/providers/playlist_repository.h"
#include "data/storage/user_repository.h"
#include "data/sync/device_pairing.h"
#include "data/sync/sync_engine.h"
#include "server/sync_server_fixture.h"
#include "state/app_model.h"
#include "support/model_harness.h"
#include "support/loop_wait.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/screen_harness.h"
#include "support/window_input.h"
#include "support/window_queries.h"
#include "ui/language_switch.h"
#include "ui/screens/sync_form_rules.h"
#include "ui/strings/format.h"
#include "ui/strings/strings.h"

namespace zuno::test {
namespace {

namespace fs = std::filesystem;

const fs::path shots = artefactsDir();
const fs::path tool = fs::path(ZUNO_BIN_DIR) / "zuno-tool";

// The drawn text entry under `root` whose accessible name is `name` (a field's label), or none.
Gtk::Entry* findEntry(Gtk::Widget& root, const std::string& name) {
    for (AtkRole role : {ATK_ROLE_TEXT, ATK_ROLE_PASSWORD_TEXT}) {
        for (Gtk::Widget* widget : findByRole(root, role)) {
            auto* entry = dynamic_cast<Gtk::Entry*>(widget);
            if (entry != nullptr && entry->get_mapped() && accessibleName(*entry) == name) return entry;
        }
    }
    return nullptr;
}

// One computer: the model on its own data directory and a window showing the whole shell.
struct Device {
    explicit Device(SyncEndpoint endpoint)
        // The pairing polls on the clock while the test waits on the window.
        : harness(AppModelOptions{.applyLanguage = [](std::string_view code) { return applyLanguage(code); }},
                  std::move(endpoint), {}, FakeClock::Advance::whenIdle) {
        harness.model().acceptDisclaimer();
        harness.startAtHome();
        screen = std::make_unique<ScreenHarness>(
            ScreenHarness::Model{harness.model(), harness.clock(), [this] { return harness.runUntilIdle(); }},
            installedScreens(), ScreenHarnessOptions{.width = 1280, .height = 860});
    }
    ~Device() {
        screen.reset();
        applyLanguage("en");
    }
    Gtk::Window& window() { return screen->window(); }
    bool settle() { return screen->settle(); }
    bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(60)) {
        return waitUntil([&] {
            settle();
            if (condition()) return true;
            // The sync engine and the pairing wait on the test clock, which the model's idle
            // check does not count: let their time pass too.
            harness.clock().advanceToNextDelay();
            return false;
        }, limit);
    }
    const SyncStatus& status() const { return harness.state().sync.syncStatus; }
    // A drawn control with that accessible name.
    Gtk::Widget* named(const std::string& name) {
        Gtk::Widget* widget = findByName(window(), name);
        return widget != nullptr && widget->get_mapped() ? widget : nullptr;
    }
    bool enabled(const std::string& name) {
        Gtk::Widget* widget = named(name);
        return widget != nullptr && sensitive(*widget);
    }
    bool showsText(const std::string& text) { return screen->shows(text); }
    void activate(const std::string& name) { ASSERT_TRUE(screen->activate(name)) << name; }
    void type(const std::string& field, const std::string& text) {
        Gtk::Entry* entry = findEntry(window(), field);
        ASSERT_NE(entry, nullptr) << field;
        entry->set_text(text);
        settle();
    }
    std::string entryText(const std::string& field) {
        Gtk::Entry* entry = findEntry(window(), field);
        return entry != nullptr ? std::string(entry->get_text()) : "";
    }
    // The visible dialog over this window, if any.
    Gtk::Window* dialog() {
        for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
            if (w != &window() && w->get_visible() && w->get_transient_for() == &window()) return w;
        }
        return nullptr;
    }
    void answer(const std::string& button) {
        Gtk::Window* open = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (open = dialog()) != nullptr; }));
        Gtk::Widget* widget = findByName(*open, button);
        ASSERT_NE(widget, nullptr) << button;
        widget->grab_focus();
        sendKey(*open, GDK_KEY_Return);
        test::settle();
    }

    ModelHarness harness;
    std::unique_ptr<ScreenHarness> screen;
};

// The Arabic-Indic form of ASCII digits, as an Arabic keyboard types them.
std::string arabicIndic(const std::string& digits) {
    std::string out;
    for (char c : digits) {
        const char32_t point = 0x0660 + (c - '0');
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
    return out;
}

class SyncScreenTest : public SyncServerTest {
protected:
    SyncEndpoint endpoint() const { return SyncEndpoint{server().baseUrl(), server().apiKey()}; }

    // zuno-tool sync <args> on the phone's data directory.
    ToolRun phone(std::vector<std::string> args, std::function<std::string()> input = [] { return ""; }) {
        std::vector<std::string> all = {"sync"};
        all.insert(all.end(), args.begin(), args.end());
        for (const std::string& option : {std::string("--data-dir"), phoneDirectory.path().string(),
                                          std::string("--service"), server().baseUrl(), std::string("--key"),
                                          server().apiKey()}) {
            all.push_back(option);
        }
        return runTool(tool, all, std::move(input));
    }
    // The newest code mailed to `email` that is not `old`.
    std::string mailedCode(const std::string& email, const std::string& old = "") {
        for (int tries = 0; tries < 200; ++tries) {
            auto code = server().lastCode(email);
            if (!code.empty() && code != old) return code;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "";
    }

    static constexpr const char* passphrase = "correct horse battery";
    TempDir phoneDirectory;
};

TEST_F(SyncScreenTest, SignInWithTheMailedCodeCreateThePassphraseAndSignOut) {
    const std::string email = uniqueEmail("screen");
    Device desk(endpoint());
    AppModel& model = desk.harness.model();
    model.showSync();

    // Signed out: the phone's QR code first, its code announced to screen readers.
    ASSERT_TRUE(desk.waitFor([&] { return desk.named(currentStrings().pairQrLabel) != nullptr; }));
    const auto& pairing = *desk.harness.state().sync.pairingState;
    const std::string visit = currentStrings().pairPhoneVisit(SyncFormRules::visitAddress(*pairing.verificationUrl));
    const std::string spoken = SyncFormRules::codeAnnouncement(currentStrings().pairPhoneTitle, currentStrings().pairScanHint,
                                                              visit, *pairing.userCode);
    ASSERT_TRUE(desk.waitFor([&] {
        for (Gtk::Widget* region : findByRole(desk.window(), ATK_ROLE_NOTIFICATION)) {
            if (accessibleName(*region) == spoken) return true;
        }
        return false;
    }, std::chrono::seconds(5))) << spoken;
    EXPECT_TRUE(desk.showsText(PairingRules::displayCode(*pairing.userCode)));
    desk.screen->screenshot(shots / "sync-pairing-en.png");

    // The email form; leaving with an address typed asks first.
    desk.activate(currentStrings().pairUseEmail);
    ASSERT_TRUE(desk.waitFor([&] { return findEntry(desk.window(), "Email address") != nullptr; }));
    EXPECT_FALSE(desk.harness.state().sync.pairingState) << "the pairing stops with its view";
    EXPECT_FALSE(desk.enabled("Email me a code"));
    desk.type("Email address", "  " + email + " ");
    EXPECT_TRUE(desk.enabled("Email me a code"));
    bool left = false;
    desk.screen->context().leave([&] { left = true; });
    desk.answer("Keep editing");
    EXPECT_FALSE(left) << "typed text is not thrown away without asking";

    desk.activate("Email me a code");
    ASSERT_TRUE(desk.waitFor([&] { return desk.status().phase == SyncPhase::codeSent && !desk.status().busy; }))
        << desk.status().error.value_or("");
    EXPECT_EQ(desk.entryText("Code from the email"), "") << "a new step starts empty";
    const std::string code = mailedCode(email);
    ASSERT_FALSE(code.empty());
    // Typed on an Arabic keyboard, with a stray dash: the digits stay, as ASCII.
    desk.type("Code from the email", arabicIndic(code.substr(0, 3)) + "-" + arabicIndic(code.substr(3)));
    ASSERT_TRUE(desk.waitFor([&] { return desk.entryText("Code from the email") == code; }, std::chrono::seconds(5)));
    EXPECT_TRUE(desk.enabled("Sign in"));
    desk.activate("Sign in");
    ASSERT_TRUE(desk.waitFor([&] {
        return desk.status().phase == SyncPhase::locked && desk.status().passphraseExists.has_value() && !desk.status().busy;
    })) << desk.status().error.value_or("");
    ASSERT_EQ(desk.status().passphraseExists, false);

    // A new passphrase: seven characters are too few, a different repeat says so.
    desk.type("Passphrase", "1234567");
    desk.type("Repeat passphrase", "1234567");
    EXPECT_FALSE(desk.enabled("Create passphrase"));
    desk.type("Passphrase", passphrase);
    EXPECT_TRUE(desk.showsText("The passphrases do not match."));
    desk.type("Repeat passphrase", passphrase);
    EXPECT_FALSE(desk.showsText("The passphrases do not match."));
    EXPECT_TRUE(desk.enabled("Create passphrase"));
    desk.activate("Create passphrase");
    ASSERT_TRUE(desk.waitFor([&] {
        // Only "Sync now" syncs from here on: on the virtual clock the minute's pass would come
        // round on every idle turn while real requests are in flight, and pile up behind them.
        if (desk.status().phase == SyncPhase::ready) desk.harness.services().syncEngine().stop();
        return desk.status().phase == SyncPhase::ready && desk.status().lastSyncAt;
    })) << desk.status().error.value_or("");
    EXPECT_TRUE(desk.showsText("Sync is on"));
    EXPECT_TRUE(desk.showsText("Signed in as " + email) ||
                desk.showsText(currentStrings().syncSignedInAs(format::isolate(email))));
    EXPECT_TRUE(desk.waitFor([&] { return desk.enabled("Sync now"); }, std::chrono::seconds(20))) << "once the first sync ends";
    desk.screen->screenshot(shots / "sync-ready-en.png");
    model.saveLanguage("ar");
    ASSERT_TRUE(desk.settle());
    desk.screen->screenshot(shots / "sync-ready-ar.png");
    model.saveLanguage("en");
    ASSERT_TRUE(desk.settle());

    // A second device (the command-line tool) signs in, unlocks, and pushes a playlist and a
    // favourite of the profile it pulled; "Sync now" here brings them in.
    // The service sends one code a minute per address: the desk's is made older.
    server().ownerConnection()->exec(
        "update zuno_auth.codes set created_at = created_at - interval '2 minutes' where email = $1", {email});
    auto signedIn = phone({"sign-in", email}, [&] { return mailedCode(email, code) + "\n"; });
    ASSERT_EQ(signedIn.status, 0) << signedIn.err;
    ASSERT_EQ(phone({"unlock"}, [] { return std::string(passphrase) + "\n"; }).status, 0);
    ASSERT_EQ(phone({"pull"}).status, 0);
    std::string playlistName = "Phone TV";
    {
        // The phone's own data, changed as its interface would change it (the engine records
        // the changes for the next push, which the tool then makes).
        auto services = runUntilComplete(Services::create(phoneDirectory.path().string(), sharedProcessClock(), endpoint()));
        runUntilComplete(services->syncEngine().start());
        const auto profiles = services->users().profiles();
        ASSERT_EQ(profiles.size(), 1u) << "the desk's profile arrived";
        // A playlist of its own (an M3U address: the same provider login would be taken for
        // the desk's own playlist) and a favourite in the desk's playlist, which it pulled.
        const auto known = runUntilComplete(services->playlists().playlists());
        ASSERT_EQ(known.size(), 1u);
        desk.harness.provider.setPlaylist("#EXTM3U\n#EXTINF:-1,Phone News\nhttp://127.0.0.1:9/news.ts\n");
        runUntilComplete(services->playlists().add(PlaylistInput{.name = playlistName,
                                                                 .url = desk.harness.provider.url("/get.php"),
                                                                 .allowHttp = true,
                                                                 .type = PlaylistType::m3uUrl}));
        // Its own copy of that playlist's catalog, as every device downloads it.
        runUntilComplete(services->playlists().sync(known[0].id, true));
        const auto found = runUntilComplete(services->playlists().item(ModelHarness::movieId(known[0].id, 11)));
        ASSERT_TRUE(found);
        const CatalogItem movie = *found;
        runUntilComplete(services->browsing().setFavorite(profiles[0].id, movie, true));
    }
    auto pushed = phone({"push"});
    ASSERT_EQ(pushed.status, 0) << pushed.err;

    ASSERT_TRUE(desk.waitFor([&] { return desk.enabled("Sync now"); }, std::chrono::seconds(20)));
    desk.activate("Sync now");
    ASSERT_TRUE(desk.waitFor([&] {
        for (const auto& playlist : desk.harness.state().playlists.playlists) {
            if (playlist.name == playlistName) return !desk.harness.state().home.favoriteIds->empty();
        }
        return false;
    }, std::chrono::seconds(15))) << desk.status().error.value_or("") << " playlists " << desk.harness.state().playlists.playlists.size()
                                   << " favourites " << desk.harness.state().home.favoriteIds->size() << " last "
                                   << desk.status().lastSyncAt.value_or(0) << " syncing " << desk.status().syncing << " enabled "
                                   << desk.enabled("Sync now") << " profiles " << desk.harness.state().profiles.profiles.size()
                                   << " stored favourites " << runUntilComplete(desk.harness.services().browsing().favoriteIds(*desk.harness.state().profiles.activeProfileId)).size();

    // Sign out, after the question.
    desk.activate("Sign out");
    desk.answer("Sign out");
    ASSERT_TRUE(desk.waitFor([&] { return desk.status().phase == SyncPhase::signedOut; }));
}

TEST_F(SyncScreenTest, ASecondWindowPairsByItsQrCodeReadFromAScreenshot) {
    if (!fs::exists("/usr/bin/zbarimg")) GTEST_SKIP() << "zbarimg is missing";
    const std::string email = uniqueEmail("qr");
    // The phone: the command-line tool, signed in and unlocked.
    ASSERT_EQ(phone({"sign-in", email}, [&] { return mailedCode(email) + "\n"; }).status, 0);
    ASSERT_EQ(phone({"unlock"}, [] { return std::string(passphrase) + "\n"; }).status, 0);

    Device desk(endpoint());
    desk.harness.model().showSync();
    ASSERT_TRUE(desk.waitFor([&] { return desk.named(currentStrings().pairQrLabel) != nullptr; }));
    const fs::path shot = shots / "sync-qr.png";
    pause(std::chrono::milliseconds(200));  // the frame that draws it
    ASSERT_TRUE(desk.screen->screenshot(shot));
    auto read = runTool("/usr/bin/zbarimg", {"--quiet", "--raw", shot.string()});
    ASSERT_EQ(read.status, 0) << read.err;
    std::string link = read.out;
    while (!link.empty() && (link.back() == '\n' || link.back() == '\r')) link.pop_back();
    EXPECT_EQ(link, desk.harness.state().sync.pairingState->link.value_or("")) << "the QR code carries the link";

    auto approved = phone({"pair-approve", link});
    ASSERT_EQ(approved.status, 0) << approved.err;
    ASSERT_TRUE(desk.waitFor([&] { return desk.status().phase == SyncPhase::ready; })) << desk.status().error.value_or("");
    ASSERT_TRUE(desk.waitFor([&] { return desk.showsText("Sync is on"); }, std::chrono::seconds(5)));
    EXPECT_EQ(desk.status().email, email);
    EXPECT_EQ(desk.status().passphraseExists, true) << "the keys came sealed in the pairing";
}

// A service whose pairing is missing, or offers a verification address that is not https.
TEST(SyncScreenPairingTest, NoUsablePairingShowsTheEmailFormAtOnce) {
    struct Case {
        const char* name;
        int status;
        const char* verificationUrl;
    };
    const Case cases[] = {
        {"no pairing at the service", 404, ""},
        {"plain http away from this computer", 200, "http://sync.example/pair"},
        {"no address at all", 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer service;
        int starts = 0;
        service.fallback([&](const httplib::Request& request, httplib::Response& response) {
            if (request.path != "/functions/v1/pair-start") {
                response.status = 404;
                return;
            }
            ++starts;
            response.status = c.status;
            response.set_content(nlohmann::json{{"status", "pending"}, {"deviceCode", "d"}, {"userCode", "ABCDEFGH"},
                                                {"verificationUrl", c.verificationUrl}, {"interval", 5}}
                                     .dump(),
                                 "application/json");
        });
        Device desk(SyncEndpoint{service.baseUrl(), "key"});
        desk.harness.model().showSync();
        ASSERT_TRUE(desk.waitFor([&] {
            const auto& state = desk.harness.state().sync.pairingState;
            return state && state->phase == DevicePairingPhase::unavailable;
        }, std::chrono::seconds(20)));
        EXPECT_EQ(starts, 1);
        EXPECT_NE(findEntry(desk.window(), "Email address"), nullptr);
        EXPECT_EQ(desk.named(currentStrings().pairQrLabel), nullptr) << "no QR code";
        EXPECT_EQ(desk.named(currentStrings().pairUseEmail), nullptr) << "no switch buttons";
        EXPECT_EQ(desk.named(currentStrings().pairPhoneTitle), nullptr);
        EXPECT_FALSE(desk.showsText("ABCD-EFGH")) << "the code is not shown";
    }
}

}  // namespace
}  // namespace zuno::test
