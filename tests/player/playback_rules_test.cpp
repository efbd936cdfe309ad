#include "data/records/playback_rules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(PlaybackRules, SeekClampsToTheFile) {
    struct Case {
        const char* name;
        long long position, delta, duration, target;
    };
    const std::vector<Case> cases = {
        {"back past the start", 5'000, -10'000, 60'000, 0},
        {"forward past the end", 55'000, 10'000, 60'000, 60'000},
        {"inside the file", 20'000, 10'000, 60'000, 30'000},
        {"unknown duration", 20'000, 10'000, 0, 0},
        {"negative duration", 20'000, 10'000, -5, 0},
        {"negative position counts as 0", -4'000, 1'000, 60'000, 1'000},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaybackRules::seek(c.position, c.delta, c.duration), c.target) << c.name;
}

TEST(PlaybackRules, ScrubStepDoublesEveryTenPressesUpToFour) {
    const std::vector<std::pair<int, long long>> cases = {
        {-3, 30'000}, {0, 30'000}, {9, 30'000}, {10, 60'000}, {19, 60'000}, {20, 120'000}, {25, 120'000}, {1000, 120'000},
    };
    for (auto [presses, step] : cases) EXPECT_EQ(PlaybackRules::scrubStep(presses), step) << presses;
}

TEST(PlaybackRules, ChannelSteppingWrapsAtBothEnds) {
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    struct Case {
        const char* name;
        std::vector<std::string> ids;
        std::string current;
        int step;
        std::optional<std::size_t> index;
    };
    const std::vector<Case> cases = {
        {"last forward wraps to first", five, "e", 1, 0},
        {"first back wraps to last", five, "a", -1, 4},
        {"several steps", five, "b", 7, 3},
        {"several steps back", five, "b", -13, 3},
        {"one channel", {"a"}, "a", 1, std::nullopt},
        {"unknown current", five, "z", 1, std::nullopt},
        {"no step", five, "c", 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaybackRules::channel(c.ids, c.current, c.step), c.index) << c.name;
}

TEST(PlaybackRules, StoredLanguagePreferences) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"en", "en"}, {"pt-BR", "pt-BR"}, {"zh-Hant-TW", "zh-Hant-TW"}, {"und", std::nullopt}, {"", std::nullopt},
        {"en US", std::nullopt}, {"e", std::nullopt}, {"pt_BR", std::nullopt}, {"en-", std::nullopt},
        {"english12", std::nullopt},
    };
    for (const auto& [code, kept] : cases) EXPECT_EQ(PlaybackRules::language(code), kept) << '"' << code << '"';
}

TEST(PlaybackRules, LivePreviewTap) {
    EXPECT_EQ(PlaybackRules::livePreviewTap(std::nullopt, "a", true), LivePreviewTap::PREVIEW);
    EXPECT_EQ(PlaybackRules::livePreviewTap("b", "a", true), LivePreviewTap::PREVIEW);
    EXPECT_EQ(PlaybackRules::livePreviewTap("a", "a", true), LivePreviewTap::PLAY);
    EXPECT_EQ(PlaybackRules::livePreviewTap(std::nullopt, "a", false), LivePreviewTap::PLAY);
}

TEST(PlaybackRules, EndingClassification) {
    struct Case {
        long long position, duration;
        PlaybackEnding ending;
    };
    const std::vector<Case> cases = {
        {5'380'000, 5'400'000, PlaybackEnding::FINISHED},
        {5'000'000, 5'400'000, PlaybackEnding::CUT},
        {5'370'000, 5'400'000, PlaybackEnding::FINISHED},  // exactly 30 s before the end
        {5'369'999, 5'400'000, PlaybackEnding::CUT},
        {1'000, 0, PlaybackEnding::UNKNOWN},
        {0, -1, PlaybackEnding::UNKNOWN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaybackRules::ending(c.position, c.duration), c.ending) << c.position << " of " << c.duration;
    }
}

TEST(ReconnectSchedule, FiveAttemptsOneSecondApartMoreEachThenGivesUp) {
    ReconnectSchedule schedule;
    for (int n = 1; n <= 5; ++n) {
        auto step = schedule.onError(false, false, false);
        ASSERT_EQ(step.decision, ReconnectSchedule::Decision::retry) << n;
        EXPECT_EQ(step.attempt, n);
        EXPECT_EQ(step.delayMs, n * 1000LL);
        // A report while the attempt is pending is the same failure, not a new one.
        EXPECT_EQ(schedule.onError(true, false, false).decision, ReconnectSchedule::Decision::ignore);
        schedule.attemptMade();
    }
    EXPECT_EQ(schedule.onError(false, false, false).decision, ReconnectSchedule::Decision::giveUp);
}

TEST(ReconnectSchedule, ErrorsWhilePlayingSmoothlyAreIgnoredExceptEndOfStream) {
    ReconnectSchedule schedule;
    EXPECT_EQ(schedule.onError(false, true, false).decision, ReconnectSchedule::Decision::ignore);
    EXPECT_EQ(schedule.attempts(), 0);
    EXPECT_EQ(schedule.onError(false, true, true).decision, ReconnectSchedule::Decision::retry);
    schedule.attemptMade();
    EXPECT_EQ(schedule.onError(true, true, false).decision, ReconnectSchedule::Decision::retry);
    EXPECT_EQ(schedule.attempts(), 2);
}

TEST(ReconnectSchedule, CountStartsOverAfterThirtySecondsOfPlayback) {
    ReconnectSchedule schedule;
    for (int n = 0; n < 4; ++n) {
        (void)schedule.onError(false, false, false);
        schedule.attemptMade();
    }
    schedule.playedFor(29'999);
    EXPECT_EQ(schedule.attempts(), 4);
    schedule.playedFor(30'000);
    EXPECT_EQ(schedule.attempts(), 0);
    auto step = schedule.onError(false, false, false);
    EXPECT_EQ(step.attempt, 1);
    EXPECT_EQ(step.delayMs, 1000);
}

}  // namespace
}  // namespace zuno
