#pragma once

// The program's video engine as tests and benchmarks on this machine need it: without sound
// (there is no sound device), and, for tests without a window, without pictures either.

#include <memory>

#include "player/mpv_engine.h"
#include "player/video_view.h"

namespace zuno::test {

class SilentEngine final : public MpvEngine {
public:
    std::unique_ptr<VideoSurface> makeView() override { return std::make_unique<VideoView>(); }
    std::unique_ptr<PlaybackSession> open(SessionOptions options) override {
        options.silent = true;
        return MpvEngine::open(std::move(options));
    }
};

class HeadlessEngine final : public MpvEngine {
public:
    std::unique_ptr<PlaybackSession> open(SessionOptions options) override {
        options.output = VideoOutput::none;
        return MpvEngine::open(std::move(options));
    }
};

}  // namespace zuno::test
