#pragma once

// DownloadRepository: the persistent download queue of provider-account titles for offline
// viewing. It owns the "downloads" table and the files under the downloads directory
// (<downloads>/<playlistId>/<name>, ".part" while transferring, ".art" for posters), transfers
// one file at a time over its own HTTP client with resume by byte range, backs off while the
// provider is busy or the network is down, and steps aside while a title of the same playlist
// is streamed. Row changes go out on the change bus (downloads); the queue's activity, with the
// active transfer's progress about once a second, goes to its listeners. Runs on the main loop,
// which only moves received blocks along: writing, closing, renaming and deleting files happen
// on a worker of its own. Nothing it does raises to its callers except the reads.
//
// Only one process on a data directory may run the queue (see BackgroundLock): a second window
// reads and edits rows but does not call start().

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/io_transport.h"
#include "base/listener_list.h"
#include "base/task.h"
#include "base/task_scope.h"
#include "base/worker_thread.h"
#include "data/downloads/download.h"
#include "data/records/catalog.h"

namespace zuno {

class AppDatabase;
class CredentialCipher;

class DownloadRepository {
public:
    using Listener = std::function<void(const DownloadActivity&)>;

    // `directory` is the downloads directory; it is created when the first file is written. The
    // clock times the retry back-off and stamps rows.
    DownloadRepository(AppDatabase& database, CredentialCipher& cipher, std::filesystem::path directory,
                       Clock& clock);
    ~DownloadRepository();
    DownloadRepository(const DownloadRepository&) = delete;
    DownloadRepository& operator=(const DownloadRepository&) = delete;

    // Starts the queue; the first call sets rows left DOWNLOADING by an ended process back to
    // QUEUED. Called by the process that runs the background work; until then enqueue and
    // resume only write rows.
    void start();

    // Queues movies and episodes of provider-account playlists (others are left out, as are
    // titles whose playlist id cannot name a directory). `series` is the series of the episodes.
    void enqueue(const std::vector<CatalogItem>& items, const std::optional<CatalogItem>& series = std::nullopt);
    void pause(const std::string& id);
    void pauseAll();
    void resume(const std::string& id);
    void resumeAll();
    // The row is taken next; a running transfer is not interrupted.
    void moveToFront(const std::string& id);
    // Deletes the rows and their final, ".part" and ".art" files.
    void remove(const std::vector<std::string>& ids);
    // Deletes every download of a playlist and, shortly after, its directory. Called by the
    // playlist repository before it deletes a playlist.
    Task<void> removePlaylist(std::string playlistId);
    // The playlist being streamed (none when nothing is): its downloads wait meanwhile.
    void setPlaybackHold(std::optional<std::string> playlistId);

    // Every row by queue position, then enqueue time.
    std::vector<Download> all();
    std::optional<Download> get(const std::string& id);
    // The download only when it is COMPLETED and its file is there.
    std::optional<Download> local(const std::string& id);
    // The finished file of a download.
    std::filesystem::path file(const Download& download) const;

    const DownloadActivity& activity() const noexcept { return activity_; }
    // Returns the function that removes the listener.
    std::function<void()> listen(Listener listener);

    const std::filesystem::path& directory() const noexcept { return directory_; }

private:
    enum class Outcome { next, retry };
    struct Transfer;

    Task<void> runQueue();
    Task<Outcome> transfer(Download download);
    Task<Outcome> copyBody(Download& download, Transfer& transfer, std::string url);
    // Moves the received block to the file worker.
    void handOver(Transfer& transfer);
    // Hands over the rest and closes the part file once written; false when a write failed.
    Task<bool> closePart(Transfer& transfer);
    // Puts the finished part in place as the download's file and marks the row COMPLETED.
    Task<void> complete(Download download, std::filesystem::path part);
    // Deletes files on the worker, after every write handed over before; failures are ignored.
    void removeFiles(std::vector<std::filesystem::path> paths);
    Task<void> savePosters(Download download);
    Task<bool> savePoster(std::string url, std::filesystem::path path);
    Task<void> retryAfter(long long delayMs);
    void wake();

    std::optional<Download> nextQueued();
    std::filesystem::path playlistDirectory(const std::string& playlistId) const;
    std::filesystem::path finalFile(const Download& download) const;
    void setState(const std::string& id, DownloadState state, std::optional<std::string> error,
                  bool onlyIfDownloading = false);
    void notifyRows();
    void report(DownloadActivity activity);

    AppDatabase& database_;
    CredentialCipher& cipher_;
    std::filesystem::path directory_;
    Clock& clock_;
    IoTransport http_;  // the queue's own client, apart from the provider gate's traffic
    // Every file operation of the queue (part files, posters, deletions), in the order handed
    // over, so that the loop never waits on the disk.
    WorkerThread files_;

    bool started_ = false;  // start() was called: this process runs the queue
    bool running_ = false;
    int retries_ = 0;
    DownloadWait lastWait_ = DownloadWait::network;
    DownloadActivity activity_;
    ListenerList<const DownloadActivity&> listeners_;

    // Declared last: their tasks use everything above and are destroyed first.
    TaskScope retryTimer_;
    TaskScope cleanup_;
    TaskScope queue_;
};

}  // namespace zuno
