#pragma once

// The download actions every screen shares, over the application model: the control action of
// a title's download button and the cancel action, with the confirmations they ask for; and
// the display of a title as the model holds the queue. Main loop only.

#include <optional>
#include <string>

#include <gtkmm/window.h>

#include "state/app_model.h"
#include "ui/controls/download_display.h"

namespace zuno {

// The display of the download of catalog id `itemId` (its own id is the download's id).
DownloadDisplay downloadDisplay(const AppModel& model, const std::string& itemId);

// No download: queue the item (with its series item for an episode). Pending: pause it.
// Paused or failed: resume it. Completed: ask "Remove this download?" and remove it on yes.
// `parent` is the window the question is asked over.
void onDownloadControl(AppModel& model, Gtk::Window& parent, const CatalogItem& item,
                       std::optional<CatalogItem> series);

// Removes the download; asks first ("Cancel this download?", "Cancel download" or "Keep")
// when some bytes were written.
void cancelDownload(AppModel& model, Gtk::Window& parent, const Download& download);

// Asks "Remove this download?" and removes the download on yes; `removed` runs after.
void confirmRemoveDownload(AppModel& model, Gtk::Window& parent, const std::string& id,
                           std::function<void()> removed = {});

}  // namespace zuno
