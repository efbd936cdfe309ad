#pragma once

// PlaybackEngine: the factory of playback sessions and of the views that draw them, the only way
// into the video engine. The application makes one at start and hands it to every surface that
// plays; the engine itself (MpvEngine) lives in a library of its own that the application loads
// after its first frame (LibraryPlaybackEngine). Tests and tools may use their own. Main loop
// only.

#include <memory>
#include <string>

#include "player/playback_session.h"

namespace zuno {

class VideoSurface;

// Where a session's pictures go: nowhere (tests, probing) or to a video view that renders them.
enum class VideoOutput { none, view };

// What a session may open: a downloaded copy only through the file protocol, a network stream
// never through it (an address from a playlist must not reach the computer's files), or either
// (zuno-tool's probe, which is given a path or an address by the user).
enum class MediaOrigin { any, network, localFile };

struct SessionOptions {
    // The demuxer cache, in bytes, both ahead of and behind the play position.
    long long bufferBytes = 64LL * 1024 * 1024;
    // Let the stream layer reconnect dropped HTTP streams by itself (live channels).
    bool reconnect = false;
    std::string title;
    VideoOutput output = VideoOutput::view;
    MediaOrigin origin = MediaOrigin::any;
    // No sound output (tests and benchmarks on machines without a sound device).
    bool silent = false;
};

class PlaybackEngine {
public:
    PlaybackEngine() = default;
    virtual ~PlaybackEngine() = default;
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // A new player with the program's settings; it never fails for bad media (that arrives as
    // an error notification) but raises std::runtime_error when the engine cannot be created.
    virtual std::unique_ptr<PlaybackSession> open(SessionOptions options) = 0;

    // A new view for the pictures of this engine's sessions (opened with VideoOutput::view);
    // raises std::runtime_error when the engine cannot draw pictures.
    virtual std::unique_ptr<VideoSurface> makeView() = 0;

    // Empty when open() and makeView() can be used; otherwise why they cannot (the engine's
    // library is missing or broken), for the playing surfaces to show instead of playing. It may
    // wait for a load of the engine that is still under way (tens of milliseconds).
    virtual std::string unavailableReason() { return {}; }

    // The buffer sizes the two surfaces use.
    static constexpr long long screenBufferBytes = 67'108'864;   // 64 MiB
    static constexpr long long previewBufferBytes = 33'554'432;  // 32 MiB
};

}  // namespace zuno
