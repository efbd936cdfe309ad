// zuno-tool probe: opens a file or address in a headless playback session, the way the player
// does, and prints what the engine found as one JSON object: the duration, the audio and
// subtitle tracks with their readable language names, and, after playing for a while, the
// position and how the file ended. An address that cannot be opened or played prints the
// engine's message on standard error and exits with status 2. Built into libzuno-probe.so, which
// the tool loads for this command alone.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/event_loop.h"
#include "player/mpv_engine.h"
#include "data/records/playback_rules.h"
#include "player/track_language.h"
#include "player/track_language_names.h"
#include "probe_library.h"

namespace zuno::tool {

namespace {

constexpr long long openLimitMs = 60'000;  // longer than the engine's own network time-out
constexpr const char* timedOutText = "The media did not open in time.";

int usage() {
    std::fputs("usage: zuno-tool probe <file-or-url> [--play-seconds N]\n", stderr);
    return 2;
}

nlohmann::json textOrNull(const std::string& text) { return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text); }

nlohmann::json languageJson(const std::string& code) {
    auto display = languageName(code.empty() ? std::nullopt : std::optional<std::string_view>(code),
                                currentTrackLanguageNames());
    return display ? nlohmann::json(*display) : nlohmann::json(nullptr);
}

struct Outcome {
    bool finished = false;
    std::optional<std::string> error;
};

// Runs the loop until the session reports `loaded` (or an error), then, when asked, lets it play
// for `playMs` or to the end of the media, whichever comes first. The error text is the engine's.
Task<Outcome> probe(PlaybackSession& session, std::string media, std::optional<long long> playMs) {
    Outcome outcome;
    Event done;
    bool loaded = false;
    Event played;
    auto stop = session.listen([&](const PlayerEvent& event) {
        // Playing for a while ends early at the end of the media: there is nothing more to hear.
        if (event.change == PlayerChange::completed) played.set();
        if (event.change == PlayerChange::error && !outcome.error) {
            outcome.error = event.error.empty() ? std::string("The media could not be played.") : event.error;
            done.set();
        }
        if (event.change == PlayerChange::loaded) {
            loaded = true;
            done.set();
        }
    });
    co_await session.ready();
    session.open(media, std::nullopt, playMs.has_value());
    Timer limit = Timer::once(openLimitMs, [&] { done.set(); });
    co_await done.wait();
    limit.cancel();
    if (!outcome.error && !loaded) outcome.error = timedOutText;
    if (!outcome.error && playMs) {
        Timer timer = Timer::once(*playMs, [&] { played.set(); });
        co_await played.wait();
    }
    stop();
    co_return outcome;
}

int probeCommand(const std::vector<std::string>& args) {
    if (args.empty()) return usage();
    std::optional<long long> playMs;
    std::string media;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--play-seconds") {
            if (i + 1 >= args.size()) return usage();
            try {
                std::size_t used = 0;
                double seconds = std::stod(args[i + 1], &used);
                if (used != args[i + 1].size() || !(seconds >= 0) || seconds > 86'400) return usage();
                playMs = static_cast<long long>(seconds * 1000);
            } catch (const std::exception&) {
                return usage();
            }
            ++i;
        } else if (media.empty()) {
            media = args[i];
        } else {
            return usage();
        }
    }
    if (media.empty()) return usage();

    MpvEngine engine;
    auto session = engine.open({.bufferBytes = PlaybackEngine::screenBufferBytes,
                                .reconnect = false,
                                .title = "",
                                .output = VideoOutput::none});
    auto outcome = runUntilComplete(probe(*session, media, playMs));
    if (outcome.error) {
        std::fprintf(stderr, "%s\n", outcome.error->c_str());
        return 2;
    }

    const auto& state = session->state();
    nlohmann::json audio = nlohmann::json::array();
    for (const auto& track : state.audioTracks) {
        audio.push_back({{"id", track.id},
                         {"title", textOrNull(track.title)},
                         {"lang", textOrNull(track.language)},
                         {"language", languageJson(track.language)},
                         {"channels", track.channels}});
    }
    nlohmann::json subtitles = nlohmann::json::array();
    for (const auto& track : state.subtitleTracks) {
        subtitles.push_back({{"id", track.id},
                             {"title", textOrNull(track.title)},
                             {"lang", textOrNull(track.language)},
                             {"language", languageJson(track.language)}});
    }
    nlohmann::json result = {{"duration", state.durationMs}, {"audio", audio}, {"subtitles", subtitles}};
    if (playMs) {
        result["position"] = state.positionMs;
        result["ending"] = state.completed ? nlohmann::json(name(PlaybackRules::ending(state.positionMs, state.durationMs)))
                                           : nlohmann::json(nullptr);
    }
    session->dispose();
    std::printf("%s\n", result.dump().c_str());
    return 0;
}

}  // namespace

}  // namespace zuno::tool

extern "C" __attribute__((visibility("default"))) int zunoToolProbe(int argc, const char* const* argv) {
    static_assert(std::is_same_v<decltype(zunoToolProbe), zuno::tool::ProbeEntry>);
    try {
        return zuno::tool::probeCommand(std::vector<std::string>(argv, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
}
