#include "data/providers/m3u/m3u_catalog.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <openssl/evp.h>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "base/text.h"
#include "data/catalog/sort_rules.h"
#include "data/providers/m3u/m3u_rules.h"
#include "data/providers/xtream/xtream_urls.h"

namespace zuno {
namespace {

#if defined(__x86_64__)

// SHA-256 on the processor's SHA instructions. A catalog hashes every URL of the playlist, and
// for texts this short the library call around the hashing costs several times the hashing.
// Checked against the library digest in the tests.
constexpr std::uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

bool hasShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    const bool ssse3 = (c >> 9) & 1;
    const bool sse41 = (c >> 19) & 1;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    const bool sha = (b >> 29) & 1;
    return ssse3 && sse41 && sha;
}

// Runs the compression function over `blocks` 64-byte blocks. The state is kept in the
// instructions' lane order: ABEF and CDGH.
__attribute__((target("sha,sse4.1,ssse3"))) void compressBlocks(std::uint32_t state[8], const unsigned char* data,
                                                                 std::size_t blocks) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    first = _mm_shuffle_epi32(first, 0xB1);
    second = _mm_shuffle_epi32(second, 0x1B);
    __m128i abef = _mm_alignr_epi8(first, second, 8);
    __m128i cdgh = _mm_blend_epi16(second, first, 0xF0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i words[4];
        for (int i = 0; i < 4; ++i) {
            words[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
        }
        for (int group = 0; group < 16; ++group) {
            __m128i mixed = _mm_add_epi32(
                words[group & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&roundConstants[4 * group])));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, mixed);
            if (group < 12) {
                // The message words of group + 4 replace those of this group.
                __m128i next = _mm_sha256msg1_epu32(words[group & 3], words[(group + 1) & 3]);
                next = _mm_add_epi32(next, _mm_alignr_epi8(words[(group + 3) & 3], words[(group + 2) & 3], 4));
                words[group & 3] = _mm_sha256msg2_epu32(next, words[(group + 3) & 3]);
            }
            mixed = _mm_shuffle_epi32(mixed, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, mixed);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    first = _mm_shuffle_epi32(abef, 0x1B);
    second = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(first, second, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(second, first, 8));
}

// The first 8 bytes of the digest, as a big-endian number.
std::uint64_t shaInstructionsFirst64(std::string_view text) {
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t whole = text.size() / 64;
    compressBlocks(state, bytes, whole);
    // The rest, the 0x80 marker, zeros, and the length in bits: one or two more blocks.
    unsigned char tail[128] = {};
    const std::size_t rest = text.size() - whole * 64;
    if (rest > 0) std::memcpy(tail, bytes + whole * 64, rest);
    tail[rest] = 0x80;
    const std::size_t tailSize = rest + 9 > 64 ? 128 : 64;
    const std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8;
    for (int i = 0; i < 8; ++i) tail[tailSize - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    compressBlocks(state, tail, tailSize / 64);
    return (static_cast<std::uint64_t>(state[0]) << 32) | state[1];
}

#endif

// SHA-256 of short texts: on the processor's SHA instructions where it has them, else through
// the library with the algorithm looked up once (the one-shot call repeats the lookup each time).
class Sha256 {
public:
    Sha256() {
#if defined(__x86_64__)
        static const bool instructions = hasShaInstructions();
        if (instructions) return;
#endif
        algorithm_ = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        context_ = EVP_MD_CTX_new();
        if (algorithm_ == nullptr || context_ == nullptr) {
            release();
            throw std::runtime_error("SHA-256 is unavailable");
        }
    }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    ~Sha256() { release(); }

    // The digest's first 8 bytes as a big-endian number: equal numbers are equal ids.
    std::uint64_t first64(std::string_view text) {
#if defined(__x86_64__)
        if (context_ == nullptr) return shaInstructionsFirst64(text);
#endif
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        if (EVP_DigestInit_ex2(context_, algorithm_, nullptr) != 1 ||
            EVP_DigestUpdate(context_, text.data(), text.size()) != 1 ||
            EVP_DigestFinal_ex(context_, digest, &length) != 1) {
            throw std::runtime_error("SHA-256 failed");
        }
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value = (value << 8) | digest[i];
        return value;
    }

private:
    void release() noexcept {
        EVP_MD_CTX_free(context_);
        EVP_MD_free(algorithm_);
        context_ = nullptr;
        algorithm_ = nullptr;
    }

    EVP_MD* algorithm_ = nullptr;
    EVP_MD_CTX* context_ = nullptr;
};

// Which entries share their cut URL with another entry. One pass over a flat open-addressing
// table of 8-byte slots (a 32-bit fingerprint of the cut URL and the first entry that had it):
// at 200 000 URLs the table probes are cache misses, so each entry costs one probe and nothing
// else unless its fingerprint is already taken.
std::vector<bool> sharedCutUrls(const M3uArray<std::string_view>& cuts) {
    std::size_t size = 16;
    while (size < cuts.size() * 2) size *= 2;
    struct Slot {
        std::uint32_t fingerprint = 0;
        std::uint32_t firstPlusOne = 0;  // 0: free
    };
    M3uArray<Slot> slots(size);
    const std::size_t mask = size - 1;
    M3uArray<std::size_t> hashes;
    hashes.reserve(cuts.size());
    for (const std::string_view cut : cuts) hashes.push_back(std::hash<std::string_view>{}(cut));
    // The slot of an entry a little ahead is fetched while this one is probed.
    constexpr std::size_t ahead = 16;
    std::vector<bool> shared(cuts.size(), false);
    for (std::size_t index = 0; index < cuts.size(); ++index) {
        if (index + ahead < cuts.size()) __builtin_prefetch(&slots[hashes[index + ahead] & mask]);
        const std::size_t hash = hashes[index];
        const auto fingerprint = static_cast<std::uint32_t>(hash >> 32);
        std::size_t at = hash & mask;
        while (true) {
            Slot& slot = slots[at];
            if (slot.firstPlusOne == 0) {
                slot = {fingerprint, static_cast<std::uint32_t>(index + 1)};
                break;
            }
            if (slot.fingerprint == fingerprint && cuts[slot.firstPlusOne - 1] == cuts[index]) {
                shared[slot.firstPlusOne - 1] = true;
                shared[index] = true;
                break;
            }
            at = (at + 1) & mask;
        }
    }
    return shared;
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

// The URL before its first "#", then before its first "?".
std::string_view cutUrl(std::string_view url) {
    url = url.substr(0, url.find('#'));
    return url.substr(0, url.find('?'));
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
    const std::array<char, 16> hex = hex16(Sha256().first64(text));
    return std::string(hex.data(), hex.size());
}

M3uCatalog M3uCatalog::build(M3uList list) {
    M3uCatalog catalog;
    catalog.text_ = list.text ? std::move(list.text) : std::make_shared<M3uTextStore>();
    M3uTextStore& text = *catalog.text_;
    const M3uArray<M3uEntry>& entries = list.entries;

    // A URL whose cut form is unique keeps its id when only its token changes.
    M3uArray<std::string_view> cuts;
    cuts.reserve(entries.size());
    std::size_t counts[3] = {0, 0, 0};
    for (const M3uEntry& entry : entries) {
        cuts.push_back(cutUrl(entry.url()));
        ++counts[static_cast<int>(entry.kind())];
    }
    const std::vector<bool> shared = sharedCutUrls(cuts);
    // An id can repeat only where URLs repeat: two entries with different full URLs get
    // different ids unless their cut URLs are equal. So only ids of shared cut URLs are kept
    // to find the duplicates.
    std::unordered_set<std::uint64_t> sharedIds;
    catalog.live_.entries.reserve(counts[static_cast<int>(M3uKind::live)]);
    catalog.movies_.entries.reserve(counts[static_cast<int>(M3uKind::movie)]);

    Sha256 sha;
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
        const std::uint64_t digest = sha.first64(shared[index] ? entry.url() : cuts[index]);
        if (shared[index] && !sharedIds.insert(digest).second) {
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
                key.assign(entry.group()).append("\n").append(m3u::lowerCase(show));
                auto [place, created] = seriesByKey.try_emplace(key, series.size());
                lastSeries = place->second;
                lastShow = show;
                lastShowGroup = entry.group();
                if (created) {
                    const std::array<char, 16> seriesId = hex16(sha.first64("series\n" + key));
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
    std::string id(playlistId);
    id.append(":").append(name(library)).append(":category:");
    if (group.empty()) return id.append("uncategorized");
    return id.append(m3uHash("group\n" + std::string(group)));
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
        row.name = group.empty() ? "Uncategorized" : std::string(group);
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
        row.subtitle = "Season " + std::to_string(episode.season) + " · Episode " + std::to_string(episode.episode);
        row.artworkUrl = artwork(episode.logo);
        row.extension = std::string(episode.extension);
        row.parentId = parentId;
        row.sortOrder = static_cast<long long>(episode.season) * 10000 + std::min(episode.episode, 9999);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace zuno
