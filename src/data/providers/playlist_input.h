#pragma once

// The values the playlist repository exchanges with its callers: the add and edit form, the
// progress reports of an import, and what a playlist looks like to the sync engine.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "data/providers/m3u/m3u_client.h"
#include "data/records/catalog_kinds.h"
#include "data/records/user_message.h"

namespace zuno {

// The add and edit form. The password and the file never appear in a text form.
struct PlaylistInput {
    std::string name = {};
    std::string url = {};
    std::string username = {};
    std::string password = {};
    bool allowHttp = false;
    PlaylistType type = PlaylistType::xtream;
    std::optional<M3uFile> file = {};

    bool operator==(const PlaylistInput&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlaylistInput&) {
    return out << "PlaylistInput([redacted])";
}

enum class ImportStage { VALIDATING, IMPORTING, FAILED, COMPLETE };

// One report of a running import, handed to the progress callback.
struct PlaylistImportProgress {
    std::string playlistName = {};
    std::optional<std::string> playlistId = {};  // none while a new playlist is validated
    ImportStage stage = ImportStage::VALIDATING;
    std::optional<Library> library = {};  // the library being imported
    std::vector<Library> completed = {};  // stored so far, in order
    long long items = 0;                  // top-level items stored so far
    std::optional<UserMessage> error = {};
    std::optional<long long> retryAt = {};
    bool cancelled = false;

    bool operator==(const PlaylistImportProgress&) const = default;
};

// A playlist as the sync engine exchanges it. type: none for Xtream, "m3u-url" for a link.
struct SyncDetails {
    std::string name = {};
    std::string url = {};
    std::string username = {};
    std::string password = {};
    std::optional<std::string> type = {};

    bool operator==(const SyncDetails&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SyncDetails&) { return out << "SyncDetails([redacted])"; }

// What applying a synchronised playlist did.
enum class RemoteResult { created, connection, renamed, unchanged };

}  // namespace zuno
