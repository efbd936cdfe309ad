#include "player/mpv_session.h"

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <mpv/client.h>

#include "base/event_loop.h"
#include "base/loop_wakeup.h"

namespace zuno {

namespace {

// The only protocols the stream layer may open: no "subfile", "concat", "pipe" or such, which
// would let a playlist entry reach other files or programs. Network streams do without "file",
// downloaded copies have nothing else.
constexpr const char* protocolWhitelist = "udp,rtp,tcp,tls,data,file,http,https,crypto";
constexpr const char* networkProtocols = "udp,rtp,tcp,tls,data,http,https,crypto";
constexpr const char* localProtocols = "file";

const char* protocolsFor(MediaOrigin origin) {
    switch (origin) {
        case MediaOrigin::network: return networkProtocols;
        case MediaOrigin::localFile: return localProtocols;
        case MediaOrigin::any: break;
    }
    return protocolWhitelist;
}
constexpr const char* reconnectOptions = "reconnect=1,reconnect_streamed=1,reconnect_delay_max=4";
// The only containers opened, all through the lavf demuxer. The engine's own playlist reader and
// the text subtitle readers take a whole stream into memory, beside the bounded demuxer cache:
// a link that streams endless text would grow the process until the engine aborts. Such a link
// now ends with the engine's own message ("unrecognized file format").
constexpr const char* formatWhitelist =
    "format_whitelist=mpegts,hls,dash,mov,matroska,flv,avi,mpeg,mpegvideo,asf,ogg,wav,aac,mp3,ac3,eac3,flac,h264,hevc,rtp";

// Reply ids of the observed properties.
enum Observed : std::uint64_t {
    timePos = 1,
    duration,
    paused,
    pausedForCache,
    eofReached,
    trackList,
    audioId,
    subtitleId,
    cacheTime,
    subtitleText,
};

// Reply ids of the reads made when a file has loaded; the file's load count sits above them so
// that a late reply for an earlier file is recognised.
enum LoadedRead : std::uint64_t { loadedDuration = 1, loadedTracks = 2 };
constexpr int loadShift = 4;

// Whether a session for `origin` may open `media` at all. The engine opens local paths and its
// own pseudo protocols (edl://, memory://, fd://, av://) without asking the stream layer, so the
// protocol list alone does not keep a playlist's address away from the computer's files.
bool mayOpen(MediaOrigin origin, std::string_view media) {
    std::string lowered;
    for (char c : media.substr(0, 10)) lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto starts = [&](std::string_view prefix) { return lowered.rfind(prefix, 0) == 0; };
    const bool network = starts("http://") || starts("https://") || starts("rtp://") || starts("udp://");
    const bool local = starts("file:") || starts("/");
    switch (origin) {
        case MediaOrigin::network: return network;
        case MediaOrigin::localFile: return local;
        case MediaOrigin::any: break;
    }
    return network || local || media.find("://") == std::string_view::npos;
}

// Engines being ended off the main loop: mpv_terminate_destroy waits for the engine's threads,
// which may be stuck in a connect or a name lookup until the network time-out.
std::atomic<int> enginesEnding{0};

void destroyInBackground(mpv_handle* handle) {
    ++enginesEnding;
    std::thread([handle] {
        mpv_terminate_destroy(handle);
        --enginesEnding;
    }).detach();
}

// A new session starts once the engines ended before it have closed their connections (a
// provider may allow only one, and the preview of a channel ends just before the full player
// opens it), but waits no longer than a healthy engine takes: one stuck in a connect must not
// hold up the next channel.
Task<void> earlierEnginesEnded() {
    constexpr long long longestWaitMs = 1'500, pollMs = 5;
    for (long long waited = 0; enginesEnding.load() > 0 && waited < longestWaitMs; waited += pollMs) {
        co_await sleepFor(pollMs);
    }
}

// How an address may appear in a message: stream addresses carry the account's login in their
// user part, path or query, so only the scheme and host are kept. Local paths stay as they are.
std::string shownAddress(const std::string& media) {
    auto scheme = media.find("://");
    if (scheme == std::string::npos) return media;
    auto authorityStart = scheme + 3;
    auto authorityEnd = media.find_first_of("/?#", authorityStart);
    std::string authority = media.substr(authorityStart, authorityEnd == std::string::npos ? std::string::npos
                                                                                           : authorityEnd - authorityStart);
    if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    return media.substr(0, authorityStart) + authority + (authorityEnd == std::string::npos ? "" : "/…");
}

// The engine's message with every mention of the address replaced by its shown form.
std::string withoutAddress(std::string message, const std::string& media) {
    if (media.empty()) return message;
    const std::string shown = shownAddress(media);
    for (auto at = message.find(media); at != std::string::npos; at = message.find(media, at + shown.size())) {
        message.replace(at, media.size(), shown);
    }
    return message;
}

long long toMs(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return 0;
    return std::llround(seconds * 1000.0);
}

std::string nodeText(const mpv_node& node) {
    if (node.format == MPV_FORMAT_STRING && node.u.string != nullptr) return node.u.string;
    if (node.format == MPV_FORMAT_INT64) return std::to_string(node.u.int64);
    return {};
}

long long nodeInteger(const mpv_node& node) {
    if (node.format == MPV_FORMAT_INT64) return node.u.int64;
    if (node.format == MPV_FORMAT_DOUBLE) return std::llround(node.u.double_);
    return 0;
}

class MpvSession final : public PlaybackSession {
public:
    explicit MpvSession(const SessionOptions& options);
    ~MpvSession() override { dispose(); }

    // The settings are applied before the player starts; what is left is the view's renderer.
    Task<void> ready() override {
        co_await pictures_.wait();
        co_await earlierEnginesEnded();
    }

    void open(std::string media, std::optional<long long> startMs, bool play) override;
    void play() override { setFlag("pause", false); }
    void pause() override { setFlag("pause", true); }
    void playOrPause() override { command({"cycle", "pause"}); }
    void seek(long long positionMs) override;
    void setRate(double rate) override { setDouble("speed", rate); }
    void setVolume(double volume) override { setDouble("volume", std::clamp(volume, 0.0, 100.0)); }
    void setAudioTrack(std::string id) override { setText("aid", id); }
    void setSubtitleTrack(std::string id) override { setText("sid", id); }

    const PlayerState& state() const override { return state_; }
    std::function<void()> listen(Listener listener) override;
    void dispose() override;
    mpv_handle* nativePlayer() const override { return handle_; }
    void attachView(std::function<void()> releaseRenderer) override;
    void detachView() override {
        releaseRenderer_ = nullptr;
        viewLost_ = true;
    }

private:
    void setOption(const char* name, const std::string& value);
    void setFlag(const char* name, bool value);
    void setDouble(const char* name, double value);
    void setText(const char* name, const std::string& value);
    void command(std::vector<std::string> words);

    // Drains libmpv's event queue on the main loop.
    void drain();
    void onProperty(std::uint64_t id, const mpv_event_property& property);
    void onFileLoaded();
    void onLoadedRead(std::uint64_t id, const mpv_event_property& property);
    void onEndFile(const mpv_event_end_file& ended);
    void readTracks(const mpv_node& list);
    void updatePlaying();
    void emit(PlayerChange change, std::string error = {});

    mpv_handle* handle_ = nullptr;
    LoopWakeup wakeup_;
    MediaOrigin origin_;
    Timer refusal_;
    PlayerState state_;
    bool loaded_ = false;
    bool paused_ = false;
    std::uint64_t loads_ = 0;           // files loaded so far, to match the reads made for each
    Event pictures_;                    // set once pictures can show (or the session is gone)
    bool viewLost_ = false;             // a view's renderer went away while the session lived
    std::function<void()> releaseRenderer_;
    std::string lastEngineError_;  // the latest error line the engine logged for this file
    std::string media_;            // the address being played, kept out of messages

    struct Listeners {
        unsigned long long nextId = 1;
        std::map<unsigned long long, Listener> byId;
    };
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
    // Cleared by dispose, so a notification that is already being delivered stops there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

MpvSession::MpvSession(const SessionOptions& options) : wakeup_([this] { drain(); }), origin_(options.origin) {
    handle_ = mpv_create();
    if (handle_ == nullptr) throw std::runtime_error("The video engine could not be started.");
    try {
        // Nothing of the user's own player set-up (configuration, scripts, key bindings) applies.
        setOption("config", "no");
        setOption("load-scripts", "no");
        setOption("ytdl", "no");
        setOption("input-default-bindings", "no");
        setOption("terminal", "no");
        setOption("idle", "yes");
        // At the end of a file the player stays on it, so the end position can be read.
        setOption("keep-open", "yes");
        setOption("force-media-title", options.title);
        setOption("cache", "yes");
        setOption("demuxer-max-bytes", std::to_string(options.bufferBytes));
        setOption("demuxer-max-back-bytes", std::to_string(options.bufferBytes));
        setOption("demuxer-lavf-o", std::string("protocol_whitelist=[") + protocolsFor(options.origin) + "]");
        setOption("network-timeout", "20");
        setOption("stream-lavf-o", options.reconnect ? reconnectOptions : "");
        setOption("demuxer", "lavf");
        // Subtitles are drawn by the view from the current subtitle text, not by the engine.
        setOption("sub-visibility", "no");
        // Only the media's own tracks: no subtitle or audio files picked up from beside it.
        setOption("sub-auto", "no");
        setOption("audio-file-auto", "no");
        if (options.output == VideoOutput::none) {
            setOption("vo", "null");
            setOption("ao", "null");
        } else {
            setOption("vo", "libmpv");
            setOption("hwdec", "no");
            setOption("gpu-hwdec-interop", "no");
            // Low filter quality: the window is large and there may be no GPU.
            setOption("scale", "bilinear");
            setOption("dscale", "bilinear");
            setOption("cscale", "bilinear");
            // The view draws a frame as soon as it is handed over, so hand it over on time.
            setOption("video-timing-offset", "0");
            if (options.silent) setOption("ao", "null");
        }
        if (mpv_initialize(handle_) < 0) throw std::runtime_error("The video engine could not be started.");
        const char* onlyMedia[] = {"change-list", "demuxer-lavf-o", "append", formatWhitelist, nullptr};
        if (mpv_command(handle_, onlyMedia) < 0) throw std::runtime_error("The video engine could not be started.");
        mpv_request_log_messages(handle_, "error");
        mpv_observe_property(handle_, timePos, "time-pos", MPV_FORMAT_DOUBLE);
        mpv_observe_property(handle_, duration, "duration", MPV_FORMAT_DOUBLE);
        mpv_observe_property(handle_, paused, "pause", MPV_FORMAT_FLAG);
        mpv_observe_property(handle_, pausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
        mpv_observe_property(handle_, eofReached, "eof-reached", MPV_FORMAT_FLAG);
        mpv_observe_property(handle_, trackList, "track-list", MPV_FORMAT_NODE);
        mpv_observe_property(handle_, audioId, "aid", MPV_FORMAT_STRING);
        mpv_observe_property(handle_, subtitleId, "sid", MPV_FORMAT_STRING);
        mpv_observe_property(handle_, cacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
        mpv_observe_property(handle_, subtitleText, "sub-text", MPV_FORMAT_STRING);
    } catch (...) {
        destroyInBackground(handle_);
        handle_ = nullptr;
        throw;
    }
    // From here on libmpv's threads may call back; the callback only posts to the loop.
    mpv_set_wakeup_callback(
        handle_, [](void* data) { static_cast<LoopWakeup*>(data)->signal(); }, &wakeup_);
    wakeup_.signal();
    if (options.output == VideoOutput::none) pictures_.set();
}

void MpvSession::attachView(std::function<void()> releaseRenderer) {
    if (handle_ == nullptr) return;
    releaseRenderer_ = std::move(releaseRenderer);
    // A renderer that went away took the video with it; a new one gets the picture back.
    if (viewLost_ && loaded_) setText("vid", "auto");
    viewLost_ = false;
    if (!pictures_.isSet()) pictures_.set();
}

void MpvSession::setOption(const char* name, const std::string& value) {
    int result = mpv_set_option_string(handle_, name, value.c_str());
    if (result < 0) {
        throw std::runtime_error(std::string("The video engine refused the setting ") + name + ": " +
                                 mpv_error_string(result));
    }
}

void MpvSession::setFlag(const char* name, bool value) {
    if (handle_ == nullptr) return;
    int flag = value ? 1 : 0;
    mpv_set_property_async(handle_, 0, name, MPV_FORMAT_FLAG, &flag);
}

void MpvSession::setDouble(const char* name, double value) {
    if (handle_ == nullptr) return;
    mpv_set_property_async(handle_, 0, name, MPV_FORMAT_DOUBLE, &value);
}

void MpvSession::setText(const char* name, const std::string& value) {
    if (handle_ == nullptr) return;
    const char* text = value.c_str();
    mpv_set_property_async(handle_, 0, name, MPV_FORMAT_STRING, &text);
}

void MpvSession::command(std::vector<std::string> words) {
    if (handle_ == nullptr) return;
    std::vector<const char*> args;
    for (const auto& word : words) args.push_back(word.c_str());
    args.push_back(nullptr);
    mpv_command_async(handle_, 0, args.data());
}

void MpvSession::open(std::string media, std::optional<long long> startMs, bool play) {
    if (handle_ == nullptr) return;
    if (!mayOpen(origin_, media)) {
        // Told on the next loop turn, as the engine's own failures are.
        refusal_ = Timer::once(0, [this] { emit(PlayerChange::error, "This address cannot be played here."); });
        return;
    }
    // Only asynchronous requests: the main loop is the render thread, and a blocking call there
    // can wait for a core that waits for the renderer. The engine runs them in order, so the
    // pause flag is in place before the file loads; the start position is the file's own option.
    setFlag("pause", !play);
    std::string start = startMs && *startMs > 0 ? std::to_string(static_cast<double>(*startMs) / 1000.0) : "none";
    mpv_node_list optionList{};
    char* optionKeys[] = {const_cast<char*>("start")};
    mpv_node optionValues[] = {{.u = {.string = start.data()}, .format = MPV_FORMAT_STRING}};
    optionList.num = 1;
    optionList.keys = optionKeys;
    optionList.values = optionValues;
    char* keys[] = {const_cast<char*>("name"), const_cast<char*>("url"), const_cast<char*>("flags"),
                    const_cast<char*>("options")};
    mpv_node values[] = {
        {.u = {.string = const_cast<char*>("loadfile")}, .format = MPV_FORMAT_STRING},
        {.u = {.string = media.data()}, .format = MPV_FORMAT_STRING},
        {.u = {.string = const_cast<char*>("replace")}, .format = MPV_FORMAT_STRING},
        {.u = {.list = &optionList}, .format = MPV_FORMAT_NODE_MAP},
    };
    mpv_node_list list{4, values, keys};
    mpv_node args{.u = {.list = &list}, .format = MPV_FORMAT_NODE_MAP};
    lastEngineError_.clear();
    media_ = media;
    state_.completed = false;
    state_.positionMs = startMs.value_or(0);
    mpv_command_node_async(handle_, 0, &args);
}

void MpvSession::seek(long long positionMs) {
    command({"seek", std::to_string(static_cast<double>(std::max(positionMs, 0LL)) / 1000.0), "absolute"});
}

std::function<void()> MpvSession::listen(Listener listener) {
    auto id = listeners_->nextId++;
    listeners_->byId.emplace(id, std::move(listener));
    return [weak = std::weak_ptr<Listeners>(listeners_), id] {
        if (auto listeners = weak.lock()) listeners->byId.erase(id);
    };
}

void MpvSession::dispose() {
    if (handle_ == nullptr) return;
    *alive_ = false;
    // The renderer must be gone before the engine that feeds it.
    if (auto release = std::exchange(releaseRenderer_, nullptr)) release();
    mpv_set_wakeup_callback(handle_, nullptr, nullptr);
    destroyInBackground(std::exchange(handle_, nullptr));
    loaded_ = false;
    state_.playing = false;
    if (!pictures_.isSet()) pictures_.set();
}

void MpvSession::drain() {
    // The session may be disposed by a listener while events are handled.
    auto alive = alive_;
    while (*alive && handle_ != nullptr) {
        mpv_event* event = mpv_wait_event(handle_, 0);
        if (event == nullptr || event->event_id == MPV_EVENT_NONE) break;
        switch (event->event_id) {
            case MPV_EVENT_PROPERTY_CHANGE:
                onProperty(event->reply_userdata, *static_cast<mpv_event_property*>(event->data));
                break;
            case MPV_EVENT_GET_PROPERTY_REPLY:
                if (event->error >= 0) onLoadedRead(event->reply_userdata, *static_cast<mpv_event_property*>(event->data));
                else if ((event->reply_userdata & ((1 << loadShift) - 1)) == loadedTracks) onLoadedRead(event->reply_userdata, {});
                break;
            case MPV_EVENT_LOG_MESSAGE: {
                auto* message = static_cast<mpv_event_log_message*>(event->data);
                std::string text = message->text != nullptr ? message->text : "";
                while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
                if (!text.empty()) lastEngineError_ = text;
                break;
            }
            case MPV_EVENT_START_FILE:
                loaded_ = false;
                break;
            case MPV_EVENT_FILE_LOADED:
                onFileLoaded();
                break;
            case MPV_EVENT_END_FILE:
                onEndFile(*static_cast<mpv_event_end_file*>(event->data));
                break;
            default:
                break;
        }
    }
}

void MpvSession::onProperty(std::uint64_t id, const mpv_event_property& property) {
    const bool present = property.format != MPV_FORMAT_NONE && property.data != nullptr;
    auto asDouble = [&] { return present && property.format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(property.data) : 0.0; };
    auto asFlag = [&] { return present && property.format == MPV_FORMAT_FLAG && *static_cast<int*>(property.data) != 0; };
    auto asText = [&]() -> std::string {
        if (!present || property.format != MPV_FORMAT_STRING) return "auto";
        auto* text = *static_cast<char**>(property.data);
        return text != nullptr ? text : "auto";
    };
    switch (id) {
        case timePos:
            if (!present) return;  // unknown between files: keep the last position
            state_.positionMs = toMs(asDouble());
            emit(PlayerChange::position);
            break;
        case duration:
            state_.durationMs = toMs(asDouble());
            emit(PlayerChange::duration);
            break;
        case paused:
            paused_ = asFlag();
            updatePlaying();
            break;
        case pausedForCache:
            if (state_.buffering == asFlag()) return;
            state_.buffering = asFlag();
            emit(PlayerChange::buffering);
            break;
        case eofReached: {
            bool completed = asFlag();
            if (completed == state_.completed) return;
            state_.completed = completed;
            auto alive = alive_;
            updatePlaying();
            if (completed && *alive) emit(PlayerChange::completed);
            break;
        }
        case trackList:
            if (present && property.format == MPV_FORMAT_NODE) readTracks(*static_cast<mpv_node*>(property.data));
            break;
        case audioId:
            state_.audioTrack = asText();
            emit(PlayerChange::tracks);
            break;
        case subtitleId:
            state_.subtitleTrack = asText();
            emit(PlayerChange::tracks);
            break;
        case cacheTime:
            state_.bufferedMs = toMs(asDouble());
            emit(PlayerChange::buffered);
            break;
        case subtitleText: {
            std::string text = present && property.format == MPV_FORMAT_STRING && *static_cast<char**>(property.data)
                                   ? *static_cast<char**>(property.data)
                                   : "";
            if (text == state_.subtitleText) return;
            state_.subtitleText = std::move(text);
            emit(PlayerChange::subtitle);
            break;
        }
        default:
            break;
    }
}

void MpvSession::onFileLoaded() {
    // Read the duration and the tracks before telling of the load, so that whoever hears
    // `loaded` finds them in place; the replies come back in the order asked.
    ++loads_;
    mpv_get_property_async(handle_, (loads_ << loadShift) | loadedDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_get_property_async(handle_, (loads_ << loadShift) | loadedTracks, "track-list", MPV_FORMAT_NODE);
}

void MpvSession::onLoadedRead(std::uint64_t id, const mpv_event_property& property) {
    if ((id >> loadShift) != loads_) return;  // a reply for an earlier file
    const bool present = property.data != nullptr;
    if ((id & ((1 << loadShift) - 1)) == loadedDuration) {
        if (present && property.format == MPV_FORMAT_DOUBLE) state_.durationMs = toMs(*static_cast<double*>(property.data));
        return;
    }
    if (present && property.format == MPV_FORMAT_NODE) readTracks(*static_cast<mpv_node*>(property.data));
    loaded_ = true;
    auto alive = alive_;
    emit(PlayerChange::loaded);
    if (*alive) updatePlaying();
}

void MpvSession::onEndFile(const mpv_event_end_file& ended) {
    loaded_ = false;
    auto alive = alive_;
    updatePlaying();
    if (!*alive) return;  // a listener disposed of the session
    if (ended.reason == MPV_END_FILE_REASON_ERROR) {
        // The engine's own log line says what went wrong ("Failed to open …", "connection
        // refused"); its error code is the fallback.
        std::string message = !lastEngineError_.empty() ? lastEngineError_ : mpv_error_string(ended.error);
        emit(PlayerChange::error, withoutAddress(std::move(message), media_));
    } else if (ended.reason == MPV_END_FILE_REASON_EOF && !state_.completed) {
        state_.completed = true;
        emit(PlayerChange::completed);
    }
}

void MpvSession::readTracks(const mpv_node& list) {
    std::vector<AudioTrack> audio;
    std::vector<SubtitleTrack> subtitles;
    if (list.format == MPV_FORMAT_NODE_ARRAY) {
        for (int i = 0; i < list.u.list->num; ++i) {
            const mpv_node& entry = list.u.list->values[i];
            if (entry.format != MPV_FORMAT_NODE_MAP) continue;
            std::string type, id, title, language;
            int channels = 0;
            for (int k = 0; k < entry.u.list->num; ++k) {
                std::string key = entry.u.list->keys[k];
                const mpv_node& value = entry.u.list->values[k];
                if (key == "type") type = nodeText(value);
                else if (key == "id") id = nodeText(value);
                else if (key == "title") title = nodeText(value);
                else if (key == "lang") language = nodeText(value);
                else if (key == "demux-channel-count") channels = static_cast<int>(nodeInteger(value));
            }
            if (id.empty() || id == "auto" || id == "no") continue;
            if (type == "audio") audio.push_back({id, title, language, channels});
            else if (type == "sub") subtitles.push_back({id, title, language});
        }
    }
    if (audio == state_.audioTracks && subtitles == state_.subtitleTracks) return;
    state_.audioTracks = std::move(audio);
    state_.subtitleTracks = std::move(subtitles);
    emit(PlayerChange::tracks);
}

void MpvSession::updatePlaying() {
    bool playing = handle_ != nullptr && loaded_ && !paused_ && !state_.completed;
    if (playing == state_.playing) return;
    state_.playing = playing;
    emit(PlayerChange::playing);
}

void MpvSession::emit(PlayerChange change, std::string error) {
    if (!*alive_) return;
    PlayerEvent event{change, std::move(error)};
    auto alive = alive_;
    auto listeners = listeners_;
    // A copy of the ids: a listener may add or remove listeners, or dispose of the session.
    std::vector<unsigned long long> ids;
    for (const auto& [id, listener] : listeners->byId) ids.push_back(id);
    for (auto id : ids) {
        auto found = listeners->byId.find(id);
        if (found == listeners->byId.end()) continue;
        auto listener = found->second;
        listener(event);
        if (!*alive) return;  // a listener disposed of the session
    }
}

}  // namespace

std::unique_ptr<PlaybackSession> openMpvSession(const SessionOptions& options) {
    return std::make_unique<MpvSession>(options);
}

}  // namespace zuno
