// The playback screen's decisions on the fake engine and the virtual clock: reconnects, the end
// of a file, progress snapshots, the key table, the scrub, track choice, hiding the controls and
// clicks on the video.

#include "player/playback_controller.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/task_scope.h"
#include "support/fake_clock.h"
#include "support/fake_playback.h"
#include "support/loop_wait.h"

namespace zuno {
namespace {

// In milliseconds, like the positions and durations it is multiplied into: 90 * minute is
// 5'400'000.
constexpr long long minute = 60'000;

CatalogItem item(ContentKind kind) {
    CatalogItem made;
    made.kind = kind;
    made.playlistId = "p1";
    // Gives ids such as "p1:LIVE:7", which the snapshot test expects back as the content id of the
    // saved progress.
    made.id = std::string("p1:") + std::string(name(kind)) + ":7";
    made.title = "A title";
    made.streamUrl = kind == ContentKind::LIVE ? "http://provider.test/live/u/p/7.ts" : "http://provider.test/movie/u/p/7.mp4";
    return made;
}

class PlaybackControllerTest : public ::testing::Test {
protected:
    // A screen for `kind`, opened and ready; `adjust` changes its input first.
    PlaybackController& start(ContentKind kind, std::function<void(PlaybackScreenInput&)> adjust = {}) {
        // The callbacks only record into the fixture's members, which the tests then read. The
        // adjustment runs after the defaults are set, so a test can replace any of them.
        PlaybackScreenInput input;
        input.item = item(kind);
        input.profileId = "profile";
        input.onProgress = [this](PlaybackProgress progress) { saved.push_back(progress); };
        input.onBack = [this] { ++backs; };
        input.onPreferences = [this](PlaybackPreferences preferences) { savedPreferences.push_back(preferences); };
        input.setFullscreen = [this](bool on) { fullscreenCalls.push_back(on); };
        if (adjust) adjust(input);
        PlaybackEnvironment environment;
        // Reads the member at the time of the call, so what counts is its value when the
        // controller asks and not when the screen was made.
        environment.gamepadNavigation = [this] { return gamepad; };
        environment.deviceLanguage = deviceLanguage;
        // When a screen already exists, the new controller is built first and the old one is
        // destroyed by the assignment. Tests that need the old one gone earlier reset it
        // themselves.
        screen = std::make_unique<PlaybackController>(engine, clock, std::move(input), environment);
        // The open is waited for on the loop, so tests can read the player's options and its first
        // open as soon as this returns.
        EXPECT_TRUE(test::runLoopUntil([&] { return !engine.last().opens.empty(); }));
        return *screen;
    }

    // This is the newest player, so after another start() it means the new screen's player and no
    // longer the earlier one.
    test::FakePlayer& player() { return engine.last(); }

    // Lets `ms` of virtual time pass, running whatever falls due on the way, up to and including
    // what is due at its end.
    void runFor(long long ms) {
        bool done = false;
        auto wait = [](FakeClock* waited, long long span, bool* flag) -> Task<void> {
            co_await waited->delay(Milliseconds(span));
            co_await waited->delay(Milliseconds(0));  // after the delays already due now
            *flag = true;
        };
        // The wait is a task beside the controller's own, and the loop below runs both until the
        // flag is set.
        scope.spawn(wait(&clock, ms, &done), "test wait");
        ASSERT_TRUE(test::runLoopUntil([&] { return done; }));
    }

    // The movie loaded and playing at `positionMs` of `durationMs`.
    void playing(long long positionMs, long long durationMs) {
        // Loading comes first and makes the duration known; the position is then reported
        // separately. The resume-point test depends on these being two steps.
        player().load(durationMs);
        player().setPosition(positionMs);
    }

    FakeClock clock;
    test::FakePlaybackEngine engine;
    std::unique_ptr<PlaybackController> screen;
    TaskScope scope;
    std::vector<PlaybackProgress> saved;
    std::vector<PlaybackPreferences> savedPreferences;
    std::vector<bool> fullscreenCalls;
    int backs = 0;
    bool gamepad = false;
    std::string deviceLanguage = "en";
};

TEST_F(PlaybackControllerTest, OpensWithTheSettingsOfTheItem) {
    struct Case {
        const char* name;
        ContentKind kind;
        bool offline;
        long long startMs;
        bool reconnect;
        MediaOrigin origin;
        std::optional<long long> openedAt;
    };
    // A start position of 0 opens without any position, not at 0. A live channel ignores the
    // position it is given and is the only row where the engine itself is told to reconnect. The
    // downloaded copy differs from the movie in its origin.
    const Case cases[] = {
        {"movie at a saved position", ContentKind::MOVIE, false, 600'000, false, MediaOrigin::network, 600'000},
        {"movie from the start", ContentKind::MOVIE, false, 0, false, MediaOrigin::network, std::nullopt},
        {"live channel", ContentKind::LIVE, false, 5'000, true, MediaOrigin::network, std::nullopt},
        {"downloaded copy", ContentKind::EPISODE, true, 1'000, false, MediaOrigin::localFile, 1'000},
    };
    for (const auto& c : cases) {
        start(c.kind, [&](PlaybackScreenInput& input) {
            input.offline = c.offline;
            input.startPositionMs = c.startMs;
        });
        const auto& options = player().options;
        EXPECT_EQ(options.bufferBytes, PlaybackEngine::screenBufferBytes) << c.name;
        EXPECT_EQ(options.reconnect, c.reconnect) << c.name;
        EXPECT_EQ(options.origin, c.origin) << c.name;
        EXPECT_EQ(options.title, "A title") << c.name;
        EXPECT_EQ(player().opens.at(0).startMs, c.openedAt) << c.name;
        EXPECT_TRUE(player().opens.at(0).play) << c.name;
        screen.reset();
    }
}

TEST_F(PlaybackControllerTest, ReconnectsAfterOneToFiveSecondsThenShowsTheCard) {
    auto& controller = start(ContentKind::MOVIE);
    playing(10'000, 90 * minute);

    // While the picture plays smoothly an error report changes nothing.
    player().report(PlayerChange::error, "late packet");
    // Longer than the longest retry wait of 5 s, so a reconnect set off by the report would have
    // opened the player again by now.
    runFor(6'000);
    EXPECT_EQ(player().opens.size(), 1u);
    EXPECT_FALSE(controller.reconnecting());

    for (int attempt = 1; attempt <= 5; ++attempt) {
        // Each round stops at a different position, 20'001 and then 20'002 and so on, so the start
        // of the reopened file can only match if the latest position was used.
        player().setPosition(20'000 + attempt);
        player().fail("connection reset");
        EXPECT_TRUE(controller.reconnecting());
        EXPECT_EQ(controller.reconnectAttempts(), attempt);
        player().fail("a second report while waiting");  // ignored: one attempt at a time
        // Stops one millisecond before attempt n is due at n seconds. The count of opens still
        // equals the attempt number, and the next millisecond adds one.
        runFor(attempt * 1000 - 1);
        EXPECT_EQ(player().opens.size(), static_cast<std::size_t>(attempt)) << "attempt " << attempt << " came early";
        runFor(1);
        ASSERT_EQ(player().opens.size(), static_cast<std::size_t>(attempt + 1)) << "attempt " << attempt;
        EXPECT_EQ(player().opens.back().startMs, 20'000 + attempt) << "reopened where it stopped";
    }
    player().fail("connection reset");
    EXPECT_FALSE(controller.reconnecting());
    ASSERT_TRUE(controller.error());
    EXPECT_TRUE(controller.controlsVisible());
    runFor(10'000);
    // One first open and five attempts make six, and no further one is scheduled once the card is
    // shown.
    EXPECT_EQ(player().opens.size(), 6u);

    // Retrying opens at once, without the clock moving, and gives the viewer a fresh count of
    // attempts.
    controller.retry();
    EXPECT_FALSE(controller.error());
    EXPECT_EQ(controller.reconnectAttempts(), 0);
    EXPECT_EQ(player().opens.size(), 7u);
}

TEST_F(PlaybackControllerTest, ThirtySecondsOfGoodPlayStartTheCountAgain) {
    auto& controller = start(ContentKind::LIVE);
    player().load(0);
    for (int attempt = 1; attempt <= 2; ++attempt) {
        player().fail("dropped");
        runFor(attempt * 1000);
        // Playing has to be reported after each reopening, because the 30 s are counted in time
        // spent playing.
        player().setPlaying(true);
    }
    EXPECT_EQ(controller.reconnectAttempts(), 2);
    runFor(29'000);
    EXPECT_EQ(controller.reconnectAttempts(), 2) << "reset before 30 s of play";
    // Together with the 29 s before, this makes 30.5 s of play, half a second past the limit.
    runFor(1'500);
    EXPECT_EQ(controller.reconnectAttempts(), 0);
    // Had the count not been cleared, this drop would be attempt 3 and would wait 3 s. The four
    // opens are the first one, the two earlier attempts and this one.
    player().fail("dropped");
    EXPECT_EQ(controller.reconnectAttempts(), 1);
    runFor(1'000);
    EXPECT_EQ(player().opens.size(), 4u) << "attempt 1 again, after 1 s";
}

TEST_F(PlaybackControllerTest, EndOfFile) {
    struct Case {
        const char* name;
        ContentKind kind;
        bool autoplay;
        bool offline;
        long long endsAtMs;
        int backs;
        bool countsDown;
        std::size_t opens;  // 2: reopened where it stopped
        std::optional<long long> savedPosition;
    };
    constexpr long long duration = 120 * minute;
    // What separates the rows is how near the end the file stops. Five or twenty seconds short
    // counts as finished and is saved as the full duration; 80 of 120 minutes counts as cut. A cut
    // network file is reopened where it stopped, but a local copy is not: it keeps 80 minutes as
    // its saved position.
    const Case cases[] = {
        {"finished episode, auto-play on", ContentKind::EPISODE, true, false, duration - 5'000, 0, true, 1, duration},
        {"finished episode, auto-play off", ContentKind::EPISODE, false, false, duration - 5'000, 1, false, 1, duration},
        {"finished movie stays", ContentKind::MOVIE, true, false, 119 * minute + 40'000, 0, false, 1, duration},
        {"cut movie is reopened", ContentKind::MOVIE, true, false, 80 * minute, 0, false, 2, std::nullopt},
        {"cut downloaded copy stays", ContentKind::MOVIE, true, true, 80 * minute, 0, false, 1, 80 * minute},
    };
    for (const auto& c : cases) {
        // Both belong to the fixture and would otherwise carry the results of the row before.
        saved.clear();
        backs = 0;
        int nexts = 0;
        auto& controller = start(c.kind, [&](PlaybackScreenInput& input) {
            input.offline = c.offline;
            input.preferences.autoplayNext = c.autoplay;
            if (c.kind == ContentKind::EPISODE) {
                input.nextItem = item(ContentKind::EPISODE);
                input.onNext = [&nexts] { ++nexts; };
            }
        });
        playing(c.endsAtMs, duration);
        player().complete();
        // One second is exactly the wait of the first reconnect, so a cut file has been reopened
        // by now. It also uses up the first of the five seconds of the countdown, which is why
        // 4'000 ms remain below.
        runFor(1'000);
        EXPECT_EQ(backs, c.backs) << c.name;
        EXPECT_EQ(player().opens.size(), c.opens) << c.name;
        if (c.opens == 2) {
            EXPECT_EQ(player().opens.back().startMs, c.endsAtMs) << c.name;
        }
        if (c.savedPosition) {
            ASSERT_FALSE(saved.empty()) << c.name;
            EXPECT_EQ(saved.back().positionMs, *c.savedPosition) << c.name;
            EXPECT_EQ(saved.back().durationMs, duration) << c.name;
        }
        EXPECT_EQ(controller.upNextRemainingMs().has_value(), c.countsDown) << c.name;
        if (c.countsDown) {
            EXPECT_EQ(*controller.upNextRemainingMs(), 4'000) << c.name;
            // Stops one millisecond before the countdown ends. The next step goes well beyond its
            // end, so a second call of the callback would be seen.
            runFor(3'999);
            EXPECT_EQ(nexts, 0) << c.name;
            runFor(2'000);
            EXPECT_EQ(nexts, 1) << c.name << ": plays the next episode once";
        }
        // The callbacks refer to nexts, which lives only for this round, so the screen has to go
        // first.
        screen.reset();
    }
}

TEST_F(PlaybackControllerTest, UpNextCancelAndBackLeaveThePlayer) {
    for (bool useBack : {false, true}) {
        backs = 0;
        int nexts = 0;
        auto& controller = start(ContentKind::EPISODE, [&](PlaybackScreenInput& input) {
            input.nextItem = item(ContentKind::EPISODE);
            input.onNext = [&nexts] { ++nexts; };
        });
        // Ten seconds before the end counts as finished, so completing the file starts the
        // countdown.
        playing(44 * minute + 50'000, 45 * minute);
        player().complete();
        ASSERT_TRUE(controller.upNextRemainingMs());
        if (useBack) controller.back();
        else controller.cancelUpNext();
        // Both ways leave the player at once, before any time passes, and call the callback a
        // single time.
        EXPECT_EQ(backs, 1);
        // Longer than the 5 s countdown, so one that was still running would have called for the
        // next episode.
        runFor(6'000);
        EXPECT_EQ(nexts, 0) << (useBack ? "back" : "cancel");
        screen.reset();
    }
}

TEST_F(PlaybackControllerTest, AFileShorterThanItsDurationEndsTheSecondTimeItStopsAtTheSamePlace) {
    auto& controller = start(ContentKind::MOVIE);
    // The file claims 100 minutes but holds 70, so its real end looks like a lost connection the
    // first time.
    constexpr long long advertised = 100 * minute, content = 70 * minute;
    playing(content, advertised);
    player().complete();  // CUT: reopened at 70:00 after 1 s
    runFor(1'000);
    ASSERT_EQ(player().opens.size(), 2u);
    player().load(advertised);
    // The second stop is 300 ms away from the first and still has to count as the same place;
    // comparing for equal positions would reopen the file again.
    player().setPosition(content + 300);
    player().complete();  // the same place again: this is the end
    runFor(10'000);
    EXPECT_EQ(player().opens.size(), 2u) << "reopened again";
    EXPECT_FALSE(controller.error());
    ASSERT_FALSE(saved.empty());
    // The full advertised duration is saved, so the movie counts as watched and is not offered
    // again at 70 minutes.
    EXPECT_EQ(saved.back().positionMs, advertised) << "left in progress";
}

TEST_F(PlaybackControllerTest, Snapshots) {
    // Live: once, after 10 s of playing, as position 1 and duration 0.
    start(ContentKind::LIVE);
    player().load(0);
    runFor(9'000);
    EXPECT_TRUE(saved.empty());
    // With the 9 s before, this is far past the 10 s mark, so the single entry shows that a
    // channel is not saved repeatedly.
    runFor(60'000);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].positionMs, 1);
    EXPECT_EQ(saved[0].durationMs, 0);
    EXPECT_EQ(saved[0].kind, ContentKind::LIVE);
    EXPECT_EQ(saved[0].profileId, "profile");
    EXPECT_EQ(saved[0].contentId, "p1:LIVE:7");
    EXPECT_EQ(saved[0].playlistId, "p1");

    // A channel zapped within 10 s writes nothing, not even when the screen goes.
    saved.clear();
    start(ContentKind::LIVE);
    player().load(0);
    runFor(9'500);
    // Destroying the screen is part of the test: closing it must not write the entry that 9.5 s of
    // play did not earn.
    screen.reset();
    EXPECT_TRUE(saved.empty());

    // A movie saves its position while it plays, and nothing while paused.
    start(ContentKind::MOVIE);
    playing(5 * minute, 90 * minute);
    // The saved position is still exactly 5 minutes although a second has passed, as the test
    // reports no other position.
    runFor(1'100);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].positionMs, 5 * minute);
    player().setPlaying(false);
    runFor(5'000);
    EXPECT_EQ(saved.size(), 1u) << "paused, the same position is not written again";
    // The player is paused here and no time passes before the check, so the second entry can only
    // come from the seek itself.
    screen->seekBy(-10'000);
    ASSERT_EQ(saved.size(), 2u) << "a seek saves at once";
    EXPECT_EQ(saved[1].positionMs, 5 * minute - 10'000);
    screen.reset();
}

TEST_F(PlaybackControllerTest, NoResumePointIsSavedFromAPlayerThatHasNotReportedAPositionSinceItOpened) {
    start(ContentKind::MOVIE, [](PlaybackScreenInput& input) { input.startPositionMs = 50 * minute; });
    player().load(90 * minute);  // the duration is known, the position not yet
    // Written straight into the state, without a position report. The player then shows 0 while
    // the screen was asked to start at 50 minutes; saving that 0 would wipe the viewer's resume
    // point.
    player().state.positionMs = 0;
    // Almost three times the 1.1 s that is enough for a first save elsewhere, and the reset below
    // also gives closing the screen a chance to save.
    runFor(3'000);
    screen.reset();
    // The message is built only when the check fails, and then there is an entry for front() to
    // return.
    EXPECT_TRUE(saved.empty()) << "saved " << saved.front().positionMs;

    start(ContentKind::MOVIE, [](PlaybackScreenInput& input) { input.startPositionMs = 50 * minute; });
    player().load(90 * minute);
    // Now the position is reported, and the same wait saves it. The extra 500 ms tell a reported
    // position from the requested start.
    player().setPosition(50 * minute + 500);
    runFor(1'100);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].positionMs, 50 * minute + 500);
}

TEST_F(PlaybackControllerTest, KeyTable) {
    // The default values let a row name just the effects it expects; those left out are still
    // compared, and have to be zero or empty.
    struct Effects {
        int toggles = 0;  // play/pause changes
        std::vector<int> channelSteps = {};
        int nexts = 0;
        std::size_t seeks = 0;
        int backs = 0;
        std::size_t fullscreen = 0;
    };
    struct Case {
        const char* name;
        ContentKind kind;
        bool channels;
        PlaybackKeyPress press;
        bool consumed;
        Effects effects;
    };
    auto press = [](PlaybackKey key, bool repeat = false, bool rootFocused = true, bool modifiers = false) {
        // The order changes here: the lambda takes repeat, focus, modifiers, while the key press
        // stores modifiers before focus. So press(key, false, true, true) is a first press on the
        // root with a modifier held.
        return PlaybackKeyPress{key, 1, false, repeat, modifiers, rootFocused};
    };
    // Whether a key is consumed and what it does are separate results. A held K or play/pause on
    // live is consumed but does nothing, while Space on a button is not consumed, so the button
    // can still have it. The track keys step through channels if there are any, else go to the
    // next episode, and are left alone when there is neither.
    const Case cases[] = {
        {"K toggles", ContentKind::MOVIE, false, press(PlaybackKey::k), true, {.toggles = 1}},
        {"K held does it once", ContentKind::MOVIE, false, press(PlaybackKey::k, true), true, {}},
        {"K with the play button focused", ContentKind::MOVIE, false, press(PlaybackKey::k, false, false), true, {.toggles = 1}},
        {"Space on the root toggles", ContentKind::MOVIE, false, press(PlaybackKey::space), true, {.toggles = 1}},
        {"Space on a button is the button's", ContentKind::MOVIE, false, press(PlaybackKey::space, false, false), false, {}},
        {"Ctrl+K is not a shortcut", ContentKind::MOVIE, false, press(PlaybackKey::k, false, true, true), false, {}},
        {"play/pause on live is consumed only", ContentKind::LIVE, true, press(PlaybackKey::mediaPlayPause), true, {}},
        {"L seeks forward", ContentKind::MOVIE, false, press(PlaybackKey::l), true, {.seeks = 1}},
        {"J seeks back", ContentKind::MOVIE, false, press(PlaybackKey::j), true, {.seeks = 1}},
        {"F toggles full screen", ContentKind::MOVIE, false, press(PlaybackKey::f), true, {.fullscreen = 1}},
        {"Stop leaves", ContentKind::MOVIE, false, press(PlaybackKey::mediaStop), true, {.backs = 1}},
        {"Channel Up", ContentKind::LIVE, true, press(PlaybackKey::channelUp), true, {.channelSteps = {1}}},
        {"Channel Up held", ContentKind::LIVE, true, press(PlaybackKey::channelUp, true), true, {}},
        {"Page Down", ContentKind::LIVE, true, press(PlaybackKey::pageDown), true, {.channelSteps = {-1}}},
        {"Page Up on a movie", ContentKind::MOVIE, false, press(PlaybackKey::pageUp), false, {}},
        {"Track Next with channels", ContentKind::LIVE, true, press(PlaybackKey::mediaTrackNext), true, {.channelSteps = {1}}},
        {"Track Next on an episode", ContentKind::EPISODE, false, press(PlaybackKey::mediaTrackNext), true, {.nexts = 1}},
        {"Track Previous with neither", ContentKind::MOVIE, false, press(PlaybackKey::mediaTrackPrevious), false, {}},
        {"an arrow on the root is consumed", ContentKind::MOVIE, false, press(PlaybackKey::navigation), true, {}},
        {"an arrow on a control is the control's", ContentKind::MOVIE, false, press(PlaybackKey::navigation, false, false), false, {}},
    };
    for (const auto& c : cases) {
        Effects seen;
        backs = 0;
        fullscreenCalls.clear();
        auto& controller = start(c.kind, [&](PlaybackScreenInput& input) {
            // Setting this callback is what gives a screen channels. Without it, Page Up on a
            // movie is not consumed.
            if (c.channels) input.onChangeChannel = [&seen](int step) { seen.channelSteps.push_back(step); };
            if (c.kind == ContentKind::EPISODE) {
                input.nextItem = item(ContentKind::EPISODE);
                input.onNext = [&seen] { ++seen.nexts; };
            }
        });
        // A live channel is given duration 0, the others 90 minutes, with room around the
        // 10-minute mark to seek either way.
        playing(10 * minute, c.kind == ContentKind::LIVE ? 0 : 90 * minute);
        // Taken after loading, so only a change made by the key counts as a toggle.
        const bool wasPlaying = player().state.playing;
        EXPECT_EQ(controller.key(c.press), c.consumed) << c.name;
        seen.toggles = player().state.playing != wasPlaying ? 1 : 0;
        // The player is new in each round, so its list holds just the seeks caused by this key.
        seen.seeks = player().seeks.size();
        seen.backs = backs;
        seen.fullscreen = fullscreenCalls.size();
        EXPECT_EQ(seen.toggles, c.effects.toggles) << c.name;
        EXPECT_EQ(seen.channelSteps, c.effects.channelSteps) << c.name;
        EXPECT_EQ(seen.nexts, c.effects.nexts) << c.name;
        EXPECT_EQ(seen.seeks, c.effects.seeks) << c.name;
        EXPECT_EQ(seen.backs, c.effects.backs) << c.name;
        EXPECT_EQ(seen.fullscreen, c.effects.fullscreen) << c.name;
        // Ends the screen before seen, which its callbacks write to, goes out of scope.
        screen.reset();
    }
}

TEST_F(PlaybackControllerTest, CWithoutSubtitleTracksDoesNothing) {
    start(ContentKind::MOVIE);
    playing(0, 90 * minute);
    // A copy, so the comparison below is with the state before the key press.
    const auto before = screen->preferences();
    EXPECT_TRUE(screen->key({PlaybackKey::c, 3}));
    EXPECT_EQ(screen->preferences(), before);
    EXPECT_TRUE(savedPreferences.empty());
    EXPECT_TRUE(player().subtitleChoices.empty());
}

TEST_F(PlaybackControllerTest, ElevenScrubPressesMoveTenTimesThirtySecondsThenSixtyAndSeekOnlyAfterAPause) {
    auto& controller = start(ContentKind::MOVIE);
    playing(minute, 90 * minute);
    // The first ten presses move 30 s each and the eleventh moves 60 s: from 1:00 that makes 60 +
    // 300 + 60 = 420 s, or 7:00. The 100 ms between presses are shorter than the pause that
    // commits, so they all belong to one run.
    for (int i = 0; i < 11; ++i) {
        controller.scrubPress(+1);
        runFor(100);
    }
    EXPECT_EQ(controller.shownPositionMs(), minute + 10 * 30'000 + 60'000);
    EXPECT_TRUE(controller.scrubbing());
    // The loop has already let 100 ms pass since the last press. Adding 699 makes 799 ms, one
    // short of the commit.
    runFor(PlaybackController::scrubCommitMs - 101);
    EXPECT_TRUE(player().seeks.empty()) << "sought before 800 ms had passed";
    runFor(1);
    ASSERT_EQ(player().seeks.size(), 1u);
    EXPECT_EQ(player().seeks[0], minute + 360'000);
    EXPECT_FALSE(controller.scrubbing());

    // A new run starts at 30 s again; Enter commits at once.
    controller.scrubPress(-1);
    controller.commitScrub();
    ASSERT_EQ(player().seeks.size(), 2u);
    EXPECT_EQ(player().seeks[1], minute + 330'000);
}

TEST_F(PlaybackControllerTest, TrackChoice) {
    struct Case {
        const char* name;
        std::optional<std::string> audioLanguage;
        std::optional<std::string> subtitleLanguage;
        bool subtitlesEnabled;
        std::vector<AudioTrack> audio;
        std::vector<SubtitleTrack> subtitles;
        // The track ids sent to the player. An empty list means that nothing was sent and the
        // engine keeps its own choice; "no" switches subtitles off.
        std::vector<std::string> audioChoices;
        std::vector<std::string> subtitleChoices;
    };
    // The fields are id, title, language and number of channels.
    const std::vector<AudioTrack> engGer = {{"1", "", "eng", 2}, {"2", "", "ger", 6}};
    // Codes are compared by the language they stand for: deu and ger are both German, por is
    // Portuguese, a region such as BR does not prevent a match, and neither does upper case. For
    // subtitles the order is the wanted language, the device's language if none is wanted, a track
    // without a language, and finally the first track.
    const Case cases[] = {
        {"deu wanted, ger offered", "deu", std::nullopt, false, engGer, {}, {"2"}, {"no"}},
        {"unknown language leaves the engine's choice", "xyz", std::nullopt, false, engGer, {}, {}, {"no"}},
        {"pt wanted, pt-BR offered", std::nullopt, "pt", true, engGer, {{"1", "", "en"}, {"2", "", "pt-BR"}}, {}, {"2"}},
        {"pt-BR wanted, pt offered", std::nullopt, "pt-BR", true, engGer, {{"1", "", "fre"}, {"2", "", "por"}}, {}, {"2"}},
        {"no language wanted: the device's", std::nullopt, std::nullopt, true, engGer, {{"1", "", "fre"}, {"2", "", "ENG"}}, {}, {"2"}},
        {"else one without a language", std::nullopt, "de", true, engGer, {{"1", "", "fre"}, {"2", "", ""}}, {}, {"2"}},
        {"else the first", std::nullopt, "de", true, engGer, {{"1", "", "fre"}, {"2", "", "ita"}}, {}, {"1"}},
    };
    for (const auto& c : cases) {
        start(ContentKind::MOVIE, [&](PlaybackScreenInput& input) {
            input.preferences.audioLanguage = c.audioLanguage;
            input.preferences.subtitleLanguage = c.subtitleLanguage;
            input.preferences.subtitlesEnabled = c.subtitlesEnabled;
        });
        player().load(90 * minute, c.audio, c.subtitles);
        player().report(PlayerChange::tracks);  // applied once only
        EXPECT_EQ(player().audioChoices, c.audioChoices) << c.name;
        EXPECT_EQ(player().subtitleChoices, c.subtitleChoices) << c.name;
        screen.reset();
    }
}

TEST_F(PlaybackControllerTest, PanelsOffAndAutomaticClearTheStoredLanguages) {
    auto& controller = start(ContentKind::MOVIE, [](PlaybackScreenInput& input) {
        input.preferences.audioLanguage = "de";
        input.preferences.subtitleLanguage = "fr";
        input.preferences.subtitlesEnabled = true;
    });
    // The three tracks cover the ways a label is built: one with a title, one with only a language
    // and channels, and one with nothing, which falls back to its number.
    player().load(90 * minute, {{"1", "Director", "eng", 2}, {"2", "", "ger", 6}, {"3", "", "", 0}},
                  {{"4", "", "fre"}});
    const auto audio = controller.choices(PlaybackPanel::audio);
    ASSERT_EQ(audio.size(), 4u);
    EXPECT_EQ(audio[0].label, "Automatic");
    // Two entries are marked here: Automatic, and below it the German track that the stored "de"
    // matched. Automatic takes index 0, so track n is at index n.
    EXPECT_TRUE(audio[0].selected);
    EXPECT_EQ(audio[1].label, "Director · English · 2 channels");
    EXPECT_EQ(audio[2].label, "German · 6 channels");
    EXPECT_TRUE(audio[2].selected);
    EXPECT_EQ(audio[3].label, "Audio 3");

    controller.openPanel(PlaybackPanel::audio);
    // Choosing an entry also closes the panel. "auto" is not a track id: it clears the stored
    // language.
    controller.choose(PlaybackPanel::audio, "auto");
    EXPECT_FALSE(controller.panel());
    EXPECT_EQ(savedPreferences.back().audioLanguage, std::nullopt);

    controller.openPanel(PlaybackPanel::subtitles);
    controller.choose(PlaybackPanel::subtitles, "off");
    EXPECT_FALSE(savedPreferences.back().subtitlesEnabled);
    // Switching subtitles off forgets the language as well, so the stored "fr" is gone until a
    // track is chosen again below.
    EXPECT_EQ(savedPreferences.back().subtitleLanguage, std::nullopt);
    EXPECT_EQ(player().subtitleChoices.back(), "no");

    controller.choose(PlaybackPanel::subtitles, "4");
    EXPECT_TRUE(savedPreferences.back().subtitlesEnabled);
    // The track says "fre", but the two-letter form is what gets stored.
    EXPECT_EQ(savedPreferences.back().subtitleLanguage, "fr");
    EXPECT_EQ(player().subtitleChoices.back(), "4");

    controller.choose(PlaybackPanel::speed, "1.25");
    // 1.25 has an exact binary form, so comparing floating-point values for equality is sound
    // here.
    EXPECT_EQ(savedPreferences.back().speed, 1.25);
    EXPECT_EQ(player().rates.back(), 1.25);
    const auto speeds = controller.choices(PlaybackPanel::speed);
    EXPECT_EQ(speeds[2].label, "1.0×");
    EXPECT_EQ(speeds[3].label, "1.25×");
    EXPECT_TRUE(speeds[3].selected);
}

TEST_F(PlaybackControllerTest, ControlsHideAfterThreeSecondsOfPlayOrFiveWithAGamePad) {
    struct Case {
        const char* name;
        bool gamepad;
        bool panelOpen;
        bool pointerOverBar;
        long long hiddenAfterMs;  // 0: stays shown
    };
    const Case cases[] = {
        {"keyboard and mouse", false, false, false, 3'000},
        {"game pad", true, false, false, 5'000},
        {"panel open", false, true, false, 0},
        {"pointer over a bar", false, false, true, 0},
    };
    for (const auto& c : cases) {
        // Set before the screen is made, so the controller sees the right device from its first
        // question.
        gamepad = c.gamepad;
        auto& controller = start(ContentKind::MOVIE);
        playing(0, 90 * minute);
        // The panel and the pointer are put in place before any time passes, so they hold the
        // controls from the start of the count.
        if (c.panelOpen) controller.openPanel(PlaybackPanel::aspect);
        controller.pointerOverBar(c.pointerOverBar);
        // A row that never hides is watched for 20 s, well beyond both limits.
        const long long limit = c.hiddenAfterMs == 0 ? 20'000 : c.hiddenAfterMs;
        // Checks 250 ms before the limit and again exactly at it, so hiding that comes too early
        // or too late fails.
        runFor(limit - 250);
        EXPECT_TRUE(controller.controlsVisible()) << c.name;
        runFor(250);
        EXPECT_EQ(controller.controlsVisible(), c.hiddenAfterMs == 0) << c.name;
        if (!controller.controlsVisible()) {
            EXPECT_TRUE(controller.cursorHidden()) << c.name;
            // Moving the pointer has to bring the controls back at once, as no time passes before
            // the check.
            controller.pointerMoved();
            EXPECT_TRUE(controller.controlsVisible()) << c.name;
        }
        screen.reset();
    }
}

TEST_F(PlaybackControllerTest, ASingleClickTogglesPlayAfterTheDoubleClickTimeAndADoubleClickGoesFullScreen) {
    auto& controller = start(ContentKind::MOVIE);
    playing(0, 90 * minute);
    controller.clickVideo();
    // The first click cannot act yet, because a second one might follow. One millisecond before
    // the double-click time the movie still plays, and at that time it pauses.
    runFor(PlaybackController::doubleClickMs - 1);
    EXPECT_TRUE(player().state.playing);
    runFor(1);
    EXPECT_FALSE(player().state.playing);

    controller.clickVideo();
    runFor(100);
    // Comes 100 ms after the first click, inside the double-click time, so the waiting toggle must
    // be dropped. The movie is still paused from the first part; a toggle that slipped through
    // would set it playing.
    controller.clickVideo();
    runFor(1'000);
    EXPECT_FALSE(player().state.playing) << "a double click also toggled playback";
    // Exactly one request, to switch full screen on.
    EXPECT_EQ(fullscreenCalls, std::vector<bool>{true});
}

TEST_F(PlaybackControllerTest, BackHidesControlsWithAGamePadAndLeavesFullScreenFirst) {
    struct Case {
        const char* name;
        bool gamepad;
        bool fullscreen;
        int backs;
        std::vector<bool> fullscreenCalls;
        bool controlsVisible;
    };
    // Back undoes one thing at a time. With a game pad, shown controls are hidden first, even in
    // full screen; otherwise full screen is left, and only in a window does the screen itself
    // close.
    const Case cases[] = {
        {"window", false, false, 1, {}, true},
        {"full screen", false, true, 0, {false}, true},
        {"game pad, controls shown", true, true, 0, {}, false},
    };
    for (const auto& c : cases) {
        gamepad = c.gamepad;
        backs = 0;
        fullscreenCalls.clear();
        auto& controller = start(ContentKind::MOVIE, [&](PlaybackScreenInput& input) { input.fullscreen = c.fullscreen; });
        // No movie is loaded and no time passes, so the hiding timer plays no part and a change in
        // the controls comes from this call.
        controller.back();
        EXPECT_EQ(backs, c.backs) << c.name;
        EXPECT_EQ(fullscreenCalls, c.fullscreenCalls) << c.name;
        EXPECT_EQ(controller.controlsVisible(), c.controlsVisible) << c.name;
        screen.reset();
    }
}

}  // namespace
}  // namespace zuno
