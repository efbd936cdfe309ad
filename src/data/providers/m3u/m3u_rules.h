#pragma once

// What the playlist parser and its title rules share: byte-level character tests that keep the
// hot paths off the Unicode helpers for plain ASCII text, and the episode matcher the parser
// calls. Internal to the M3U code.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "data/providers/m3u/m3u_parser.h"

namespace zuno::m3u {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
inline bool isAscii(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ULL) return false;
    }
    for (; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

// unicodeSpaceAt and spaceAt: the length in bytes of the ECMAScript white space or line
// terminator (what \s matches) that starts at `at`, or 0.
inline std::size_t unicodeSpaceAt(std::string_view text, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + at;
    const std::size_t left = text.size() - at;
    if (p[0] < 0x80) return isAsciiSpace(static_cast<char>(p[0])) ? 1 : 0;
    if (p[0] == 0xC2 && left >= 2 && p[1] == 0xA0) return 2;  // U+00A0
    if (left < 3) return 0;
    const char32_t c = (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | char32_t(p[2] & 0x3F);
    if ((p[0] & 0xF0) != 0xE0 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
    const bool space = c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
                       c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
    return space ? 3 : 0;
}

inline std::size_t spaceAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return isAsciiSpace(static_cast<char>(c)) ? 1 : 0;
    return unicodeSpaceAt(text, at);
}

inline std::string lowerCase(std::string_view text) {
    if (!isAscii(text)) return text::toLower(text);
    std::string lower(text);
    for (char& c : lower) c = asciiLower(c);
    return lower;
}

// matchEpisode, and where the episode marker ends in the name.
std::optional<std::pair<EpisodeMatch, std::size_t>> matchEpisodeWithEnd(std::string_view name, bool seriesGroup);

}  // namespace zuno::m3u
