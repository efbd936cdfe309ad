#pragma once

// The program's video engine as tests and benchmarks on this machine need it: without sound
// (there is no sound device), and, for tests without a window, without pictures either.

#include <memory>

#include "player/playback_engine.h"

namespace zuno::test {

class SilentEngine final : public PlaybackEngine {
public:
    std::unique_ptr<PlaybackSession> open(SessionOptions options) override {
        options.silent = true;
        return PlaybackEngine::open(std::move(options));
    }
};

class HeadlessEngine final : public PlaybackEngine {
public:
    std::unique_ptr<PlaybackSession> open(SessionOptions options) override {
        options.output = VideoOutput::none;
        return PlaybackEngine::open(std::move(options));
    }
};

}  // namespace zuno::test
