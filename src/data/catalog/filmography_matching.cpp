/*
 * Pairs credits with library rows in two stages: a cheap search over packed integers proposes
 * rows, then the full row and credit decide. TitleKeyIndex::build turns titles and provider ids
 * into sorted entries, LibraryTitles::build adds the lookup by item id, and matchCredits searches
 * both and weighs titles, years and ids. An entry holds only a key and a position, so an index is
 * meaningful only with the row vector it was built from, in the same order. Hash hits are mere
 * hints until the key texts are compared. sortFilmography is a separate last step that orders
 * finished titles.
 */
#include "data/catalog/filmography_matching.h"

#include <algorithm>
#include <exception>
#include <set>
#include <thread>
#include <unordered_set>

#include "base/text.h"
#include "data/catalog/titles.h"

namespace zuno {

namespace {

// Ids are cast to 32 bits for the upper half of an entry, so the index and the lookup both leave
// out larger values, which the cast could turn into the id of another title.
constexpr long long maxIndexedTmdbId = 2'147'483'647;
// Below twice this many rows a library is keyed on the calling thread alone.
constexpr std::size_t minRowsPerSlice = 10000;
constexpr std::size_t maxSlices = 4;

// Sorting these numbers groups equal keys and orders each group by position: key 5 at position 7
// gives 5 * 2^32 + 7 = 21474836487, right after key 5 at position 6.
std::uint64_t entry(std::uint32_t key, std::uint32_t position) {
    return (static_cast<std::uint64_t>(key) << 32) | position;
}

// A missing year on either side is not near; unknown years are judged separately. 2001 is near
// 2000 and 2002, but not 2003.
bool yearsNear(std::optional<int> a, std::optional<int> b) { return a && b && (*a - *b <= 1 && *b - *a <= 1); }

// What the matcher knows about one credit key across the whole credit list.
struct KeyUse {
    // Counts occurrences, so a key listed twice by one credit counts 2 here while `credits` holds
    // that index once.
    int count = 0;
    std::vector<std::size_t> credits;  // indexes of the credits that carry the key
};

// Key uses by kind and key text; the views point into the credits' keys.
using KeyUses = std::map<ContentKind, std::unordered_map<std::string_view, KeyUse>>;

// Appends the row positions of the entries whose upper half is `key`.
void appendRows(std::span<const std::uint64_t> entries, std::uint32_t key, std::vector<std::uint32_t>& out) {
    // Position 0 gives the smallest possible entry of the key, so the search lands on its first
    // row; without such a row it lands on a larger key or the end and nothing is appended.
    auto at = std::lower_bound(entries.begin(), entries.end(), entry(key, 0));
    for (; at != entries.end() && static_cast<std::uint32_t>(*at >> 32) == key; ++at) {
        out.push_back(static_cast<std::uint32_t>(*at & 0xFFFFFFFFu));
    }
}

}  // namespace

std::uint32_t hashKey(std::string_view text) {
    // The ASCII branch gives the same result as the UTF-16 one, since each ASCII byte equals its
    // code unit; it only saves the conversion. Other text is mixed in 16 bits at a time, so its
    // hash differs from FNV-1a over the UTF-8 bytes.
    std::uint32_t h = 0x811C9DC5u;
    if (text::isAscii(text)) {
        for (unsigned char c : text) h = (h ^ c) * 16777619u;
        return h;
    }
    for (char16_t unit : text::toUtf16(text)) h = (h ^ unit) * 16777619u;
    return h;
}

// 19,999 rows make one slice, 20,000 up to four. The clamp also covers a hardware_concurrency of
// 0, which means unknown.
TitleKeyIndex TitleKeyIndex::build(const std::vector<FilmographyRow>& rows) {
    // Keying a title runs its normalisation rules, most of the build: a large library is keyed
    // in slices on several threads, each slice sorted, then the slices merged.
    const std::size_t slices = rows.size() < minRowsPerSlice * 2
                                   ? 1
                                   : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, maxSlices);
    std::vector<std::vector<std::uint64_t>> keys(slices);
    // An exception leaving a thread's function would end the program, so each slice parks its own
    // here. Slices write only their own elements of `keys` and `failures`, which is why no lock is
    // needed.
    std::vector<std::exception_ptr> failures(slices);
    const auto keySlice = [&](std::size_t slice) {
        try {
            // Neighbouring slices compute their common border with the same formula, so no row is
            // lost or keyed twice: 25,000 rows in 3 slices split at 8333 and 16666.
            const auto from = static_cast<std::uint32_t>(rows.size() * slice / slices);
            const auto to = static_cast<std::uint32_t>(rows.size() * (slice + 1) / slices);
            std::vector<std::uint64_t>& out = keys[slice];
            out.reserve((to - from) * 3);
            for (std::uint32_t position = from; position < to; ++position) {
                for (const std::string& key : titles::titleVariants(rows[position].title)) {
                    out.push_back(entry(hashKey(key), position));
                }
            }
            std::sort(out.begin(), out.end());
        } catch (...) {
            failures[slice] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t slice = 1; slice < slices; ++slice) helpers.emplace_back(keySlice, slice);
    keySlice(0);
    // Every helper must be joined before a failure is rethrown, because the threads use this
    // function's locals and destroying a joinable thread terminates the program.
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }

    TitleKeyIndex index;
    index.keys = std::move(keys.front());
    for (std::size_t slice = 1; slice < slices; ++slice) {
        // Kept as an offset, since the insert may reallocate and invalidate iterators. Both halves
        // are sorted, as inplace_merge requires, so the whole is sorted again after each round.
        const auto middle = static_cast<std::ptrdiff_t>(index.keys.size());
        index.keys.insert(index.keys.end(), keys[slice].begin(), keys[slice].end());
        std::inplace_merge(index.keys.begin(), index.keys.begin() + middle, index.keys.end());
    }
    for (std::uint32_t position = 0; position < rows.size(); ++position) {
        const FilmographyRow& row = rows[position];
        if (row.tmdbId && *row.tmdbId > 0 && *row.tmdbId <= maxIndexedTmdbId) {
            index.tmdbIds.push_back(entry(static_cast<std::uint32_t>(*row.tmdbId), position));
        }
    }
    // Unsigned order of the whole entry is upper half, then lower half.
    std::sort(index.tmdbIds.begin(), index.tmdbIds.end());
    return index;
}

// Distinct key texts may share a hash, so the result can hold rows whose titles do not carry the
// key.
std::vector<std::uint32_t> TitleKeyIndex::rows(std::span<const std::uint64_t> entries, std::uint32_t key) {
    std::vector<std::uint32_t> found;
    appendRows(entries, key, found);
    return found;
}

std::shared_ptr<const LibraryTitles> LibraryTitles::build(std::vector<FilmographyRow> rows) {
    auto library = std::make_shared<LibraryTitles>();
    // The rows move to their final place first, because the index refers to their order and
    // `positions` views their id strings.
    library->rows = std::move(rows);
    library->index = TitleKeyIndex::build(library->rows);
    library->positions.reserve(library->rows.size());
    for (std::uint32_t position = 0; position < library->rows.size(); ++position) {
        // emplace keeps the first position if an id occurs twice.
        library->positions.emplace(library->rows[position].id, position);
    }
    return library;
}

std::vector<MatchedCredit> matchCredits(const std::vector<PersonCredit>& credits,
                                        const std::map<ContentKind, const LibraryTitles*>& libraries,
                                        const std::map<std::string, long long>& verifiedIds, bool corroborate) {
    // 1. Which credits carry each key, per kind.
    KeyUses keyUses;
    for (std::size_t i = 0; i < credits.size(); ++i) {
        auto& uses = keyUses[credits[i].kind];
        for (const std::string& key : credits[i].keys) {
            KeyUse& use = uses[key];
            ++use.count;
            // Credits are visited in order, so comparing with the last index is enough to keep the
            // list free of repeats.
            if (use.credits.empty() || use.credits.back() != i) use.credits.push_back(i);
        }
    }
    // 2. Rows whose verified TMDB id is known, per kind, and each such row's id.
    std::map<ContentKind, std::map<long long, std::vector<std::uint32_t>>> verifiedPositions;
    std::map<ContentKind, std::unordered_map<std::uint32_t, long long>> verifiedOfRow;
    for (const auto& [kind, library] : libraries) {
        for (const auto& [itemId, tmdbId] : verifiedIds) {
            const auto found = library->positions.find(itemId);
            // The verified ids cover the whole playlist, so an item of another library is simply
            // not found here.
            if (found == library->positions.end()) continue;
            verifiedPositions[kind][tmdbId].push_back(found->second);
            verifiedOfRow[kind][found->second] = tmdbId;
        }
        for (auto& [tmdbId, positions] : verifiedPositions[kind]) std::sort(positions.begin(), positions.end());
    }

    std::vector<MatchedCredit> matches;
    std::unordered_set<std::string_view> used;  // ids of the libraries' rows
    // Several credits can propose the same row; its variants are computed once. Map nodes stay
    // put, so the pointers collected in `shared` remain valid.
    std::map<std::pair<ContentKind, std::uint32_t>, std::vector<std::string>> variantsOfRow;  // only candidates
    std::vector<std::uint32_t> candidates;
    for (const PersonCredit& credit : credits) {
        const auto libraryAt = libraries.find(credit.kind);
        if (libraryAt == libraries.end() || libraryAt->second == nullptr) continue;
        const LibraryTitles& library = *libraryAt->second;
        const auto& rowVerified = verifiedOfRow[credit.kind];
        const auto& kindKeyUses = keyUses[credit.kind];

        // 3.1 Candidates, each once. The kept row is the best by score, then by position, so the
        // order in which candidates are found does not matter.
        candidates.clear();
        // A verified row must be added explicitly: its title may share no key with the credit, and
        // the provider's id may be absent or different.
        if (auto found = verifiedPositions[credit.kind].find(credit.tmdbId); found != verifiedPositions[credit.kind].end()) {
            candidates.insert(candidates.end(), found->second.begin(), found->second.end());
        }
        // The range is tested before the cast; 4294967301 would otherwise be looked up as 5.
        if (credit.tmdbId > 0 && credit.tmdbId <= maxIndexedTmdbId) {
            appendRows(library.index.tmdbIds, static_cast<std::uint32_t>(credit.tmdbId), candidates);
        }
        for (const std::string& key : credit.keys) appendRows(library.index.keys, hashKey(key), candidates);
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

        std::optional<std::uint32_t> kept;
        int keptScore = 0;
        for (std::uint32_t position : candidates) {
            const FilmographyRow& row = library.rows[position];
            // Credits are served in order, so a row taken by an earlier credit is closed to later
            // ones, which may still get another row.
            if (used.contains(row.id)) continue;
            const auto verifiedAt = rowVerified.find(position);
            const std::optional<long long> verified =
                verifiedAt == rowVerified.end() ? std::nullopt : std::optional<long long>(verifiedAt->second);
            // A row verified as another title is refused even when title and year agree.
            if (verified && *verified != credit.tmdbId) continue;

            // 3.2 The evidence.
            const bool verifiedMatch = verified.has_value();
            std::vector<const std::string*> shared;
            if (!verifiedMatch) {
                auto [variants, inserted] = variantsOfRow.try_emplace({credit.kind, position});
                if (inserted) variants->second = titles::titleVariants(row.title);
                for (const std::string& key : variants->second) {
                    // Comparing the texts drops rows that were proposed only by a hash collision.
                    if (std::find(credit.keys.begin(), credit.keys.end(), key) != credit.keys.end()) shared.push_back(&key);
                }
            }
            const bool yearNear = yearsNear(row.year, credit.year);
            const bool yearOpen = !row.year || !credit.year;
            const bool providerId = row.tmdbId == credit.tmdbId;
            bool uniqueKey = false;
            bool ambiguous = false;
            for (const std::string* key : shared) {
                // The lookup cannot fail: a shared key comes from this credit's keys, which step 1
                // counted under the same kind.
                const KeyUse& use = kindKeyUses.at(*key);
                if (use.count == 1) uniqueKey = true;
                for (std::size_t other : use.credits) {
                    const PersonCredit& rival = credits[other];
                    if (rival.tmdbId == credit.tmdbId) continue;
                    // A rival with the same key makes the row doubtful only if it could fit the
                    // row's year. For a row of 2005, a rival of 2006 or without a year does, one
                    // of 1980 does not. Credits with the same TMDB id are the same title, not
                    // rivals.
                    if (!rival.year || !row.year || yearsNear(rival.year, row.year)) ambiguous = true;
                }
            }
            const bool sharesKeys = !shared.empty();

            // 3.3 Acceptance.
            const bool accepted =
                corroborate ? verifiedMatch || (sharesKeys && (yearNear || (providerId && yearOpen)) && (providerId || !ambiguous))
                            : verifiedMatch || (sharesKeys && yearNear) || (sharesKeys && yearOpen && uniqueKey) ||
                                  (providerId && (sharesKeys || yearNear));
            // A row without year or provider id whose shared key occurs once passes without
            // `corroborate` and fails with it. So does a row with the provider's id and a near
            // year but no shared key.
            if (!accepted) continue;

            // 3.4 The best row: verified first, then with artwork, then earlier.
            const int score = (verifiedMatch ? 0 : 4) + (row.artworkUrl ? 0 : 2);
            if (!kept || score < keptScore || (score == keptScore && position < *kept)) {
                kept = position;
                keptScore = score;
            }
        }
        if (kept) {
            used.insert(std::string_view(library.rows[*kept].id));
            matches.emplace_back(library.rows[*kept], credit);
        }
    }
    return matches;
}

std::vector<FilmographyTitle> sortFilmography(std::vector<FilmographyTitle> titles) {
    // A credit without an episode count, or with a second department, is a main credit. Two
    // episodes of acting alone make a guest, three do not.
    const auto guest = [](const PersonCredit& credit) {
        return credit.departments.size() == 1 && credit.departments.front() == "Acting" && credit.episodes &&
               *credit.episodes < 3;
    };
    std::stable_sort(titles.begin(), titles.end(), [&](const FilmographyTitle& a, const FilmographyTitle& b) {
        const bool guestA = guest(a.credit), guestB = guest(b.credit);
        if (guestA != guestB) return !guestA;
        // The -1 puts unknown years behind the known ones. Guests are split off before years are
        // compared, so a main credit of 1990 precedes a guest part of 2020.
        const int yearA = a.credit.year.value_or(-1), yearB = b.credit.year.value_or(-1);
        if (yearA != yearB) return yearA > yearB;
        return a.credit.popularity > b.credit.popularity;
    });
    return titles;
}

}  // namespace zuno
