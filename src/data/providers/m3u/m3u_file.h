#pragma once

// Reading a local M3U file, the one way every caller reads one (the playlist form, the tools):
// only a regular file is read, so a folder, a FIFO without a writer or a device never blocks or
// fills memory; its text passes the same limit as a downloaded playlist; malformed UTF-8 in the
// text and in the name is replaced as the parser replaces it. Runs on any thread.

#include <functional>
#include <string>
#include <string_view>

#include "data/providers/m3u/m3u_client.h"

namespace zuno {

// Hands the file's text to `piece` as it is read, repaired. Raises ProviderException: the
// file-missing text when there is no such file, the not-a-file text for anything but a regular
// file, the unreadable text when it cannot be opened or read, the too-large text once the text
// passes M3uClient::maximumCharacters; whatever `piece` raises passes on.
void readM3uFile(const std::string& path, const std::function<void(std::string_view piece)>& piece);

// The whole file with its name (the last part of `path`), both repaired; raises as readM3uFile.
M3uFile loadM3uFile(const std::string& path);

// The file with malformed UTF-8 in its text and its name replaced, as the parser reads them;
// valid text is returned unchanged.
M3uFile repairedM3uFile(M3uFile file);

}  // namespace zuno
