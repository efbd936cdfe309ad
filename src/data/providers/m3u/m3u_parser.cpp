#include "data/providers/m3u/m3u_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/text.h"
#include "base/url.h"
#include "data/providers/m3u/m3u_rules.h"

namespace zuno {

using namespace m3u;

namespace {

constexpr std::size_t kNameLimit = 300;  // UTF-16 code units, as names are counted everywhere
// Text store blocks grow from 64 KiB to 2 MiB: small playlists stay small, big ones take few
// blocks.
constexpr std::size_t kFirstBlockSize = 64 * 1024;
constexpr std::size_t kLargestBlockSize = 2 * 1024 * 1024;

constexpr std::array<std::string_view, 4> kVideoTypes = {"video", "movie", "vod", "series"};
constexpr std::array<std::string_view, 11> kVideoExtensions = {
    "mp4", "mkv", "avi", "mov", "m4v", "wmv", "flv", "webm", "divx", "3gp", "ogv"};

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

// Percent-decoding of a path segment as UTF-8; none for a broken escape or malformed UTF-8.
std::optional<std::string> percentDecode(std::string_view text) {
    std::optional<std::string> out = decodePathSegment(text);
    if (out && !text::isValidUtf8(*out)) return std::nullopt;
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
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isAsciiDigit(c) || c == '_' || c == '-';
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

// The value of the last attribute of each used name (absent and empty read alike), as views into
// the directive's text.
using AttributeValues = std::array<std::string_view, kAttributeCount>;

// The used attribute a name stands for, or kAttributeCount.
std::size_t attributeSlot(std::string_view name) {
    for (std::size_t a = 0; a < kAttributeCount; ++a) {
        if (text::equalsAsciiLower(name, kAttributeNames[a])) return a;
    }
    return kAttributeCount;
}

void readAttributes(std::string_view text, AttributeValues& values) {
    values = {};
    scanAttributes(text, [&](std::string_view name, std::string_view value) {
        const std::size_t slot = attributeSlot(name);
        if (slot != kAttributeCount) values[slot] = value;
    });
}

// Whether `text` holds an odd number of double quotes, eight bytes at a time.
bool oddQuotes(std::string_view text) {
    constexpr std::uint64_t quotes = 0x2222222222222222ULL;
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7FULL;
    // The high bit of each byte that held a quote, folded together by exclusive or: only the
    // parity of their number matters.
    std::uint64_t marks = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t x = word ^ quotes;  // a zero byte where a quote was
        marks ^= ~(((x & lows) + lows) | x | lows);
    }
    marks ^= marks >> 32;
    marks ^= marks >> 16;
    marks ^= marks >> 8;
    bool odd = (marks & 0x80) != 0;
    for (; i < text.size(); ++i) odd ^= text[i] == '"';
    return odd;
}

// "#EXTINF:" text → attribute text and title, with commas inside double quotes kept.
std::pair<std::string_view, std::string_view> splitExtInf(std::string_view text) {
    // A comma is outside quotes when an even number of quotes comes before it. Mostly the first
    // comma is; one inside a quoted value is skipped up to the quote that closes the value.
    std::size_t at = 0;  // outside quotes here
    std::size_t comma = text.find(',');
    while (comma != std::string_view::npos) {
        if (!oddQuotes(text.substr(at, comma - at))) {
            return {text.substr(0, comma), text::trim(text.substr(comma + 1))};
        }
        const std::size_t close = text.find('"', comma + 1);
        if (close == std::string_view::npos) break;
        at = close + 1;
        comma = text.find(',', at);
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

bool isAuthorityEnd(char c) { return c == '/' || c == '?' || c == '#'; }

// The first 8 UTF-16 code units of a directive line in upper case, and their length in bytes.
std::pair<std::string, std::size_t> directiveHead(std::string_view line) {
    const std::string_view head = text::utf16Prefix(line, 8);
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
        const std::size_t nextSize = blocks_.empty() ? kFirstBlockSize : std::min(nextBlockSize_ * 2, kLargestBlockSize);
        const bool own = size > nextSize / 4;  // a large text keeps its own block
        const std::size_t blockSize = own ? size : nextSize;
        auto* block = static_cast<char*>(allocateLargeBlock(blockSize, true));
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
        if (part.empty()) continue;  // an empty view may have no address at all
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

struct M3uParser::State {
    std::string unfinished;
    bool seenNonEmpty = false;

    // The pending "#EXTINF": its text, and its attributes and title as views into that text.
    bool directive = false;
    std::string directiveText;
    AttributeValues attributes;
    std::string_view title;
    // The pending "#EXTGRP".
    std::optional<std::string> pendingGroup;

    std::shared_ptr<M3uTextStore> store = std::make_shared<M3uTextStore>();
    M3uArray<M3uEntry> entries;
    std::vector<std::string> guideUrls;
    bool truncated = false;
    // Entries taken as live that look like video files, and their (interned) host.
    std::vector<std::pair<std::uint32_t, std::string_view>> videoFileLive;
    std::unordered_set<std::string_view> hostsWithVideoTypes;
    // Whether an interned group names series, by the group's stored address.
    std::unordered_map<const char*, bool> seriesGroups;

    // `knownValid`: the line is known to be valid UTF-8.
    void line(std::string_view raw, bool knownValid = false);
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

    // Views into the URL line, or the host into lastUrlHost.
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

void M3uParser::State::line(std::string_view raw, bool knownValid) {
    std::string repaired;
    if (!knownValid && !text::isValidUtf8(raw)) {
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
    AttributeValues headerAttributes;
    readAttributes(line, headerAttributes);
    for (const Attribute key : {kUrlTvg, kXTvgUrl, kTvgUrl}) {
        std::string_view rest = headerAttributes[key];
        while (true) {
            const std::size_t comma = rest.find(',');
            const std::string_view part = text::trim(rest.substr(0, comma));
            if (!part.empty() && readHttpUrl(part) &&
                std::find(guideUrls.begin(), guideUrls.end(), part) == guideUrls.end()) {
                guideUrls.emplace_back(part);
            }
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
}

void M3uParser::State::extInf(std::string_view rest) {
    directiveText.assign(rest);
    const auto [attributeText, directiveTitle] = splitExtInf(directiveText);
    readAttributes(attributeText, attributes);
    title = directiveTitle;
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
    if (!lastAuthority.empty() && line.starts_with(lastAuthority) &&
        (line.size() == lastAuthority.size() || isAuthorityEnd(line[lastAuthority.size()])) &&
        !text::hasControlByte(line)) {
        if (!lastAuthorityValid) return std::nullopt;
        std::size_t pathEnd = lastAuthority.size();
        while (pathEnd < line.size() && line[pathEnd] != '?' && line[pathEnd] != '#') ++pathEnd;
        return UrlParts{lastUrlHost, line.substr(lastAuthority.size(), pathEnd - lastAuthority.size())};
    }
    const std::optional<HttpUrlParts> url = readHttpUrl(line);
    // A URL that reads holds no control byte but where the reader trimmed one from its ends.
    const bool control = url ? static_cast<unsigned char>(line.front()) < 0x20 || static_cast<unsigned char>(line.back()) < 0x20
                             : text::hasControlByte(line);
    lastAuthority.clear();
    const std::size_t colon = line.find(':');
    if (!control && colon != std::string_view::npos && line.substr(colon + 1, 2) == "//") {
        std::size_t end = colon + 3;
        while (end < line.size() && !isAuthorityEnd(line[end])) ++end;
        lastAuthority.assign(line.substr(0, end));
        lastAuthorityValid = url.has_value();
        lastUrlHost.assign(url ? url->host : std::string_view());
    }
    if (!url) return std::nullopt;
    return UrlParts{url->host, url->path};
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
        lastHost = store->intern(text::toLower(rawHost));
    }
    return lastHost;
}

void M3uParser::State::urlLine(std::string_view line) {
    // The pending directive and group belong to this line, whatever becomes of it.
    const bool hadDirective = std::exchange(directive, false);
    if (!hadDirective) {
        attributes = {};
        title = {};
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
    name = text::utf16Prefix(name, kNameLimit);

    const std::string_view rawType = !attributes[kTvgType].empty() ? attributes[kTvgType] : attributes[kType];
    const std::string type = text::toLower(rawType);
    const bool videoType = !type.empty() && std::find(kVideoTypes.begin(), kVideoTypes.end(), type) != kVideoTypes.end();

    const std::string_view storedGroup = internGroup(group);
    pendingGroup.reset();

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
    // Only the per-host correction needs the host.
    if (looksLikeVideoFile) {
        videoFileLive.emplace_back(static_cast<std::uint32_t>(entries.size()), internHost(url->host));
    } else if (videoType) {
        hostsWithVideoTypes.insert(internHost(url->host));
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
    // Once the array would leave the heap for blocks of its own, room for the most entries the
    // parser keeps is taken at once: only the pages it fills are ever touched, and the array
    // is never copied to a larger one again.
    if (entries.size() == entries.capacity() && (entries.size() + 1) * 2 * sizeof(M3uEntry) >= largeBlockBytes) {
        entries.reserve(maximumEntries);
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
    // One check of the whole piece spares one per line: every line of valid text is valid.
    const bool valid = text::isValidUtf8(text);
    while (true) {
        const void* found = std::memchr(text.data(), '\n', text.size());
        if (found == nullptr) break;
        const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        state.line(text.substr(0, length), valid);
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

std::vector<std::pair<std::string, std::string>> m3uAttributes(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> attributes;
    scanAttributes(text, [&](std::string_view name, std::string_view value) {
        attributes.emplace_back(text::toLower(name), std::string(value));
    });
    return attributes;
}

}  // namespace zuno
