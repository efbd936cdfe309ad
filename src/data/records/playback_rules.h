#pragma once

// PlaybackRules: the pure rules shared by the stored playback preferences and the player. For
// now the language rule of preferred audio and subtitle tracks.

#include <optional>
#include <string>
#include <string_view>

namespace zuno {

class PlaybackRules {
public:
    // The text when it is a usable language tag: not empty, not "und", and 2 to 8 ASCII letters
    // followed by any number of "-" + 1 to 8 ASCII letters or digits. Otherwise none.
    static std::optional<std::string> language(std::optional<std::string_view> text);
};

}  // namespace zuno
