/*
 * Turns a press on a download control into a call on the model, chosen by the state the model
 * holds at that moment. Removing a completed download, or one with bytes already written, goes
 * through a question first. The answer arrives in a callback that holds its own copy of the id but
 * only a reference to the model, so the model must outlive the question.
 */
#include "ui/screens/download_actions.h"

#include "ui/controls/confirm.h"
#include "ui/strings/strings.h"

namespace zuno {

DownloadDisplay downloadDisplay(const AppModel& model, const std::string& itemId) {
    const AppState& state = model.state();
    return downloadDisplay(model.downloadFor(itemId), {state.downloads.downloads, state.downloads.downloadActivity});
}

void confirmRemoveDownload(AppModel& model, Gtk::Window& parent, const std::string& id,
                           std::function<void()> removed) {
    const Strings& s = currentStrings();
    confirm(parent, {.title = s.downloadRemoveTitle, .message = s.downloadRemoveMessage, .confirmLabel = s.remove,
                     .cancelLabel = s.cancel},
            [&model, id, removed = std::move(removed)](bool yes) {
                // A no ends here, and `removed` does not run; after a yes it runs behind the model
                // call, and it may be empty.
                if (!yes) return;
                model.removeDownloads({id});
                if (removed) removed();
            });
}

void onDownloadControl(AppModel& model, Gtk::Window& parent, const CatalogItem& item,
                       std::optional<CatalogItem> series) {
    const std::string id(item.id.view());
    const auto download = model.downloadFor(id);
    // `series` matters only here, when a new download is queued; for a download the model already
    // holds it is ignored.
    if (!download) {
        model.download({item}, std::move(series));
        return;
    }
    switch (download->state) {
    case DownloadState::QUEUED:
    case DownloadState::DOWNLOADING: model.pauseDownload(id); return;
    case DownloadState::PAUSED:
    case DownloadState::FAILED: model.resumeDownload(id); return;
    case DownloadState::COMPLETED: confirmRemoveDownload(model, parent, id); return;
    }
}

void cancelDownload(AppModel& model, Gtk::Window& parent, const Download& download) {
    // The active transfer's bytes arrive in the activity before the list reads them again.
    if (model.state().downloads.downloadActivity.live(download).bytesDownloaded <= 0) {
        model.removeDownloads({download.id});
        return;
    }
    const Strings& s = currentStrings();
    confirm(parent, {.title = s.downloadCancelTitle, .message = s.downloadCancelMessage,
                     .confirmLabel = s.downloadCancel, .cancelLabel = s.downloadKeep},
            [&model, id = download.id](bool yes) {
                if (yes) model.removeDownloads({id});
            });
}

}  // namespace zuno
