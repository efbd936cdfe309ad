#include "data/catalog/search_text.h"

#include <algorithm>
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

std::optional<std::string> listMatchFolded(std::string_view list, const std::string& query, bool queryAscii) {
    std::string_view rest = list;
    while (true) {
        const auto end = std::find_if(rest.begin(), rest.end(), isListSeparator);
        const std::string_view part = text::trim(rest.substr(0, static_cast<std::size_t>(end - rest.begin())));
        if (!part.empty() && findFolded(part, query, queryAscii).wordStart) return std::string(part);
        if (end == rest.end()) return std::nullopt;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.begin()) + 1);
    }
}

// The character that ends right before byte `at` of valid UTF-8.
char32_t charBefore(std::string_view text, std::size_t at) {
    const char* end = text.data() + at;
    const char* start = g_utf8_find_prev_char(text.data(), end);
    return start == nullptr ? U'\0' : g_utf8_get_char(start);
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
    folded.titles.reserve(rows.size());
    for (const ItemRow& row : rows) {
        folded.titles.push_back(text::isAscii(row.title) ? std::string() : titles::withoutMarksLower(row.title));
    }
    return folded;
}

std::vector<TitleMatch> searchTitles(const std::vector<ItemRow>& rows, std::string_view query, bool withReasons) {
    return searchTitles(rows, FoldedTitles{}, query, withReasons);
}

std::vector<TitleMatch> searchTitles(const std::vector<ItemRow>& rows, const FoldedTitles& folded, std::string_view query,
                                     bool withReasons) {
    const bool prepared = folded.titles.size() == rows.size() && !rows.empty();
    const std::string q = fold(text::trim(query));
    if (q.empty()) return {};
    const bool queryAscii = text::isAscii(q);
    std::vector<TitleMatch> wordStarts, plain, reasons;
    const auto listMatchOf = [&](const std::optional<SharedText>& column) -> std::optional<std::string> {
        if (!column || std::string_view(*column).empty()) return std::nullopt;
        return listMatchFolded(*column, q, queryAscii);
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ItemRow& row = rows[i];
        if (wordStarts.size() >= resultLimit) break;
        Occurrence title;
        if (prepared && !folded.titles[i].empty()) {
            const std::string& text = folded.titles[i];
            if (text.find(q) != std::string::npos) title = {true, startsWord(text, q)};
        } else {
            title = findFolded(row.title, q, queryAscii);
        }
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

}  // namespace zuno
