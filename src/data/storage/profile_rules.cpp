/*
 * Checks profile names and avatar codes, and converts codes to a face and colour and back. Codes 0
 * to 4 index a fixed table; 100 to 227 pack 16 faces by 8 colours.
 */
#include "data/storage/profile_rules.h"

#include <array>
#include <utility>

#include "base/text.h"
#include "data/records/catalog.h"
#include "data/records/validation.h"

namespace zuno {

namespace {

// Face and colour of the fixed codes 0 to 4.
constexpr std::array<std::pair<int, int>, 5> fixedAvatars{{{0, 0}, {6, 1}, {7, 2}, {8, 3}, {4, 4}}};

}  // namespace

std::string ProfileRules::name(std::string_view text) {
    const std::string_view trimmed = text::trim(text);
    check(!trimmed.empty(), errorText::profileName);
    // Counted after trimming, in UTF-16 units, so an emoji outside the basic plane takes two.
    check(text::utf16Length(trimmed) <= maximumNameLength, errorText::profileNameLength);
    check(!hasControlCharacters(trimmed), errorText::controlCharacters);
    return std::string(trimmed);
}

bool ProfileRules::validAvatar(int code) { return (code >= 0 && code <= 4) || (code >= 100 && code <= 227); }

int ProfileRules::avatar(int code) {
    check(validAvatar(code), errorText::avatar);
    return code;
}

int ProfileRules::avatarFace(int code) {
    if (code >= 0 && code <= 4) return fixedAvatars[static_cast<std::size_t>(code)].first;
    // Code 149 gives 49 / 8 = face 6, and in avatarColor 49 % 8 = colour 1.
    if (code >= 100 && code <= 227) return (code - 100) / 8;
    return 0;
}

int ProfileRules::avatarColor(int code) {
    if (code >= 0 && code <= 4) return fixedAvatars[static_cast<std::size_t>(code)].second;
    if (code >= 100 && code <= 227) return (code - 100) % 8;
    return 0;
}

int ProfileRules::avatarCode(int face, int color) {
    check(face >= 0 && face <= 15 && color >= 0 && color <= 7, errorText::avatar);
    // The table goes first, so face 6 with colour 1 returns 1, not 149, though both codes decode
    // alike.
    for (std::size_t code = 0; code < fixedAvatars.size(); ++code) {
        if (fixedAvatars[code] == std::pair{face, color}) return static_cast<int>(code);
    }
    return 100 + face * 8 + color;
}

}  // namespace zuno
