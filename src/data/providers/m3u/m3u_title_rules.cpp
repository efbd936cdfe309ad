// The title rules of playlist entries (declared with the parser): which groups hold series, the
// episode markers in a name, the provider tags around a title, and a URL's file extension. The
// patterns are the playlist's own; cheap looks at the text decide when they must run at all.

#include "data/providers/m3u/m3u_parser.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/regex.h"
#include "data/providers/m3u/m3u_rules.h"

namespace zuno {

using namespace m3u;

namespace {

// The playlist's patterns, in ECMAScript syntax (see base/regex.h), compiled once. The hot
// paths below run them only when a cheap look at the text shows they could match.
struct Patterns {
    Regex seriesGroup{"(?:^|[^a-z])(?:series|сериал)", Regex::IgnoreCase};
    std::array<Regex, 3> episode{
        Regex{R"re((?:^|[^A-Za-z0-9])S(\d{1,2})[\s._-]{0,3}E(\d{1,4})(?![0-9]))re", Regex::IgnoreCase},
        Regex{R"re((?:^|[^A-Za-z0-9])(\d{1,2})x(\d{2,3})(?![0-9]))re", Regex::IgnoreCase},
        Regex{R"re((?:^|[\s._|([-])(?:Season|Saison|Staffel|Temporada|Stagione|Сезон|T)[\s._]*(\d{1,2})[\s._,:-]*(?:Episode|Épisode|Episodio|Folge|Серия|Эпизод|Ep\.?|E)[\s._]*(\d{1,4})(?![0-9]))re",
              Regex::IgnoreCase},
    };
    Regex bareEpisode{R"re((?:^|[\s._|([-])(?:Episode|Épisode|Episodio|Folge|Серия|Ep\.?|E)[\s._]*(\d{1,4})(?![0-9]))re",
                      Regex::IgnoreCase};
    Regex tagPrefix{R"re(^\s*(?:\|[^|]{1,12}\|\s*|\[[^\]]{1,20}\]\s*|[A-Z]{2,3}\s*[:|-]\s+)+)re"};
    Regex qualityTag{R"re(\s(?:4K|UHD|FHD|HD|SD|HEVC|H\.?265|MULTI(?:-?SUB)?|VOSTFR|DUAL)(?=\s|$))re",
                     Regex::IgnoreCase};
};

const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

// The length in bytes of the character that ends at `end` when it is \s, '.', '_', '-', '|',
// ':' or an en dash: the separators trimmed off the ends of a title.
std::size_t separatorEndingAt(std::string_view text, std::size_t end) {
    if (end == 0) return 0;
    const char last = text[end - 1];
    if (static_cast<unsigned char>(last) < 0x80) {
        return (isAsciiSpace(last) || last == '.' || last == '_' || last == '-' || last == '|' || last == ':') ? 1 : 0;
    }
    if (end >= 2 && spaceAt(text, end - 2) == 2) return 2;
    if (end >= 3 && (spaceAt(text, end - 3) == 3 || text.substr(end - 3, 3) == "–")) return 3;
    return 0;
}

std::size_t separatorStartingAt(std::string_view text, std::size_t at) {
    if (const std::size_t space = spaceAt(text, at)) return space;
    if (at >= text.size()) return 0;
    const char c = text[at];
    if (c == '.' || c == '_' || c == '-' || c == '|' || c == ':') return 1;
    if (text.substr(at, 3) == "–") return 3;
    return 0;
}

// Where the episode patterns could match, judged by the digits of a name. Every pattern needs
// an ASCII digit. The first one needs a digit right after an "S" (or the long s, U+017F, that
// folds to it), so no match starts more than one character (at most 4 bytes) before the first
// such "S"; the second needs digit, "x", digit, so no match starts more than two digits and
// one character before the first such "x"; the third needs two separate runs of digits.
struct DigitShape {
    static constexpr std::size_t none = std::string_view::npos;
    bool anyDigit = false;
    bool twoRuns = false;
    std::size_t firstS = none;
    std::size_t firstX = none;
};

DigitShape digitShape(std::string_view name) {
    DigitShape shape;
    int runs = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!isAsciiDigit(name[i])) continue;
        shape.anyDigit = true;
        if (i == 0 || !isAsciiDigit(name[i - 1])) ++runs;
        if (i > 0 && shape.firstS == DigitShape::none) {
            const char before = name[i - 1];
            if (before == 's' || before == 'S') shape.firstS = i - 1;
            if (before == '\xBF') shape.firstS = i >= 2 ? i - 2 : 0;
        }
        if (shape.firstX == DigitShape::none && i + 2 < name.size() && (name[i + 1] == 'x' || name[i + 1] == 'X') &&
            isAsciiDigit(name[i + 2])) {
            shape.firstX = i + 1;
        }
    }
    shape.twoRuns = runs >= 2;
    return shape;
}

// The offset at which searching for pattern `pattern` finds the same first match as searching
// the whole name, or none when the pattern cannot match. Always a character boundary.
std::size_t searchStart(std::string_view name, const DigitShape& shape, std::size_t pattern) {
    std::size_t from = 0;
    switch (pattern) {
        case 0:
            if (shape.firstS == DigitShape::none) return DigitShape::none;
            from = shape.firstS >= 4 ? shape.firstS - 4 : 0;
            break;
        case 1:
            if (shape.firstX == DigitShape::none) return DigitShape::none;
            from = shape.firstX >= 6 ? shape.firstX - 6 : 0;
            break;
        default:
            if (!shape.twoRuns) return DigitShape::none;
    }
    while (from > 0 && (static_cast<unsigned char>(name[from]) & 0xC0) == 0x80) --from;
    return from;
}

int smallNumber(std::string_view digits) {
    int value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

// Replaces every "(19xx)", "[20xx]" (either bracket on either side) by a space.
std::string replaceBracketYears(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if ((c == '(' || c == '[') && i + 6 <= text.size()) {
            const std::string_view century = text.substr(i + 1, 2);
            if ((century == "19" || century == "20") && isAsciiDigit(text[i + 3]) && isAsciiDigit(text[i + 4]) &&
                (text[i + 5] == ')' || text[i + 5] == ']')) {
                out.push_back(' ');
                i += 6;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

// Whether a quality tag could follow white space somewhere in the text, judged by its first
// two characters. Case folding may also let the long s (U+017F) stand for "s" and the Kelvin
// sign (U+212A) for "k": their lead bytes count as possible.
bool mayHoldQualityTag(std::string_view text) {
    auto secondFits = [](char first, char second) {
        const char lower = asciiLower(second);
        switch (first) {
            case '4': return lower == 'k' || second == '\xE2';
            case 'u': case 'f': return lower == 'h';
            case 'h': return lower == 'd' || lower == 'e' || second == '2' || second == '.';
            case 's': case '\xC5': return lower == 'd';
            case 'm': case 'd': return lower == 'u';
            case 'v': return lower == 'o';
            default: return false;
        }
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t space = spaceAt(text, i);
        if (space == 0) continue;
        const std::size_t next = i + space;
        if (next + 1 >= text.size()) return false;
        // The long s is two bytes; what follows it is the second character.
        const std::size_t second = text[next] == '\xC5' ? next + 2 : next + 1;
        if (second < text.size() && secondFits(asciiLower(text[next]), text[second])) return true;
        i = next - 1;
    }
    return false;
}

// Every run of white space becomes one space; the ends are trimmed.
std::string collapseSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t space = spaceAt(text, i);
        if (space == 0) {
            std::size_t end = i + 1;
            while (end < text.size() && spaceAt(text, end) == 0) ++end;
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        while (space != 0) {
            i += space;
            space = spaceAt(text, i);
        }
        if (!out.empty() && i < text.size()) out.push_back(' ');
    }
    return out;
}

}  // namespace

bool isSeriesGroup(std::string_view group) {
    return patterns().seriesGroup.test(group);
}

namespace {

// The first episode marker in a name: the first of the three patterns that matches, else (when
// allowed) the bare episode pattern. Season 1 for a bare episode.
struct EpisodeMarker {
    std::size_t start = 0;
    std::size_t end = 0;
    int season = 0;
    int episode = 0;
};

std::optional<EpisodeMarker> findEpisodeMarker(std::string_view name, bool bareAllowed) {
    const DigitShape shape = digitShape(name);
    if (!shape.anyDigit) return std::nullopt;
    const Patterns& p = patterns();
    for (std::size_t i = 0; i < p.episode.size(); ++i) {
        const std::size_t from = searchStart(name, shape, i);
        if (from == DigitShape::none) continue;
        const std::optional<RegexMatch> match = p.episode[i].search(name, from);
        if (!match) continue;
        return EpisodeMarker{match->start(), match->end(), smallNumber(match->text(1)), smallNumber(match->text(2))};
    }
    if (!bareAllowed) return std::nullopt;
    const std::optional<RegexMatch> match = p.bareEpisode.search(name);
    if (!match) return std::nullopt;
    return EpisodeMarker{match->start(), match->end(), 1, smallNumber(match->text(1))};
}

}  // namespace

std::optional<std::pair<EpisodeMatch, std::size_t>> m3u::matchEpisodeWithEnd(std::string_view name,
                                                                           bool seriesGroup) {
    const std::optional<EpisodeMarker> marker = findEpisodeMarker(name, seriesGroup);
    if (!marker) return std::nullopt;
    std::string show = stripTags(name.substr(0, marker->start));
    if (show.empty()) return std::nullopt;
    return std::pair{EpisodeMatch{std::move(show), marker->season, marker->episode}, marker->end};
}

std::optional<EpisodeMatch> matchEpisode(std::string_view name, bool seriesGroup) {
    auto match = m3u::matchEpisodeWithEnd(name, seriesGroup);
    if (!match) return std::nullopt;
    return std::move(match->first);
}

std::optional<std::string> episodeName(std::string_view title) {
    const std::optional<EpisodeMarker> marker = findEpisodeMarker(title, true);
    if (!marker) return std::nullopt;
    std::string rest = stripTags(title.substr(marker->end));
    if (rest.empty()) return std::nullopt;
    return rest;
}

std::optional<std::string> pathExtension(std::string_view url) {
    url = url.substr(0, url.find('#'));
    url = url.substr(0, url.find('?'));
    const std::size_t dot = url.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::size_t slash = url.rfind('/');
    if (slash != std::string_view::npos && dot < slash) return std::nullopt;
    const std::string_view raw = url.substr(dot + 1);
    if (raw.empty() || (raw.size() > 8 && isAscii(raw))) return std::nullopt;  // the common cases, without a copy
    const std::string extension = text::toLower(raw);
    if (extension.empty() || extension.size() > 8) return std::nullopt;
    for (char c : extension) {
        if (!((c >= 'a' && c <= 'z') || isAsciiDigit(c))) return std::nullopt;
    }
    return extension;
}

std::string stripTags(std::string_view text) {
    const Patterns& p = patterns();
    // `view` is the text so far; `buffer` holds it once a step has changed it.
    std::string buffer;
    std::string_view view = text;
    auto replaceWith = [&](std::string next) {
        buffer = std::move(next);
        view = buffer;
    };
    // 1. Provider prefixes: they start, after white space, with "|", "[" or two capital letters.
    std::size_t lead = 0;
    while (const std::size_t space = spaceAt(view, lead)) lead += space;
    auto capital = [&](std::size_t at) { return at < view.size() && view[at] >= 'A' && view[at] <= 'Z'; };
    if (lead < view.size() && (view[lead] == '|' || view[lead] == '[' || (capital(lead) && capital(lead + 1)))) {
        replaceWith(p.tagPrefix.replace(view, ""));
    }
    // 2. Years in brackets; 3. quality tags.
    if (view.find_first_of("([") != std::string_view::npos) replaceWith(replaceBracketYears(view));
    if (mayHoldQualityTag(view)) replaceWith(p.qualityTag.replace(view, " ", true));
    // 4. Separators at the end, then at the start.
    while (const std::size_t length = separatorEndingAt(view, view.size())) view.remove_suffix(length);
    while (const std::size_t length = separatorStartingAt(view, 0)) view.remove_prefix(length);
    // 5. One space for each run of white space.
    return collapseSpaces(view);
}

}  // namespace zuno
