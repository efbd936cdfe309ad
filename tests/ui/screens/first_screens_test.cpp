// The first screens a user meets, in the shell's frame over the model on real services: what
// each shows, that every control has a name a screen reader can speak, and a picture of each in
// English and Arabic at 1280×720 and 1920×1080 kept in ui-artefacts/.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include "state/app_model.h"
#include "data/providers/m3u/m3u_catalog.h"
#include "data/providers/m3u/m3u_parser.h"
#include "data/records/error_text.h"
#include "support/model_harness.h"
#include "support/fake_provider.h"
#include "support/file_text.h"
#include "support/loopback_server.h"
#include "support/screen_harness.h"
#include "support/temp_dir.h"
#include "support/test_data.h"
#include "ui/controls/choice_row.h"
#include "ui/controls/m_button.h"
#include "ui/controls/m_text_field.h"
#include "ui/controls/surface.h"
#include "ui/screens/settings_screen.h"
#include "ui/language_switch.h"
#include "ui/strings/strings.h"
#include "ui/screens/playlist_screens.h"
#include "ui/screens/screen_frame.h"
#include "ui/screens/screen_registry.h"
#include "support/window_input.h"

namespace zuno::test {
namespace {

namespace fs = std::filesystem;

// The whole window as drawn now.
void writePicture(Gtk::Window& window, const fs::path& file) {
    const int width = window.get_allocated_width();
    const int height = window.get_allocated_height();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(window.gobj()), cr);
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_write_to_png(surface, file.c_str()), CAIRO_STATUS_SUCCESS) << file;
    cairo_surface_destroy(surface);
}

void noteAfterPaint(GdkFrameClock*, gpointer painted) { *static_cast<bool*>(painted) = true; }

// Until the window has laid out and painted a frame.
void waitForPaint(Gtk::Window& window) {
    GdkFrameClock* clock = gdk_window_get_frame_clock(window.get_window()->gobj());
    bool painted = false;
    const gulong handler = g_signal_connect(clock, "after-paint", G_CALLBACK(noteAfterPaint), &painted);
    window.queue_draw();
    waitUntil([&] { return painted; });
    g_signal_handler_disconnect(clock, handler);
}

// Every surface shown (buttons, tiles, rows, chips) and what a screen reader reads for it.
void collectUnnamed(Gtk::Widget& widget, std::vector<std::string>& unnamed) {
    if (!widget.get_mapped()) return;
    if (auto* surface = dynamic_cast<Surface*>(&widget)) {
        auto accessible = surface->get_accessible();
        const std::string name = accessible ? accessible->get_name() : "";
        if (name.empty()) unnamed.push_back(G_OBJECT_TYPE_NAME(widget.gobj()) + std::string(" ") + widget.get_name());
    }
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
        for (Gtk::Widget* child : container->get_children()) collectUnnamed(*child, unnamed);
    }
}

void forEachChoiceUnder(Gtk::Widget& root, const std::function<void(ChoiceRow&)>& visit) {
    if (!root.get_mapped()) return;
    if (auto* row = dynamic_cast<ChoiceRow*>(&root)) visit(*row);
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) forEachChoiceUnder(*child, visit);
    }
}

// The choice rows shown, in any open sheet of the window.
void forEachChoice(Gtk::Window& window, const std::function<void(ChoiceRow&)>& visit) { forEachChoiceUnder(window, visit); }

// Until a sheet's choices are on screen (it slides in).
bool waitForChoices(Gtk::Window& window) {
    return waitUntil([&] {
        int count = 0;
        forEachChoice(window, [&](ChoiceRow&) { ++count; });
        return count > 0;
    }, std::chrono::seconds(2));
}

// The mapped widget named `key` under `root`, or null.
Gtk::Widget* findKey(Gtk::Widget& root, const std::string& key) {
    if (root.get_name() == key && root.get_mapped()) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            if (Gtk::Widget* found = findKey(*child, key)) return found;
        }
    }
    return nullptr;
}

std::string labelOf(Gtk::Widget& root, const std::string& key) {
    auto* label = dynamic_cast<Gtk::Label*>(findKey(root, key));
    return label != nullptr ? std::string(label->get_text()) : "";
}

class FirstScreens : public testing::TestWithParam<const char*> {
protected:
    // The model switches the interface language itself only where a test asks for it.
    virtual AppModelOptions modelOptions() const { return {}; }

    void SetUp() override {
        applyLanguage(GetParam());
        harness_ = std::make_unique<ModelHarness>(modelOptions());
        frame = std::make_unique<ScreenFrame>(
            ScreenContext::Parts{.model = harness().model(), .window = window, .clock = harness().clock()},
            installedScreens());
        window.add(*frame);
        showWindow(window, 1280, 720);
    }
    void TearDown() override {
        window.remove();
        frame.reset();
        harness_.reset();
        applyLanguage("en");
    }

    ModelHarness& harness() { return *harness_; }

    bool settleModel() {
        const bool idle = harness().runUntilIdle();
        settle();
        return idle;
    }

    // The screen at both sizes, each picture checked for unnamed controls.
    void picture(const std::string& name) {
        for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
            window.resize(width, height);
            waitUntil([&] { return window.get_allocated_width() == width && window.get_allocated_height() == height; });
            // Screens lay out again on the loop turn after a resize, then draw.
            waitUntil([] { return false; }, std::chrono::milliseconds(150));
            waitForPaint(window);
            EXPECT_EQ(window.get_allocated_width(), width) << name << ": the screen must fit the window, not widen it";
            writePicture(window, artefactsDir() / ("first-" + name + "-" + GetParam() + "-" + std::to_string(width) +
                                                "x" + std::to_string(height) + ".png"));
            std::vector<std::string> unnamed;
            collectUnnamed(window, unnamed);
            EXPECT_TRUE(unnamed.empty()) << name << ": " << testing::PrintToString(unnamed);
        }
        window.resize(1280, 720);
        settle();
    }

    std::unique_ptr<ModelHarness> harness_;
    Gtk::Window window;
    std::unique_ptr<ScreenFrame> frame;
};

TEST_P(FirstScreens, EachScreenIsDrawnWithNamedControls) {
    EXPECT_EQ(frame->choice().kind, ScreenKind::disclaimer);
    picture("disclaimer");
    harness().model().acceptDisclaimer();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::startup);
    picture("startup");
    harness().start();
    settle();
    EXPECT_EQ(frame->choice().kind, ScreenKind::profilePicker);
    picture("picker-empty");
    harness().model().editProfile(std::nullopt);
    ASSERT_TRUE(settleModel());
    picture("editor-new");
    const Profile ana = harness().createProfile("Ana");
    harness().createProfile("Bo");
    harness().model().back();
    ASSERT_TRUE(settleModel());
    picture("picker");
    harness().model().editProfile(ana);
    ASSERT_TRUE(settleModel());
    picture("editor");
    harness().model().back();
    harness().model().showAbout();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::about);
    picture("about");

    harness().model().back();
    harness().model().selectProfile(ana);
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::home);
    picture("home-empty");
    harness().model().addPlaylistScreen();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::playlistForm);
    picture("playlist-form");
    harness().model().addPlaylist(harness().xtreamInput());
    settle();
    EXPECT_EQ(frame->choice().kind, ScreenKind::importProgress);
    picture("import");
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::home);
    picture("home");
    harness().model().showPlaylists();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::playlists);
    picture("playlists");
    harness().model().showSettings();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::settings);
    picture("settings");
    auto* language = dynamic_cast<Gtk::Button*>(findKey(window, "language"));
    ASSERT_NE(language, nullptr);
    language->clicked();
    waitForChoices(window);
    picture("settings-language-sheet");
}

// The name of the keyed control that has the focus (the focused widget or its nearest named
// ancestor), "" when none.
std::string focusedKey(Gtk::Window& window) {
    for (Gtk::Widget* widget = window.get_focus(); widget != nullptr; widget = widget->get_parent()) {
        const std::string name = widget->get_name();
        if (!name.empty() && name.find("gtkmm__") != 0 && name[0] != 'G') return name;
    }
    return "";
}

// Presses Tab until the control keyed `key` has the focus; false after `limit` presses.
bool tabTo(Gtk::Window& window, const std::string& key, int limit = 60) {
    for (int i = 0; i < limit; ++i) {
        if (focusedKey(window) == key) return true;
        sendKey(window, GDK_KEY_Tab);
    }
    return focusedKey(window) == key;
}

void typeText(Gtk::Window& window, const std::string& text) {
    for (gunichar c : Glib::ustring(text)) sendKey(window, gdk_unicode_to_keyval(c));
}

class KeyOnlyPath : public FirstScreens {
protected:
    // Disclaimer, a new profile "Ana", its home and the add form, by keys alone.
    void walkToThePlaylistForm() {
        EXPECT_EQ(frame->choice().kind, ScreenKind::disclaimer);
        EXPECT_EQ(focusedKey(window), "accept-disclaimer");
        sendKey(window, GDK_KEY_Return);
        harness().start();
        settle();
        EXPECT_EQ(frame->choice().kind, ScreenKind::profilePicker);
        EXPECT_EQ(focusedKey(window), "add-profile");
        sendKey(window, GDK_KEY_Return);
        EXPECT_TRUE(settleModel());
        EXPECT_EQ(frame->choice().kind, ScreenKind::profileEditor);
        typeText(window, "Ana");
        EXPECT_TRUE(tabTo(window, "save-profile"));
        sendKey(window, GDK_KEY_Return);
        EXPECT_TRUE(settleModel());
        EXPECT_EQ(frame->choice().kind, ScreenKind::profilePicker);
        EXPECT_EQ(harness().state().profiles.profiles.size(), 1u);
        EXPECT_EQ(harness().state().profiles.profiles.front().name, "Ana");

        EXPECT_EQ(focusedKey(window), "profile-" + harness().state().profiles.profiles.front().id);
        sendKey(window, GDK_KEY_Return);
        EXPECT_TRUE(settleModel());
        EXPECT_EQ(frame->choice().kind, ScreenKind::home);
        EXPECT_EQ(focusedKey(window), "home-add-first-playlist");
        sendKey(window, GDK_KEY_Return);
        EXPECT_TRUE(settleModel());
        EXPECT_EQ(frame->choice().kind, ScreenKind::playlistForm);
        EXPECT_EQ(focusedKey(window), "playlist-name");
    }

    // Fills the Xtream form of the fake provider by keys and connects.
    void connectXtream() {
        typeText(window, "My TV");
        EXPECT_TRUE(tabTo(window, "playlist-address"));
        typeText(window, harness().provider.baseUrl());
        EXPECT_TRUE(tabTo(window, "playlist-username"));
        typeText(window, "user");
        EXPECT_TRUE(tabTo(window, "playlist-password"));
        typeText(window, "secret");
        EXPECT_TRUE(tabTo(window, "allow-http"));
        sendKey(window, GDK_KEY_Return);
        EXPECT_TRUE(tabTo(window, "save-playlist"));
        sendKey(window, GDK_KEY_Return);
        settle();
        EXPECT_EQ(frame->choice().kind, ScreenKind::importProgress);
    }
};

// A fresh directory to the home screen of an imported M3U link with the keyboard alone.
TEST_P(KeyOnlyPath, FromTheDisclaimerToAnImportedM3uLink) {
    const fs::path playlist = fs::path(ZUNO_TESTDATA_DIR) / "m3u" / "iptv-org-categories-news.m3u";
    ZUNO_SKIP_WITHOUT_TEST_DATA(playlist);
    const std::string text = readFile(playlist);
    LoopbackServer server;
    server.get("/lists/news.m3u", [&text](const httplib::Request&, httplib::Response& res) {
        res.set_content(text, "audio/x-mpegurl");
    });

    walkToThePlaylistForm();
    typeText(window, "News");
    ASSERT_TRUE(tabTo(window, "playlist-type-1"));
    sendKey(window, GDK_KEY_Return);
    ASSERT_TRUE(tabTo(window, "playlist-address"));
    typeText(window, server.url("/lists/news.m3u"));
    ASSERT_TRUE(tabTo(window, "allow-http"));
    sendKey(window, GDK_KEY_Return);
    ASSERT_TRUE(tabTo(window, "save-playlist"));
    EXPECT_EQ(harness().state().playlists.playlistForm.type, PlaylistType::m3uUrl);
    EXPECT_EQ(harness().state().playlists.playlistForm.url, server.url("/lists/news.m3u"));
    sendKey(window, GDK_KEY_Return);
    settle();
    EXPECT_EQ(frame->choice().kind, ScreenKind::importProgress);
    EXPECT_EQ(window.get_title(), "Syncing playlist · ZUNO");
    ASSERT_TRUE(settleModel());

    ASSERT_EQ(frame->choice().kind, ScreenKind::home);
    ASSERT_EQ(harness().state().playlists.playlists.size(), 1u);
    const auto& progress = harness().state().playlists.importProgress;
    ASSERT_TRUE(progress.has_value());
    EXPECT_EQ(progress->stage, ImportStage::COMPLETE);
    // What was stored is what the parser makes of the playlist.
    const M3uCatalog catalog = M3uCatalog::build(parseM3u(text));
    std::size_t expected = 0;
    for (Library library : {Library::LIVE, Library::MOVIES, Library::SERIES}) expected += catalog.entries(library).size();
    EXPECT_GT(expected, 0u);
    EXPECT_EQ(static_cast<std::size_t>(progress->items), expected);

    // The playlist is chosen from its card, and back on home it is the active one.
    sendKey(window, GDK_KEY_Return);
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::browser);
    sendKey(window, GDK_KEY_Escape);
    ASSERT_TRUE(settleModel());
    ASSERT_EQ(frame->choice().kind, ScreenKind::home);
    EXPECT_EQ(focusedKey(window), "home-browse");
    EXPECT_EQ(window.get_title(), "ZUNO");

    // Started again on the same storage, the program skips the disclaimer.
    AppModel again(harness().services());
    runUntilComplete(again.start());
    EXPECT_TRUE(again.disclaimerAccepted());
    EXPECT_EQ(chooseScreen(again).kind, ScreenKind::profilePicker);
}

class SettingsSheets : public FirstScreens {
protected:
    AppModelOptions modelOptions() const override {
        return {.applyLanguage = [](std::string_view code) { return applyLanguage(code); }};
    }
};

// Every label text under `root`, in widget order.
std::vector<std::string> labelsUnder(Gtk::Widget& root) {
    std::vector<std::string> texts;
    if (auto* label = dynamic_cast<Gtk::Label*>(&root)) texts.push_back(label->get_text());
    if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
        for (Gtk::Widget* child : container->get_children()) {
            for (auto& text : labelsUnder(*child)) texts.push_back(std::move(text));
        }
    }
    return texts;
}

// A notice keeps its key, so a language chosen after it was raised shows it in that language.
TEST_P(SettingsSheets, ANoticeFollowsALanguageChosenAfterIt) {
    harness().model().acceptDisclaimer();
    harness().startAtHome();
    Download gone;
    gone.id = "gone:movie:1";
    harness().model().playDownload(gone);
    ASSERT_TRUE(settleModel());
    ASSERT_EQ(harness().state().navigation.notice, UserMessage(errorText::downloadGone));
    auto* banner = findKey(window, "shell-notice");
    ASSERT_NE(banner, nullptr);
    const auto english = labelsUnder(*banner);
    EXPECT_NE(std::find(english.begin(), english.end(), std::string(errorText::downloadGone)), english.end())
        << testing::PrintToString(english);

    for (const std::string language : {"de", "ar"}) {
        harness().model().saveLanguage(language);
        ASSERT_TRUE(settleModel());
        ASSERT_EQ(harness().state().settings.language, language);
        banner = findKey(window, "shell-notice");
        ASSERT_NE(banner, nullptr) << language;
        const std::string expected = stringTable(language).errDownloadGone;
        EXPECT_NE(expected, std::string(errorText::downloadGone)) << language;
        const auto shown = labelsUnder(*banner);
        EXPECT_NE(std::find(shown.begin(), shown.end(), expected), shown.end()) << testing::PrintToString(shown);
        picture("notice-" + language);
    }
    harness().model().saveLanguage(std::nullopt);
    ASSERT_TRUE(settleModel());
}

// Defaults are muted with reset off; a settings sheet closes on a choice, the sort sheet stays
// open and offers what the playlist cannot sort by as disabled with the reason.
TEST_P(SettingsSheets, ChoicesSaveAndSheetsCloseOrStay) {
    harness().model().acceptDisclaimer();
    harness().startAtHome();
    harness().model().showSettings();
    ASSERT_TRUE(settleModel());
    ASSERT_EQ(frame->choice().kind, ScreenKind::settings);
    EXPECT_EQ(window.get_title(), "Settings · ZUNO");
    auto* reset = dynamic_cast<MButton*>(findKey(window, "reset-sorting"));
    ASSERT_NE(reset, nullptr);
    EXPECT_FALSE(reset->get_sensitive());
    EXPECT_EQ(labelOf(window, "sort-titles-MOVIES-value"), "Provider order");
    EXPECT_EQ(labelOf(window, "sort-titles-LIVE-value"), "Channel number");

    auto* titles = dynamic_cast<Gtk::Button*>(findKey(window, "sort-titles-MOVIES"));
    ASSERT_NE(titles, nullptr);
    titles->clicked();
    ASSERT_TRUE(waitForChoices(window));
    // The fixture sends no years, yet settings offers the choice; choosing closes the sheet.
    ChoiceRow* year = nullptr;
    std::vector<std::string> offered;
    forEachChoice(window, [&](ChoiceRow& row) {
        offered.push_back(row.accessibleLabel());
        if (row.accessibleLabel() == "Year, newest first") year = &row;
    });
    EXPECT_EQ(offered.size(), 6u) << testing::PrintToString(offered);
    ASSERT_NE(year, nullptr);
    EXPECT_TRUE(year->hasPrimaryAction());
    year->clicked();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(harness().state().settings.sorts.movies.titles, TitleSort::year);
    EXPECT_EQ(labelOf(window, "sort-titles-MOVIES-value"), "Year, newest first");
    reset = dynamic_cast<MButton*>(findKey(window, "reset-sorting"));
    ASSERT_NE(reset, nullptr);
    EXPECT_TRUE(reset->get_sensitive());
    waitUntil([] { return false; }, std::chrono::milliseconds(400));
    int open = 0;
    forEachChoice(window, [&](ChoiceRow&) { ++open; });
    EXPECT_EQ(open, 0) << "the settings sheet stays open after a choice";

    // The browser's sort sheet: year is the saved choice but disabled with its reason, and the
    // sheet stays open after a choice.
    auto sortSheet = showSortSheet(frame->context(), Library::MOVIES);
    ASSERT_TRUE(waitForChoices(window));
    ChoiceRow* yearInSheet = nullptr;
    ChoiceRow* name = nullptr;
    forEachChoice(window, [&](ChoiceRow& row) {
        if (row.accessibleLabel() == "Year, newest first, This playlist does not send years") yearInSheet = &row;
        if (row.accessibleLabel() == "Name A → Z") name = &row;
    });
    ASSERT_NE(yearInSheet, nullptr);
    EXPECT_FALSE(yearInSheet->hasPrimaryAction());
    ASSERT_NE(name, nullptr);
    name->clicked();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(harness().state().settings.sorts.movies.titles, TitleSort::name);
    EXPECT_TRUE(sortSheet->isOpen());
    sortSheet->close();
    sortSheet.reset();
    settle();

    // A language chosen while its sheet is open redraws the window in it, right to left.
    auto* language = dynamic_cast<Gtk::Button*>(findKey(window, "language"));
    ASSERT_NE(language, nullptr);
    language->clicked();
    ASSERT_TRUE(waitForChoices(window));
    ChoiceRow* arabic = nullptr;
    forEachChoice(window, [&](ChoiceRow& row) {
        if (row.accessibleLabel() == "العربية") arabic = &row;
    });
    ASSERT_NE(arabic, nullptr);
    arabic->clicked();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(harness().state().settings.languageChoice, std::optional<std::string>("ar"));
    EXPECT_EQ(window.get_title(), "الإعدادات · ZUNO");
    EXPECT_EQ(frame->screen()->get_direction(), Gtk::TEXT_DIR_RTL);
}

using Forms = FirstScreens;

// The editor keeps a rejected name with its message; the playlist form takes a pasted link with
// its account; the form shows its own notice, the shell's banner shows the others.
TEST_P(Forms, RejectedInputStaysWithItsMessage) {
    harness().model().acceptDisclaimer();
    harness().start();
    harness().model().editProfile(std::nullopt);
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(findKey(window, "delete-profile"), nullptr) << "a new profile has nothing to delete";
    auto* save = dynamic_cast<MButton*>(findKey(window, "save-profile"));
    ASSERT_NE(save, nullptr);
    save->clicked();
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::profileEditor);
    ASSERT_NE(findKey(window, "profile-notice"), nullptr);
    EXPECT_EQ(findKey(window, "shell-notice"), nullptr);
    EXPECT_EQ(harness().state().navigation.notice, UserMessage(errorText::profileName));

    const Profile ana = harness().createProfile("Ana");
    harness().model().selectProfile(ana);
    harness().model().addPlaylistScreen();
    ASSERT_TRUE(settleModel());
    auto* address = dynamic_cast<MTextField*>(findKey(window, "playlist-address"));
    ASSERT_NE(address, nullptr);
    const std::string link = harness().provider.baseUrl() + "/get.php?username=user&password=secret&type=m3u_plus";
    address->editor().set_text(link);  // one change, as a paste arrives
    settle();

    EXPECT_EQ(harness().state().playlists.playlistForm.username, "user");
    EXPECT_EQ(harness().state().playlists.playlistForm.password, "secret");
    EXPECT_EQ(dynamic_cast<MTextField*>(findKey(window, "playlist-username"))->text(), "user");
    // The address field keeps the server alone, not the pasted password.
    waitUntil([&] { return address->text() == harness().state().playlists.playlistForm.url; });
    EXPECT_EQ(address->text().find("secret"), std::string::npos) << address->text();

    // A connection that fails returns to the form with the message there, not in the banner.
    PlaylistInput wrong = harness().state().playlists.playlistForm;
    wrong.name = "Wrong";
    wrong.password = "not-the-password";
    wrong.allowHttp = true;
    harness().model().addPlaylist(wrong);
    ASSERT_TRUE(settleModel());
    ASSERT_EQ(frame->choice().kind, ScreenKind::playlistForm);
    ASSERT_TRUE(harness().state().navigation.notice.has_value());
    EXPECT_NE(findKey(window, "playlist-form-notice"), nullptr);
    EXPECT_EQ(findKey(window, "shell-notice"), nullptr);
    // The same notice elsewhere is the shell's, with Dismiss.
    harness().model().showAbout();
    ASSERT_TRUE(settleModel());
    if (harness().state().navigation.notice) {
        ASSERT_NE(findKey(window, "shell-notice"), nullptr);
        auto* dismiss = dynamic_cast<MButton*>(findKey(window, "notice-dismiss"));
        ASSERT_NE(dismiss, nullptr);
        dismiss->clicked();
        ASSERT_TRUE(settleModel());
        EXPECT_FALSE(harness().state().navigation.notice.has_value());
        EXPECT_EQ(findKey(window, "shell-notice"), nullptr);
    }
}

using HomeRows = FirstScreens;

// A favourite removed from its row with the keys alone (the Menu key, then Enter on the menu's
// entry) while its tile has the focus: the tile goes at once and the focus moves to the next
// tile, which the row keeps.
TEST_P(HomeRows, RemovingFromARowMovesTheFocusToTheNextTile) {
    harness().model().acceptDisclaimer();
    const std::string playlistId = harness().startAtHome();
    const CatalogItem film = harness().item(ModelHarness::movieId(playlistId, 10));
    const CatalogItem other = harness().item(ModelHarness::movieId(playlistId, 11));
    harness().model().toggleFavorite(film);
    ASSERT_TRUE(settleModel());
    harness().model().toggleFavorite(other);
    ASSERT_TRUE(settleModel());
    ASSERT_EQ(frame->choice().kind, ScreenKind::home);
    const std::string filmKey = "home-tile-" + film.id.str();
    const std::string otherKey = "home-tile-" + other.id.str();
    ASSERT_NE(findKey(window, filmKey), nullptr);
    ASSERT_NE(findKey(window, otherKey), nullptr);
    picture("home-rows");

    // A new size lays the rows out again, with new tiles.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    auto* tile = findKey(window, filmKey);
    ASSERT_NE(tile, nullptr);
    tile->grab_focus();
    settle();
    ASSERT_EQ(focusedKey(window), filmKey);
    sendKey(window, GDK_KEY_Menu);
    settle();
    sendKey(window, GDK_KEY_Return);
    settle();
    EXPECT_EQ(findKey(window, filmKey), nullptr) << "the tile stays until the removal is written";
    EXPECT_EQ(focusedKey(window), otherKey);
    // The test clock lets the five seconds pass as soon as the loop is idle: the removal is
    // written and the tile stays gone.
    ASSERT_TRUE(settleModel());
    EXPECT_FALSE(harness().state().home.favoriteIds->contains(film.id.str()));
    EXPECT_EQ(findKey(window, filmKey), nullptr);
    EXPECT_NE(findKey(window, otherKey), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, HomeRows, testing::Values("en", "ar"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Files the chooser may hand over that are no playlist: each is refused with its message in the
// form at once, and the window goes on answering keys.
TEST_P(Forms, ChosenFilesThatAreNoPlaylistAreRefusedAtOnce) {
    harness().model().acceptDisclaimer();
    harness().start();
    const Profile ana = harness().createProfile("Ana");
    harness().model().selectProfile(ana);
    harness().model().addPlaylistScreen();
    ASSERT_TRUE(settleModel());
    PlaylistInput fileForm = harness().state().playlists.playlistForm;
    fileForm.type = PlaylistType::m3uFile;
    harness().model().updatePlaylistDraft(fileForm);
    ASSERT_TRUE(settleModel());
    auto* form = dynamic_cast<PlaylistFormScreen*>(frame->screen());
    ASSERT_NE(form, nullptr);

    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.m3u").c_str(), 0600), 0);
    { std::ofstream(dir / "huge.m3u"); }
    fs::resize_file(dir / "huge.m3u", 300ull * 1000 * 1000);
    std::ofstream(dir / "binary.m3u", std::ios::binary) << std::string("#EXTM3U\n\xff\xfe\0\x01\n", 12);
    std::ofstream(dir / "empty-list.m3u") << "#EXTM3U\n#EXTINF:-1,No address\n";
    const std::string notM3u = "The link did not return an M3U playlist.";
    const std::string notAFile = "Choose an M3U file, not a folder or a device.";
    const std::pair<fs::path, std::string> cases[] = {
        {dir / "fifo.m3u", notAFile},
        {"/dev/zero", notAFile},
        {dir / "huge.m3u", "The M3U playlist is too large for this device."},
        {dir / "binary.m3u", notM3u},
        {dir / "empty-list.m3u", notM3u},
    };
    for (const auto& [path, message] : cases) {
        form->readFile(path.string());
        EXPECT_EQ(findKey(window, "playlist-form-notice"), nullptr) << "the last refusal stays while " << path << " is read";
        ASSERT_TRUE(waitUntil([&] { return findKey(window, "playlist-form-notice") != nullptr; }, std::chrono::seconds(5)))
            << path;
        auto* banner = findKey(window, "playlist-form-notice");
        EXPECT_NE(banner->get_accessible()->get_name().find(message), std::string::npos)
            << path << ": " << banner->get_accessible()->get_name();
        EXPECT_FALSE(harness().state().playlists.playlistForm.file.has_value()) << path;
        // Still answering: Tab moves the focus.
        const std::string before = focusedKey(window);
        sendKey(window, GDK_KEY_Tab);
        EXPECT_NE(focusedKey(window), before) << path;
        harness().model().dismissError();
        settle();
    }
}

using ShellChoices = FirstScreens;

// The screen, its key and the window title for each place the model's actions lead to, from
// the home screen of a profile with an imported playlist.
TEST_P(ShellChoices, EachRouteShowsItsScreenAndTitle) {
    EXPECT_EQ(frame->choice().kind, ScreenKind::disclaimer) << "before the disclaimer, whatever comes";
    EXPECT_TRUE(atRoot(harness().model()));
    harness().model().acceptDisclaimer();
    const std::string playlistId = harness().startAtHome();
    const std::string profileId = *harness().state().profiles.activeProfileId;
    const CatalogItem film = harness().item(ModelHarness::movieId(playlistId, 10));
    AppModel& model = harness().model();
    struct Case {
        const char* name;
        std::function<void()> act;
        ScreenKind kind;
        std::string key;
        std::string title;  // of the window
    };
    const std::vector<Case> cases = {
        {"home", [] {}, ScreenKind::home, profileId, "ZUNO"},
        {"settings", [&] { model.showSettings(); }, ScreenKind::settings, profileId, "Settings · ZUNO"},
        {"about", [&] { model.showAbout(); }, ScreenKind::about, "", "About ZUNO · ZUNO"},
        {"sync", [&] { model.showSync(); }, ScreenKind::sync, "", "Sync · ZUNO"},
        {"playlists", [&] { model.showPlaylists(); }, ScreenKind::playlists, "", "Your playlists · ZUNO"},
        {"add form", [&] { model.addPlaylistScreen(); }, ScreenKind::playlistForm, "add", "Connect your playlist · ZUNO"},
        {"downloads", [&] { model.showDownloads(); }, ScreenKind::downloads, "", "Downloads · ZUNO"},
        {"offline series", [&] { model.openOfflineSeries("show"); }, ScreenKind::offlineSeries, "show",
         "Downloads · ZUNO"},
        {"search", [&] { model.showSearch(); }, ScreenKind::search, "search:" + playlistId, "Search · ZUNO"},
        {"browser", [&] { model.browseActivePlaylist(); }, ScreenKind::browser, profileId + ":" + playlistId,
         "My TV · ZUNO"},
        {"detail", [&] { model.selectCategoryItem(film, 0); }, ScreenKind::detail, film.id.str(), "Film · ZUNO"},
        {"new profile", [&] { model.editProfile(std::nullopt); }, ScreenKind::profileEditor, "new", "ZUNO"},
        {"picker", [&] { model.showProfiles(); }, ScreenKind::profilePicker, "", "ZUNO"},
    };
    for (const Case& c : cases) {
        model.goHome();
        ASSERT_TRUE(settleModel()) << c.name;
        if (harness().state().profiles.activeProfileId != profileId) {
            model.selectProfile(harness().state().profiles.profiles.front());
            ASSERT_TRUE(settleModel()) << c.name;
        }
        c.act();
        ASSERT_TRUE(settleModel()) << c.name;
        EXPECT_EQ(frame->choice().kind, c.kind) << c.name;
        EXPECT_EQ(frame->choice().key, c.key) << c.name;
        EXPECT_EQ(window.get_title(), c.title) << c.name;
    }
    // The picker is the root: no back action.
    EXPECT_TRUE(atRoot(model));
}

// A refresh of one playlist redraws its card only; the focus stays on the other card's button.
TEST_P(ShellChoices, PlaylistCardsKeepTheFocusWhileAnotherRefreshes) {
    harness().model().acceptDisclaimer();
    const std::string first = harness().startAtHome();
    const std::string second = harness().addPlaylistThroughModel("Second TV");
    harness().model().showPlaylists();
    ASSERT_TRUE(settleModel());
    ASSERT_EQ(frame->choice().kind, ScreenKind::playlists);
    auto* button = findKey(window, "playlist-main-" + second);
    ASSERT_NE(button, nullptr);
    button->grab_focus();
    settle();
    harness().model().refreshPlaylist(first);
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(focusedKey(window), "playlist-main-" + second);
}

INSTANTIATE_TEST_SUITE_P(English, ShellChoices, testing::Values("en"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(English, Forms, testing::Values("en"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(English, SettingsSheets, testing::Values("en"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(KeyOnlyPath, AnXtreamAccountOnTheFakeProvider) {
    walkToThePlaylistForm();
    ASSERT_EQ(frame->choice().kind, ScreenKind::playlistForm);
    connectXtream();
    ASSERT_TRUE(settleModel());
    ASSERT_EQ(frame->choice().kind, ScreenKind::home);
    const auto& progress = harness().state().playlists.importProgress;
    ASSERT_TRUE(progress.has_value());
    EXPECT_EQ(progress->stage, ImportStage::COMPLETE);
    // Three channels, two movies and a series.
    EXPECT_EQ(progress->items, 6);
    sendKey(window, GDK_KEY_Return);
    ASSERT_TRUE(settleModel());
    EXPECT_EQ(frame->choice().kind, ScreenKind::browser);
}

// A rate limit of the provider while movies import pauses the sync: the heading, the request
// limit text, and Retry focused.
TEST_P(KeyOnlyPath, AProviderRateLimitPausesTheImport) {
    harness().provider.failAction("get_vod_streams", Fault::rateLimited("120"));
    walkToThePlaylistForm();
    ASSERT_EQ(frame->choice().kind, ScreenKind::playlistForm);
    connectXtream();
    ASSERT_TRUE(settleModel());
    ASSERT_EQ(frame->choice().kind, ScreenKind::importProgress);
    EXPECT_EQ(labelOf(window, "import-heading"), "Sync paused");
    EXPECT_EQ(labelOf(window, "import-row-LIVE"), "Imported");
    EXPECT_EQ(labelOf(window, "import-row-MOVIES"), "Paused");
    EXPECT_EQ(labelOf(window, "import-row-SERIES"), "Not started");
    const auto& progress = harness().state().playlists.importProgress;
    ASSERT_TRUE(progress && progress->error);
    EXPECT_NE(progress->error->text.find("request limit"), std::string::npos) << *progress->error;
    auto* banner = findKey(window, "import-error");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(focusedKey(window), "import-retry");
    // The shell leaves the notice to no one here: the import screen shows the error itself.
    EXPECT_EQ(findKey(window, "shell-notice"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(English, KeyOnlyPath, testing::Values("en"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(Languages, FirstScreens, testing::Values("en", "ar"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace zuno::test
