// The first screens' pure rules as tables: the shell's choice by state, the import rows, paste
// against typing on the playlist form, the editor's avatar codes and the start-up thresholds.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/storage/profile_rules.h"
#include "ui/screens/playlist_form_rules.h"
#include "ui/screens/playlist_import_rules.h"
#include "ui/screens/profile_editor_rules.h"
#include "ui/screens/shell_rules.h"
#include "ui/screens/startup_rules.h"
#include "ui/strings/strings.h"

namespace zuno {
namespace {

const Profile kProfile{"p1", "Ana", 0};
const Playlist kPlaylist{"pl1", "Home TV", "https://tv.example/", std::nullopt, false, std::nullopt,
                         PlaylistType::xtream};

CatalogItem item(const std::string& id, const std::string& title) {
    CatalogItem result;
    result.id = SharedText(id);
    result.title = SharedText(title);
    return result;
}

// A state past start-up: disclaimer accepted, profiles read, an active profile, playlists read.
struct Situation {
    AppState state;
    ShellFacts facts;
    Situation() {
        selectStrings("en");
        state.profilesLoading = false;
        state.profiles = {kProfile};
        state.activeProfileId = kProfile.id;
        state.playlists = {kPlaylist};
        state.activePlaylistId = kPlaylist.id;
        state.activePlaylistLoaded = true;
        facts.disclaimerAccepted = true;
        facts.activeProfile = kProfile;
    }
};

struct ShellCase {
    const char* name;
    std::function<void(Situation&)> arrange;
    ShellScreen screen;
    std::string key;
    std::optional<std::string> title;
};

TEST(ShellRules, ChoosesOneScreenInTheOrderOfItsTests) {
    const auto route = [](AppRoute r) { return [r](Situation& s) { s.state.route = r; }; };
    const auto noProfile = [](AppRoute r) {
        return [r](Situation& s) {
            s.state.route = r;
            s.facts.activeProfile.reset();
        };
    };
    const std::vector<ShellCase> cases = {
        {"the disclaimer first, whatever the route",
         [](Situation& s) {
             s.facts.disclaimerAccepted = false;
             s.state.profilesLoading = true;
             s.state.route = AppRoute::settings;
         },
         ShellScreen::disclaimer, "disclaimer", std::nullopt},
        {"profiles loading", [](Situation& s) { s.state.profilesLoading = true; }, ShellScreen::startup,
         "startup:profiles", std::nullopt},
        {"start-up error",
         [](Situation& s) { s.state.startupError = "Could not read local profiles. Restart the app to retry."; },
         ShellScreen::startupError, "startup-error", std::nullopt},
        {"about without a profile", noProfile(AppRoute::about), ShellScreen::about, "about", "About ZUNO"},
        {"editor for a new profile", noProfile(AppRoute::edit), ShellScreen::profileEditor, "edit:new",
         std::nullopt},
        {"editor keyed by the profile",
         [](Situation& s) {
             s.state.route = AppRoute::edit;
             s.state.editingProfileId = "p1";
         },
         ShellScreen::profileEditor, "edit:p1", std::nullopt},
        {"sync without a profile", noProfile(AppRoute::sync), ShellScreen::sync, "sync", "Sync"},
        {"settings", route(AppRoute::settings), ShellScreen::settings, "settings", "Settings"},
        {"settings without a profile", noProfile(AppRoute::settings), ShellScreen::profilePicker, "profiles",
         std::nullopt},
        {"home without a profile", noProfile(AppRoute::home), ShellScreen::profilePicker, "profiles",
         std::nullopt},
        {"playlists without a profile", noProfile(AppRoute::playlists), ShellScreen::profilePicker, "profiles",
         std::nullopt},
        {"the picker route with a profile", route(AppRoute::profiles), ShellScreen::profilePicker, "profiles",
         std::nullopt},
        {"browser of a removed playlist", route(AppRoute::browsePlaylist), ShellScreen::unavailable,
         "unavailable:This playlist is no longer available.", std::nullopt},
        {"browser keyed by profile and playlist",
         [](Situation& s) {
             s.state.route = AppRoute::browsePlaylist;
             s.facts.selectedPlaylist = kPlaylist;
         },
         ShellScreen::browser, "browse:p1:pl1", "Home TV"},
        {"import", route(AppRoute::initialSync), ShellScreen::playlistImport, "import", "Syncing playlist"},
        {"detail titled by its item",
         [](Situation& s) {
             s.state.route = AppRoute::detail;
             s.state.selectedId = "m1";
             s.state.selected = item("m1", "Provider title");
             s.state.metadata = DetailMetadata{"m2", MediaMetadata{.title = "Another item's title"}};
         },
         ShellScreen::detail, "detail:m1", "Provider title"},
        {"detail titled by its own metadata",
         [](Situation& s) {
             s.state.route = AppRoute::detail;
             s.state.selectedId = "m1";
             s.state.selected = item("m1", "Provider title");
             s.state.metadata = DetailMetadata{"m1", MediaMetadata{.title = "Metadata title"}};
         },
         ShellScreen::detail, "detail:m1", "Metadata title"},
        {"detail while its item is read",
         [](Situation& s) {
             s.state.route = AppRoute::detail;
             s.state.selectedId = "m1";
             s.state.selected = item("m0", "The previous item");
         },
         ShellScreen::loading, "loading", std::nullopt},
        {"detail of a deleted item",
         [](Situation& s) {
             s.state.route = AppRoute::detail;
             s.state.selectedId = "m1";
             s.state.selectedMissing = true;
         },
         ShellScreen::unavailable, "unavailable:This item is not available in the current catalog.",
         std::nullopt},
        {"edit form keyed by its playlist",
         [](Situation& s) {
             s.state.route = AppRoute::editPlaylist;
             s.state.editingPlaylistId = "pl1";
         },
         ShellScreen::playlistForm, "edit-playlist:pl1", "Edit playlist"},
        {"add form", route(AppRoute::addPlaylist), ShellScreen::playlistForm, "add-playlist",
         "Connect your playlist"},
        {"playlists", route(AppRoute::playlists), ShellScreen::playlists, "playlists", "Your playlists"},
        {"offline series", route(AppRoute::offlineSeries), ShellScreen::offlineSeries, "offline-series:",
         "Downloads"},
        {"search in the active playlist", route(AppRoute::search), ShellScreen::search, "search:pl1", "Search"},
        {"search in a playlist that is gone",
         [](Situation& s) {
             s.state.route = AppRoute::search;
             s.state.search.playlistId = "gone";
         },
         ShellScreen::unavailable, "unavailable:This playlist is no longer available.", std::nullopt},
        {"person page without a person", route(AppRoute::person), ShellScreen::unavailable,
         "unavailable:This item is not available in the current catalog.", std::nullopt},
        {"person page",
         [](Situation& s) {
             s.state.route = AppRoute::person;
             PersonView person;
             person.credit.id = 7;
             person.credit.name = "Kim Lee";
             s.state.person = person;
         },
         ShellScreen::person, "person:7", "Kim Lee"},
        {"player keyed by item, profile and stream",
         [](Situation& s) {
             s.state.route = AppRoute::player;
             s.state.playing = item("c1", "News").withStreamUrl("http://tv.example/1.ts");
         },
         ShellScreen::player, "player:c1:p1:" + std::to_string(javaHashCode("http://tv.example/1.ts")), "News"},
        {"downloads", route(AppRoute::downloads), ShellScreen::downloads, "downloads", "Downloads"},
        {"home before the playlists are read",
         [](Situation& s) {
             s.state.route = AppRoute::home;
             s.state.activePlaylistLoaded = false;
         },
         ShellScreen::startup, "startup:playlists", std::nullopt},
        {"home keyed by the profile", route(AppRoute::home), ShellScreen::home, "home:p1", std::nullopt},
    };
    for (const ShellCase& c : cases) {
        Situation s;
        c.arrange(s);
        const ShellChoice choice = ShellRules::choose(s.state, s.facts);
        EXPECT_EQ(choice.screen, c.screen) << c.name;
        EXPECT_EQ(choice.key, c.key) << c.name;
        EXPECT_EQ(choice.title, c.title) << c.name;
    }
}

TEST(ShellRules, UnavailablePagesGoHomeForPlaylistsAndBackForItems) {
    Situation s;
    s.state.route = AppRoute::browsePlaylist;
    EXPECT_EQ(ShellRules::choose(s.state, s.facts).unavailableBack, UnavailableBack::home);
    s.state.route = AppRoute::person;
    EXPECT_EQ(ShellRules::choose(s.state, s.facts).unavailableBack, UnavailableBack::back);
    s.state.route = AppRoute::initialSync;
    s.state.editingPlaylistId = "pl1";
    s.state.route = AppRoute::editPlaylist;
    EXPECT_TRUE(ShellRules::choose(s.state, s.facts).editing);
    s.state.route = AppRoute::addPlaylist;
    EXPECT_FALSE(ShellRules::choose(s.state, s.facts).editing);
}

TEST(ShellRules, RootBannerTitleAndFullScreen) {
    struct RootCase {
        const char* name;
        bool disclaimer;
        bool profile;
        AppRoute route;
        bool root;
    };
    const RootCase roots[] = {
        {"before the disclaimer", false, true, AppRoute::settings, true},
        {"the picker", true, true, AppRoute::profiles, true},
        {"no profile on home", true, false, AppRoute::home, true},
        {"no profile in the editor", true, false, AppRoute::edit, false},
        {"no profile on sync", true, false, AppRoute::sync, false},
        {"no profile on about", true, false, AppRoute::about, false},
        {"a profile on settings", true, true, AppRoute::settings, false},
        {"a profile on home", true, true, AppRoute::home, false},
    };
    for (const RootCase& c : roots) {
        Situation s;
        s.facts.disclaimerAccepted = c.disclaimer;
        if (!c.profile) s.facts.activeProfile.reset();
        s.state.route = c.route;
        EXPECT_EQ(ShellRules::atRoot(s.state, s.facts), c.root) << c.name;
    }

    Situation s;
    EXPECT_FALSE(ShellRules::showsNoticeBanner(s.state)) << "no notice";
    s.state.notice = "Could not clear the saved catalog.";
    for (AppRoute own : {AppRoute::edit, AppRoute::addPlaylist, AppRoute::editPlaylist, AppRoute::playlists}) {
        s.state.route = own;
        EXPECT_FALSE(ShellRules::showsNoticeBanner(s.state)) << name(own);
    }
    for (AppRoute other : {AppRoute::home, AppRoute::settings, AppRoute::initialSync, AppRoute::profiles}) {
        s.state.route = other;
        EXPECT_TRUE(ShellRules::showsNoticeBanner(s.state)) << name(other);
    }

    EXPECT_EQ(ShellRules::windowTitle("Settings"), "Settings · ZUNO");
    EXPECT_EQ(ShellRules::windowTitle(std::nullopt), "ZUNO");

    s.state.route = AppRoute::player;
    EXPECT_FALSE(ShellRules::leaveFullScreen(s.state, true));
    s.state.route = AppRoute::detail;
    EXPECT_TRUE(ShellRules::leaveFullScreen(s.state, true));
    EXPECT_FALSE(ShellRules::leaveFullScreen(s.state, false));
}

TEST(PlaylistImportRules, SevenRowStatesAndTheHeading) {
    const auto progress = [](ImportStage stage, std::optional<Library> current, std::vector<Library> completed,
                             bool cancelled = false, std::optional<long long> retryAt = std::nullopt) {
        PlaylistImportProgress p;
        p.playlistName = "Home TV";
        p.stage = stage;
        p.library = current;
        p.completed = std::move(completed);
        p.cancelled = cancelled;
        p.retryAt = retryAt;
        return p;
    };
    using R = ImportRowState;
    struct Case {
        const char* name;
        PlaylistImportProgress progress;
        ImportHeading heading;
        R live, movies, series;
    };
    const Case cases[] = {
        {"validating", progress(ImportStage::VALIDATING, std::nullopt, {}), ImportHeading::syncing, R::waiting,
         R::waiting, R::waiting},
        {"importing movies", progress(ImportStage::IMPORTING, Library::MOVIES, {Library::LIVE}),
         ImportHeading::syncing, R::imported, R::importing, R::waiting},
        {"movies cancelled", progress(ImportStage::FAILED, Library::MOVIES, {Library::LIVE}, true),
         ImportHeading::cancelled, R::imported, R::cancelled, R::notStarted},
        {"paused by a rate limit", progress(ImportStage::FAILED, Library::LIVE, {}, false, 1900000000000),
         ImportHeading::paused, R::paused, R::notStarted, R::notStarted},
        {"series failed", progress(ImportStage::FAILED, Library::SERIES, {Library::LIVE, Library::MOVIES}),
         ImportHeading::failed, R::imported, R::imported, R::failed},
        {"complete", progress(ImportStage::COMPLETE, std::nullopt, {Library::LIVE, Library::MOVIES, Library::SERIES}),
         ImportHeading::syncing, R::imported, R::imported, R::imported},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlaylistImportRules::heading(c.progress), c.heading) << c.name;
        EXPECT_EQ(PlaylistImportRules::row(c.progress, Library::LIVE), c.live) << c.name;
        EXPECT_EQ(PlaylistImportRules::row(c.progress, Library::MOVIES), c.movies) << c.name;
        EXPECT_EQ(PlaylistImportRules::row(c.progress, Library::SERIES), c.series) << c.name;
        EXPECT_EQ(PlaylistImportRules::done(c.progress), static_cast<int>(c.progress.completed.size())) << c.name;
    }
    const PlaylistImportProgress movies = cases[1].progress;
    EXPECT_TRUE(PlaylistImportRules::brightName(movies, Library::LIVE));
    EXPECT_TRUE(PlaylistImportRules::brightName(movies, Library::MOVIES));
    EXPECT_FALSE(PlaylistImportRules::brightName(movies, Library::SERIES));

    const PlaylistImportProgress none = PlaylistImportRules::shown(std::nullopt, "Your playlist");
    EXPECT_EQ(none.playlistName, "Your playlist");
    EXPECT_EQ(none.stage, ImportStage::VALIDATING);
    EXPECT_TRUE(none.completed.empty());
}

TEST(PlaylistFormRules, APasteFillsTheAccountTypingChangesOnlyTheAddress) {
    const std::string link = "http://tv.example:8080/get.php?username=ana&password=secret&type=m3u_plus";
    const auto form = [](PlaylistType type, std::string url = {}) {
        PlaylistInput input;
        input.name = "Home TV";
        input.type = type;
        input.url = std::move(url);
        return input;
    };
    struct Case {
        const char* name;
        PlaylistInput before;
        std::string text;
        PlaylistType type;
        std::string username, password;
    };
    const Case cases[] = {
        {"paste into an Xtream form", form(PlaylistType::xtream), link, PlaylistType::xtream, "ana", "secret"},
        {"paste turns an M3U-link form into Xtream", form(PlaylistType::m3uUrl), link, PlaylistType::xtream, "ana",
         "secret"},
        {"the last character typed", form(PlaylistType::xtream, link.substr(0, link.size() - 1)), link,
         PlaylistType::xtream, "", ""},
        {"a two-character paste at the end is a paste",
         form(PlaylistType::xtream, link.substr(0, link.size() - 2)), link, PlaylistType::xtream, "ana",
         "secret"},
        {"a paste of a link without an account", form(PlaylistType::m3uUrl), "https://cdn.example/list.m3u",
         PlaylistType::m3uUrl, "", ""},
        {"deleting text", form(PlaylistType::xtream, link), "http://tv.example", PlaylistType::xtream, "", ""},
    };
    for (const Case& c : cases) {
        const PlaylistInput after = PlaylistFormRules::addressChanged(c.before, c.text);
        EXPECT_EQ(after.type, c.type) << c.name;
        EXPECT_EQ(after.username, c.username) << c.name;
        EXPECT_EQ(after.password, c.password) << c.name;
        EXPECT_EQ(after.name, "Home TV") << c.name;
        if (c.username.empty()) {
            EXPECT_EQ(after.url, c.text) << c.name;
        }
    }

    // Typing the whole link one character at a time never fills the account.
    PlaylistInput typed = form(PlaylistType::xtream);
    for (std::size_t n = 1; n <= link.size(); ++n) typed = PlaylistFormRules::addressChanged(typed, link.substr(0, n));
    EXPECT_EQ(typed.url, link);
    EXPECT_EQ(typed.username, "");
    EXPECT_EQ(typed.password, "");
}

TEST(PlaylistFormRules, TheGuardSeesEveryFieldSeparately) {
    PlaylistInput form;
    form.name = "ab";
    const std::string base = PlaylistFormRules::guardedText(form);
    std::vector<std::function<void(PlaylistInput&)>> changes = {
        [](PlaylistInput& f) { f.name = "a"; f.url = "b"; },  // same characters, other fields
        [](PlaylistInput& f) { f.password = "x"; },
        [](PlaylistInput& f) { f.allowHttp = true; },
        [](PlaylistInput& f) { f.type = PlaylistType::m3uFile; },
        [](PlaylistInput& f) { f.file = M3uFile{"list.m3u", "#EXTM3U"}; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        PlaylistInput changed = form;
        changes[i](changed);
        EXPECT_NE(PlaylistFormRules::guardedText(changed), base) << "change " << i;
    }
    // The file's text is not watched, only its name.
    PlaylistInput a = form, b = form;
    a.file = M3uFile{"list.m3u", "one"};
    b.file = M3uFile{"list.m3u", "two"};
    EXPECT_EQ(PlaylistFormRules::guardedText(a), PlaylistFormRules::guardedText(b));
}

TEST(ProfileEditorRules, AvatarCodesOfFaceAndColourChoices) {
    struct Case {
        const char* name;
        int avatar;
        bool robots;
        int face;  // chosen with the avatar's colour
        int faceCode;
        int colour;  // chosen with the avatar's face
        int colourCode;
    };
    const Case cases[] = {
        // 100 + face × 8 + colour, or one of the five fixed pairs.
        {"a robot avatar", ProfileRules::avatarCode(2, 1), true, 6, 1, 2, ProfileRules::avatarCode(2, 2)},
        {"an animal avatar", 100 + 6 * 8 + 2, false, 6, 150, 1, 1},
        {"the last animal", 100 + 15 * 8 + 7, false, 0, 107, 0, 100 + 15 * 8},
        {"avatar 0", 0, true, 5, ProfileRules::avatarCode(5, ProfileRules::avatarColor(0)), 7,
         ProfileRules::avatarCode(ProfileRules::avatarFace(0), 7)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProfileEditorRules::startsWithRobots(c.avatar), c.robots) << c.name;
        EXPECT_EQ(ProfileEditorRules::chooseFace(c.avatar, c.face), c.faceCode) << c.name;
        EXPECT_EQ(ProfileEditorRules::chooseColour(c.avatar, c.colour), c.colourCode) << c.name;
    }
}

TEST(StartupRules, ElapsedFromThreeSecondsSlowFromTwenty) {
    struct Case {
        long long elapsedMs;
        std::optional<int> seconds;
        bool slow;
    };
    const Case cases[] = {{0, std::nullopt, false},     {2999, std::nullopt, false}, {3000, 3, false},
                          {19999, 19, false},          {20000, 20, true},           {61500, 61, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(StartupRules::elapsedSeconds(c.elapsedMs), c.seconds) << c.elapsedMs;
        EXPECT_EQ(StartupRules::slow(c.elapsedMs), c.slow) << c.elapsedMs;
    }
    const long long launched = StartupRules::launchedAt();
    EXPECT_EQ(StartupRules::launchedAt(), launched);
    EXPECT_LE(launched, nowMs());
}

}  // namespace
}  // namespace zuno
