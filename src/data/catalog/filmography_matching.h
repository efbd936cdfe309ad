#pragma once

// Matching the metadata server's credits against a playlist's movies and series: each library
// is keyed once into two packed, sorted arrays of 64-bit integers (title keys and TMDB ids), so
// matching a filmography of hundreds of credits costs a few thousand binary searches. A match
// needs a TMDB id the program trusts, or shared title keys with a near or unknown year and
// safeguards against look-alike titles. Pure functions, safe on any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/catalog/metadata_records.h"

namespace zuno {

// 32-bit FNV-1a over the text's UTF-16 code units (0x811C9DC5 for the empty text).
std::uint32_t hashKey(std::string_view text);

// One top-level movie or series as the matcher sees it.
struct FilmographyRow {
    std::string id = {};
    std::string title = {};
    std::optional<int> year = {};
    std::optional<long long> tmdbId = {};  // the provider's own
    std::optional<std::string> artworkUrl = {};

    bool operator==(const FilmographyRow&) const = default;
};

// Entries are (key << 32) | row position, sorted as unsigned numbers: `keys` holds one entry
// per row and title key (key = hashKey of the key text), `tmdbIds` one per row whose provider
// TMDB id is in 1 … 2^31 − 1.
struct TitleKeyIndex {
    std::vector<std::uint64_t> keys;
    std::vector<std::uint64_t> tmdbIds;

    static TitleKeyIndex build(const std::vector<FilmographyRow>& rows);
    // The row positions of the entries whose upper half is `key`, in ascending order.
    static std::vector<std::uint32_t> rows(std::span<const std::uint64_t> entries, std::uint32_t key);
};

// The rows of one library in provider order with their index.
struct LibraryTitles {
    std::vector<FilmographyRow> rows;
    TitleKeyIndex index;
    // Row position by item id; the views point into `rows`, which is why a library is built in
    // place and only ever shared as const.
    std::unordered_map<std::string_view, std::uint32_t> positions;

    static std::shared_ptr<const LibraryTitles> build(std::vector<FilmographyRow> rows);
};

using MatchedCredit = std::pair<FilmographyRow, PersonCredit>;

// The rows the credits stand for, at most one credit per row, in credit order. `libraries` maps
// MOVIE and SERIES to their library (credits of a kind without one are skipped);
// `verifiedIds` maps item ids to the TMDB id a metadata lookup found for them. Without
// `corroborate` shared keys suffice with a year within 1, or with an unknown year when no other
// credit of the person has the key; with it, an unknown year needs the provider's TMDB id and a
// key shared with another credit needs it too. A verified TMDB id always decides.
std::vector<MatchedCredit> matchCredits(const std::vector<PersonCredit>& credits,
                                        const std::map<ContentKind, const LibraryTitles*>& libraries,
                                        const std::map<std::string, long long>& verifiedIds, bool corroborate = false);

// Display order: main credits before guest appearances (only "Acting" and fewer than 3
// episodes); within each, newer year first (unknown last), then more popular, then as given.
std::vector<FilmographyTitle> sortFilmography(std::vector<FilmographyTitle> titles);

}  // namespace zuno
