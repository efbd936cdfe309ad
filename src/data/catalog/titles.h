#pragma once

// Title normalisation: turns one noisy provider title (quality tags, country and service
// prefixes, running numbers, episode tags, years, a second script) into a small set of
// comparison keys and a year, so that a provider title can be recognised as the metadata
// server's title of the same name and year. Pure functions, safe on any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuno::titles {

// The title without trailing quality tags ("Dune Part Two 2160p HEVC" → "Dune Part Two"; a
// title that is only a tag becomes empty). Trimmed.
std::string withoutQuality(std::string_view title);

// The title without quality tags and years: everything from the first bracketed year on is
// dropped when that year is not at the very start ("The Matrix (1999) [Remastered]" → "The
// Matrix"); otherwise every year, bracketed or trailing, is removed ("Blade Runner 2049" →
// "Blade Runner").
std::string cleanTitle(std::string_view title);

// The last year (1900–2099) written in the title, bracketed or trailing, after quality tags are
// removed; none when there is none.
std::optional<int> titleYear(std::string_view title);

// For a title that mixes Latin letters with runs of another script, the title with those runs
// removed and the separators and brackets they leave behind tidied up; any other title as it is.
std::string latinOnly(std::string_view title);

// The comparison form: accents removed, lower case, "&" read as "and", every run of characters
// that are neither letters nor numbers one space, trimmed ("Amélie & Co." → "amelie and co").
std::string normalizedTitle(std::string_view title);

// The distinct, non-empty comparison keys of a title, most specific first: the cleaned title,
// then forms without leading tags, without other scripts, without running numbers and without
// trailing episode tags; a title ending in a bare year-like number also keeps a key with it.
std::vector<std::string> titleVariants(std::string_view title);

// The text decomposed (NFD), without combining marks, in lower case: the form both title keys
// and search compare ("Amélie" → "amelie"). Uncached; search keeps its own cache of it.
std::string withoutMarksLower(std::string_view text);

// A Unicode letter or number (general categories L* and N*).
bool isLetterOrNumber(char32_t c);

}  // namespace zuno::titles
