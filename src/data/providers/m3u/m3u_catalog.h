#pragma once

// Turns a parsed M3U playlist into the shape the Xtream client delivers: per library a list of
// groups and a list of catalog entries, with series gathered from their episodes, each stream
// given a short opaque id. The stream URLs go only into the snapshot. Pure and immutable once
// built, so it may be built and read on a worker thread.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/providers/m3u/m3u_parser.h"
#include "data/providers/m3u/m3u_snapshot.h"
#include "data/providers/provider_client.h"
#include "data/records/catalog.h"
#include "data/records/rows.h"

namespace zuno {

// The first 8 bytes of the SHA-256 digest of the UTF-8 text, as 16 lower-case hex digits.
std::string m3uHash(std::string_view text);

// One channel, movie or series of an M3U catalog. Texts are views into the catalog's text
// store; empty logo and guide id read as none; series have an empty extension.
struct M3uCatalogEntry {
    std::string_view id;  // stream id, or series id for series
    std::string_view title;
    std::string_view group;
    std::string_view logo;
    std::string_view guideId;
    std::string_view extension;
    ContentKind kind = ContentKind::LIVE;  // LIVE, MOVIE or SERIES
};

class M3uCatalog {
public:
    // Builds the catalog of a parsed playlist; takes over its texts.
    static M3uCatalog build(M3uList list);

    const std::shared_ptr<const M3uSnapshot>& snapshot() const noexcept { return snapshot_; }
    // Group names of a library in order of first appearance (an empty name is a group too).
    const std::vector<std::string_view>& groups(Library library) const;
    const M3uArray<M3uCatalogEntry>& entries(Library library) const;
    // Entries left out because an earlier entry had the same stream.
    std::size_t duplicates() const noexcept { return duplicates_; }
    // Episodes listed across all series.
    std::size_t episodeCount() const noexcept { return episodeCount_; }

    // One library as rows ready to be stored.
    LibrarySnapshot library(std::string_view playlistId, Library library) const;
    // The episode rows of a series item from the snapshot, empty when it lists none.
    static std::vector<ItemRow> episodes(const ItemRow& series, const M3uSnapshot& snapshot);

private:
    struct Section {
        std::vector<std::string_view> groups;
        M3uArray<M3uCatalogEntry> entries;
    };

    const Section& section(Library library) const;

    std::shared_ptr<M3uTextStore> text_;
    std::shared_ptr<const M3uSnapshot> snapshot_;
    Section live_;
    Section movies_;
    Section series_;
    std::size_t duplicates_ = 0;
    std::size_t episodeCount_ = 0;
};

}  // namespace zuno
