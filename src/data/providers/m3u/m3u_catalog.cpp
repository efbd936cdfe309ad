#include "data/providers/m3u/m3u_catalog.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/sha256.h"
#include "base/text.h"
#include "data/catalog/sort_rules.h"
#include "data/providers/m3u/m3u_rules.h"
#include "data/providers/xtream/xtream_urls.h"
#include "data/records/catalog_row_rules.h"

namespace zuno {
namespace {

// How an entry's URL stands to the others.
enum class UrlShare : std::uint8_t {
    unique,     // no other entry has its cut URL: its id is the hash of the cut URL
    shared,     // another entry has the same cut URL: its id is the hash of the full URL
    repeated,   // the same full URL as the first entry with its cut URL: a duplicate of it
};

// The URL before its first "#", then before its first "?".
std::string_view cutUrl(std::string_view url) {
    url = url.substr(0, url.find('#'));
    return url.substr(0, url.find('?'));
}

// The cut URLs of a list's entries, kept as lengths: a quarter of the memory of views.
class CutUrls {
public:
    explicit CutUrls(const M3uArray<M3uEntry>& entries) : entries_(entries) {
        sizes_.reserve(entries.size());
        for (const M3uEntry& entry : entries) sizes_.push_back(static_cast<std::uint32_t>(cutUrl(entry.url()).size()));
    }
    std::size_t size() const noexcept { return sizes_.size(); }
    std::string_view operator[](std::size_t index) const { return entries_[index].url().substr(0, sizes_[index]); }

private:
    const M3uArray<M3uEntry>& entries_;
    M3uArray<std::uint32_t> sizes_;
};

// How each entry's URL stands to the others. One pass over a flat open-addressing table of
// 8-byte slots (a 32-bit fingerprint of the cut URL and the first entry that had it): at
// 200 000 URLs the table probes are cache misses, so each entry costs one probe and nothing
// else unless its fingerprint is already taken. A URL repeated whole is found here, so its
// duplicate needs no digest.
std::vector<UrlShare> shareOfUrls(const M3uArray<M3uEntry>& entries, const CutUrls& cuts) {
    std::size_t size = 16;
    while (size < cuts.size() * 2) size *= 2;
    struct Slot {
        std::uint32_t fingerprint = 0;
        std::uint32_t firstPlusOne = 0;  // 0: free
    };
    M3uArray<Slot> slots(size);
    const std::size_t mask = size - 1;
    // The slot of an entry a little ahead is fetched while this one is probed; the hashes of
    // the entries in between wait in a ring.
    constexpr std::size_t ahead = 16;
    std::array<std::size_t, ahead> hashes{};
    auto hashOf = [&cuts](std::size_t index) { return std::hash<std::string_view>{}(cuts[index]); };
    for (std::size_t index = 0; index < std::min(ahead, cuts.size()); ++index) hashes[index] = hashOf(index);
    std::vector<UrlShare> share(cuts.size(), UrlShare::unique);
    for (std::size_t index = 0; index < cuts.size(); ++index) {
        const std::size_t hash = hashes[index % ahead];
        if (index + ahead < cuts.size()) {
            const std::size_t later = hashOf(index + ahead);
            hashes[index % ahead] = later;
            __builtin_prefetch(&slots[later & mask]);
        }
        const auto fingerprint = static_cast<std::uint32_t>(hash >> 32);
        std::size_t at = hash & mask;
        while (true) {
            Slot& slot = slots[at];
            if (slot.firstPlusOne == 0) {
                slot = {fingerprint, static_cast<std::uint32_t>(index + 1)};
                break;
            }
            const std::size_t first = slot.firstPlusOne - 1;
            if (slot.fingerprint == fingerprint && cuts[first] == cuts[index]) {
                share[first] = UrlShare::shared;
                share[index] = entries[first].url() == entries[index].url() ? UrlShare::repeated : UrlShare::shared;
                break;
            }
            at = (at + 1) & mask;
        }
    }
    return share;
}

std::array<char, 16> hex16(std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    std::array<char, 16> out{};
    for (int i = 15; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = digits[value & 0xF];
        value >>= 4;
    }
    return out;
}

// Adds a group to a library's list the first time it is seen. Entries of one group mostly
// come together, so the last group is checked first.
class GroupList {
public:
    explicit GroupList(std::vector<std::string_view>& groups) : groups_(groups) {}
    void add(std::string_view group) {
        if (!groups_.empty() && group == last_) return;
        last_ = group;
        if (seen_.insert(group).second) groups_.push_back(group);
    }

private:
    std::vector<std::string_view>& groups_;
    std::unordered_set<std::string_view> seen_;
    std::string_view last_;
};

// The stored extension of a URL: pathExtension, or the default of the entry's kind. The few
// distinct extensions are stored once; the last one is reused without a lookup.
class Extensions {
public:
    explicit Extensions(M3uTextStore& text) : text_(text) {}

    std::string_view of(std::string_view url, M3uKind kind) {
        const std::optional<std::string> found = pathExtension(url);
        const std::string_view extension = found ? std::string_view(*found) : kind == M3uKind::live ? "ts" : "mp4";
        if (extension != last_) last_ = text_.intern(extension);
        return last_;
    }

private:
    M3uTextStore& text_;
    std::string_view last_;
};

}  // namespace

std::string m3uHash(std::string_view text) {
    const std::array<char, 16> hex = hex16(Sha256::first64(text));
    return std::string(hex.data(), hex.size());
}

M3uCatalog M3uCatalog::build(M3uList list) {
    M3uCatalog catalog;
    catalog.text_ = list.text ? std::move(list.text) : std::make_shared<M3uTextStore>();
    M3uTextStore& text = *catalog.text_;
    const M3uArray<M3uEntry>& entries = list.entries;

    // A URL whose cut form is unique keeps its id when only its token changes.
    const CutUrls cuts(entries);
    std::size_t counts[3] = {0, 0, 0};
    for (const M3uEntry& entry : entries) ++counts[static_cast<int>(entry.kind())];
    const std::vector<UrlShare> share = shareOfUrls(entries, cuts);
    // An id can repeat only where URLs repeat: two entries with different full URLs get
    // different ids unless their cut URLs are equal. So only ids of shared cut URLs are kept
    // to find the duplicates that are not plain repeats.
    std::unordered_set<std::uint64_t> sharedIds;
    catalog.live_.entries.reserve(counts[static_cast<int>(M3uKind::live)]);
    catalog.movies_.entries.reserve(counts[static_cast<int>(M3uKind::movie)]);

    M3uArray<M3uStream> streams;
    streams.reserve(entries.size());
    std::vector<M3uSeriesEpisodes> series;
    // Series key (group, "\n", lower-case show) → index into `series` and catalog.series_.entries.
    std::unordered_map<std::string, std::size_t> seriesByKey;
    GroupList liveGroups(catalog.live_.groups);
    GroupList movieGroups(catalog.movies_.groups);
    GroupList seriesGroups(catalog.series_.groups);
    std::string key;
    constexpr std::size_t noSeries = static_cast<std::size_t>(-1);
    std::size_t lastSeries = noSeries;
    std::string_view lastShow;
    std::string_view lastShowGroup;
    Extensions extensions(text);

    for (std::size_t index = 0; index < entries.size(); ++index) {
        const M3uEntry& entry = entries[index];
        // The first entry with the cut URL comes earlier and takes the id of this very URL.
        if (share[index] == UrlShare::repeated) {
            ++catalog.duplicates_;
            continue;
        }
        const bool shared = share[index] == UrlShare::shared;
        const std::uint64_t digest = Sha256::first64(shared ? entry.url() : cuts[index]);
        if (shared && !sharedIds.insert(digest).second) {
            ++catalog.duplicates_;
            continue;
        }
        const std::array<char, 16> hex = hex16(digest);
        const std::string_view id = text.add(std::string_view(hex.data(), hex.size()));
        streams.push_back({id, entry.url()});

        const std::string_view extension = extensions.of(entry.url(), entry.kind());
        const std::string_view logo = entry.logo().value_or(std::string_view());

        if (entry.kind() == M3uKind::episode) {
            const std::string_view show = entry.show().value_or(entry.name());
            // Episodes of one series mostly come together: the same show as written in the same
            // group is the same series without building its key.
            if (lastSeries == noSeries || show != lastShow || entry.group() != lastShowGroup) {
                key.assign(entry.group()).append("\n").append(text::toLower(show));
                auto [place, created] = seriesByKey.try_emplace(key, series.size());
                lastSeries = place->second;
                lastShow = show;
                lastShowGroup = entry.group();
                if (created) {
                    const std::array<char, 16> seriesId = hex16(Sha256::first64("series\n" + key));
                    const std::string_view storedId = text.add(std::string_view(seriesId.data(), seriesId.size()));
                    series.push_back({storedId, {}});
                    catalog.series_.entries.push_back({storedId, show, entry.group(), logo, std::string_view(),
                                                       std::string_view(), ContentKind::SERIES});
                    seriesGroups.add(entry.group());
                }
            }
            M3uCatalogEntry& owner = catalog.series_.entries[lastSeries];
            if (owner.logo.empty()) owner.logo = logo;
            // The parser found the marker already: this is episodeName(entry.name()).
            const std::string title = stripTags(entry.afterEpisodeMarker());
            series[lastSeries].episodes.push_back(
                {id, title.empty() ? entry.name() : text.add(title), entry.season(), entry.episode(), extension, logo});
            ++catalog.episodeCount_;
            continue;
        }
        const bool live = entry.kind() == M3uKind::live;
        Section& section = live ? catalog.live_ : catalog.movies_;
        (live ? liveGroups : movieGroups).add(entry.group());
        section.entries.push_back({id, entry.name(), entry.group(), logo, entry.tvgId().value_or(std::string_view()),
                                   extension, live ? ContentKind::LIVE : ContentKind::MOVIE});
    }

    catalog.snapshot_ = std::make_shared<const M3uSnapshot>(catalog.text_, std::move(streams), std::move(series),
                                                            std::move(list.guideUrls));
    return catalog;
}

const M3uCatalog::Section& M3uCatalog::section(Library library) const {
    switch (library) {
        case Library::LIVE: return live_;
        case Library::MOVIES: return movies_;
        case Library::SERIES: return series_;
    }
    return live_;
}

const std::vector<std::string_view>& M3uCatalog::groups(Library library) const {
    return section(library).groups;
}

const M3uArray<M3uCatalogEntry>& M3uCatalog::entries(Library library) const {
    return section(library).entries;
}

namespace {

std::string categoryId(std::string_view playlistId, Library library, std::string_view group) {
    if (group.empty()) return CatalogRowRules::fallbackCategoryId(playlistId, library);
    return CatalogRowRules::categoryId(playlistId, library, m3uHash("group\n" + std::string(group)));
}

std::optional<std::string> artwork(std::string_view logo) {
    if (logo.empty()) return std::nullopt;
    return XtreamUrls::publicArtwork(logo);
}

}  // namespace

LibrarySnapshot M3uCatalog::library(std::string_view playlistId, Library library) const {
    const Section& part = section(library);
    LibrarySnapshot snapshot;
    const SharedText sharedPlaylistId(playlistId);
    std::unordered_map<std::string_view, SharedText> categories;
    snapshot.categories.reserve(part.groups.size());
    for (std::size_t i = 0; i < part.groups.size(); ++i) {
        const std::string_view group = part.groups[i];
        CategoryRow row;
        row.id = categoryId(playlistId, library, group);
        row.playlistId = std::string(playlistId);
        row.name = std::string(group.empty() ? CatalogRowRules::fallbackCategoryName : group);
        row.library = library;
        row.sortOrder = static_cast<long long>(i);
        categories.emplace(group, row.id);
        snapshot.categories.push_back(std::move(row));
    }
    snapshot.items.reserve(part.entries.size());
    for (std::size_t i = 0; i < part.entries.size(); ++i) {
        const M3uCatalogEntry& entry = part.entries[i];
        ItemRow row;
        row.id = catalogId(playlistId, entry.kind, entry.id);
        row.playlistId = sharedPlaylistId;
        row.categoryId = categories.at(entry.group);
        row.library = library;
        row.remoteId = std::string(entry.id);
        row.kind = entry.kind;
        row.title = std::string(entry.title);
        row.artworkUrl = artwork(entry.logo);
        row.extension = entry.kind == ContentKind::SERIES ? "mp4" : std::string(entry.extension);
        row.sortOrder = static_cast<long long>(i);
        if (entry.kind == ContentKind::LIVE) {
            if (!entry.guideId.empty()) row.epgChannelId = SharedText(entry.guideId);
        } else {
            row.year = SortRules::year(std::nullopt, std::nullopt, entry.title);
        }
        snapshot.items.push_back(std::move(row));
    }
    return snapshot;
}

std::vector<ItemRow> M3uCatalog::episodes(const ItemRow& series, const M3uSnapshot& snapshot) {
    std::vector<ItemRow> rows;
    const std::vector<M3uEpisode>& listed = snapshot.episodes(series.remoteId);
    rows.reserve(listed.size());
    const SharedText parentId(series.id);
    for (const M3uEpisode& episode : listed) {
        ItemRow row;
        row.id = catalogId(series.playlistId, ContentKind::EPISODE, episode.id);
        row.playlistId = series.playlistId;
        row.categoryId = series.categoryId;
        row.library = Library::SERIES;
        row.remoteId = std::string(episode.id);
        row.kind = ContentKind::EPISODE;
        row.title = std::string(episode.title);
        row.subtitle = CatalogRowRules::episodeSubtitle(std::to_string(episode.season), episode.episode);
        row.artworkUrl = artwork(episode.logo);
        row.extension = std::string(episode.extension);
        row.parentId = parentId;
        row.sortOrder = CatalogRowRules::episodeSortOrder(episode.season, episode.episode);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace zuno
