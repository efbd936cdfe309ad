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
    std::string_view rest = *list;
    while (true) {
        const auto end = std::find_if(rest.begin(), rest.end(), isListSeparator);
        const std::string_view part = text::trim(rest.substr(0, static_cast<std::size_t>(end - rest.begin())));
        if (!part.empty() && startsWord(fold(part), q)) return std::string(part);
        if (end == rest.end()) return std::nullopt;
        rest.remove_prefix(static_cast<std::size_t>(end - rest.begin()) + 1);
    }
}

std::vector<TitleMatch> searchTitles(const std::vector<ItemRow>& rows, std::string_view query, bool withReasons) {
    const std::string q = fold(text::trim(query));
    if (q.empty()) return {};
    std::vector<TitleMatch> wordStarts, plain, reasons;
    const auto listOf = [](const std::optional<SharedText>& column) -> std::optional<std::string_view> {
        if (!column) return std::nullopt;
        return std::string_view(*column);
    };
    for (const ItemRow& row : rows) {
        if (wordStarts.size() >= resultLimit) break;
        const std::string& title = fold(row.title);
        if (title.find(q) != std::string::npos) {
            (startsWord(title, q) ? wordStarts : plain).emplace_back(&row, std::nullopt);
            continue;
        }
        if (!withReasons || reasons.size() >= resultLimit) continue;
        if (auto value = listMatch(listOf(row.genre), query)) {
            reasons.emplace_back(&row, SearchReason{SearchField::genre, std::move(*value)});
        } else if (auto value = listMatch(listOf(row.cast), query)) {
            reasons.emplace_back(&row, SearchReason{SearchField::cast, std::move(*value)});
        } else if (auto value = listMatch(listOf(row.director), query)) {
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
