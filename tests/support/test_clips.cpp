/*
 * Generates two small clips with ffmpeg from a synthetic test picture and sine tones, and keeps
 * the outcome, success or failure, for the rest of the process.
 */
#include "support/test_clips.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tool_run.h"

namespace zuno::test {

namespace {

bool runFfmpeg(const std::vector<std::string>& args) {
    // Existing output is overwritten without a question, and ffmpeg is kept from reading standard
    // input, so it cannot stop to wait for an answer.
    std::vector<std::string> all = {"-y", "-nostdin", "-loglevel", "error"};
    all.insert(all.end(), args.begin(), args.end());
    return runTool("/usr/bin/ffmpeg", all).status == 0;
}

std::optional<TestClips> makeClips() {
    if (!std::filesystem::exists("/usr/bin/ffmpeg")) return std::nullopt;
    // Static, so the files outlive this call and are removed when the program ends.
    static TempDir directory;
    TestClips clips{directory / "clip.mp4", directory / "clip.ts"};
    auto subtitles = directory / "clip.srt";
    std::ofstream(subtitles) << "1\n00:00:01,000 --> 00:00:04,000\nBonjour\n\n"
                                "2\n00:00:05,000 --> 00:00:09,000\nAu revoir\n";
    const std::vector<std::string> sources = {
        "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=10",
        "-f", "lavfi", "-i", "sine=frequency=440:duration=10",
        "-f", "lavfi", "-i", "sine=frequency=660:duration=10",
    };
    std::vector<std::string> mp4 = sources;
    // Inputs count from 0 in the order given: picture, 440 Hz tone, 660 Hz tone, subtitles. So 1:a
    // becomes the stereo "eng" track and 2:a the mono "ger" one.
    mp4.insert(mp4.end(), {"-i", subtitles.string(), "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s",
                           "-c:v", "mpeg4", "-c:a", "aac", "-ac:a:0", "2", "-ac:a:1", "1", "-c:s", "mov_text",
                           "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=ger",
                           "-metadata:s:s:0", "language=fre", "-movflags", "+faststart", clips.mp4.string()});
    std::vector<std::string> ts = sources;
    ts.insert(ts.end(), {"-map", "0:v", "-map", "1:a", "-c:v", "mpeg4", "-c:a", "aac", "-f", "mpegts", clips.ts.string()});
    if (!runFfmpeg(mp4) || !runFfmpeg(ts)) return std::nullopt;
    return clips;
}

}  // namespace

const std::optional<TestClips>& testClips() {
    // Initialised on the first call only; a failed attempt is not repeated.
    static const std::optional<TestClips> clips = makeClips();
    return clips;
}

}  // namespace zuno::test
