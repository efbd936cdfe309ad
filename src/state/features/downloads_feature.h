#pragma once

// DownloadsFeature: the downloads slice and the download controls' actions. It keeps the list of
// downloads and the queue's activity current (the list is read again on every change of the
// downloads store, also while a title plays) and forwards the actions to the download queue,
// which reports back through the change bus. Main loop only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "state/latest_request.h"
#include "state/model_core.h"

namespace zuno {

class DownloadRepository;

class DownloadsFeature {
public:
    DownloadsFeature(ModelCore& core, DownloadRepository& downloads);
    ~DownloadsFeature();
    DownloadsFeature(const DownloadsFeature&) = delete;
    DownloadsFeature& operator=(const DownloadsFeature&) = delete;

    // Follows the queue's activity and reads the list.
    void start();

    // Failure: errQueueDownload.
    void download(std::vector<CatalogItem> items, std::optional<CatalogItem> series);
    void pauseDownload(const std::string& id);
    void resumeDownload(const std::string& id);
    void pauseAllDownloads();
    void resumeAllDownloads();
    void removeDownloads(std::vector<std::string> ids);
    void moveDownloadToFront(const std::string& id);

    std::optional<Download> downloadFor(const std::string& id) const;
    std::vector<Download> pendingDownloads() const;
    long long downloadsUsedBytes() const;

private:
    void loadDownloads();

    const AppState& state() const noexcept { return core_.state(); }

    ModelCore& core_;
    DownloadRepository& downloads_;
    LatestRequest requests_;
    std::function<void()> unsubscribe_;
};

}  // namespace zuno
