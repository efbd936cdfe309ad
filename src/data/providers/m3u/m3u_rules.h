#pragma once

// What the playlist parser and its title rules share: the byte-level character tests (from
// base/text) that keep the hot paths off the Unicode helpers for plain ASCII text, and the
// episode matcher the parser calls. Internal to the M3U code.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "data/providers/m3u/m3u_parser.h"

namespace zuno::m3u {

// The byte-level helpers of base/text, by their short names.
using text::asciiLower;
using text::isAscii;
using text::isAsciiDigit;
using text::isAsciiSpace;

inline std::size_t spaceAt(std::string_view text, std::size_t at) {
    // ASCII without the call: nearly every byte the scanners look at.
    if (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) return isAsciiSpace(text[at]) ? 1 : 0;
    return text::whiteSpaceAt(text, at);
}

// matchEpisode, and where the episode marker ends in the name.
std::optional<std::pair<EpisodeMatch, std::size_t>> matchEpisodeWithEnd(std::string_view name, bool seriesGroup);

}  // namespace zuno::m3u
