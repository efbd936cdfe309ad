/*
 * Keeps the downloads slice of the app state in step with the download repository and passes the
 * user's actions on to it. Two paths feed the slice: the activity listener writes each report
 * straight into downloadActivity, while a change of the downloads store triggers a fresh read of
 * the whole list. The queries at the end answer from that slice and not from the repository, so
 * they are only as recent as the last list read.
 */
#include "state/features/downloads_feature.h"

#include <exception>
#include <utility>

#include "data/downloads/download_repository.h"
#include "data/records/error_text.h"

namespace zuno {

DownloadsFeature::DownloadsFeature(ModelCore& core, DownloadRepository& downloads) : core_(core), downloads_(downloads) {
    core_.addStoreReaction({Store::downloads}, [this](const std::set<Store>&) { loadDownloads(); },
                           ModelCore::WhilePlaying::run);
}

DownloadsFeature::~DownloadsFeature() {
    // unsubscribe_ is empty when start() never ran, and calling an empty std::function would
    // throw. The listener captures this, so it must be gone before the object is.
    if (unsubscribe_) unsubscribe_();
}

void DownloadsFeature::start() {
    unsubscribe_ = downloads_.listen([this](const DownloadActivity& activity) {
        core_.set([&](AppState& state) { state.downloads.downloadActivity = activity; });
    });
}

void DownloadsFeature::loadDownloads() {
    core_.spawn(core_.load<std::vector<Download>>(
                    requests_, [this]() -> Task<std::vector<Download>> { co_return downloads_.all(); },
                    [](AppState& state, std::vector<Download>& downloads) { state.downloads.downloads = std::move(downloads); }),
                "load downloads");
}

void DownloadsFeature::download(std::vector<CatalogItem> items, std::optional<CatalogItem> series) {
    // The lambda borrows both parameters by reference, so it has to run before this method
    // returns.
    core_.write([&] { downloads_.enqueue(items, series); }, errorText::queueDownload);
}

void DownloadsFeature::pauseDownload(const std::string& id) { downloads_.pause(id); }
void DownloadsFeature::resumeDownload(const std::string& id) { downloads_.resume(id); }
void DownloadsFeature::pauseAllDownloads() { downloads_.pauseAll(); }
void DownloadsFeature::resumeAllDownloads() { downloads_.resumeAll(); }
void DownloadsFeature::removeDownloads(std::vector<std::string> ids) { downloads_.remove(ids); }
void DownloadsFeature::moveDownloadToFront(const std::string& id) { downloads_.moveToFront(id); }

// Returns a copy, or nullopt when the last loaded list has no such id.
std::optional<Download> DownloadsFeature::downloadFor(const std::string& id) const {
    for (const auto& download : state().downloads.downloads) {
        if (download.id == id) return download;
    }
    return std::nullopt;
}

std::vector<Download> DownloadsFeature::pendingDownloads() const {
    std::vector<Download> pending;
    for (const auto& download : state().downloads.downloads) {
        if (download.pending()) {
            pending.push_back(download);
        }
    }
    return pending;
}

long long DownloadsFeature::downloadsUsedBytes() const {
    const DownloadsSlice& slice = state().downloads;
    long long bytes = DownloadRules::usedBytes(slice.downloads);
    // The active transfer counts what it has reported, which the list has not read yet.
    for (const Download& download : *slice.downloads) {
        // Only the difference is added, because the stored bytes are already in the list. If the
        // list says 400 and the live report says 650, the total grows by 250.
        if (slice.downloadActivity.activeId == download.id) {
            bytes += slice.downloadActivity.live(download).bytesDownloaded - download.bytesDownloaded;
        }
    }
    return bytes;
}

}  // namespace zuno
