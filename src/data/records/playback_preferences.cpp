/*
 * Converts picture fits to and from their text names, checks speeds against the fixed list, and
 * applies partial changes to a preferences value. Reading a name searches with the same function
 * that writes it, so both directions agree. copyWith checks nothing: a caller tests the speed with
 * allowedSpeed first.
 */
#include "data/records/playback_preferences.h"

#include <algorithm>

namespace zuno {

namespace {

// videoAspectNamed searches only this list, so a new enumerator must be added here and in name().
constexpr std::array<VideoAspect, 5> aspects{VideoAspect::FIT, VideoAspect::CROP, VideoAspect::STRETCH,
                                             VideoAspect::WIDE, VideoAspect::CLASSIC};

}  // namespace

std::string_view name(VideoAspect aspect) {
    switch (aspect) {
        case VideoAspect::FIT: return "FIT";
        case VideoAspect::CROP: return "CROP";
        case VideoAspect::STRETCH: return "STRETCH";
        case VideoAspect::WIDE: return "WIDE";
        case VideoAspect::CLASSIC: return "CLASSIC";
    }
    return "FIT";
}

std::optional<VideoAspect> videoAspectNamed(std::string_view text) {
    for (const VideoAspect aspect : aspects) {
        if (name(aspect) == text) return aspect;
    }
    return std::nullopt;
}

bool PlaybackPreferences::allowedSpeed(double speed) {
    // Exact comparison works because these speeds are exact binary fractions; 1.1 is refused.
    return std::find(speeds.begin(), speeds.end(), speed) != speeds.end();
}

PlaybackPreferences PlaybackPreferences::copyWith(const Changes& changes) const {
    PlaybackPreferences copy = *this;
    if (changes.aspect) copy.aspect = *changes.aspect;
    if (changes.speed) copy.speed = *changes.speed;
    // Tests the outer optional only; the inner one may be empty, which clears the language.
    if (changes.audioLanguage) copy.audioLanguage = *changes.audioLanguage;
    if (changes.subtitleLanguage) copy.subtitleLanguage = *changes.subtitleLanguage;
    if (changes.subtitlesEnabled) copy.subtitlesEnabled = *changes.subtitlesEnabled;
    if (changes.autoplayNext) copy.autoplayNext = *changes.autoplayNext;
    if (changes.swapControls) copy.swapControls = *changes.swapControls;
    return copy;
}

}  // namespace zuno
