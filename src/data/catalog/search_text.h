#pragma once

// Catalog search over text: accent- and case-insensitive matching of titles, categories and the
// genre, cast and director lists of item rows, with the ranking and limits every search screen
// uses. Folding is cached per distinct text for the whole run, since each keystroke scans every
// title of three libraries. Main loop only (the fold cache is not locked).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/records/rows.h"

namespace zuno {

// Where a match that was not in the title was found, in this order of preference.
enum class SearchField { genre, cast, director };

std::string_view name(SearchField field);

// Why a row matched when its title did not: the field and the list entry that matched, trimmed,
// in the case it was stored in.
struct SearchReason {
    SearchField field = SearchField::genre;
    std::string value = {};

    bool operator==(const SearchReason&) const = default;
};

// The decomposed text without combining marks in lower case, from the fold cache. The cache
// holds at most 250 000 texts; when full it is emptied before the next one is stored. The
// returned reference stays valid until the cache is emptied, that is at least until the next
// call that folds a text not yet seen; copy it to keep it longer.
const std::string& fold(std::string_view text);
// The number of texts in the fold cache, and emptying it (benchmarks measure a cold cache).
std::size_t foldCacheSize();
void clearFoldCache();

// Whether the folded query occurs in the folded text; true for an empty query.
bool textMatches(std::string_view text, std::string_view query);

// Whether some occurrence of `query` in `text` (both folded) starts at the beginning or right
// after a character that is neither a letter nor a number.
bool startsWord(std::string_view text, std::string_view query);

// The first entry of a list column ("Drama, Crime" or "A / B | C") that the query starts a word
// of, trimmed as stored; none for an empty query, an absent or empty list, or no such entry.
std::optional<std::string> listMatch(std::optional<std::string_view> list, std::string_view query);

// One row that matched and, unless its title matched, the reason.
using TitleMatch = std::pair<const ItemRow*, std::optional<SearchReason>>;

// At most 50 rows of `rows` (provider order) matching the query: rows whose title has a word
// starting with the query, then rows whose title merely contains it, then (with `withReasons`)
// rows whose genre, cast or director list has an entry with a word starting with it; each group
// in provider order. The scan stops after 50 word-start title matches, and reasons are looked
// for only until 50 were found. The pointers point into `rows`. An empty query matches nothing.
std::vector<TitleMatch> searchTitles(const std::vector<ItemRow>& rows, std::string_view query, bool withReasons);

// The folded titles and list entries of a row list, made once when the list is read so that
// each keystroke scans two flat buffers instead of every row's texts. Each folded text ends in a
// NUL byte, so an occurrence of a query never runs from one text into the next.
struct FoldedTitles {
    // The folded title of every row, in row order; row i starts at titleStarts[i], and one
    // more entry marks the end.
    std::string titles;
    std::vector<std::uint32_t> titleStarts;
    // The folded, trimmed, non-empty entries of the genre, cast and director lists, in row
    // order, then in that field order, then in list order.
    struct Entry {
        std::uint32_t row;
        SearchField field;
        std::uint32_t valueStart, valueLength;  // the entry as stored, in its list column
    };
    std::string entries;
    std::vector<std::uint32_t> entryStarts;  // one per entry, and one more marking the end
    std::vector<Entry> entryOf;

    static FoldedTitles of(const std::vector<ItemRow>& rows);
};

// searchTitles with the folded titles of `rows` made beforehand; the same result. Folded titles
// of another row list (or of one too large to index) and a query holding a NUL byte make it
// search row by row.
std::vector<TitleMatch> searchTitles(const std::vector<ItemRow>& rows, const FoldedTitles& folded, std::string_view query,
                                     bool withReasons);

}  // namespace zuno
