#include "player/frame_renderer.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include <mpv/client.h>
#include <mpv/render.h>

#include "base/loop_wakeup.h"

namespace zuno {

// What the main loop and the thread share; the thread keeps it alive until it has let go.
struct FrameRenderer::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    // Under mutex:
    bool stopping = false;
    bool updates = false;  // the engine asked to be updated
    bool redraw = false;   // the target changed: draw the current picture again
    int width = 0;
    int height = 0;
    bool fresh = false;   // `ready` holds a picture the main loop has not taken
    bool handed = false;  // ... and the engine handed over a new picture since the last take
    VideoFrame ready;
    std::unique_ptr<LoopWakeup> news;  // destroyed on the main loop when the owner goes

    // Set before the thread starts; the thread alone uses them afterwards.
    mpv_handle* player = nullptr;  // the session's handle, only a key for the registry below
    mpv_handle* client = nullptr;  // the renderer's own handle on the same engine
    mpv_render_context* context = nullptr;
};

namespace {

// Renderers still letting go, by player: an engine has one render context at a time, so a new
// one waits for the last to be freed. Never destroyed: a thread may still let go while the
// process exits.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<mpv_handle*, int> alive;
};

Registry& registry() {
    static auto* instance = new Registry;
    return *instance;
}

// Draws the current picture into `target` or, with `skip`, takes it without drawing. Without the
// memory for the picture nothing is drawn (the engine waits a little, then drops the picture).
void render(mpv_render_context* context, VideoFrame& target, int width, int height, bool skip) {
    if (!target.resize(width, height)) return;
    int size[2] = {width, height};
    std::size_t stride = target.stride;
    int skipRendering = skip ? 1 : 0;
    // Never wait for the picture's display time: the engine hands pictures over on time.
    int blockForTargetTime = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, target.pixels.get()},
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skipRendering},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &blockForTargetTime},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(context, params);
}

// Frees the render context, then the renderer's handle.
void letGo(FrameRenderer::Shared& shared, VideoFrame& scratch) {
    // Freeing waits for the engine to let go of its video output, which may itself be waiting
    // (up to 200 ms) for a picture it handed over to be taken, and right after a start it hands
    // pictures over back to back. The owner has told the engine to drop its video; the pictures
    // handed over meanwhile are taken without drawing until none has come for a few
    // milliseconds (15 ms at the most); then the output is gone or going and freeing is quick.
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(15);
    for (int quietMs = 0; quietMs < 3 && steady_clock::now() < deadline;) {
        if ((mpv_render_context_update(shared.context) & MPV_RENDER_UPDATE_FRAME) != 0) {
            render(shared.context, scratch, 16, 16, true);
            quietMs = 0;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++quietMs;
        }
    }
    mpv_render_context_set_update_callback(shared.context, nullptr, nullptr);
    mpv_render_context_free(std::exchange(shared.context, nullptr));
    {
        std::lock_guard guard(registry().mutex);
        if (--registry().alive[shared.player] == 0) registry().alive.erase(shared.player);
    }
    registry().changed.notify_all();
    mpv_destroy(std::exchange(shared.client, nullptr));
}

void run(std::shared_ptr<FrameRenderer::Shared> shared) {
    VideoFrame back, scratch;
    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] { return shared->stopping || shared->updates || shared->redraw; });
        if (shared->stopping) break;
        const bool redraw = std::exchange(shared->redraw, false);
        shared->updates = false;
        const int width = shared->width, height = shared->height;
        lock.unlock();
        const bool frame = (mpv_render_context_update(shared->context) & MPV_RENDER_UPDATE_FRAME) != 0;
        const bool shown = width > 0 && height > 0;
        if (shown && (frame || redraw)) render(shared->context, back, width, height, false);
        else if (frame) render(shared->context, scratch, 16, 16, true);
        lock.lock();
        if (shown && (frame || redraw)) {
            std::swap(back, shared->ready);
            shared->fresh = true;
            shared->handed = shared->handed || frame;
            if (shared->news) shared->news->signal();
        }
    }
    lock.unlock();
    letGo(*shared, scratch);
}

}  // namespace

bool VideoFrame::resize(int newWidth, int newHeight) {
    if (pixels != nullptr && newWidth == width && newHeight == height) return true;
    // 64-byte rows and start: the engine's converters take their fast paths only then.
    const std::size_t newStride = (static_cast<std::size_t>(newWidth) * 4 + 63) / 64 * 64;
    pixels = {static_cast<unsigned char*>(std::aligned_alloc(64, newStride * static_cast<std::size_t>(newHeight))),
              std::free};
    if (pixels == nullptr) {
        width = height = 0;
        stride = 0;
        return false;
    }
    width = newWidth;
    height = newHeight;
    stride = newStride;
    return true;
}

std::unique_ptr<FrameRenderer> FrameRenderer::create(mpv_handle* player, std::function<void()> news) {
    {
        std::unique_lock lock(registry().mutex);
        registry().changed.wait_for(lock, std::chrono::milliseconds(250),
                                    [player] { return registry().alive.find(player) == registry().alive.end(); });
    }
    auto shared = std::make_shared<Shared>();
    shared->player = player;
    shared->client = mpv_create_client(player, nullptr);
    if (shared->client == nullptr) return nullptr;
    // The handle only keeps the engine alive for the render context: it hears of nothing, so no
    // event piles up unread in its queue.
    for (int id = MPV_EVENT_SHUTDOWN; id <= MPV_EVENT_HOOK; ++id) mpv_request_event(shared->client, static_cast<mpv_event_id>(id), 0);
    int advanced = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&shared->context, shared->client, params) < 0) {
        mpv_destroy(shared->client);
        return nullptr;
    }
    {
        std::lock_guard guard(registry().mutex);
        ++registry().alive[player];
    }
    shared->news = std::make_unique<LoopWakeup>(std::move(news));
    // Called by the engine's threads; it only wakes ours, which asks for the update.
    mpv_render_context_set_update_callback(
        shared->context,
        [](void* data) {
            auto* state = static_cast<Shared*>(data);
            {
                std::lock_guard guard(state->mutex);
                state->updates = true;
            }
            state->wake.notify_one();
        },
        shared.get());
    std::thread(run, shared).detach();
    return std::unique_ptr<FrameRenderer>(new FrameRenderer(std::move(shared)));
}

FrameRenderer::FrameRenderer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

FrameRenderer::~FrameRenderer() {
    std::unique_ptr<LoopWakeup> news;
    {
        std::lock_guard guard(shared_->mutex);
        shared_->stopping = true;
        news = std::move(shared_->news);
    }
    shared_->wake.notify_one();
    // `news` goes here, on the main loop, so its handler never runs again.
}

void FrameRenderer::setTarget(int width, int height) {
    {
        std::lock_guard guard(shared_->mutex);
        if (width == shared_->width && height == shared_->height) return;
        shared_->width = width;
        shared_->height = height;
        shared_->redraw = true;
    }
    shared_->wake.notify_one();
}

FrameRenderer::Taken FrameRenderer::takeFrame() {
    std::lock_guard guard(shared_->mutex);
    if (!shared_->fresh) return Taken::nothing;
    std::swap(shared_->ready, front_);
    shared_->fresh = false;
    return std::exchange(shared_->handed, false) ? Taken::newPicture : Taken::redrawn;
}

}  // namespace zuno
