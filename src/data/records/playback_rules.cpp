/*
 * Works out seeking, channel stepping, language checks, tap results and file endings from the
 * arguments alone, and keeps the retry count for a failing stream. In the schedule, onError books
 * an attempt and ignores further reports until attemptMade or reset clears the flag. The count
 * survives attemptMade, so repeated failures wait longer until playedFor or reset clears it.
 */
#include "data/records/playback_rules.h"

#include <algorithm>

namespace zuno {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ^[A-Za-z]{2,8}(?:-[A-Za-z0-9]{1,8})*$ without a regex engine.
bool isLanguageTag(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isLetter(text[i])) ++i;
    // The first part needs 2 to 8 letters, so "e" fails here and "pt-BR" goes on with i at the
    // hyphen.
    if (i < 2 || i > 8) return false;
    while (i < text.size()) {
        if (text[i] != '-') return false;
        // Steps past the hyphen first, so a trailing or doubled hyphen leaves an empty part and
        // fails below.
        const std::size_t start = ++i;
        while (i < text.size() && (isLetter(text[i]) || isDigit(text[i]))) ++i;
        if (i - start < 1 || i - start > 8) return false;
    }
    return true;
}

}  // namespace

std::string_view name(PlaybackEnding ending) {
    switch (ending) {
        case PlaybackEnding::FINISHED: return "FINISHED";
        case PlaybackEnding::CUT: return "CUT";
        case PlaybackEnding::UNKNOWN: return "UNKNOWN";
    }
    return "UNKNOWN";
}

std::string_view name(LivePreviewTap tap) { return tap == LivePreviewTap::PREVIEW ? "PREVIEW" : "PLAY"; }

long long PlaybackRules::seek(long long positionMs, long long deltaMs, long long durationMs) {
    // The upper bound is raised to 0 because std::clamp needs low ≤ high. From 10 000 ms, a delta
    // of -30 000 gives 0.
    return std::clamp(std::max(positionMs, 0LL) + deltaMs, 0LL, std::max(durationMs, 0LL));
}

long long PlaybackRules::scrubStep(int presses) {
    // Presses 0–9 give k = 0 and 10–19 give 1; the cap at 2 stops the doubling at 120 s.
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
    // In C++ a negative dividend leaves a negative remainder, hence the added n: with 4 channels,
    // index 0 and step -1 give (-1 + 4) % 4 = 3.
    return static_cast<std::size_t>(((index + step) % n + n) % n);
}

std::optional<std::string> PlaybackRules::language(std::optional<std::string_view> code) {
    if (!code || code->empty() || *code == "und" || !isLanguageTag(*code)) return std::nullopt;
    return std::string(*code);
}

LivePreviewTap PlaybackRules::livePreviewTap(const std::optional<std::string>& previewedId, std::string_view tappedId,
                                             bool previewEnabled) {
    // An empty previewedId differs from every tapped id, so a first tap previews and a second tap
    // on the same channel plays.
    if (previewEnabled && previewedId != tappedId) return LivePreviewTap::PREVIEW;
    return LivePreviewTap::PLAY;
}

PlaybackEnding PlaybackRules::ending(long long positionMs, long long durationMs) {
    if (durationMs <= 0) return PlaybackEnding::UNKNOWN;
    // Exactly 30 s before the end still counts as finished: for 100 000 ms, 70 000 is FINISHED and
    // 69 999 is CUT.
    if (positionMs < durationMs - 30'000) return PlaybackEnding::CUT;
    return PlaybackEnding::FINISHED;
}

ReconnectSchedule::Step ReconnectSchedule::onError(bool endOfStream, bool playing, bool buffering) {
    // Comes first so that a burst of reports for one failure uses up a single attempt.
    if (scheduled_) return {};
    if (!endOfStream && playing && !buffering) return {};
    // Leaves the count at its maximum, so later errors also give up until it is cleared.
    if (attempts_ >= maximumAttempts) return {.decision = Decision::giveUp, .attempt = attempts_};
    ++attempts_;
    scheduled_ = true;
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
