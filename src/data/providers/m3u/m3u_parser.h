#pragma once

// The M3U playlist parser: takes playlist text in arbitrary pieces while it downloads, cuts it
// into lines and produces one entry per playable http(s) URL with its display name, group, logo,
// guide channel id and a first guess of what it is (live channel, movie, or episode of a
// series). After the whole list is read the guess is corrected per host. Pure: no I/O, no loop.
//
// Memory: the parser holds only the unfinished last line besides its results. Entry texts live
// in one append-only text store shared by the list and whatever is built from it, so a
// 200 000-entry playlist costs little more than the text the entries keep.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/large_block.h"

namespace zuno {

enum class M3uKind { live, movie, episode };

std::string_view name(M3uKind kind);

// A series episode recognised in a title.
struct EpisodeMatch {
    std::string show;
    int season = 0;
    int episode = 0;

    bool operator==(const EpisodeMatch&) const = default;
};

// The big arrays of an import (entries, streams, catalog rows) live in large blocks.
template <typename T>
using M3uArray = LargeBlockArray<T>;

// Append-only storage for the texts of parsed entries. Views it hands out stay valid as long as
// the store lives (blocks never move), so entries, catalogs and snapshots keep a shared pointer
// to it instead of copying their texts.
class M3uTextStore {
public:
    M3uTextStore() = default;
    M3uTextStore(const M3uTextStore&) = delete;
    M3uTextStore& operator=(const M3uTextStore&) = delete;

    std::string_view add(std::string_view text);
    // The parts stored back to back, as one text.
    std::string_view add(std::initializer_list<std::string_view> parts);
    // One stored copy per distinct text: for the few values that repeat on every entry (groups,
    // hosts, extensions).
    std::string_view intern(std::string_view text);
    // Bytes held, for diagnostics and benchmarks.
    std::size_t capacity() const noexcept { return capacity_; }

private:
    char* reserve(std::size_t size);

    struct Block {
        Block(char* data, std::size_t size) : data(data), size(size) {}
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        ~Block() { releaseLargeBlock(data, size); }
        char* data;
        std::size_t size;
    };

    std::vector<std::unique_ptr<Block>> blocks_;
    std::size_t nextBlockSize_ = 0;
    char* cursor_ = nullptr;
    std::size_t left_ = 0;
    std::size_t capacity_ = 0;
    std::unordered_set<std::string_view> interned_;
};

// One playable entry of a playlist. Immutable; its texts are views into the text store of the
// list it came from. Empty logo, guide id and show read as none.
class M3uEntry {
public:
    // Display name, at most 300 characters.
    std::string_view name() const noexcept { return {text_, nameSize_}; }
    // The URL line as written (trimmed). A secret: it may carry the account's login.
    std::string_view url() const noexcept { return {text_ + nameSize_, urlSize_}; }
    std::string_view group() const noexcept { return {group_, groupSize_}; }
    std::optional<std::string_view> logo() const noexcept;
    std::optional<std::string_view> tvgId() const noexcept;
    M3uKind kind() const noexcept { return kind_; }
    // Series name for episodes.
    std::optional<std::string_view> show() const noexcept;
    // 0 when not an episode.
    int season() const noexcept { return season_; }
    int episode() const noexcept { return episode_; }
    // For episodes: the part of the name after the episode marker. stripTags of it is the
    // episode's own title, as episodeName(name()) would find it.
    std::string_view afterEpisodeMarker() const noexcept { return name().substr(std::min(markerEnd_, nameSize_)); }

private:
    friend class M3uParser;

    // name, url, logo and guide id stored back to back.
    const char* text_ = nullptr;
    const char* group_ = "";
    const char* show_ = "";
    std::uint32_t nameSize_ = 0;
    std::uint32_t urlSize_ = 0;
    std::uint32_t logoSize_ = 0;
    std::uint32_t tvgIdSize_ = 0;
    std::uint32_t groupSize_ = 0;
    std::uint32_t showSize_ = 0;
    std::int32_t season_ = 0;
    std::int32_t episode_ = 0;
    std::uint32_t markerEnd_ = 0;
    M3uKind kind_ = M3uKind::live;
};

// The result of parsing a playlist. `text` keeps the entries' texts alive; copies of the list
// share it.
struct M3uList {
    M3uArray<M3uEntry> entries;  // in file order
    std::vector<std::string> guideUrls;  // distinct, in order of appearance
    bool truncated = false;  // entries beyond the limit were dropped
    std::shared_ptr<M3uTextStore> text;
};

class M3uParser {
public:
    static constexpr std::size_t maximumEntries = 200000;

    M3uParser();
    M3uParser(const M3uParser&) = delete;
    M3uParser& operator=(const M3uParser&) = delete;
    M3uParser(M3uParser&&) noexcept;
    M3uParser& operator=(M3uParser&&) noexcept;
    ~M3uParser();

    // Appends text; every complete line (up to "\n") is handled at once.
    void push(std::string_view text);
    // Handles the unfinished last line, corrects the guesses per host and hands over the list.
    // The parser is empty afterwards.
    M3uList finish();

    std::size_t entryCount() const noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A new parser, one push of the whole text, finish.
M3uList parseM3u(std::string_view text);

// The episode named in a title: show name, season and episode. `seriesGroup` allows a bare
// episode marker ("E07") when the entry is known to belong to a series.
std::optional<EpisodeMatch> matchEpisode(std::string_view name, bool seriesGroup);
// The episode title that follows the episode marker.
std::optional<std::string> episodeName(std::string_view title);
// The lower-case file extension of the URL's path.
std::optional<std::string> pathExtension(std::string_view url);
// A title without provider prefixes, years in brackets, quality tags and separators at the ends.
std::string stripTags(std::string_view text);
// True when a group name says it holds series.
bool isSeriesGroup(std::string_view group);

// The name="value" attributes of a directive, in order of appearance (names in lower case,
// repeats kept). The parser reads directives with the same scanner.
std::vector<std::pair<std::string, std::string>> m3uAttributes(std::string_view text);

}  // namespace zuno
