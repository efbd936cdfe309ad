#include "data/providers/m3u_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include <sys/mman.h>

#include "base/regex.h"
#include "base/text.h"
#include "data/providers/url_encoding.h"

namespace zuno {
namespace {

constexpr std::size_t kNameLimit = 300;  // UTF-16 code units, as names are counted everywhere
// Text store blocks grow from 64 KiB to 2 MiB: small playlists stay small, big ones fill whole
// huge pages.
constexpr std::size_t kFirstBlockSize = 64 * 1024;
constexpr std::size_t kLargestBlockSize = 2 * 1024 * 1024;

constexpr std::array<std::string_view, 4> kVideoTypes = {"video", "movie", "vod", "series"};
constexpr std::array<std::string_view, 11> kVideoExtensions = {
    "mp4", "mkv", "avi", "mov", "m4v", "wmv", "flv", "webm", "divx", "3gp", "ogv"};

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

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
bool isAscii(std::string_view text) {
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

// The length in bytes of the ECMAScript white space or line terminator (what \s matches) that
// starts at `at`, or 0.
std::size_t unicodeSpaceAt(std::string_view text, std::size_t at);

inline std::size_t spaceAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return isAsciiSpace(static_cast<char>(c)) ? 1 : 0;
    return unicodeSpaceAt(text, at);
}

std::size_t unicodeSpaceAt(std::string_view text, std::size_t at) {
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

// A line without white space at its ends. Most lines are plain ASCII at both ends; anything
// else goes through the Unicode-aware trim.
std::string_view trimLine(std::string_view line) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && isAsciiSpace(line[begin])) ++begin;
    while (end > begin && isAsciiSpace(line[end - 1])) --end;
    line = line.substr(begin, end - begin);
    if (!line.empty() && (static_cast<unsigned char>(line.front()) >= 0x80 ||
                          static_cast<unsigned char>(line.back()) >= 0x80)) {
        return text::trim(line);
    }
    return line;
}

std::string lowerCase(std::string_view text) {
    if (!isAscii(text)) return text::toLower(text);
    std::string lower(text);
    for (char& c : lower) c = asciiLower(c);
    return lower;
}

// Which of "/live/", "/series/" and "/movie/" a path contains, in any case. Comparing ASCII
// letters without case gives the same answer as searching the Unicode lower-case form: no
// non-ASCII character lower-cases to the letters of these words.
struct PathWords {
    bool live = false;
    bool series = false;
    bool movie = false;
};

bool segmentIs(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (asciiLower(text[at + k]) != word[k]) return false;
    }
    return true;
}

PathWords pathWords(std::string_view path) {
    PathWords words;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
        words.live = words.live || segmentIs(path, slash + 1, "live/");
        words.series = words.series || segmentIs(path, slash + 1, "series/");
        words.movie = words.movie || segmentIs(path, slash + 1, "movie/");
    }
    return words;
}

// The text cut to `limit` UTF-16 code units; a character that would be split is left out.
std::string_view cutToUnits(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;  // never more code units than bytes
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::size_t width = bytes == 4 ? 2 : 1;
        if (units + width > limit) break;
        units += width;
        i += bytes;
    }
    return text.substr(0, std::min(i, text.size()));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding of a path segment as UTF-8; none for a broken escape or malformed UTF-8.
std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    if (!text::isValidUtf8(out)) return std::nullopt;
    return out;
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
        if (!isDigit(name[i])) continue;
        shape.anyDigit = true;
        if (i == 0 || !isDigit(name[i - 1])) ++runs;
        if (i > 0 && shape.firstS == DigitShape::none) {
            const char before = name[i - 1];
            if (before == 's' || before == 'S') shape.firstS = i - 1;
            if (before == '\xBF') shape.firstS = i >= 2 ? i - 2 : 0;
        }
        if (shape.firstX == DigitShape::none && i + 2 < name.size() && (name[i + 1] == 'x' || name[i + 1] == 'X') &&
            isDigit(name[i + 2])) {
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
            if ((century == "19" || century == "20") && isDigit(text[i + 3]) && isDigit(text[i + 4]) &&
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

// The scanner behind the attribute pattern ([A-Za-z0-9_-]+)\s*=\s*"([^"]*)", applied left to
// right like a global search. At each run of name characters only the whole run can start a
// match (a shorter name would be followed by a name character, not by "=" or space); when the
// rest fails for the run it fails for every position inside it. Once a value finds no closing
// quote there is no later quote at all, so nothing further can match.
template <typename Sink>
void scanAttributes(std::string_view text, Sink&& sink) {
    auto isNameChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '-';
    };
    std::size_t i = 0;
    const std::size_t size = text.size();
    while (i < size) {
        if (!isNameChar(text[i])) {
            ++i;
            continue;
        }
        const std::size_t nameStart = i;
        while (i < size && isNameChar(text[i])) ++i;
        const std::size_t nameEnd = i;
        std::size_t at = nameEnd;
        while (const std::size_t space = spaceAt(text, at)) at += space;
        if (at >= size || text[at] != '=') continue;
        ++at;
        while (const std::size_t space = spaceAt(text, at)) at += space;
        if (at >= size || text[at] != '"') continue;
        const std::size_t valueStart = at + 1;
        const std::size_t close = text.find('"', valueStart);
        if (close == std::string_view::npos) return;
        sink(text.substr(nameStart, nameEnd - nameStart), text.substr(valueStart, close - valueStart));
        i = close + 1;
    }
}

// The directive attributes the parser uses.
enum Attribute : std::size_t {
    kGroupTitle, kTvgName, kTvgType, kType, kTvgLogo, kLogo, kTvgId,
    kUrlTvg, kXTvgUrl, kTvgUrl, kAttributeCount
};
constexpr std::array<std::string_view, kAttributeCount> kAttributeNames = {
    "group-title", "tvg-name", "tvg-type", "type", "tvg-logo", "logo", "tvg-id",
    "url-tvg", "x-tvg-url", "tvg-url"};

// The value of the last attribute of each used name (absent and empty read alike).
using AttributeValues = std::array<std::string, kAttributeCount>;

bool equalsNoCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (asciiLower(text[i]) != lower[i]) return false;
    }
    return true;
}

// The used attribute a name stands for, or kAttributeCount.
std::size_t attributeSlot(std::string_view name) {
    for (std::size_t a = 0; a < kAttributeCount; ++a) {
        if (kAttributeNames[a].size() == name.size() && equalsNoCase(name, kAttributeNames[a])) return a;
    }
    return kAttributeCount;
}

void readAttributes(std::string_view text, AttributeValues& values) {
    for (std::string& value : values) value.clear();
    scanAttributes(text, [&](std::string_view name, std::string_view value) {
        const std::size_t slot = attributeSlot(name);
        if (slot != kAttributeCount) values[slot].assign(value);
    });
}

// "#EXTINF:" text → attribute text and title, with commas inside double quotes kept.
std::pair<std::string_view, std::string_view> splitExtInf(std::string_view text) {
    // Jumps from quote to quote; a comma counts when it comes before the next opening quote.
    std::size_t at = 0;
    std::size_t comma = text.find(',');
    while (comma != std::string_view::npos) {
        const std::size_t open = text.find('"', at);
        if (open == std::string_view::npos || comma < open) {
            return {text.substr(0, comma), text::trim(text.substr(comma + 1))};
        }
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string_view::npos) break;
        at = close + 1;
        if (comma < at) comma = text.find(',', at);
    }
    // Unbalanced quotes: prefer the last quote directly followed by a comma, then the last comma.
    const std::size_t quoteComma = text.rfind("\",");
    if (quoteComma != std::string_view::npos) {
        return {text.substr(0, quoteComma + 1), text::trim(text.substr(quoteComma + 2))};
    }
    const std::size_t lastComma = text.rfind(',');
    if (lastComma != std::string_view::npos) return {text.substr(0, lastComma), text::trim(text.substr(lastComma + 1))};
    return {text, {}};
}

// Whether a byte below 0x20 or the byte 0x7F occurs, eight bytes at a time.
bool hasControlByte(std::string_view text) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t below = (word - ones * 0x20) & ~word & highs;
        const std::uint64_t del = word ^ (ones * 0x7F);
        const std::uint64_t equal = (del - ones) & ~del & highs;
        if (below | equal) return true;
    }
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

bool isAuthorityEnd(char c) { return c == '/' || c == '?' || c == '#'; }

// The first 8 UTF-16 code units of a directive line in upper case, and their length in bytes.
std::pair<std::string, std::size_t> directiveHead(std::string_view line) {
    const std::string_view head = cutToUnits(line, 8);
    if (isAscii(head)) {
        std::string upper(head);
        for (char& c : upper) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        return {upper, head.size()};
    }
    return {text::toUpper(head), head.size()};
}

}  // namespace

std::string_view name(M3uKind kind) {
    switch (kind) {
        case M3uKind::live: return "live";
        case M3uKind::movie: return "movie";
        case M3uKind::episode: return "episode";
    }
    return "live";
}

// ---------------------------------------------------------------------------------------------
// Text store

namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;
constexpr std::size_t kLargeBlock = 1024 * 1024;
// Under the address sanitizer every block stays on the heap, where the sanitizer watches it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif

std::size_t hugePages(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* allocateLargeBlock(std::size_t bytes) {
    if (kMapLargeBlocks && bytes >= kLargeBlock) {
        // Map one huge page more than needed and cut it down to an aligned run of whole pages.
        const std::size_t size = hugePages(bytes);
        void* mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        auto* start = static_cast<char*>(mapped);
        const auto address = reinterpret_cast<std::uintptr_t>(start);
        char* aligned = start + (kHugePage - address % kHugePage) % kHugePage;
        if (aligned > start) munmap(start, static_cast<std::size_t>(aligned - start));
        char* end = aligned + size;
        char* mappedEnd = start + size + kHugePage;
        if (end < mappedEnd) munmap(end, static_cast<std::size_t>(mappedEnd - end));
        madvise(aligned, size, MADV_HUGEPAGE);
        return aligned;
    }
    return ::operator new(bytes);
}

void releaseLargeBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (kMapLargeBlocks && bytes >= kLargeBlock) {
        munmap(block, hugePages(bytes));
        return;
    }
    ::operator delete(block);
}

char* M3uTextStore::reserve(std::size_t size) {
    if (size > left_) {
        const std::size_t nextSize = blocks_.empty() ? kFirstBlockSize : std::min(nextBlockSize_ * 2, kLargestBlockSize);
        const bool own = size > nextSize / 4;  // a large text keeps its own block
        const std::size_t blockSize = own ? size : nextSize;
        auto* block = static_cast<char*>(allocateLargeBlock(blockSize));
        blocks_.push_back(std::make_unique<Block>(block, blockSize));
        capacity_ += blockSize;
        if (own) return block;  // the current block stays open for small texts
        nextBlockSize_ = nextSize;
        cursor_ = block;
        left_ = nextSize;
    }
    char* at = cursor_;
    cursor_ += size;
    left_ -= size;
    return at;
}

std::string_view M3uTextStore::add(std::string_view text) {
    if (text.empty()) return {};
    char* at = reserve(text.size());
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
}

std::string_view M3uTextStore::add(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    if (size == 0) return {};
    char* const start = reserve(size);
    char* at = start;
    for (const std::string_view part : parts) {
        std::memcpy(at, part.data(), part.size());
        at += part.size();
    }
    return {start, size};
}

std::string_view M3uTextStore::intern(std::string_view text) {
    if (text.empty()) return {};
    auto found = interned_.find(text);
    if (found != interned_.end()) return *found;
    const std::string_view stored = add(text);
    interned_.insert(stored);
    return stored;
}

// ---------------------------------------------------------------------------------------------
// Entry

std::optional<std::string_view> M3uEntry::logo() const noexcept {
    if (logoSize_ == 0) return std::nullopt;
    return std::string_view(text_ + nameSize_ + urlSize_, logoSize_);
}

std::optional<std::string_view> M3uEntry::tvgId() const noexcept {
    if (tvgIdSize_ == 0) return std::nullopt;
    return std::string_view(text_ + nameSize_ + urlSize_ + logoSize_, tvgIdSize_);
}

std::optional<std::string_view> M3uEntry::show() const noexcept {
    if (showSize_ == 0) return std::nullopt;
    return std::string_view(show_, showSize_);
}

// ---------------------------------------------------------------------------------------------
// Parser

std::optional<std::pair<EpisodeMatch, std::size_t>> matchEpisodeWithEnd(std::string_view name, bool seriesGroup);

struct M3uParser::State {
    std::string unfinished;
    bool seenNonEmpty = false;

    // The pending "#EXTINF": its attributes and title.
    bool directive = false;
    AttributeValues attributes;
    std::string title;
    // The pending "#EXTGRP".
    std::optional<std::string> pendingGroup;
    AttributeValues headerAttributes;

    std::shared_ptr<M3uTextStore> store = std::make_shared<M3uTextStore>();
    M3uArray<M3uEntry> entries;
    std::vector<std::string> guideUrls;
    bool truncated = false;
    // Entries taken as live that look like video files, and their (interned) host.
    std::vector<std::pair<std::uint32_t, std::string_view>> videoFileLive;
    std::unordered_set<std::string_view> hostsWithVideoTypes;
    // Whether an interned group names series, by the group's stored address.
    std::unordered_map<const char*, bool> seriesGroups;

    void line(std::string_view raw);
    void header(std::string_view line);
    void extInf(std::string_view rest);
    void urlLine(std::string_view line);
    // Consecutive entries mostly share their group and host: the last stored one is reused.
    std::string_view lastGroup;
    std::string_view lastHost;
    std::string lastRawHost;

    // The scheme and authority of the last URL line ("http://host:port") and what
    // parseHttpUrl made of them: a line that starts with the same text, followed by "/", "?",
    // "#" or nothing, and holds no control character, parses the same way, whatever its path.
    std::string lastAuthority;
    bool lastAuthorityValid = false;
    std::string lastUrlHost;
    // The host and path of the last line that parseHttpUrl had to read.
    std::string urlHost;
    std::string urlPath;

    struct UrlParts {
        std::string_view host;
        std::string_view path;
    };
    std::optional<UrlParts> readUrl(std::string_view line);

    bool groupIsSeries(std::string_view internedGroup);
    std::string_view internGroup(std::string_view group);
    std::string_view internHost(std::string_view rawHost);
    void setEpisode(M3uEntry& entry, const std::pair<EpisodeMatch, std::size_t>& match);
    M3uList finish();
};

void M3uParser::State::line(std::string_view raw) {
    std::string repaired;
    if (!text::isValidUtf8(raw)) {
        repaired = text::sanitizeUtf8(raw);
        raw = repaired;
    }
    std::string_view text = trimLine(raw);
    if (!seenNonEmpty) {
        if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        seenNonEmpty = !text.empty();
    }
    if (text.empty()) return;
    if (text.front() == '#') {
        const auto [head, headBytes] = directiveHead(text);
        if (head.starts_with("#EXTM3U")) {
            header(text);
        } else if (head.starts_with("#EXTINF:")) {
            extInf(text.substr(headBytes));
        } else if (head.starts_with("#EXTGRP:")) {
            const std::string_view group = text::trim(text.substr(headBytes));
            if (group.empty()) {
                pendingGroup.reset();
            } else {
                pendingGroup = std::string(group);
            }
        }
        return;
    }
    urlLine(text);
}

void M3uParser::State::header(std::string_view line) {
    readAttributes(line, headerAttributes);
    for (const Attribute key : {kUrlTvg, kXTvgUrl, kTvgUrl}) {
        std::string_view rest = headerAttributes[key];
        while (true) {
            const std::size_t comma = rest.find(',');
            const std::string_view part = text::trim(rest.substr(0, comma));
            if (!part.empty() && parseHttpUrl(part) &&
                std::find(guideUrls.begin(), guideUrls.end(), part) == guideUrls.end()) {
                guideUrls.emplace_back(part);
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
}

void M3uParser::State::extInf(std::string_view rest) {
    const auto [attributeText, directiveTitle] = splitExtInf(rest);
    readAttributes(attributeText, attributes);
    title.assign(directiveTitle);
    directive = true;
    pendingGroup.reset();
}

bool M3uParser::State::groupIsSeries(std::string_view internedGroup) {
    if (internedGroup.empty()) return false;
    auto [found, added] = seriesGroups.try_emplace(internedGroup.data(), false);
    if (added) found->second = isSeriesGroup(internedGroup);
    return found->second;
}

std::optional<M3uParser::State::UrlParts> M3uParser::State::readUrl(std::string_view line) {
    const bool control = hasControlByte(line);
    if (!control && !lastAuthority.empty() && line.starts_with(lastAuthority) &&
        (line.size() == lastAuthority.size() || isAuthorityEnd(line[lastAuthority.size()]))) {
        if (!lastAuthorityValid) return std::nullopt;
        std::size_t pathEnd = lastAuthority.size();
        while (pathEnd < line.size() && line[pathEnd] != '?' && line[pathEnd] != '#') ++pathEnd;
        return UrlParts{lastUrlHost, line.substr(lastAuthority.size(), pathEnd - lastAuthority.size())};
    }
    const std::optional<HttpUrl> url = parseHttpUrl(line);
    lastAuthority.clear();
    const std::size_t colon = line.find(':');
    if (!control && colon != std::string_view::npos && line.substr(colon + 1, 2) == "//") {
        std::size_t end = colon + 3;
        while (end < line.size() && !isAuthorityEnd(line[end])) ++end;
        lastAuthority.assign(line.substr(0, end));
        lastAuthorityValid = url.has_value();
        lastUrlHost = url ? url->host : std::string();
    }
    if (!url) return std::nullopt;
    urlHost = url->host;
    urlPath = url->path;
    return UrlParts{urlHost, urlPath};
}

void M3uParser::State::setEpisode(M3uEntry& entry, const std::pair<EpisodeMatch, std::size_t>& match) {
    const std::string_view show = store->add(match.first.show);
    entry.show_ = show.data();
    entry.showSize_ = static_cast<std::uint32_t>(show.size());
    entry.season_ = match.first.season;
    entry.episode_ = match.first.episode;
    entry.markerEnd_ = static_cast<std::uint32_t>(match.second);
}

std::string_view M3uParser::State::internGroup(std::string_view group) {
    if (group != lastGroup) lastGroup = store->intern(group);
    return lastGroup;
}

std::string_view M3uParser::State::internHost(std::string_view rawHost) {
    if (rawHost != lastRawHost || lastHost.empty()) {
        lastRawHost.assign(rawHost);
        lastHost = store->intern(lowerCase(rawHost));
    }
    return lastHost;
}

void M3uParser::State::urlLine(std::string_view line) {
    // The pending directive and group belong to this line, whatever becomes of it.
    const bool hadDirective = std::exchange(directive, false);
    if (!hadDirective) {
        for (std::string& value : attributes) value.clear();
        title.clear();
    }
    std::string_view group = text::trim(attributes[kGroupTitle]);
    if (group.empty() && pendingGroup) group = *pendingGroup;

    const std::optional<UrlParts> url = readUrl(line);
    if (!url || entries.size() >= maximumEntries) {
        truncated = truncated || url.has_value();
        pendingGroup.reset();
        return;
    }

    std::optional<std::string> decodedSegment;
    std::string_view name = title;
    if (name.empty()) name = attributes[kTvgName];
    if (name.empty()) {
        const std::string_view segment = url->path.substr(url->path.rfind('/') + 1);
        if (!segment.empty()) {
            decodedSegment = percentDecode(segment);
            name = decodedSegment ? std::string_view(*decodedSegment) : segment;
        }
    }
    if (name.empty()) name = url->host;
    name = cutToUnits(name, kNameLimit);

    const std::string_view rawType = !attributes[kTvgType].empty() ? attributes[kTvgType] : attributes[kType];
    const std::string type = lowerCase(rawType);
    const bool videoType = std::find(kVideoTypes.begin(), kVideoTypes.end(), type) != kVideoTypes.end();

    const std::string_view storedGroup = internGroup(group);
    pendingGroup.reset();
    const std::string_view host = internHost(url->host);

    // Classification by type, path and extension.
    const PathWords words = pathWords(line.substr(0, line.find('?')));
    const bool seriesHint = words.series || type == "series";
    M3uKind kind = M3uKind::live;
    std::optional<std::pair<EpisodeMatch, std::size_t>> match;
    bool looksLikeVideoFile = false;
    if (type == "live" || words.live) {
        kind = M3uKind::live;
    } else if (seriesHint || videoType || words.movie) {
        match = matchEpisodeWithEnd(name, seriesHint || groupIsSeries(storedGroup));
        kind = match ? M3uKind::episode : M3uKind::movie;
    } else {
        const std::optional<std::string> extension = pathExtension(line);
        looksLikeVideoFile = extension && std::find(kVideoExtensions.begin(), kVideoExtensions.end(), *extension) !=
                                              kVideoExtensions.end();
    }
    if (looksLikeVideoFile) {
        videoFileLive.emplace_back(static_cast<std::uint32_t>(entries.size()), host);
    } else if (videoType) {
        hostsWithVideoTypes.insert(host);
    }

    const std::string_view logo = !attributes[kTvgLogo].empty() ? attributes[kTvgLogo] : attributes[kLogo];
    const std::string_view tvgId = text::trim(attributes[kTvgId]);

    M3uEntry entry;
    entry.text_ = store->add({name, line, logo, tvgId}).data();
    entry.nameSize_ = static_cast<std::uint32_t>(name.size());
    entry.urlSize_ = static_cast<std::uint32_t>(line.size());
    entry.logoSize_ = static_cast<std::uint32_t>(logo.size());
    entry.tvgIdSize_ = static_cast<std::uint32_t>(tvgId.size());
    entry.group_ = storedGroup.data() ? storedGroup.data() : "";
    entry.groupSize_ = static_cast<std::uint32_t>(storedGroup.size());
    entry.kind_ = kind;
    if (match) setEpisode(entry, *match);
    entries.push_back(entry);
}

M3uList M3uParser::State::finish() {
    if (!unfinished.empty()) {
        const std::string last = std::move(unfinished);
        unfinished.clear();
        line(last);
    }
    for (const auto& [index, host] : videoFileLive) {
        if (hostsWithVideoTypes.contains(host)) continue;
        M3uEntry& entry = entries[index];
        const auto match = matchEpisodeWithEnd(entry.name(), groupIsSeries(entry.group()));
        if (match) {
            entry.kind_ = M3uKind::episode;
            setEpisode(entry, *match);
        } else {
            entry.kind_ = M3uKind::movie;
        }
    }
    videoFileLive.clear();
    M3uList list;
    list.entries = std::move(entries);
    list.guideUrls = std::move(guideUrls);
    list.truncated = truncated;
    list.text = std::move(store);
    return list;
}

M3uParser::M3uParser() : state_(std::make_unique<State>()) {}
M3uParser::M3uParser(M3uParser&&) noexcept = default;
M3uParser& M3uParser::operator=(M3uParser&&) noexcept = default;
M3uParser::~M3uParser() = default;

void M3uParser::push(std::string_view text) {
    State& state = *state_;
    if (!state.unfinished.empty()) {
        const std::size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            state.unfinished.append(text);
            return;
        }
        state.unfinished.append(text.substr(0, newline));
        const std::string line = std::move(state.unfinished);
        state.unfinished.clear();
        state.line(line);
        text.remove_prefix(newline + 1);
    }
    while (true) {
        const void* found = std::memchr(text.data(), '\n', text.size());
        if (found == nullptr) break;
        const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        state.line(text.substr(0, length));
        text.remove_prefix(length + 1);
    }
    state.unfinished.assign(text);
}

M3uList M3uParser::finish() {
    M3uList list = state_->finish();
    state_ = std::make_unique<State>();
    return list;
}

std::size_t M3uParser::entryCount() const noexcept {
    return state_->entries.size();
}

M3uList parseM3u(std::string_view text) {
    M3uParser parser;
    parser.push(text);
    return parser.finish();
}

// ---------------------------------------------------------------------------------------------
// Episode and title rules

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

// matchEpisode, and where the episode marker ends in the name.
std::optional<std::pair<EpisodeMatch, std::size_t>> matchEpisodeWithEnd(std::string_view name, bool seriesGroup) {
    const std::optional<EpisodeMarker> marker = findEpisodeMarker(name, seriesGroup);
    if (!marker) return std::nullopt;
    std::string show = stripTags(name.substr(0, marker->start));
    if (show.empty()) return std::nullopt;
    return std::pair{EpisodeMatch{std::move(show), marker->season, marker->episode}, marker->end};
}

std::optional<EpisodeMatch> matchEpisode(std::string_view name, bool seriesGroup) {
    auto match = matchEpisodeWithEnd(name, seriesGroup);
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
    const std::string extension = lowerCase(url.substr(dot + 1));
    if (extension.empty() || extension.size() > 8) return std::nullopt;
    for (char c : extension) {
        if (!((c >= 'a' && c <= 'z') || isDigit(c))) return std::nullopt;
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

std::vector<std::pair<std::string, std::string>> m3uAttributes(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> attributes;
    scanAttributes(text, [&](std::string_view name, std::string_view value) {
        attributes.emplace_back(lowerCase(name), std::string(value));
    });
    return attributes;
}

}  // namespace zuno
