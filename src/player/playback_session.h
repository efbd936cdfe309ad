#pragma once

// PlaybackSession: one player for one playing surface (the playback screen, the live preview,
// or zuno-tool's probe), with the operations, state and change notifications those surfaces
// use. The owner of the surface owns the session and disposes of it with the surface; a session
// is never shared. Engine errors are never raised: they arrive as error notifications. Every
// method and every notification runs on the main loop.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/task.h"

struct mpv_handle;

namespace zuno {

struct AudioTrack {
    std::string id;        // the engine's track id, as text
    std::string title;     // empty when the stream names none
    std::string language;  // as the stream wrote it; empty when none
    int channels = 0;      // 0 when unknown

    bool operator==(const AudioTrack&) const = default;
};

struct SubtitleTrack {
    std::string id;
    std::string title;
    std::string language;

    bool operator==(const SubtitleTrack&) const = default;
};

// What a surface reads at any time. Times in milliseconds; durationMs is 0 when unknown.
struct PlayerState {
    bool playing = false;    // a file is loaded and running (not paused, not at its end)
    bool completed = false;  // the end of the file was reached
    bool buffering = false;  // waiting for data
    long long positionMs = 0;
    long long durationMs = 0;
    long long bufferedMs = 0;  // how far ahead the demuxer has data, as a play position
    // The selected tracks: an id from the lists, "no" (off) or "auto" (the engine's choice).
    std::string audioTrack = "auto";
    std::string subtitleTrack = "auto";
    // Real tracks only; the pseudo tracks "auto" and "no" are never listed.
    std::vector<AudioTrack> audioTracks;
    std::vector<SubtitleTrack> subtitleTracks;
};

// `loaded`: a file has been opened; its duration and track lists are in the state from then on.
enum class PlayerChange { loaded, playing, completed, buffering, position, duration, buffered, tracks, error };

struct PlayerEvent {
    PlayerChange change = PlayerChange::position;
    std::string error;  // for PlayerChange::error: the engine's message
};

class PlaybackSession {
public:
    using Listener = std::function<void(const PlayerEvent&)>;

    virtual ~PlaybackSession() = default;

    // Completes once the engine settings are applied; media must not be opened before.
    virtual Task<void> ready() = 0;

    // Loads one address (http(s) URL, "file:" address or path), replacing what was loaded,
    // starting at `startMs` when given, playing at once when `play` is true.
    virtual void open(std::string media, std::optional<long long> startMs = std::nullopt, bool play = true) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playOrPause() = 0;
    virtual void seek(long long positionMs) = 0;
    virtual void setRate(double rate) = 0;
    // 0 … 100.
    virtual void setVolume(double volume) = 0;
    // A track id, or "no" to turn the track off, "auto" for the engine's choice.
    virtual void setAudioTrack(std::string id) = 0;
    virtual void setSubtitleTrack(std::string id) = 0;

    virtual const PlayerState& state() const = 0;

    // Listeners are called on the main loop after the state has changed. Returns the function
    // that removes the listener (harmless after the session is gone).
    virtual std::function<void()> listen(Listener listener) = 0;

    // Stops playback and frees the engine: its threads and transfers are gone when this
    // returns. Later calls of any operation do nothing. The destructor does it too.
    virtual void dispose() = 0;

    // The engine's player, for the video view that draws it; null once disposed.
    virtual mpv_handle* nativePlayer() const = 0;
};

}  // namespace zuno
