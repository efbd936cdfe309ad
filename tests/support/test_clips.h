#pragma once

// Short media clips made by ffmpeg when the player tests start, in one temporary directory for
// the whole test program. Clips are made once and kept until the program ends.

#include <filesystem>
#include <optional>

namespace zuno::test {

struct TestClips {
    // 10 s, 160×120: audio "eng" (stereo) and "ger" (mono), one "fre" subtitle track; index at the front.
    std::filesystem::path mp4;
    // 10 s MPEG-TS with one audio track, for serving over HTTP.
    std::filesystem::path ts;
};

// The clips, or none when ffmpeg is missing or failed (callers skip with that reason).
const std::optional<TestClips>& testClips();

}  // namespace zuno::test
