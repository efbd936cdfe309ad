#include "data/providers/m3u_parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/regex.h"
#include "base/text.h"

namespace zuno {
namespace {

constexpr std::size_t kNameLimit = 300;  // UTF-16 code units, as names are counted everywhere
constexpr std::size_t kBlockSize = 256 * 1024;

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
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The length in bytes of the ECMAScript white space or line terminator (what \s matches) that
// starts at `at`, or 0.
std::size_t spaceAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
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

// Case-insensitive search for an ASCII needle. Lower-casing the haystack with Unicode rules
// first gives the same answer: no non-ASCII character lower-cases to the letters searched for.
bool containsNoCase(std::string_view haystack, std::string_view needle) {
    if (needle.size() > haystack.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && asciiLower(haystack[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return true;
    }
    return false;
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

// What the digits of a name allow: every episode pattern needs an ASCII digit; the first one
// needs a digit right after an "S" (or the long s that folds to it), the second a digit, "x",
// digit sequence, the third two separate runs of digits.
struct DigitShape {
    bool anyDigit = false;
    bool afterS = false;
    bool timesForm = false;
    bool twoRuns = false;
};

DigitShape digitShape(std::string_view name) {
    DigitShape shape;
    int runs = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!isDigit(name[i])) continue;
        shape.anyDigit = true;
        if (i == 0 || !isDigit(name[i - 1])) ++runs;
        if (i > 0) {
            const char before = name[i - 1];
            if (before == 's' || before == 'S' || before == '\xBF') shape.afterS = true;
        }
        if (i + 2 < name.size() && (name[i + 1] == 'x' || name[i + 1] == 'X') && isDigit(name[i + 2])) {
            shape.timesForm = true;
        }
    }
    shape.twoRuns = runs >= 2;
    return shape;
}

bool patternPossible(const DigitShape& shape, std::size_t pattern) {
    switch (pattern) {
        case 0: return shape.afterS;
        case 1: return shape.timesForm;
        default: return shape.twoRuns;
    }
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

// Whether a quality tag could follow white space somewhere in the text: each one starts with
// one of these letters (either case) or the long s.
bool mayHoldQualityTag(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t space = spaceAt(text, i);
        if (space == 0) continue;
        const std::size_t next = i + space;
        if (next >= text.size()) return false;
        const char c = asciiLower(text[next]);
        if (std::string_view("4ufhsmvd").find(c) != std::string_view::npos || text[next] == '\xC5') return true;
        i = next - 1;
    }
    return false;
}

// Every run of white space becomes one space; the ends are trimmed.
std::string collapseSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (const std::size_t space = spaceAt(text, i)) {
            pendingSpace = true;
            i += space;
            continue;
        }
        if (pendingSpace && !out.empty()) out.push_back(' ');
        pendingSpace = false;
        out.push_back(text[i]);
        ++i;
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

void readAttributes(std::string_view text, AttributeValues& values) {
    for (std::string& value : values) value.clear();
    scanAttributes(text, [&](std::string_view name, std::string_view value) {
        if (name.size() > 11) return;
        char lower[12];
        for (std::size_t k = 0; k < name.size(); ++k) lower[k] = asciiLower(name[k]);
        const std::string_view key(lower, name.size());
        for (std::size_t a = 0; a < kAttributeCount; ++a) {
            if (kAttributeNames[a] == key) {
                values[a].assign(value);
                return;
            }
        }
    });
}

// "#EXTINF:" text → attribute text and title, with commas inside double quotes kept.
std::pair<std::string_view, std::string_view> splitExtInf(std::string_view text) {
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        } else if (text[i] == ',' && !quoted) {
            return {text.substr(0, i), text::trim(text.substr(i + 1))};
        }
    }
    // Unbalanced quotes: prefer the last quote directly followed by a comma, then the last comma.
    const std::size_t quoteComma = text.rfind("\",");
    if (quoteComma != std::string_view::npos) {
        return {text.substr(0, quoteComma + 1), text::trim(text.substr(quoteComma + 2))};
    }
    const std::size_t comma = text.rfind(',');
    if (comma != std::string_view::npos) return {text.substr(0, comma), text::trim(text.substr(comma + 1))};
    return {text, {}};
}

// The parts of an absolute http(s) URL with a host that the parser needs, as views into it.
struct UrlView {
    std::string_view host;
    std::string_view path;
};

std::optional<UrlView> viewHttpUrl(std::string_view text) {
    const std::size_t colon = text.find("://");
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string scheme = lowerCase(text.substr(0, colon));
    if (scheme != "http" && scheme != "https") return std::nullopt;
    const std::size_t authorityStart = colon + 3;
    const std::size_t authorityEnd = std::min(text.find_first_of("/?#", authorityStart), text.size());
    std::string_view authority = text.substr(authorityStart, authorityEnd - authorityStart);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        port = authority.substr(close + 1);
        if (!port.empty() && port.front() != ':') return std::nullopt;
    } else {
        const std::size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        if (portColon != std::string_view::npos) port = authority.substr(portColon);
    }
    if (!port.empty()) {
        port.remove_prefix(1);
        if (!std::all_of(port.begin(), port.end(), isDigit)) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    const std::size_t pathEnd = std::min(text.find_first_of("?#", authorityEnd), text.size());
    return UrlView{host, text.substr(authorityEnd, pathEnd - authorityEnd)};
}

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

char* M3uTextStore::reserve(std::size_t size) {
    if (size > left_) {
        const std::size_t blockSize = size > kBlockSize / 4 ? size : kBlockSize;
        blocks_.push_back(std::make_unique<char[]>(blockSize));
        capacity_ += blockSize;
        char* block = blocks_.back().get();
        if (blockSize != kBlockSize) return block;  // a large text keeps its own block
        cursor_ = block;
        left_ = blockSize;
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

struct M3uParser::State {
    std::string unfinished;
    bool seenNonEmpty = false;

    // The pending "#EXTINF": its attributes and title.
    bool directive = false;
    AttributeValues attributes;
    std::string title;
    // The pending "#EXTGRP".
    std::optional<std::string> pendingGroup;
    // Scratch space reused for every entry.
    AttributeValues headerAttributes;
    std::string scratch;

    std::shared_ptr<M3uTextStore> store = std::make_shared<M3uTextStore>();
    std::vector<M3uEntry> entries;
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
    bool groupIsSeries(std::string_view internedGroup);
    M3uList finish();
};

void M3uParser::State::line(std::string_view raw) {
    std::string repaired;
    if (!isAscii(raw) && !text::isValidUtf8(raw)) {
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
            if (!part.empty() && viewHttpUrl(part) &&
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

void M3uParser::State::urlLine(std::string_view line) {
    // The pending directive and group belong to this line, whatever becomes of it.
    const bool hadDirective = std::exchange(directive, false);
    if (!hadDirective) {
        for (std::string& value : attributes) value.clear();
        title.clear();
    }
    std::string group(text::trim(attributes[kGroupTitle]));
    if (group.empty() && pendingGroup) group = *pendingGroup;
    pendingGroup.reset();

    const std::optional<UrlView> url = viewHttpUrl(line);
    if (!url) return;
    if (entries.size() >= maximumEntries) {
        truncated = true;
        return;
    }

    std::optional<std::string> decodedSegment;
    std::string_view name = title;
    if (name.empty()) name = attributes[kTvgName];
    if (name.empty()) {
        const std::size_t slash = url->path.rfind('/');
        const std::string_view segment = slash == std::string_view::npos ? url->path : url->path.substr(slash + 1);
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

    const std::string_view storedGroup = store->intern(group);
    const std::string_view host = store->intern(lowerCase(url->host));

    // Classification by type, path and extension.
    const std::string_view path = line.substr(0, line.find('?'));
    const bool seriesHint = containsNoCase(path, "/series/") || type == "series";
    M3uKind kind = M3uKind::live;
    std::optional<EpisodeMatch> match;
    bool looksLikeVideoFile = false;
    if (type == "live" || containsNoCase(path, "/live/")) {
        kind = M3uKind::live;
    } else if (seriesHint || videoType || containsNoCase(path, "/movie/")) {
        match = matchEpisode(name, seriesHint || groupIsSeries(storedGroup));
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

    scratch.clear();
    scratch.append(name).append(line).append(logo).append(tvgId);
    M3uEntry entry;
    entry.text_ = store->add(scratch).data();
    entry.nameSize_ = static_cast<std::uint32_t>(name.size());
    entry.urlSize_ = static_cast<std::uint32_t>(line.size());
    entry.logoSize_ = static_cast<std::uint32_t>(logo.size());
    entry.tvgIdSize_ = static_cast<std::uint32_t>(tvgId.size());
    entry.group_ = storedGroup.data() ? storedGroup.data() : "";
    entry.groupSize_ = static_cast<std::uint32_t>(storedGroup.size());
    entry.kind_ = kind;
    if (match) {
        const std::string_view show = store->add(match->show);
        entry.show_ = show.data();
        entry.showSize_ = static_cast<std::uint32_t>(show.size());
        entry.season_ = match->season;
        entry.episode_ = match->episode;
    }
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
        const std::optional<EpisodeMatch> match = matchEpisode(entry.name(), groupIsSeries(entry.group()));
        if (match) {
            const std::string_view show = store->add(match->show);
            entry.kind_ = M3uKind::episode;
            entry.show_ = show.data();
            entry.showSize_ = static_cast<std::uint32_t>(show.size());
            entry.season_ = match->season;
            entry.episode_ = match->episode;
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

std::optional<EpisodeMatch> matchEpisode(std::string_view name, bool seriesGroup) {
    const DigitShape shape = digitShape(name);
    if (!shape.anyDigit) return std::nullopt;
    const Patterns& p = patterns();
    for (std::size_t i = 0; i < p.episode.size(); ++i) {
        if (!patternPossible(shape, i)) continue;
        const std::optional<RegexMatch> match = p.episode[i].search(name);
        if (!match) continue;
        std::string show = stripTags(name.substr(0, match->start()));
        if (show.empty()) return std::nullopt;
        return EpisodeMatch{std::move(show), smallNumber(match->text(1)), smallNumber(match->text(2))};
    }
    if (!seriesGroup) return std::nullopt;
    const std::optional<RegexMatch> match = p.bareEpisode.search(name);
    if (!match) return std::nullopt;
    std::string show = stripTags(name.substr(0, match->start()));
    if (show.empty()) return std::nullopt;
    return EpisodeMatch{std::move(show), 1, smallNumber(match->text(1))};
}

std::optional<std::string> episodeName(std::string_view title) {
    const DigitShape shape = digitShape(title);
    if (!shape.anyDigit) return std::nullopt;
    const Patterns& p = patterns();
    std::optional<RegexMatch> match;
    for (std::size_t i = 0; i < p.episode.size() && !match; ++i) {
        if (patternPossible(shape, i)) match = p.episode[i].search(title);
    }
    if (!match) match = p.bareEpisode.search(title);
    if (!match) return std::nullopt;
    std::string rest = stripTags(title.substr(match->end()));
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
    // 1. Provider prefixes: they start, after white space, with "|", "[" or a capital letter.
    std::string current;
    std::size_t lead = 0;
    while (const std::size_t space = spaceAt(text, lead)) lead += space;
    if (lead < text.size() && (text[lead] == '|' || text[lead] == '[' || (text[lead] >= 'A' && text[lead] <= 'Z'))) {
        current = p.tagPrefix.replace(text, "");
    } else {
        current = text;
    }
    // 2. Years in brackets; 3. quality tags.
    if (current.find_first_of("([") != std::string::npos) current = replaceBracketYears(current);
    if (mayHoldQualityTag(current)) current = p.qualityTag.replace(current, " ", true);
    // 4. Separators at the end, then at the start.
    std::string_view view = current;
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
