#pragma once

// A profile's playback defaults: picture fit, speed, preferred track languages, subtitles,
// autoplay of the next episode and the control layout. Immutable value with copy-with.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zuno {

enum class VideoAspect { FIT, CROP, STRETCH, WIDE, CLASSIC };

std::string_view name(VideoAspect aspect);
std::optional<VideoAspect> videoAspectNamed(std::string_view text);

struct PlaybackPreferences {
    static constexpr std::array<double, 7> speeds{0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0};

    VideoAspect aspect = VideoAspect::FIT;
    double speed = 1.0;
    std::optional<std::string> audioLanguage = {};
    std::optional<std::string> subtitleLanguage = {};
    bool subtitlesEnabled = false;
    bool autoplayNext = true;
    bool swapControls = false;

    // Only the fields given change; for the two languages a given none clears the language.
    struct Changes {
        std::optional<VideoAspect> aspect = std::nullopt;
        std::optional<double> speed = std::nullopt;
        std::optional<std::optional<std::string>> audioLanguage = std::nullopt;
        std::optional<std::optional<std::string>> subtitleLanguage = std::nullopt;
        std::optional<bool> subtitlesEnabled = std::nullopt;
        std::optional<bool> autoplayNext = std::nullopt;
        std::optional<bool> swapControls = std::nullopt;
    };
    PlaybackPreferences copyWith(const Changes& changes) const;

    static bool allowedSpeed(double speed);
    bool operator==(const PlaybackPreferences&) const = default;
};

}  // namespace zuno
