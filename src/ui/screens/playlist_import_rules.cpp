/*
 * Derives what the import page shows from one progress value: a heading, a state for each library
 * and a count. The tests run from the most specific to the most general, so their order is part of
 * the result.
 */
#include "ui/screens/playlist_import_rules.h"

#include <algorithm>

namespace zuno {

namespace {

bool completed(const PlaylistImportProgress& progress, Library library) {
    return std::find(progress.completed.begin(), progress.completed.end(), library) != progress.completed.end();
}

}  // namespace

PlaylistImportProgress PlaylistImportRules::shown(const std::optional<PlaylistImportProgress>& progress,
                                                  const std::string& fallbackName) {
    if (progress) return *progress;
    PlaylistImportProgress none;
    none.playlistName = fallbackName;
    return none;
}

ImportHeading PlaylistImportRules::heading(const PlaylistImportProgress& progress) {
    // Cancelled and paused both imply failed, so testing failed first would hide them.
    if (cancelled(progress)) return ImportHeading::cancelled;
    if (paused(progress)) return ImportHeading::paused;
    if (failed(progress)) return ImportHeading::failed;
    return ImportHeading::syncing;
}

ImportRowState PlaylistImportRules::row(const PlaylistImportProgress& progress, Library library) {
    // A stored library stays imported even if it is still the current one when the import stops.
    if (completed(progress, library)) return ImportRowState::imported;
    if (progress.library == library) {
        if (cancelled(progress)) return ImportRowState::cancelled;
        if (paused(progress)) return ImportRowState::paused;
        if (failed(progress)) return ImportRowState::failed;
        return ImportRowState::importing;
    }
    // Neither stored nor current: a stopped import will not reach it, a running one still may.
    return failed(progress) ? ImportRowState::notStarted : ImportRowState::waiting;
}

bool PlaylistImportRules::brightName(const PlaylistImportProgress& progress, Library library) {
    return completed(progress, library) || progress.library == library;
}

int PlaylistImportRules::done(const PlaylistImportProgress& progress) {
    int count = 0;
    // Each bool adds 0 or 1.
    for (Library library : {Library::LIVE, Library::MOVIES, Library::SERIES}) count += completed(progress, library);
    return count;
}

}  // namespace zuno
