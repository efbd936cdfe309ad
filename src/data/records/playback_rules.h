#pragma once

// The small pure rules of playback that both playing surfaces (the playback screen and the live
// preview) share: clamped seeking, the accelerating scrub step, channel stepping, the validity
// of stored track languages, what a tap on a live channel does, how the end of a file is
// classified, and the reconnect schedule. No state except ReconnectSchedule's own counters.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuno {

// How a non-live file ended.
enum class PlaybackEnding { FINISHED, CUT, UNKNOWN };
// What a tap on a channel of the live list does.
enum class LivePreviewTap { PREVIEW, PLAY };

std::string_view name(PlaybackEnding ending);
std::string_view name(LivePreviewTap tap);

class PlaybackRules {
public:
    // The target of a relative seek: max(position, 0) + delta, clamped to 0 … max(duration, 0).
    // All in milliseconds; an unknown duration (0) gives 0.
    static long long seek(long long positionMs, long long deltaMs, long long durationMs);

    // The step of one keyboard scrub press, given the presses already made in this run:
    // 30 s for the first ten, 60 s for the next ten, 120 s from the twenty-first on.
    static long long scrubStep(int presses);

    // The index of the channel to switch to, wrapping at both ends; none when `currentId` is
    // not in the list, the list has fewer than two channels, or `step` is 0.
    static std::optional<std::size_t> channel(const std::vector<std::string>& channelIds,
                                              std::string_view currentId, int step);

    // A stored audio or subtitle language preference as it may be kept: the code itself when it
    // is a well-formed tag ("pt-BR"), none for "und", the empty text and anything else.
    static std::optional<std::string> language(std::optional<std::string_view> code);

    static LivePreviewTap livePreviewTap(const std::optional<std::string>& previewedId, std::string_view tappedId,
                                         bool previewEnabled);

    // How a non-live file that reported completion ended: UNKNOWN without a duration, CUT when
    // it stopped more than 30 s before its end, FINISHED otherwise.
    static PlaybackEnding ending(long long positionMs, long long durationMs);
};

// When a playing surface tries its stream again after an error. Attempts are counted from 1;
// attempt n (1 … 5) is made n seconds after the failure; the sixth failure gives up. Main loop.
class ReconnectSchedule {
public:
    static constexpr int maximumAttempts = 5;
    static constexpr long long recoveredAfterMs = 29'999;

    enum class Decision { ignore, retry, giveUp };
    struct Step {
        Decision decision = Decision::ignore;
        int attempt = 0;       // for retry: the attempt about to be scheduled
        long long delayMs = 0;  // for retry: wait this long, then reopen
    };

    // An error report from the player. Ignored while an attempt is already scheduled and,
    // unless it is the end-of-stream report, while the player plays without buffering.
    Step onError(bool endOfStream, bool playing, bool buffering);
    // The scheduled attempt has been made (the stream reopened).
    void attemptMade() noexcept { scheduled_ = false; }
    // Playback has run this long since the last recovery; past 29 999 ms the count starts over.
    void playedFor(long long msSinceRecovery) noexcept;
    void reset() noexcept;

    int attempts() const noexcept { return attempts_; }
    bool scheduled() const noexcept { return scheduled_; }

private:
    int attempts_ = 0;
    bool scheduled_ = false;
};

}  // namespace zuno
