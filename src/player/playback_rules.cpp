/*
 * Works out playback decisions from plain numbers, ids and flags, without touching a player. The
 * PlaybackRules functions keep no result between calls, whereas ReconnectSchedule carries an
 * attempt count and a pending flag from one error to the next. While that flag is set further
 * errors are ignored, so it must be cleared before another retry can be granted.
 */
#include "player/playback_rules.h"

#include <algorithm>

#include "base/regex.h"

namespace zuno {

std::string_view name(PlaybackEnding ending) {
    switch (ending) {
        case PlaybackEnding::FINISHED: return "FINISHED";
        case PlaybackEnding::CUT: return "CUT";
        case PlaybackEnding::UNKNOWN: return "UNKNOWN";
    }
    return "UNKNOWN";
}

std::string_view name(LivePreviewTap tap) { return tap == LivePreviewTap::PREVIEW ? "PREVIEW" : "PLAY"; }

// A duration of 0 or less leaves only 0 in the range, so the result is then 0 whatever the delta.
long long PlaybackRules::seek(long long positionMs, long long deltaMs, long long durationMs) {
    return std::clamp(std::max(positionMs, 0LL) + deltaMs, 0LL, std::max(durationMs, 0LL));
}

// Presses 0 to 9 give 30 s, 10 to 19 give 60 s, and 20 or more stay at 120 s.
long long PlaybackRules::scrubStep(int presses) {
    int k = std::min(std::max(presses, 0) / 10, 2);
    return 30'000LL << k;
}

std::optional<std::size_t> PlaybackRules::channel(const std::vector<std::string>& channelIds,
                                                  std::string_view currentId, int step) {
    if (channelIds.size() < 2 || step == 0) return std::nullopt;
    auto found = std::find(channelIds.begin(), channelIds.end(), currentId);
    if (found == channelIds.end()) return std::nullopt;
    const auto n = static_cast<long long>(channelIds.size());
    const long long index = found - channelIds.begin();
    // The remainder keeps the sign of index + step, so n is added back: index 0, step -1, n 5
    // gives -1, then 4.
    return static_cast<std::size_t>(((index + step) % n + n) % n);
}

std::optional<std::string> PlaybackRules::language(std::string_view code) {
    static const Regex tag("^[A-Za-z]{2,8}(?:-[A-Za-z0-9]{1,8})*$");
    if (code.empty() || code == "und" || !tag.test(code)) return std::nullopt;
    return std::string(code);
}

LivePreviewTap PlaybackRules::livePreviewTap(const std::optional<std::string>& previewedId, std::string_view tappedId,
                                             bool previewEnabled) {
    // An empty previewedId differs from every tapped id, so the first tap previews.
    if (previewEnabled && previewedId != tappedId) return LivePreviewTap::PREVIEW;
    return LivePreviewTap::PLAY;
}

PlaybackEnding PlaybackRules::ending(long long positionMs, long long durationMs) {
    if (durationMs <= 0) return PlaybackEnding::UNKNOWN;
    // With a duration of 100000 ms, position 69999 is CUT and 70000 is FINISHED.
    if (positionMs < durationMs - 30'000) return PlaybackEnding::CUT;
    return PlaybackEnding::FINISHED;
}

ReconnectSchedule::Step ReconnectSchedule::onError(bool endOfStream, bool playing, bool buffering) {
    if (scheduled_) return {};
    // An error that leaves playback running without buffering uses up no attempt.
    if (!endOfStream && playing && !buffering) return {};
    if (attempts_ >= maximumAttempts) return {.decision = Decision::giveUp, .attempt = attempts_};
    ++attempts_;
    scheduled_ = true;
    // The wait grows by a second each time: 1000 ms, then 2000 ms.
    return {.decision = Decision::retry, .attempt = attempts_, .delayMs = attempts_ * 1000LL};
}

void ReconnectSchedule::playedFor(long long msSinceRecovery) noexcept {
    if (msSinceRecovery > recoveredAfterMs) attempts_ = 0;
}

void ReconnectSchedule::reset() noexcept {
    attempts_ = 0;
    scheduled_ = false;
}

}  // namespace zuno
