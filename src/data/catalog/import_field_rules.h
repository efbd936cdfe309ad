#pragma once

// The import rules for the free-text list columns (genre, cast, director) and the TMDB id that
// providers send with their titles. Pure functions, used by the Xtream and M3U imports.

#include <optional>
#include <string>
#include <string_view>

namespace zuno {

// The trimmed text cut to its first 300 characters (UTF-16 code units, never splitting a
// character); none when absent or blank. The provider's separators are kept: search splits on
// them.
std::optional<std::string> listField(std::optional<std::string_view> text);

// The trimmed text as a TMDB id: one to nine ASCII digits with a value above 0, else none.
std::optional<long long> listTmdbId(std::optional<std::string_view> text);

}  // namespace zuno
