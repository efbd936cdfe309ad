/*
 * Turns a download row into what the rest of the program needs: catalog items for playback, file
 * names, messages, sizes and retry delays. Everything here is computed from the arguments and
 * touches no disk. The state texts are written by name() and read back by downloadStateFrom(), so
 * the two must agree. fileNameFor() builds on fileName() and decides when a plain name is unique
 * enough, and active() finds the row whose progress live() then overlays.
 */
#include "data/downloads/download.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <glib.h>

#include "base/sha256.h"
#include "data/records/error_text.h"

namespace zuno {

// These texts are stored in the state column and also spelled out in the repository's SQL, so
// renaming one means changing both and the rows already stored.
std::string_view name(DownloadState state) {
    switch (state) {
        case DownloadState::QUEUED: return "QUEUED";
        case DownloadState::DOWNLOADING: return "DOWNLOADING";
        case DownloadState::PAUSED: return "PAUSED";
        case DownloadState::FAILED: return "FAILED";
        case DownloadState::COMPLETED: return "COMPLETED";
    }
    return "QUEUED";
}

DownloadState downloadStateFrom(std::string_view text) {
    // A new state has to be added to this list as well, or its stored text would read back as
    // QUEUED.
    for (auto state : {DownloadState::QUEUED, DownloadState::DOWNLOADING, DownloadState::PAUSED,
                       DownloadState::FAILED, DownloadState::COMPLETED}) {
        if (name(state) == text) return state;
    }
    return DownloadState::QUEUED;
}

std::string_view name(DownloadWait wait) { return wait == DownloadWait::network ? "network" : "provider"; }

std::optional<double> Download::fraction() const {
    // Also keeps the division below from dividing by zero. 50 of 200 bytes gives 0.25.
    if (totalBytes < 1) return std::nullopt;
    return std::clamp(static_cast<double>(bytesDownloaded) / static_cast<double>(totalBytes), 0.0, 1.0);
}

CatalogItem Download::item() const {
    return CatalogItem{
        .id = id,
        .playlistId = playlistId,
        .title = title,
        .subtitle = subtitle,
        .description = description,
        .streamUrl = filePath ? fileUrl(*filePath) : std::string(),
        .kind = kind,
        .artSeed = javaHashCode(kind == ContentKind::MOVIE ? "MOVIES" : "SERIES"),
        .artworkUrl = artworkUrl,
        .remoteId = remoteId,
        .extension = extension,
        .parentId = parentId,
        .seasonNumber = seasonNumber,
        .episodeNumber = episodeNumber,
    };
}

// The remote id is what follows the last colon of the parent id, so "p:SERIES:42" gives "42"; a
// parent id without a colon is used whole.
std::optional<CatalogItem> Download::seriesItem() const {
    if (!parentId) return std::nullopt;
    auto colon = parentId->rfind(':');
    // Made in place: moving a finished item into the optional trips GCC's uninitialised-use
    // warning in the sanitizer build.
    std::optional<CatalogItem> series(std::in_place);
    series->id = *parentId;
    series->playlistId = playlistId;
    series->title = seriesTitle.value_or(title);
    series->kind = ContentKind::SERIES;
    series->artSeed = javaHashCode("SERIES");
    if (seriesArtworkUrl) series->artworkUrl = SharedText(*seriesArtworkUrl);
    series->remoteId = colon == std::string::npos ? *parentId : parentId->substr(colon + 1);
    series->extension = "mp4";
    return series;
}

std::string DownloadRules::fileName(std::string_view prefix, std::string_view id, std::string_view extension) {
    auto plain = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    // The id is cut to 80 characters as the interface counts them (UTF-16 code units); every
    // non-ASCII character becomes one "_" per code unit.
    std::string cleaned;
    std::size_t units = 0;
    for (std::size_t i = 0; i < id.size() && units < 80;) {
        auto byte = static_cast<unsigned char>(id[i]);
        // The lead byte tells how many UTF-8 bytes to skip, so "é" (two bytes) becomes one "_". A
        // stray continuation byte counts as length 1 and becomes "_" too.
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length == 1) {
            char c = id[i];
            cleaned += plain(c) || c == '.' || c == '_' || c == '-' ? c : '_';
            ++units;
        } else {
            cleaned += '_';
            ++units;
            if (length == 4 && units < 80) {  // a character outside the BMP is two code units
                cleaned += '_';
                ++units;
            }
        }
        // A sequence cut off at the end of the id must not carry the index past its size.
        i += std::min(length, id.size() - i);
    }
    // A dot fails the test, so "tar.gz" becomes "mp4"; fileNameFor() relies on the extension
    // holding no dot.
    bool extensionKept = !extension.empty() && extension.size() <= 8 && std::all_of(extension.begin(), extension.end(), plain);
    return std::string(prefix) + "-" + cleaned + "." + (extensionKept ? std::string(extension) : std::string("mp4"));
}

UserMessage DownloadRules::failure(int status) {
    if (status == 401 || status == 403) return downloadRefusedMessage(status);
    if (status == 404 || status == 410) return errorText::titleGone;
    return providerHttpMessage(status);
}

long long DownloadRules::usedBytes(const std::vector<Download>& downloads) {
    long long used = 0;
    for (const auto& download : downloads) {
        // A completed row's totalBytes is the size measured on disk when the file was put in
        // place.
        used += download.state == DownloadState::COMPLETED && download.filePath ? download.totalBytes
                                                                                : download.bytesDownloaded;
    }
    return used;
}

Download DownloadActivity::live(const Download& download) const {
    // With both counters at 0 nothing has been reported yet, as when a resumed transfer starts, so
    // the progress stored in the row is kept.
    if (!download.pending() || !activeId || *activeId != download.id || (bytesDownloaded == 0 && totalBytes == 0)) return download;
    Download current = download;
    current.bytesDownloaded = bytesDownloaded;
    current.totalBytes = totalBytes;
    return current;
}

std::optional<Download> DownloadActivity::active(const std::vector<Download>& downloads) const {
    if (!activeId) return std::nullopt;
    for (const Download& download : downloads) {
        if (download.pending() && download.id == *activeId) return live(download);
    }
    return std::nullopt;
}

std::string DownloadRules::fileNameFor(const Download& download, bool taken) {
    const std::string plain = fileName(name(download.kind), download.remoteId, download.extension);
    // The extension holds no dot, so the last one ends the cleaned id.
    const auto dot = plain.rfind('.');
    // Skips the kind and its "-": in "MOVIE-42.mkv" the cleaned id starts at 6 and ends at the
    // dot, 8.
    const auto start = name(download.kind).size() + 1;
    // False when cleaning replaced or cut anything: "a/b" and "a_b" both clean to "a_b", so the
    // first needs the tag.
    const bool whole = std::string_view(plain).substr(start, dot - start) == download.remoteId;
    if (!taken && whole && download.id == catalogId(download.playlistId, download.kind, download.remoteId)) return plain;
    static constexpr char digits[] = "0123456789abcdef";
    std::uint64_t hash = Sha256::first64(download.id);
    std::string tag(16, '0');
    // Fills the tag from its last digit to its first, four bits at a time, so leading zeros stay
    // and it is 16 digits long.
    for (auto place = tag.rbegin(); place != tag.rend(); ++place, hash >>= 4) *place = digits[hash & 0xF];
    // Cleaning turns "~" into "_", so a tagged name cannot equal a plain one.
    return plain.substr(0, dot) + "~" + tag + plain.substr(dot);
}

bool DownloadRules::isSafeSegment(std::string_view id) {
    // The length 3 is given because the set contains a NUL, at which a plain C string would end.
    return !id.empty() && id != "." && id != ".." && id.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

long long DownloadRules::retryDelayMs(int retries) {
    // The exponent is held to 0…5 before shifting: 3 gives 8 minutes, while 5 and above give 32,
    // cut to 30. A negative count is taken as 0.
    long long minutes = std::min(1LL << std::min(std::max(retries, 0), 5), 30LL);
    return minutes * 60'000;
}

std::string formatBytes(long long bytes) {
    static constexpr const char* units[] = {"B", "kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // Stops at TB, the last unit, so larger values just grow: 1500 TB.
    while (std::fabs(value) >= 1000 && unit < 4) {
        value /= 1000;
        ++unit;
    }
    // Aims at three significant digits: 1.50, 15.0, 150. Plain bytes have no decimals.
    int decimals = unit == 0 || std::fabs(value) >= 100 ? 0 : std::fabs(value) >= 10 ? 1 : 2;
    char number[64];
    std::snprintf(number, sizeof number, "%.*f", decimals, value);
    return std::string(number) + " " + units[unit];
}

std::string fileUrl(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    // GLib returns null for a path it cannot convert, such as a relative one; the path is then
    // joined on unescaped.
    if (uri == nullptr) return "file://" + path;
    std::string result(uri);
    g_free(uri);
    return result;
}

std::optional<std::string> filePathOf(std::string_view url) {
    if (!url.starts_with("file:")) return std::nullopt;
    std::string text(url);
    // GLib needs a NUL-terminated string, which a string_view does not promise, hence the copy.
    // Percent escapes are decoded here.
    gchar* path = g_filename_from_uri(text.c_str(), nullptr, nullptr);
    if (path == nullptr) return std::nullopt;
    std::string result(path);
    g_free(path);
    return result;
}

}  // namespace zuno
