#pragma once

// ProfileRules: the checks of profile names and avatar codes. Avatar codes 0 to 4 are five
// fixed face and colour pairs; 100 + face × 8 + colour (face 0–15, colour 0–7) is any pair.
// Pure functions; failures are ValidationErrors with user text.

#include <string>
#include <string_view>

namespace zuno {

class ProfileRules {
public:
    static constexpr std::size_t maximumNameLength = 30;  // UTF-16 code units

    // The trimmed name; raises "Enter a profile name." when empty, "Use 30 characters or
    // fewer." when longer, "Use a name without control characters." (tested in that order).
    static std::string name(std::string_view text);
    // The code when valid, else raises "Choose a valid avatar.".
    static int avatar(int code);
    static bool validAvatar(int code);
    // Face 0–15 and colour 0–7 of a code; 0 and 0 for an invalid code.
    static int avatarFace(int code);
    static int avatarColor(int code);
    // The code of a pair: one of the five fixed codes when it is such a pair, else 100 + face × 8
    // + colour. Raises "Choose a valid avatar." outside the ranges.
    static int avatarCode(int face, int color);
};

}  // namespace zuno
