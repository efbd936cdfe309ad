#pragma once

// M3uFileReader: reads the M3U file the user chose on the playlist form, on a worker thread of
// its own, through the one file reader (only a regular file; malformed UTF-8 repaired as the
// parser repairs it). A file larger than the limit is refused before a byte is read, and what is
// read is kept only when it is text (no NUL bytes) with at least one playable entry. The
// asynchronous read starts and completes on the main loop.

#include <memory>
#include <string>

#include "base/task.h"
#include "data/providers/m3u/m3u_client.h"

namespace zuno {

class WorkerThread;

class M3uFileReader {
public:
    // A bigger file cannot hold a playlist the import would take: its text would pass the
    // character limit of a downloaded playlist (UTF-8 needs at least one byte per character).
    static constexpr std::size_t maximumBytes = M3uClient::maximumCharacters;

    M3uFileReader();
    ~M3uFileReader();
    M3uFileReader(const M3uFileReader&) = delete;
    M3uFileReader& operator=(const M3uFileReader&) = delete;

    // The file at `path` as the form keeps it: its base name and its text, both repaired. Raises
    // ProviderException with "The M3U playlist is too large for this device." for a file over
    // maximumBytes, the file reader's texts for a file that is gone, is no regular file or
    // cannot be read, and "The link did not return an M3U playlist." for binary data or text
    // without a playable entry. Runs on the calling thread.
    static M3uFile readNow(const std::string& path);

    // readNow on the reader's worker. Destroying the reader lets a running read finish first.
    Task<M3uFile> read(std::string path);

private:
    std::unique_ptr<WorkerThread> worker_;  // made on the first read
};

}  // namespace zuno
