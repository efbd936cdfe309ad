#pragma once

// The records of offline downloads: one row of the "downloads" table as a value, its states,
// the queue's live activity, and the pure rules for file names, refusal messages and byte
// counts. No I/O.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/records/catalog.h"
#include "data/records/user_message.h"

namespace zuno {

enum class DownloadState { QUEUED, DOWNLOADING, PAUSED, FAILED, COMPLETED };
// Why the queue waits to retry.
enum class DownloadWait { network, provider };

std::string_view name(DownloadState state);
// An unknown text reads as QUEUED.
DownloadState downloadStateFrom(std::string_view text);
std::string_view name(DownloadWait wait);

struct Download {
    std::string id = {};  // the catalog item id of the title
    std::string playlistId = {};
    ContentKind kind = ContentKind::MOVIE;
    std::string remoteId = {};
    std::string title = {};
    std::string subtitle = {};
    std::string description = {};
    // The provider's address at first, the saved poster's "file:" address once saved.
    std::optional<std::string> artworkUrl = {};
    std::string extension = {};
    std::optional<std::string> parentId = {};
    std::optional<std::string> seriesTitle = {};
    std::optional<std::string> seriesArtworkUrl = {};
    std::optional<int> seasonNumber = {};
    std::optional<int> episodeNumber = {};
    DownloadState state = DownloadState::QUEUED;
    long long bytesDownloaded = 0;
    long long totalBytes = 0;  // 0 while unknown
    std::optional<std::string> filePath = {};
    // Why it failed or waits to retry, with its key so the screen says it in its own language.
    std::optional<UserMessage> error = {};

    bool operator==(const Download&) const = default;

    // None while the size is unknown, else the share downloaded, clamped to 0 … 1.
    std::optional<double> fraction() const;
    // Queued or downloading: still waiting for its file.
    bool pending() const { return state == DownloadState::QUEUED || state == DownloadState::DOWNLOADING; }
    // The catalog item that plays the download: its stream address is the finished file's
    // "file:" address (empty without a file).
    CatalogItem item() const;
    // For an episode, the series it belongs to; none without a parent.
    std::optional<CatalogItem> seriesItem() const;
};

// What the queue is doing, replaced as a whole on every report.
struct DownloadActivity {
    std::optional<std::string> activeId = {};
    long long bytesPerSecond = 0;
    std::optional<std::string> heldPlaylistId = {};  // the playlist being streamed, whose downloads wait
    std::optional<DownloadWait> waitReason = {};
    std::optional<long long> retryAt = {};  // ms since the epoch
    // The active transfer's progress as last reported, about once a second (its row holds the
    // same once written, but the row list is not read again for it). 0 while idle or unknown.
    long long bytesDownloaded = 0;
    long long totalBytes = 0;

    bool operator==(const DownloadActivity&) const = default;

    // `download` with the progress reported here while it is the pending active transfer.
    Download live(const Download& download) const;
    // The pending active transfer among `downloads`, with its live progress; none while the
    // queue is idle or its active row no longer waits.
    std::optional<Download> active(const std::vector<Download>& downloads) const;
};

class DownloadRules {
public:
    // prefix + "-" + the id with every character outside [A-Za-z0-9._-] replaced by "_" and cut
    // to 80 characters + "." + the extension, or "mp4" when the extension is not 1–8 letters or
    // digits. MOVIE, "a b/c", "mkv" → "MOVIE-a_b_c.mkv".
    static std::string fileName(std::string_view prefix, std::string_view id, std::string_view extension);
    // The name of a download's file in its playlist's directory: fileName(kind, remote id,
    // extension) while that name can belong to no other row (the row id is the title's catalog id
    // and the remote id survives cleaning whole), else that name with "~" and 16 hex digits of
    // the row id's hash before the extension, so two rows never share a file. `taken`: the plain
    // name holds another row's finished file (stored under an earlier rule), so it is not used.
    // Finished files keep the path stored in their row whatever this rule says.
    static std::string fileNameFor(const Download& download, bool taken = false);
    // The message for a refused HTTP status.
    static UserMessage failure(int status);
    // The bytes the downloads take on disk: a finished file's size, else what has arrived.
    static long long usedBytes(const std::vector<Download>& downloads);
    // Whether an id may name a directory: one path segment, not empty, not "." or "..", no "/"
    // (and no NUL or "\\", which no id of ours holds).
    static bool isSafeSegment(std::string_view id);
    // The delay before retry number n (from 0): 1, 2, 4, 8, 16, then 30 minutes, in ms.
    static long long retryDelayMs(int retries);
};

// A byte count in decimal units: 999 B, 1.50 kB, 15.0 MB, 150 GB, 1500 TB.
std::string formatBytes(long long bytes);

// The "file:" address of an absolute path.
std::string fileUrl(const std::string& path);
// The path of a "file:" address; none for anything else.
std::optional<std::string> filePathOf(std::string_view url);

}  // namespace zuno
