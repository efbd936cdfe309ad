/*
 * Runs the offline download queue over the rows of the "downloads" table, one transfer at a time.
 * start() spawns runQueue(), which takes the next row, saves its posters, streams the body into a
 * ".part" file through copyBody() and lets complete() rename it and mark the row. Rows, requests
 * and activity are handled on the loop, while file work goes to a worker whose jobs must run in
 * the order they were posted. The row is the authority: pausing and removing change only the
 * database, and a running transfer learns of it at its progress check, about once a second. A lost
 * connection or busy provider ends the queue run and leaves a timer to start it again.
 */
#include "data/downloads/download_repository.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "base/event_loop.h"
#include "base/http.h"
#include "data/providers/credential_cipher.h"
#include "data/providers/xtream/xtream_urls.h"
#include "data/records/error_text.h"
#include "data/storage/app_database.h"

namespace zuno {

namespace fs = std::filesystem;

namespace {

// downloadRow() reads these columns by position, so the order here and the indexes there have to
// change together.
constexpr const char* selectColumns =
    "SELECT id, playlistId, kind, remoteId, title, subtitle, description, artworkUrl, extension, parentId, "
    "seriesTitle, seriesArtworkUrl, seasonNumber, episodeNumber, state, bytesDownloaded, totalBytes, filePath, "
    "error FROM downloads";

// Long enough for any file; the stall limit below is what ends a dead transfer.
constexpr auto transferLimit = std::chrono::hours(24 * 7);
constexpr auto stallLimit = std::chrono::seconds(60);
constexpr auto posterLimit = std::chrono::seconds(40);  // 20 s to open, 20 s for the answer
// The shortest time between two progress checks. A check writes the row, reports the speed and
// looks for a pause, a removal or a hold, so this also sets how quickly those take effect.
constexpr long long progressWindowMs = 1000;

// A failure of the file system while saving: the download fails with the storage message.
class SaveError : public std::runtime_error {
public:
    // The text is not shown: transfer() goes by the type and stores the save-file message instead.
    SaveError() : std::runtime_error("save failed") {}
};

// Raised from the body callback to stop a transfer that must end early (row removed, paused,
// held); the transfer is cancelled and the part file kept.
struct StopTransfer {};

// Needs a statement built from selectColumns that has just stepped onto a row.
Download downloadRow(const SqliteStatement& row) {
    auto optionalInt = [&](int column) -> std::optional<int> {
        auto value = row.optionalInteger(column);
        if (!value) return std::nullopt;
        return static_cast<int>(*value);
    };
    return Download{
        .id = row.text(0),
        .playlistId = row.text(1),
        .kind = contentKindFrom(row.text(2)),
        .remoteId = row.text(3),
        .title = row.text(4),
        .subtitle = row.text(5),
        .description = row.text(6),
        .artworkUrl = row.optionalText(7),
        .extension = row.text(8),
        .parentId = row.optionalText(9),
        .seriesTitle = row.optionalText(10),
        .seriesArtworkUrl = row.optionalText(11),
        .seasonNumber = optionalInt(12),
        .episodeNumber = optionalInt(13),
        .state = downloadStateFrom(row.text(14)),
        .bytesDownloaded = row.integer(15),
        .totalBytes = row.integer(16),
        .filePath = row.optionalText(17),
        .error = row.optionalText(18),
    };
}

// Compares the part before the slash without regard to case, so "Text/HTML; charset=utf-8" matches
// "text". The header is looked up by its lower-case name, and a missing one matches nothing.
bool isPrimaryType(const std::map<std::string, std::string>& headers, std::string_view type) {
    auto found = headers.find("content-type");
    if (found == headers.end()) return false;
    std::string value = found->second;
    auto slash = value.find('/');
    std::string primary = value.substr(0, slash);
    while (!primary.empty() && primary.front() == ' ') primary.erase(0, 1);
    // std::tolower is undefined for a negative char, hence the cast to unsigned char first.
    for (char& c : primary) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return primary == type;
}

// Reads an unsigned decimal with spaces around it allowed. Anything else gives none, including a
// sign or the "*" a server sends for an unknown size.
std::optional<long long> parseNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // Eighteen digits fit in a long long, so the loop below cannot overflow.
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The error_code form does not throw on a file system error, and a file that is already missing is
// no error at all.
void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

fs::path withSuffix(fs::path path, const char* suffix) {
    // Operator += joins the text without a separator, giving "MOVIE-42.mkv.part"; /= would name a
    // file inside a directory.
    path += suffix;
    return path;
}

// The part file of one transfer. The loop hands the body over in blocks (posted to the
// repository's file worker) and never waits on the disk; the worker opens, writes and closes.
// The counters are read on the loop.
class PartWriter {
public:
    PartWriter() = default;
    // A copy would hold the same descriptor, and both destructors would close it.
    PartWriter(const PartWriter&) = delete;
    PartWriter& operator=(const PartWriter&) = delete;
    ~PartWriter() { close(); }

    // Loop side: bytes handed over and not yet written, and whether a write failed.
    std::size_t queued() const noexcept { return queued_.load(); }
    // Nothing clears the flag, so one failed open or write marks the writer for good.
    bool failed() const noexcept { return failed_.load(); }
    // Has to be called before the same bytes are given to write(), which subtracts them; in the
    // other order the unsigned count could wrap below zero.
    void hold(std::size_t bytes) noexcept { queued_ += bytes; }

    // Worker side.
    void open(const fs::path& path, bool append) noexcept {
        // A writer can be opened again; closing first keeps the earlier descriptor from leaking.
        close();
        // Appending continues a resumed part, while truncating discards what an earlier attempt
        // left. O_NOFOLLOW makes the open fail if the last path component is a symbolic link.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC), 0644);
        if (fd_ < 0) failed_ = true;
    }
    void write(std::string_view bytes) noexcept {
        // The view shrinks as it is written, so the full size is remembered for the counter.
        const std::size_t size = bytes.size();
        // One write() call may take only part of the bytes, so the loop goes on with the rest.
        // After a failure later blocks are skipped.
        while (!failed_ && !bytes.empty()) {
            auto written = ::write(fd_, bytes.data(), bytes.size());
            // A signal interrupted the call before anything was written; this is not a disk error.
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                failed_ = true;
                break;
            }
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
        // Subtracts the whole block even after a failure; otherwise the count would stay high and
        // canReceive could hold the transfer back for good.
        queued_ -= size;
    }
    void close() noexcept {
        if (fd_ >= 0) ::close(fd_);
        // Makes a second close() do nothing, as when the destructor runs after an explicit close.
        fd_ = -1;
    }

private:
    int fd_ = -1;  // worker only
    // Raised on the loop and lowered on the worker, hence atomic.
    std::atomic<std::size_t> queued_{0};
    std::atomic<bool> failed_{false};
};

// Blocks of about this size go to the file worker; the transfer pauses its socket while more
// than `queuedLimit` bytes wait to be written (a disk slower than the network).
constexpr std::size_t blockBytes = 1 << 20;
// 16 MiB, or sixteen full blocks.
constexpr std::size_t queuedLimit = 16 << 20;

}  // namespace

// The state of one running transfer, shared by the request callbacks and the queue.
struct DownloadRepository::Transfer {
    fs::path part;
    // Bytes already in the part file when the request is sent; set back to 0 when the server sends
    // the file from its start.
    long long offset = 0;
    // Bytes the part will hold once everything received is written, including the resumed offset.
    long long bytes = 0;
    // Size of the whole file, not of this response; 0 while unknown.
    long long total = 0;
    // The server answered with a text type where media was expected, so the body was refused.
    bool errorPage = false;
    // Set once onHead has posted the opening of the part file. If it is still false after a
    // successful answer, copyBody() creates the file itself.
    bool bodyStarted = false;
    // Shared because posted jobs keep their own reference and may run after this Transfer is gone.
    std::shared_ptr<PartWriter> writer = std::make_shared<PartWriter>();
    std::string block;  // received, not yet handed to the worker
    // Why the body stopped early; set with StopTransfer.
    enum class Stop { none, gone, paused, held } stop = Stop::none;
    // Start of the current progress window; with windowBytes, the count at that moment, it gives
    // the speed.
    std::chrono::steady_clock::time_point windowStart;
    long long windowBytes = 0;
};

// Leaves the rows alone and starts no transfer; that waits for start().
DownloadRepository::DownloadRepository(AppDatabase& database, CredentialCipher& cipher, fs::path directory,
                                       Clock& clock)
    : database_(database), cipher_(cipher), directory_(std::move(directory)), clock_(clock) {}

DownloadRepository::~DownloadRepository() = default;

void DownloadRepository::start() {
    if (!started_) {
        // A transfer cut by the end of the process that ran the queue resumes from its part
        // file. Done here rather than at construction: a second window's repository must not
        // touch the rows of the transfer the first one is running.
        SqliteStatement reset(database_.connection().handle(),
                              "UPDATE downloads SET state = 'QUEUED' WHERE state = 'DOWNLOADING'");
        // Happens once per repository. A later start() must not repeat it, since a DOWNLOADING row
        // may then belong to this queue's own transfer.
        reset.run();
        started_ = true;
    }
    // One queue run at a time: a second would pick the same row, as nextQueued() also matches
    // DOWNLOADING.
    if (running_) return;
    running_ = true;
    queue_.spawn(runQueue(), "download queue");
}

// Called after a change that may give the queue work. It drops a waiting retry and starts the
// delays again from one minute. If a run is under way, start() changes nothing and that run finds
// the new rows by its next query.
void DownloadRepository::wake() {
    if (!started_) return;  // this process does not run the queue
    retryTimer_.cancelAll();
    retries_ = 0;
    start();
}

Task<void> DownloadRepository::retryAfter(long long delayMs) {
    co_await clock_.delay(Milliseconds(delayMs));
    // runQueue() cleared running_ when it set this timer, so start() spawns a fresh run unless one
    // has begun since.
    start();
}

Task<void> DownloadRepository::runQueue() {
    try {
        while (true) {
            auto next = nextQueued();
            if (!next) {
                // The activity is replaced as a whole, so the held playlist has to be carried over
                // or the hold would be lost.
                report({.activeId = std::nullopt, .bytesPerSecond = 0, .heldPlaylistId = activity_.heldPlaylistId});
                running_ = false;
                co_return;
            }
            auto outcome = co_await transfer(std::move(*next));
            // Covers finished, failed, paused, held and removed rows alike: the queue moves on at
            // once and the retry count starts over.
            if (outcome == Outcome::next) {
                retries_ = 0;
                continue;
            }
            // Computed before the increment, so the first retry waits one minute, the second two
            // and the third four.
            auto delay = DownloadRules::retryDelayMs(retries_);
            ++retries_;
            report({.activeId = std::nullopt,
                    .bytesPerSecond = 0,
                    .heldPlaylistId = activity_.heldPlaylistId,
                    .waitReason = lastWait_,
                    .retryAt = clock_.nowMs() + delay});
            // Keeps at most one retry waiting.
            retryTimer_.cancelAll();
            retryTimer_.spawn(retryAfter(delay), "download retry");
            running_ = false;
            co_return;
        }
    } catch (...) {
        // Without this reset, start() would take the ended run for a live one and never spawn
        // another.
        running_ = false;
        throw;
    }
}

// Takes the lowest position first and, among equals, the oldest row. Rows of the held playlist are
// passed over; with no hold ?1 is NULL and the filter lets every playlist through.
std::optional<Download> DownloadRepository::nextQueued() {
    SqliteStatement select(database_.connection().handle(),
                           std::string(selectColumns) +
                               " WHERE state IN ('QUEUED', 'DOWNLOADING') AND (?1 IS NULL OR playlistId <> ?1)"
                               " ORDER BY position, createdAt LIMIT 1");
    select.bind(1, activity_.heldPlaylistId);
    if (!select.step()) return std::nullopt;
    return downloadRow(select);
}

// Carries one row through a single attempt. The result tells runQueue() whether to take the next
// row or wait and retry; the row's own state is written before returning.
Task<DownloadRepository::Outcome> DownloadRepository::transfer(Download download) {
    // Passing no error also clears the message of an earlier attempt.
    setState(download.id, DownloadState::DOWNLOADING, std::nullopt);
    download.state = DownloadState::DOWNLOADING;
    report({.activeId = download.id, .bytesPerSecond = 0, .heldPlaylistId = activity_.heldPlaylistId});

    if (!DownloadRules::isSafeSegment(download.playlistId)) {
        // A row that arrived with an id that cannot name a directory: never touch the disk for it.
        setState(download.id, DownloadState::FAILED, std::string(errorText::downloadStopped));
        co_return Outcome::next;
    }

    // Runs ahead of the body, and a poster that fails to load does not stop the download.
    co_await savePosters(download);

    std::string url;
    {
        // Looked up after the posters have been awaited, so a playlist removed in the meantime is
        // noticed.
        auto playlist = database_.playlist(download.playlistId);
        if (!playlist) {
            setState(download.id, DownloadState::FAILED, std::string(errorText::playlistRemoved));
            co_return Outcome::next;
        }
        std::optional<Credentials> credentials;
        try {
            credentials = co_await cipher_.decrypt(playlist->credentials);
        } catch (const std::exception&) {
        }
        // A decryption that threw and one that returned nothing both end here.
        if (!credentials) {
            setState(download.id, DownloadState::FAILED, std::string(errorText::unlockCredentials));
            co_return Outcome::next;
        }
        try {
            url = XtreamUrls::stream(playlist->baseUrl, *credentials, download.item());
        } catch (const std::exception&) {
            setState(download.id, DownloadState::FAILED, std::string(errorText::downloadStopped));
            co_return Outcome::next;
        }
    }

    // The request callbacks in copyBody() refer to this object, so it has to live in this frame
    // until the call is over.
    Transfer transfer;
    std::optional<std::string> failure;  // a FAILED message decided in the handlers below
    // C++ allows no co_await inside a catch handler, so the handlers only record what happened and
    // the part is closed after them.
    bool lostConnection = false;
    std::optional<Outcome> outcome;
    try {
        transfer.part = withSuffix(finalFile(download), ".part");
        // Named tasks here and below: GCC 12 destroys temporaries of a co_await expression twice.
        Task<long long> offset = files_.run([directory = playlistDirectory(download.playlistId), part = transfer.part] {
            fs::create_directories(directory);
            std::error_code missing;
            // A part file that does not exist, or whose size cannot be read, gives 0, and the
            // download starts from the beginning.
            auto size = fs::file_size(part, missing);
            return missing ? 0LL : static_cast<long long>(size);
        });
        transfer.offset = co_await std::move(offset);
        outcome = co_await copyBody(download, transfer, std::move(url));
    } catch (const SaveError&) {
        // SaveError derives from std::runtime_error, so this handler must stay ahead of the
        // std::exception one, which would store the general message.
        failure = std::string(errorText::saveFile);
    } catch (const fs::filesystem_error&) {
        failure = std::string(errorText::saveFile);
    } catch (const TransportError&) {
        lostConnection = true;
    } catch (const std::exception&) {
        failure = std::string(errorText::downloadStopped);
    }
    // copyBody() has closed the part by the time it returns an outcome; only the exception paths
    // still have that to do.
    if (outcome) co_return *outcome;
    // The part stays for the next attempt.
    co_await closePart(transfer);
    if (lostConnection) {
        // Applies only while the row is still DOWNLOADING, so a pause made during the transfer is
        // not turned back into QUEUED.
        setState(download.id, DownloadState::QUEUED, std::string(errorText::connectionLost), true);
        // runQueue() reports this as the reason for the wait, so it is set before returning retry.
        lastWait_ = DownloadWait::network;
        co_return Outcome::retry;
    }
    setState(download.id, DownloadState::FAILED, failure);
    co_return Outcome::next;
}

void DownloadRepository::handOver(Transfer& transfer) {
    if (transfer.block.empty()) return;
    // Counted before the post, because the worker may write the block and subtract it at once, and
    // before the move below empties the block.
    transfer.writer->hold(transfer.block.size());
    files_.post([writer = transfer.writer, block = std::move(transfer.block)] { writer->write(block); });
    // A moved-from string has an unspecified value; this makes it empty for the next bytes.
    transfer.block = std::string();
}

// Hands over the last partial block, then closes after the blocks queued before it. False means
// that some open or write of this transfer failed, even an early one.
Task<bool> DownloadRepository::closePart(Transfer& transfer) {
    handOver(transfer);
    Task<bool> closed = files_.run([writer = transfer.writer] {
        writer->close();
        return !writer->failed();
    });
    co_return co_await std::move(closed);
}

// Returns at once; the deletions wait their turn behind the writes already posted.
void DownloadRepository::removeFiles(std::vector<fs::path> paths) {
    files_.post([paths = std::move(paths)] {
        for (const auto& path : paths) removeQuietly(path);
    });
}

// Sends the request, resuming where the part file ends, and turns the answer into an outcome. Disk
// and connection failures leave as exceptions for transfer() to sort; pauses, removals and holds
// are settled here.
Task<DownloadRepository::Outcome> DownloadRepository::copyBody(Download& download, Transfer& transfer,
                                                               std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = transferLimit;
    request.stallTimeout = stallLimit;
    // Asks for the rest of the file: with 1000 bytes in the part, "bytes=1000-".
    if (transfer.offset > 0) request.headers["range"] = "bytes=" + std::to_string(transfer.offset) + "-";

    request.onHead = [this, &transfer](int status, const std::map<std::string, std::string>& headers) {
        if (isPrimaryType(headers, "text")) {
            transfer.errorPage = true;
            return false;
        }
        const bool resumes = status == 206;
        // Any status but 206 means the body starts at the first byte, so the count starts at 0 and
        // the file is truncated when opened.
        if (!resumes) transfer.offset = 0;
        transfer.bytes = transfer.offset;
        transfer.total = 0;
        bool totalKnown = false;
        if (auto range = headers.find("content-range"); range != headers.end()) {
            // The size of the whole file follows the slash: "bytes 1000-4999/5000" gives 5000.
            auto slash = range->second.rfind('/');
            if (slash != std::string::npos) {
                if (auto total = parseNumber(std::string_view(range->second).substr(slash + 1))) {
                    transfer.total = *total;
                    totalKnown = true;
                }
            }
        }
        if (!totalKnown) {
            if (auto length = headers.find("content-length"); length != headers.end()) {
                auto value = parseNumber(length->second);
                // Content-Length covers only this response, so the resumed part is added: 4000
                // more after 1000 makes 5000.
                if (value && *value >= 1) transfer.total = *value + transfer.offset;
            }
        }
        // Posted before any block is handed over, so the worker has the file open when the first
        // write runs.
        files_.post([writer = transfer.writer, part = transfer.part, resumes] { writer->open(part, resumes); });
        transfer.bodyStarted = true;
        transfer.windowStart = std::chrono::steady_clock::now();
        // Starts from the resumed count, so bytes of earlier attempts do not inflate the first
        // speed.
        transfer.windowBytes = transfer.bytes;
        return true;
    };
    request.canReceive = [&transfer] { return transfer.writer->queued() < queuedLimit; };
    request.onBytes = [this, &transfer, id = download.id, playlistId = download.playlistId](std::string_view bytes) {
        // The open or an earlier write failed on the worker; ending here spares downloading the
        // rest for nothing.
        if (transfer.writer->failed()) throw SaveError();
        transfer.block.append(bytes);
        if (transfer.block.size() >= blockBytes) handOver(transfer);
        transfer.bytes += static_cast<long long>(bytes.size());
        auto now = std::chrono::steady_clock::now();
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer.windowStart).count();
        // Past this line elapsed is at least 1000, so the speed division below cannot divide by
        // zero.
        if (elapsed < progressWindowMs) return;
        // A slow transfer too keeps its part file within about a second of what arrived.
        handOver(transfer);
        // Read afresh, because pause() and remove() change only the database and do not signal the
        // transfer.
        auto row = get(id);
        if (!row) {
            transfer.stop = Transfer::Stop::gone;
            throw StopTransfer{};
        }
        // The row keeps the progress for a restart; the screens hear of it through the activity,
        // which changes one value instead of the whole list of downloads.
        SqliteStatement progress(database_.connection().handle(),
                                 "UPDATE downloads SET bytesDownloaded = ?2, totalBytes = ?3 WHERE id = ?1");
        progress.bind(1, id).bind(2, transfer.bytes).bind(3, transfer.total).run();
        // Speed is bytes per window scaled to a second: 3000000 bytes in 1500 ms report 2000000.
        report({.activeId = id,
                .bytesPerSecond = (transfer.bytes - transfer.windowBytes) * 1000 / elapsed,
                .heldPlaylistId = activity_.heldPlaylistId,
                .bytesDownloaded = transfer.bytes,
                .totalBytes = transfer.total});
        // Checked before the hold, which would put a paused row back to QUEUED.
        if (row->state == DownloadState::PAUSED) {
            transfer.stop = Transfer::Stop::paused;
            throw StopTransfer{};
        }
        // The row returns to the queue with its progress, and nextQueued() passes it over while
        // the hold lasts.
        if (activity_.heldPlaylistId == playlistId) {
            setState(id, DownloadState::QUEUED, std::nullopt);
            transfer.stop = Transfer::Stop::held;
            throw StopTransfer{};
        }
        transfer.windowStart = now;
        transfer.windowBytes = transfer.bytes;
    };

    HttpResponse response;
    bool stopped = false;
    try {
        response = co_await http_.call(std::move(request));
    } catch (const StopTransfer&) {
        stopped = true;
    }
    // Runs for stopped transfers too, so a paused or held part holds every byte received before
    // the next attempt measures it.
    const bool written = co_await closePart(transfer);
    if (stopped) {
        // Only a removed row loses its part file; paused and held ones resume from it.
        if (transfer.stop == Transfer::Stop::gone) removeFiles({transfer.part});
        co_return Outcome::next;
    }
    if (!written) throw SaveError();
    const int status = response.statusCode;

    // The server has nothing from the requested offset on, so the part is taken as the whole file.
    if (status == 416 && transfer.offset > 0) {
        co_await complete(download, transfer.part);
        co_return Outcome::next;
    }
    if (status >= 200 && status <= 299) {
        if (transfer.errorPage) {
            setState(download.id, DownloadState::FAILED, std::string(errorText::errorPage));
            co_return Outcome::next;
        }
        if (!transfer.bodyStarted) {
            // An empty body: the head was never shown to the callback.
            const bool resumes = status == 206;
            if (!resumes) transfer.bytes = 0;
            // complete() needs a file to rename. For a 206 it is opened to append, which leaves
            // the earlier bytes as they are.
            Task<bool> created = files_.run([writer = transfer.writer, part = transfer.part, resumes] {
                writer->open(part, resumes);
                writer->close();
                return !writer->failed();
            });
            if (!co_await std::move(created)) throw SaveError();
        }
        // The body ended early, say 3000 of 5000 bytes: the progress is stored and the row waits
        // for a retry. With the size unknown (0) the end of the body counts as the end of the
        // file.
        if (transfer.total > 0 && transfer.bytes < transfer.total) {
            SqliteStatement progress(database_.connection().handle(),
                                     "UPDATE downloads SET bytesDownloaded = ?2, totalBytes = ?3 WHERE id = ?1");
            progress.bind(1, download.id).bind(2, transfer.bytes).bind(3, transfer.total).run();
            setState(download.id, DownloadState::QUEUED, std::string(errorText::connectionLost), true);
            lastWait_ = DownloadWait::network;
            co_return Outcome::retry;
        }
        co_await complete(download, transfer.part);
        co_return Outcome::next;
    }
    // These are treated as a busy provider: the row stays queued and is tried again later, where
    // other refusals fail it.
    if (status == 429 || status == 456 || status == 458 || status == 503 || status == 509) {
        setState(download.id, DownloadState::QUEUED, std::string(errorText::providerBusy), true);
        lastWait_ = DownloadWait::provider;
        co_return Outcome::retry;
    }
    setState(download.id, DownloadState::FAILED, DownloadRules::failure(status));
    co_return Outcome::next;
}

// Moves the finished part to its final name and marks the row completed. The row is checked before
// and after the file work, since it can be removed while the worker is busy.
Task<void> DownloadRepository::complete(Download download, fs::path part) {
    if (!get(download.id)) {
        removeFiles({part});
        co_return;
    }
    auto target = finalFile(download);
    SqliteStatement owner(database_.connection().handle(), "SELECT 1 FROM downloads WHERE filePath = ?1 AND id <> ?2");
    owner.bind(1, target.string()).bind(2, download.id);
    // Another row's stored path already uses this name, so the tagged form is taken and that file
    // is not replaced.
    if (owner.step()) target = playlistDirectory(download.playlistId) / DownloadRules::fileNameFor(download, true);
    // Replacing a file and dropping a large one take the disk's time: on the worker.
    Task<std::optional<long long>> placed = files_.run([part, target]() -> std::optional<long long> {
        try {
            removeQuietly(target);
            fs::rename(part, target);
            // The size measured on disk becomes both byte counts of the row, whatever the server
            // announced.
            return static_cast<long long>(fs::file_size(target));
        } catch (const std::exception&) {
            // Any failure to move or measure the file becomes an empty result, which is stored as
            // a save failure below.
            return std::nullopt;
        }
    });
    const auto size = co_await std::move(placed);
    if (!get(download.id)) {
        // Removed while the file was put in place.
        removeFiles({target});
        co_return;
    }
    if (!size) {
        setState(download.id, DownloadState::FAILED, std::string(errorText::saveFile));
        co_return;
    }
    // One statement sets the state, path and sizes together, so no reader sees a completed row
    // without its file path.
    SqliteStatement done(database_.connection().handle(),
                         "UPDATE downloads SET state = 'COMPLETED', filePath = ?2, bytesDownloaded = ?3, "
                         "totalBytes = ?3, completedAt = ?4, error = NULL WHERE id = ?1");
    done.bind(1, download.id).bind(2, target.string()).bind(3, *size).bind(4, clock_.nowMs()).run();
    notifyRows();
}

Task<void> DownloadRepository::savePosters(Download download) {
    const auto target = finalFile(download);
    // Once saved the address starts with "file:", so a retry does not fetch the poster again.
    if (download.artworkUrl && download.artworkUrl->starts_with("http")) {
        // remove() builds the same name to delete the poster, so the suffix must match there.
        auto path = withSuffix(target, ".art");
        if (co_await savePoster(*download.artworkUrl, path)) {
            SqliteStatement update(database_.connection().handle(), "UPDATE downloads SET artworkUrl = ?2 WHERE id = ?1");
            update.bind(1, download.id).bind(2, fileUrl(path.string())).run();
            notifyRows();
        }
    }
    if (download.parentId && download.seriesArtworkUrl && download.seriesArtworkUrl->starts_with("http")) {
        auto colon = download.parentId->rfind(':');
        auto seriesId = colon == std::string::npos ? *download.parentId : download.parentId->substr(colon + 1);
        // Named after the series rather than the episode, so its episodes share one poster file.
        auto path = playlistDirectory(download.playlistId) / DownloadRules::fileName("SERIES", seriesId, "art");
        if (co_await savePoster(*download.seriesArtworkUrl, path)) {
            // Updates every row of the series, so episodes downloaded later find a "file:" address
            // and skip the fetch.
            SqliteStatement update(database_.connection().handle(),
                                   "UPDATE downloads SET seriesArtworkUrl = ?2 WHERE parentId = ?1");
            update.bind(1, *download.parentId).bind(2, fileUrl(path.string())).run();
            notifyRows();
        }
    }
}

Task<bool> DownloadRepository::savePoster(std::string url, fs::path path) {
    try {
        std::string body;
        bool accepted = false;
        HttpRequest request;
        request.url = std::move(url);
        request.timeout = posterLimit;
        // The callbacks refer to locals of this coroutine, which stay alive while the call below
        // is awaited.
        request.onHead = [&accepted](int status, const std::map<std::string, std::string>& headers) {
            accepted = status == 200 && isPrimaryType(headers, "image");
            return accepted;
        };
        request.onBytes = [&body](std::string_view bytes) { body.append(bytes); };
        auto response = co_await http_.call(std::move(request));
        // Also false when onHead was never called, as for an empty body.
        if (!accepted || response.statusCode != 200) co_return false;
        Task<bool> saved = files_.run([path, body = std::move(body)] {
            fs::create_directories(path.parent_path());
            PartWriter file;
            // Balances the subtraction in write(), though nothing reads this writer's count.
            file.hold(body.size());
            file.open(path, false);
            file.write(body);
            // Read before the writer's destructor closes the file.
            return !file.failed();
        });
        co_return co_await std::move(saved);
    } catch (...) {
        co_return false;  // a poster is a nicety; the download goes on without it
    }
}

// Adds films and episodes of Xtream playlists to the end of the queue and skips other kinds. The
// kept pointers refer into `items`, which is sound because nothing here suspends.
void DownloadRepository::enqueue(const std::vector<CatalogItem>& items, const std::optional<CatalogItem>& series) {
    std::vector<const CatalogItem*> kept;
    // Remembers the answer per playlist, so a whole season costs one lookup.
    std::map<std::string, bool> accountPlaylists;
    for (const auto& item : items) {
        if (item.kind != ContentKind::MOVIE && item.kind != ContentKind::EPISODE) continue;
        if (!DownloadRules::isSafeSegment(item.playlistId)) continue;
        const std::string playlistId(item.playlistId);
        auto known = accountPlaylists.find(playlistId);
        if (known == accountPlaylists.end()) {
            auto playlist = database_.playlist(playlistId);
            // A playlist that no longer exists counts as unsuitable.
            known = accountPlaylists.emplace(playlistId, playlist && playlist->type == PlaylistType::xtream).first;
        }
        if (known->second) kept.push_back(&item);
    }
    if (kept.empty()) return;

    const long long now = clock_.nowMs();
    database_.transaction([&] {
        auto* connection = database_.connection().handle();
        SqliteStatement largest(connection, "SELECT COALESCE(MAX(position), 0) FROM downloads");
        largest.step();
        // New rows follow the largest position: after 7 come 8 and 9. An empty table gives 0, so
        // its first row gets 1.
        long long position = largest.integer(0);
        SqliteStatement existing(connection, "SELECT state FROM downloads WHERE id = ?1");
        SqliteStatement requeue(connection, "UPDATE downloads SET state = 'QUEUED', error = NULL WHERE id = ?1");
        SqliteStatement insert(connection,
                               "INSERT INTO downloads (id, playlistId, kind, remoteId, title, subtitle, description, "
                               "artworkUrl, extension, parentId, seriesTitle, seriesArtworkUrl, seasonNumber, "
                               "episodeNumber, state, position, bytesDownloaded, totalBytes, createdAt) VALUES "
                               "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, 'QUEUED', ?15, 0, 0, ?16)");
        for (const auto* item : kept) {
            // The prepared statements are reused for each item and have to be reset before binding
            // again.
            existing.reset();
            existing.bind(1, item->id);
            // A title already in the table keeps its position and progress; only a paused or
            // failed one is queued again. An item given twice in one call meets its own new row
            // here.
            if (existing.step()) {
                auto state = downloadStateFrom(existing.text(0));
                if (state == DownloadState::PAUSED || state == DownloadState::FAILED) {
                    requeue.reset();
                    requeue.bind(1, item->id).run();
                }
                continue;
            }
            insert.reset();
            insert.bind(1, item->id)
                .bind(2, item->playlistId)
                .bind(3, name(item->kind))
                .bind(4, item->remoteId)
                .bind(5, item->title)
                .bind(6, item->subtitle)
                .bind(7, item->description)
                .bind(8, XtreamUrls::publicArtwork(item->artworkUrl))
                .bind(9, item->extension)
                .bind(10, item->parentId)
                .bind(11, series ? std::optional<std::string>(series->title) : std::nullopt)
                .bind(12, series ? XtreamUrls::publicArtwork(series->artworkUrl) : std::nullopt)
                .bind(13, item->seasonNumber)
                .bind(14, item->episodeNumber)
                .bind(15, ++position)
                .bind(16, now)
                .run();
        }
    });
    notifyRows();
    // After the transaction, so the queue's query sees the new rows.
    wake();
}

// Changes the row only. A running transfer sees it at its next progress check, stops and keeps its
// part file.
void DownloadRepository::pause(const std::string& id) {
    SqliteStatement update(database_.connection().handle(),
                           "UPDATE downloads SET state = 'PAUSED' WHERE id = ?1 AND state <> 'COMPLETED'");
    update.bind(1, id).run();
    notifyRows();
}

void DownloadRepository::pauseAll() {
    SqliteStatement update(database_.connection().handle(),
                           "UPDATE downloads SET state = 'PAUSED' WHERE state IN ('QUEUED', 'DOWNLOADING')");
    update.run();
    notifyRows();
}

// The state condition leaves queued, running and completed rows alone. The download continues from
// its part file, if there is one.
void DownloadRepository::resume(const std::string& id) {
    SqliteStatement update(database_.connection().handle(),
                           "UPDATE downloads SET state = 'QUEUED', error = NULL WHERE id = ?1 AND state IN ('PAUSED', 'FAILED')");
    update.bind(1, id).run();
    notifyRows();
    wake();
}

void DownloadRepository::resumeAll() {
    SqliteStatement update(database_.connection().handle(),
                           "UPDATE downloads SET state = 'QUEUED', error = NULL WHERE state IN ('PAUSED', 'FAILED')");
    update.run();
    notifyRows();
    wake();
}

void DownloadRepository::moveToFront(const std::string& id) {
    auto* connection = database_.connection().handle();
    SqliteStatement smallest(connection,
                             "SELECT COALESCE(MIN(position), 0) FROM downloads WHERE state IN ('QUEUED', 'DOWNLOADING')");
    smallest.step();
    SqliteStatement update(connection, "UPDATE downloads SET position = ?2 WHERE id = ?1");
    // One below the smallest waiting position, so 4 leads to 3; positions may become negative. The
    // running transfer is not interrupted.
    update.bind(1, id).bind(2, smallest.integer(0) - 1).run();
    notifyRows();
}

void DownloadRepository::remove(const std::vector<std::string>& ids) {
    std::vector<Download> removed;
    for (const auto& id : ids) {
        // Rows are read before the deletion, because the file names are worked out from them.
        if (auto row = get(id)) removed.push_back(std::move(*row));
    }
    database_.transaction([&] {
        SqliteStatement drop(database_.connection().handle(), "DELETE FROM downloads WHERE id = ?1");
        for (const auto& id : ids) {
            drop.reset();
            drop.bind(1, id).run();
        }
    });
    std::vector<fs::path> files;
    for (const auto& download : removed) {
        // Such an id cannot name a directory, so only its row is deleted.
        if (!DownloadRules::isSafeSegment(download.playlistId)) continue;
        auto target = finalFile(download);
        files.push_back(withSuffix(target, ".part"));
        files.push_back(withSuffix(target, ".art"));
        // A file finished under an earlier naming rule is where its row says.
        if (download.filePath && fs::path(*download.filePath).parent_path() == target.parent_path()) {
            files.push_back(*download.filePath);
        }
        // Moved last, since the lines above still use the target.
        files.push_back(std::move(target));
    }
    // Deleting a large file takes the disk's time: on the worker, after any write still queued.
    removeFiles(std::move(files));
    notifyRows();
}

Task<void> DownloadRepository::removePlaylist(std::string playlistId) {
    SqliteStatement drop(database_.connection().handle(), "DELETE FROM downloads WHERE playlistId = ?1");
    drop.bind(1, playlistId).run();
    notifyRows();
    // remove_all() below is recursive; an empty id or ".." would point it at the downloads
    // directory itself or its parent.
    if (!DownloadRules::isSafeSegment(playlistId)) co_return;
    // A transfer of the playlist that is running notices its row is gone at its next progress
    // check; the short wait lets it close its file first.
    co_await sleepFor(50);
    Task<void> removed = files_.run([directory = playlistDirectory(playlistId)] {
        std::error_code ignored;
        fs::remove_all(directory, ignored);
    });
    co_await std::move(removed);
}

void DownloadRepository::setPlaybackHold(std::optional<std::string> playlistId) {
    // Repeating the same hold sends no report.
    if (playlistId == activity_.heldPlaylistId) return;
    const bool lifted = activity_.heldPlaylistId && !playlistId;
    // Starts from a copy, so the running transfer's id, speed and progress survive the change.
    DownloadActivity next = activity_;
    next.heldPlaylistId = std::move(playlistId);
    report(std::move(next));
    // After the report, because nextQueued() reads the hold from activity_.
    if (lifted) wake();
}

std::vector<Download> DownloadRepository::all() {
    // The same order nextQueued() uses, so the list shows the queue as it will run.
    SqliteStatement select(database_.connection().handle(), std::string(selectColumns) + " ORDER BY position, createdAt");
    std::vector<Download> rows;
    while (select.step()) rows.push_back(downloadRow(select));
    return rows;
}

std::optional<Download> DownloadRepository::get(const std::string& id) {
    SqliteStatement select(database_.connection().handle(), std::string(selectColumns) + " WHERE id = ?1");
    select.bind(1, id);
    if (!select.step()) return std::nullopt;
    return downloadRow(select);
}

// The finished download if it can be played now. The file is looked for on disk, since it may have
// been deleted outside the program; an error while looking counts as absent.
std::optional<Download> DownloadRepository::local(const std::string& id) {
    auto row = get(id);
    if (!row || row->state != DownloadState::COMPLETED || !row->filePath) return std::nullopt;
    std::error_code ignored;
    if (!fs::is_regular_file(*row->filePath, ignored)) return std::nullopt;
    return row;
}

// Gives the name under the present rule; a finished row's filePath can differ.
fs::path DownloadRepository::file(const Download& download) const { return finalFile(download); }

std::function<void()> DownloadRepository::listen(Listener listener) { return listeners_.add(std::move(listener)); }

fs::path DownloadRepository::playlistDirectory(const std::string& playlistId) const {
    // Callers have checked that the id is one safe path segment.
    return directory_ / playlistId;
}

fs::path DownloadRepository::finalFile(const Download& download) const {
    // Depends only on the row's ids, kind and extension, so each attempt finds the same part file.
    return playlistDirectory(download.playlistId) / DownloadRules::fileNameFor(download);
}

// An empty error is stored as NULL and so clears the old message. With onlyIfDownloading a row
// paused meanwhile stays as it is, and a removed row matches nothing in either case.
void DownloadRepository::setState(const std::string& id, DownloadState state, std::optional<std::string> error,
                                  bool onlyIfDownloading) {
    SqliteStatement update(database_.connection().handle(),
                           onlyIfDownloading
                               ? "UPDATE downloads SET state = ?2, error = ?3 WHERE id = ?1 AND state = 'DOWNLOADING'"
                               : "UPDATE downloads SET state = ?2, error = ?3 WHERE id = ?1");
    update.bind(1, id).bind(2, name(state)).bind(3, error).run();
    notifyRows();
}

void DownloadRepository::notifyRows() { database_.changes().notify({Store::downloads}); }

// Replaces the whole activity, so fields a caller leaves out return to their defaults. It is
// stored before the listeners run, so they find the new value in place.
void DownloadRepository::report(DownloadActivity activity) {
    activity_ = std::move(activity);
    listeners_.notify(activity_);
}

}  // namespace zuno
