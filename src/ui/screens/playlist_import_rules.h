#pragma once

// The import progress screen's rules: the heading, the tone of a failure, and the state of each
// library row, from the model's import progress. Pure functions; GTK-free.

#include <optional>

#include "data/providers/playlist_input.h"

namespace zuno {

enum class ImportHeading { cancelled, paused, failed, syncing };

// The seven states of a library row, each with its label and mark.
enum class ImportRowState { imported, cancelled, paused, failed, importing, notStarted, waiting };

class PlaylistImportRules {
public:
    // The progress shown when the model has none: "Your playlist", validating, nothing done.
    static PlaylistImportProgress shown(const std::optional<PlaylistImportProgress>& progress,
                                        const std::string& fallbackName);

    static bool failed(const PlaylistImportProgress& progress) { return progress.stage == ImportStage::FAILED; }
    static bool cancelled(const PlaylistImportProgress& progress) { return failed(progress) && progress.cancelled; }
    // Stopped by a provider cooldown.
    static bool paused(const PlaylistImportProgress& progress) {
        return failed(progress) && !progress.cancelled && progress.retryAt.has_value();
    }

    static ImportHeading heading(const PlaylistImportProgress& progress);
    static ImportRowState row(const PlaylistImportProgress& progress, Library library);
    // Whether the row's library name is drawn bright (completed or current) rather than muted.
    static bool brightName(const PlaylistImportProgress& progress, Library library);
    // Libraries stored so far, out of the three.
    static int done(const PlaylistImportProgress& progress);
};

}  // namespace zuno
