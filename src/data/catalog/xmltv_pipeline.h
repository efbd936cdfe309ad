#pragma once

// XmlTvPipeline: a guide download read on a thread of its own. The main loop only copies each
// piece of the body into a bounded queue; the thread undoes gzip, decodes and parses, so a piece
// that inflates to megabytes never holds the loop. When the network outruns the reader the
// queue fills, and the transfer is held back (HttpRequest::canReceive answered by hasRoom())
// until the thread has caught up, so memory stays bounded whatever the guide's size.
// Created, fed, finished and destroyed on the main loop.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/task.h"
#include "data/records/catalog.h"

namespace zuno {

class XmlTvPipeline {
public:
    enum class Input {
        body,  // the raw bytes of a download: gzip found by its magic bytes, UTF-8 repaired
        text,  // text the transport has already decoded
    };
    // Bytes queued for the thread (or being read by it) above which hasRoom() answers false.
    static constexpr std::size_t queueLimit = 4 * 1024 * 1024;

    XmlTvPipeline(std::string playlistId, long long nowMs, Input input);
    XmlTvPipeline(const XmlTvPipeline&) = delete;
    XmlTvPipeline& operator=(const XmlTvPipeline&) = delete;
    // Stops the thread after the piece it is reading; whatever it read is dropped.
    ~XmlTvPipeline();

    // Copies the next piece for the thread; never waits for it. Raises the reader's error (see
    // XmlTvBodyReader and XmlTvParser) once the thread has met one, so the transfer ends early.
    void push(std::string_view bytes);
    // Whether the queue is below its limit. Safe to call at any time on the loop.
    bool hasRoom() const noexcept;
    // The end of the body: completes on the loop once the thread has read everything, with the
    // programmes or the reader's error. Called once; the pipeline must outlive the task.
    Task<std::vector<Programme>> finish();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace zuno
