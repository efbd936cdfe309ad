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
    // The subtitle line due now (the view draws it; the engine draws none); empty between lines.
    std::string subtitleText;
};

// `loaded`: a file has been opened; its duration and track lists are in the state from then on.
enum class PlayerChange { loaded, playing, completed, buffering, position, duration, buffered, tracks, subtitle, error };

struct PlayerEvent {
    PlayerChange change = PlayerChange::position;
    std::string error;  // for PlayerChange::error: the engine's message
};

class PlaybackSession {
public:
    using Listener = std::function<void(const PlayerEvent&)>;

    virtual ~PlaybackSession() = default;

    // Completes once the engine settings are applied and, for a session with a video view, once
    // that view can show pictures (media opened earlier would play sound only); media must not
    // be opened before. Completes too when the session is disposed first.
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

    // Stops playback and lets go of the engine without waiting for it: the engine's threads and
    // transfers end shortly after, off the main loop (a stream stuck in a connect or a name
    // lookup never holds the window). A view's renderer is freed first. Later calls of any
    // operation do nothing. The destructor does it too.
    virtual void dispose() = 0;

    // The engine's player, for the video view that draws it; null once disposed.
    virtual mpv_handle* nativePlayer() const = 0;

    // The video view tells the session that its renderer exists (pictures can show) and hands
    // over the function that frees it, which the session calls before the engine goes when it
    // is disposed first. detachView: the view freed its renderer itself. Main loop.
    virtual void attachView(std::function<void()> releaseRenderer) = 0;
    virtual void detachView() = 0;
};

}  // namespace zuno
