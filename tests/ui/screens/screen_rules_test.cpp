// The first screens' pure rules as tables: the import rows, paste against typing on the playlist
// form, the editor's avatar codes and the start-up thresholds.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/records/catalog.h"
#include "data/storage/profile_rules.h"
#include "ui/screens/playlist_form_rules.h"
#include "ui/screens/playlist_import_rules.h"
#include "ui/screens/profile_editor_rules.h"
#include "ui/screens/startup_rules.h"

namespace zuno {
namespace {

TEST(PlaylistImportRules, SevenRowStatesAndTheHeading) {
    // Fills in just the fields that decide the heading and the rows, so a case reads as stage,
    // current library, completed libraries, then the two failure details.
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
    // Stage FAILED stands for three outcomes: cancelled when the flag is set, paused when retryAt
    // has a value, failed otherwise. The outcome lands on the current library's row; completed
    // rows stay imported and those not reached become notStarted. While the import still runs,
    // rows not reached are waiting instead.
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
    // Taken by position: this must stay the "importing movies" case, where LIVE is imported,
    // MOVIES is importing and SERIES is waiting. The first two names are bright, the waiting one
    // is not.
    const PlaylistImportProgress movies = cases[1].progress;
    EXPECT_TRUE(PlaylistImportRules::brightName(movies, Library::LIVE));
    EXPECT_TRUE(PlaylistImportRules::brightName(movies, Library::MOVIES));
    EXPECT_FALSE(PlaylistImportRules::brightName(movies, Library::SERIES));

    // Before any progress exists, the given name is shown at the VALIDATING stage with nothing
    // completed, so the screen has a full value to draw from.
    const PlaylistImportProgress none = PlaylistImportRules::shown(std::nullopt, "Your playlist");
    EXPECT_EQ(none.playlistName, "Your playlist");
    EXPECT_EQ(none.stage, ImportStage::VALIDATING);
    EXPECT_TRUE(none.completed.empty());
}

TEST(PlaylistFormRules, APasteFillsTheAccountTypingChangesOnlyTheAddress) {
    // The account sits in the query part: username=ana and password=secret are what a paste has to
    // pull out.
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
    // The rows differ in how the new text compares with the old address. One character more is
    // typing and leaves the account empty; two more is already a paste and fills it. A shorter
    // text, or a link that carries no account, also leaves the account empty and the type as it
    // was.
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
        // The address is compared only where no account was filled; for the other rows this table
        // leaves the resulting url open.
        if (c.username.empty()) {
            EXPECT_EQ(after.url, c.text) << c.name;
        }
    }

    // Typing the whole link one character at a time never fills the account.
    PlaylistInput typed = form(PlaylistType::xtream);
    // Each result is the next call's starting form, so the text is one character longer than the
    // stored address in every round, including the last one, where the link is complete.
    for (std::size_t n = 1; n <= link.size(); ++n) typed = PlaylistFormRules::addressChanged(typed, link.substr(0, n));
    EXPECT_EQ(typed.url, link);
    EXPECT_EQ(typed.username, "");
    EXPECT_EQ(typed.password, "");
}

TEST(PlaylistFormRules, TheGuardSeesEveryFieldSeparately) {
    PlaylistInput form;
    form.name = "ab";
    const std::string base = PlaylistFormRules::guardedText(form);
    // In the first change, plain joining would give "ab" both for name "ab" and for name "a" with
    // url "b", so the guard text has to keep the fields apart.
    std::vector<std::function<void(PlaylistInput&)>> changes = {
        [](PlaylistInput& f) { f.name = "a"; f.url = "b"; },  // same characters, other fields
        [](PlaylistInput& f) { f.password = "x"; },
        [](PlaylistInput& f) { f.allowHttp = true; },
        [](PlaylistInput& f) { f.type = PlaylistType::m3uFile; },
        [](PlaylistInput& f) { f.file = M3uFile{"list.m3u", "#EXTM3U"}; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // A fresh copy for each change, so one field's effect cannot hide that another goes
        // unnoticed.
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
    // Worked through: avatar 100 + 6 × 8 + 2 = 150 is face 6 with colour 2, so choosing face 6
    // again gives 150, while colour 1 makes the fixed pair with code 1. Avatar 227 is face 15 with
    // colour 7: face 0 keeps the colour and gives 107, and colour 0 keeps the face and gives 220.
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
        // Both choices start from the same avatar: each replaces one half of the pair and keeps
        // the other, and the colour choice does not build on the face choice before it.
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
    // Both limits are inclusive, so each is tested one millisecond below and exactly on it.
    // Seconds are cut off, not rounded: 19999 gives 19 and 61500 gives 61. Under 3000 there is no
    // number at all, rather than 0.
    const Case cases[] = {{0, std::nullopt, false},     {2999, std::nullopt, false}, {3000, 3, false},
                          {19999, 19, false},          {20000, 20, true},           {61500, 61, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(StartupRules::elapsedSeconds(c.elapsedMs), c.seconds) << c.elapsedMs;
        EXPECT_EQ(StartupRules::slow(c.elapsedMs), c.slow) << c.elapsedMs;
    }
    // Two calls must agree, as elapsed time is measured from a fixed moment. It may equal the
    // current time when both fall in the same millisecond, hence LE.
    const long long launched = StartupRules::launchedAt();
    EXPECT_EQ(StartupRules::launchedAt(), launched);
    EXPECT_LE(launched, nowMs());
}

}  // namespace
}  // namespace zuno
