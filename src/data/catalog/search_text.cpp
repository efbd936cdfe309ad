#include "data/catalog/search_text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include <glib.h>

#include "base/text.h"
#include "data/catalog/titles.h"

namespace zuno {

namespace {

constexpr std::size_t foldCacheLimit = 250000;
constexpr std::size_t resultLimit = 50;

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

using FoldCache = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

FoldCache& foldCache() {
    static FoldCache cache;
    return cache;
}

bool isListSeparator(char c) { return c == ',' || c == '/' || c == '|'; }

// `query` (lower-case ASCII, not empty) in ASCII `text` without regard to case, from `from`.
std::size_t findNoCase(std::string_view text, std::string_view query, std::size_t from) {
    if (query.size() > text.size()) return std::string_view::npos;
    for (std::size_t at = from; at + query.size() <= text.size(); ++at) {
        if (text::asciiLower(text[at]) != query[0]) continue;
        std::size_t i = 1;
        while (i < query.size() && text::asciiLower(text[at + i]) == query[i]) ++i;
        if (i == query.size()) return at;
    }
    return std::string_view::npos;
}

struct Occurrence {
    bool found = false;
    bool wordStart = false;
};

// Whether the folded query occurs in the folded text, and at a word start. An ASCII text folds
// to its lower case, so it is compared in place: only other texts go through the fold cache,
// which thereby stays warm for the titles that need it.
Occurrence findFolded(std::string_view text, const std::string& query, bool queryAscii) {
    if (text::isAscii(text)) {
        if (!queryAscii) return {};
        Occurrence result;
        for (std::size_t at = findNoCase(text, query, 0); at != std::string_view::npos; at = findNoCase(text, query, at + 1)) {
            result.found = true;
            if (at == 0 || !(text::isAsciiLetter(text[at - 1]) || text::isAsciiDigit(text[at - 1]))) {
                result.wordStart = true;
                break;
            }
        }
        return result;
    }
    const std::string& folded = fold(text);
    if (folded.find(query) == std::string::npos) return {};
    return {true, startsWord(folded, query)};
}

// Calls `visit` with each trimmed, non-empty entry of a list column in order, until it returns
// true.
template <typename Visit>
void forEachListEntry(std::string_view list, Visit visit) {
    std::string_view rest = list;
    while (true) {
        const auto end = std::find_if(rest.begin(), rest.end(), isListSeparator);
        const std::string_view part = text::trim(rest.substr(0, static_cast<std::size_t>(end - rest.begin())));
        if (!part.empty() && visit(part)) return;
        if (end == rest.end()) return;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.begin()) + 1);
    }
}

std::optional<std::string> listMatchFolded(std::string_view list, const std::string& query, bool queryAscii) {
    std::optional<std::string> found;
    forEachListEntry(list, [&](std::string_view part) {
        if (findFolded(part, query, queryAscii).wordStart) found.emplace(part);
        return found.has_value();
    });
    return found;
}

// The character that ends right before byte `at` of valid UTF-8.
char32_t charBefore(std::string_view text, std::size_t at) {
    const char* end = text.data() + at;
    const char* start = g_utf8_find_prev_char(text.data(), end);
    return start == nullptr ? U'\0' : g_utf8_get_char(start);
}

// The first occurrence of `query` (not empty) in `text` at or after `from`.
std::size_t findIn(std::string_view text, std::string_view query, std::size_t from) {
    if (from >= text.size()) return std::string_view::npos;
    const void* hit = memmem(text.data() + from, text.size() - from, query.data(), query.size());
    return hit == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
}

// Whether byte `at` of folded text starts a word; the NUL byte ending the text before counts as
// a separator.
bool wordStartAt(std::string_view text, std::size_t at) {
    if (at == 0) return true;
    const auto before = static_cast<unsigned char>(text[at - 1]);
    if (before < 0x80) return !(text::isAsciiLetter(static_cast<char>(before)) || text::isAsciiDigit(static_cast<char>(before)));
    return !titles::isLetterOrNumber(charBefore(text, at));
}

// The buffers of FoldedTitles are indexed with 32 bits; a larger list is searched row by row.
constexpr std::size_t maxBuffer = 0xFFFFFFFEu;

// The search without prepared folded titles: ASCII texts are compared in place, others through
// the fold cache. `q` is the folded query, not empty.
std::vector<TitleMatch> searchRowByRow(const std::vector<ItemRow>& rows, const std::string& q, bool withReasons) {
    const bool queryAscii = text::isAscii(q);
    std::vector<TitleMatch> wordStarts, plain, reasons;
    const auto listMatchOf = [&](const std::optional<SharedText>& column) -> std::optional<std::string> {
        if (!column || std::string_view(*column).empty()) return std::nullopt;
        return listMatchFolded(*column, q, queryAscii);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ItemRow& row = rows[i];
        if (wordStarts.size() >= resultLimit) break;
        const Occurrence title = findFolded(row.title, q, queryAscii);
        if (title.found) {
            (title.wordStart ? wordStarts : plain).emplace_back(&row, std::nullopt);
            continue;
        }
        if (!withReasons || reasons.size() >= resultLimit) continue;
        if (auto value = listMatchOf(row.genre)) {
            reasons.emplace_back(&row, SearchReason{SearchField::genre, std::move(*value)});
        } else if (auto value = listMatchOf(row.cast)) {
            reasons.emplace_back(&row, SearchReason{SearchField::cast, std::move(*value)});
        } else if (auto value = listMatchOf(row.director)) {
            reasons.emplace_back(&row, SearchReason{SearchField::director, std::move(*value)});
        }
    }
    std::vector<TitleMatch> result = std::move(wordStarts);
    for (auto* group : {&plain, &reasons}) {
        for (auto& match : *group) {
            if (result.size() >= resultLimit) return result;
            result.push_back(std::move(match));
        }
    }
    return result;
}

}  // namespace

std::string_view name(SearchField field) {
    switch (field) {
        case SearchField::genre: return "genre";
        case SearchField::cast: return "cast";
        case SearchField::director: return "director";
    }
    return "genre";
}

const std::string& fold(std::string_view text) {
    FoldCache& cache = foldCache();
    if (auto found = cache.find(text); found != cache.end()) return found->second;
    if (cache.size() > foldCacheLimit) cache.clear();
    return cache.emplace(std::string(text), titles::withoutMarksLower(text)).first->second;
}

std::size_t foldCacheSize() { return foldCache().size(); }

void clearFoldCache() { foldCache().clear(); }

bool textMatches(std::string_view text, std::string_view query) {
    const std::string folded = fold(query);  // a copy: folding the text may empty the cache
    return fold(text).find(folded) != std::string::npos;
}

bool startsWord(std::string_view text, std::string_view query) {
    for (std::size_t at = text.find(query); at != std::string_view::npos; at = text.find(query, at + 1)) {
        if (at == 0 || !titles::isLetterOrNumber(charBefore(text, at))) return true;
    }
    return false;
}

std::optional<std::string> listMatch(std::optional<std::string_view> list, std::string_view query) {
    const std::string q = fold(text::trim(query));
    if (q.empty() || !list || list->empty()) return std::nullopt;
    return listMatchFolded(*list, q, text::isAscii(q));
}

FoldedTitles FoldedTitles::of(const std::vector<ItemRow>& rows) {
    FoldedTitles folded;
    // Folding mostly keeps the length: reserve once instead of copying the buffers as they grow.
    std::size_t titleBytes = 0, listBytes = 0;
    for (const ItemRow& row : rows) {
        titleBytes += row.title.size() + 1;
        for (const auto* column : {&row.genre, &row.cast, &row.director}) listBytes += *column ? (*column)->size() + 1 : 0;
    }
    folded.titles.reserve(titleBytes);
    folded.entries.reserve(listBytes);
    folded.titleStarts.reserve(rows.size() + 1);
    const auto foldInto = [](std::string& out, std::string_view text) {
        if (text::isAscii(text)) {
            const std::size_t from = out.size();
            out.append(text);
            for (std::size_t i = from; i < out.size(); ++i) out[i] = text::asciiLower(out[i]);
        } else {
            out.append(titles::withoutMarksLower(text));
        }
        out.push_back('\0');
    };
    for (const ItemRow& row : rows) {
        folded.titleStarts.push_back(static_cast<std::uint32_t>(folded.titles.size()));
        foldInto(folded.titles, row.title);
        const auto row_ = static_cast<std::uint32_t>(folded.titleStarts.size() - 1);
        const std::pair<const std::optional<SharedText>*, SearchField> columns[] = {
            {&row.genre, SearchField::genre}, {&row.cast, SearchField::cast}, {&row.director, SearchField::director}};
        for (const auto& [column, columnField] : columns) {
            if (!*column) continue;
            const std::string_view list = **column;
            const SearchField field = columnField;  // clang 14 cannot capture a structured binding
            forEachListEntry(list, [&](std::string_view entry) {
                folded.entryStarts.push_back(static_cast<std::uint32_t>(folded.entries.size()));
                folded.entryOf.push_back({row_, field, static_cast<std::uint32_t>(entry.data() - list.data()),
                                          static_cast<std::uint32_t>(entry.size())});
                foldInto(folded.entries, entry);
                return false;
            });
        }
        if (folded.titles.size() > maxBuffer || folded.entries.size() > maxBuffer) return {};  // searched row by row
    }
    folded.titleStarts.push_back(static_cast<std::uint32_t>(folded.titles.size()));
    folded.entryStarts.push_back(static_cast<std::uint32_t>(folded.entries.size()));
    return folded;
}

std::vector<TitleMatch> searchTitles(const std::vector<ItemRow>& rows, std::string_view query, bool withReasons) {
    const std::string q = fold(text::trim(query));
    if (q.empty()) return {};
    return searchRowByRow(rows, q, withReasons);
}

std::vector<TitleMatch> searchTitles(const std::vector<ItemRow>& rows, const FoldedTitles& folded, std::string_view query,
                                     bool withReasons) {
    const std::string q = fold(text::trim(query));
    if (q.empty()) return {};
    // A query holding the terminator byte would find it between texts.
    if (folded.titleStarts.size() != rows.size() + 1 || q.find('\0') != std::string::npos) {
        return searchRowByRow(rows, q, withReasons);
    }

    // Title matches in row order, up to the 50th word start, where the scan stops.
    std::vector<std::uint32_t> wordStarts, plain, matched;
    std::size_t stopRow = rows.size();
    const std::string_view titlesText = folded.titles;
    const auto& titleStarts = folded.titleStarts;
    for (std::size_t at = findIn(titlesText, q, 0); at != std::string_view::npos;) {
        const auto row = static_cast<std::uint32_t>(
            std::upper_bound(titleStarts.begin(), titleStarts.end(), static_cast<std::uint32_t>(at)) - titleStarts.begin() - 1);
        const std::size_t rowEnd = titleStarts[row + 1];
        bool wordStart = false;
        std::size_t hit = at;
        for (; hit != std::string_view::npos && hit < rowEnd; hit = findIn(titlesText, q, hit + 1)) {
            if (wordStartAt(titlesText, hit)) {
                wordStart = true;
                break;
            }
        }
        matched.push_back(row);
        if (!wordStart) {
            if (plain.size() < resultLimit) plain.push_back(row);
        } else if (wordStarts.push_back(row); wordStarts.size() >= resultLimit) {
            stopRow = row + 1;
            break;
        }
        // The search for a word start may already have found the next row's first occurrence.
        at = hit == std::string_view::npos || hit >= rowEnd ? hit : findIn(titlesText, q, rowEnd);
    }

    // Reasons: the first entry of a row that the query starts a word of, for rows before the
    // stop whose title did not match.
    std::vector<TitleMatch> reasons;
    if (withReasons) {
        const std::string_view entriesText = folded.entries;
        const auto& entryStarts = folded.entryStarts;
        auto nextMatched = matched.begin();
        for (std::size_t at = findIn(entriesText, q, 0); at != std::string_view::npos && reasons.size() < resultLimit;) {
            const auto index = static_cast<std::size_t>(
                std::upper_bound(entryStarts.begin(), entryStarts.end(), static_cast<std::uint32_t>(at)) - entryStarts.begin() - 1);
            const FoldedTitles::Entry& entry = folded.entryOf[index];
            if (entry.row >= stopRow) break;
            if (!wordStartAt(entriesText, at)) {
                at = findIn(entriesText, q, at + 1);
                continue;
            }
            while (nextMatched != matched.end() && *nextMatched < entry.row) ++nextMatched;
            if (nextMatched == matched.end() || *nextMatched != entry.row) {
                const ItemRow& row = rows[entry.row];
                const std::optional<SharedText>& column =
                    entry.field == SearchField::genre ? row.genre : entry.field == SearchField::cast ? row.cast : row.director;
                std::string value(std::string_view(*column).substr(entry.valueStart, entry.valueLength));
                reasons.emplace_back(&row, SearchReason{entry.field, std::move(value)});
            }
            // Only the row's first such entry counts: go on after its last one.
            std::size_t next = index + 1;
            while (next < folded.entryOf.size() && folded.entryOf[next].row == entry.row) ++next;
            at = findIn(entriesText, q, entryStarts[next]);
        }
    }

    std::vector<TitleMatch> result;
    result.reserve(std::min(resultLimit, wordStarts.size() + plain.size() + reasons.size()));
    for (const auto* group : {&wordStarts, &plain}) {
        for (std::uint32_t row : *group) {
            if (result.size() >= resultLimit) return result;
            result.emplace_back(&rows[row], std::nullopt);
        }
    }
    for (auto& match : reasons) {
        if (result.size() >= resultLimit) break;
        result.push_back(std::move(match));
    }
    return result;
}

}  // namespace zuno
