#pragma once

// A scriptable stand-in for the video engine, for tests of the playing surfaces. Every session
// the FakePlaybackEngine opens is backed by a FakePlayer that the engine keeps (so a test can
// read what a disposed session was asked to do): it records every operation and lets the test
// report what a real player would (loaded, playing, buffering, position, completion, errors).
// The session answers play, pause and seek as a player would, and nothing else by itself. Its
// views draw no pictures: black, with the session's subtitle line when shown. Main loop.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/event_loop.h"
#include "player/playback_engine.h"
#include "player/video_surface.h"

namespace zuno::test {

class FakePlayer {
public:
    struct Opened {
        std::string media;
        std::optional<long long> startMs;
        bool play = true;
    };

    SessionOptions options;

    // What the surface asked for, in order.
    std::vector<Opened> opens;
    std::vector<long long> seeks;
    std::vector<double> rates;
    std::vector<double> volumes;
    std::vector<std::string> audioChoices;
    std::vector<std::string> subtitleChoices;
    bool disposed = false;

    PlayerState state;

    // ready() completes at once unless the test holds it; release() lets a held one complete.
    bool holdReady = false;
    void release();

    // The file of the last open has loaded with this duration and these tracks; it plays when
    // that open asked to.
    void load(long long durationMs, std::vector<AudioTrack> audio = {}, std::vector<SubtitleTrack> subtitles = {});
    void setPlaying(bool playing);
    void setBuffering(bool buffering);
    void setPosition(long long positionMs);
    void setDuration(long long durationMs);
    void setSubtitleText(std::string text);
    // The end of the file at the current position (the player stays on it, not playing).
    void complete();
    // An engine error; the player stops.
    void fail(std::string message);

    // Delivers `change` to the session's listeners, as the engine's notifications do.
    void report(PlayerChange change, std::string error = {});

private:
    friend class FakePlaybackSession;
    struct Listeners;
    std::shared_ptr<Listeners> listeners_;
    Event ready_;
};

class FakePlaybackEngine final : public PlaybackEngine {
public:
    std::unique_ptr<PlaybackSession> open(SessionOptions options) override;
    std::unique_ptr<VideoSurface> makeView() override;
    // What unavailableReason() answers (empty: the engine plays).
    std::string unavailable;
    std::string unavailableReason() override { return unavailable; }

    // Every player opened so far, oldest first; they outlive their sessions.
    const std::vector<std::shared_ptr<FakePlayer>>& players() const { return players_; }
    FakePlayer& last() const { return *players_.back(); }
    // New sessions hold their ready() until FakePlayer::release().
    bool holdReady = false;

private:
    std::vector<std::shared_ptr<FakePlayer>> players_;
};

}  // namespace zuno::test
