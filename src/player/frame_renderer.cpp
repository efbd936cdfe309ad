#include "player/frame_renderer.h"

#include <chrono>
#include <cstdlib>
#include <new>
#include <utility>

#include <mpv/client.h>
#include <mpv/render.h>

namespace zuno {

void VideoFrame::resize(int newWidth, int newHeight) {
    // 64-byte rows and start: the engine's converters take their fast paths only then.
    const std::size_t newStride = (static_cast<std::size_t>(newWidth) * 4 + 63) / 64 * 64;
    const std::size_t bytes = newStride * static_cast<std::size_t>(newHeight);
    if (pixels != nullptr && newWidth == width && newHeight == height) return;
    pixels = {static_cast<unsigned char*>(std::aligned_alloc(64, bytes)), std::free};
    if (pixels == nullptr) throw std::bad_alloc();
    width = newWidth;
    height = newHeight;
    stride = newStride;
}

std::unique_ptr<FrameRenderer> FrameRenderer::create(mpv_handle* player, std::function<void()> news) {
    int advanced = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context* context = nullptr;
    if (mpv_render_context_create(&context, player, params) < 0) return nullptr;
    return std::unique_ptr<FrameRenderer>(new FrameRenderer(context, std::move(news)));
}

FrameRenderer::FrameRenderer(mpv_render_context* context, std::function<void()> news)
    : context_(context), news_(std::move(news)) {
    // Called by the engine's threads; it only wakes ours, which asks for the update.
    mpv_render_context_set_update_callback(
        context_,
        [](void* data) {
            auto* self = static_cast<FrameRenderer*>(data);
            {
                std::lock_guard guard(self->mutex_);
                self->updates_ = true;
            }
            self->wake_.notify_one();
        },
        this);
    thread_ = std::thread([this] { run(); });
}

FrameRenderer::~FrameRenderer() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void FrameRenderer::setTarget(int width, int height) {
    {
        std::lock_guard guard(mutex_);
        if (width == width_ && height == height_) return;
        width_ = width;
        height_ = height;
        redraw_ = true;
    }
    wake_.notify_one();
}

bool FrameRenderer::takeFrame() {
    std::lock_guard guard(mutex_);
    if (!fresh_) return false;
    std::swap(ready_, front_);
    fresh_ = false;
    return true;
}

void FrameRenderer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || updates_ || redraw_; });
        if (stopping_) break;
        const bool redraw = std::exchange(redraw_, false);
        updates_ = false;
        const int width = width_, height = height_;
        lock.unlock();
        const bool frame = (mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME) != 0;
        const bool shown = width > 0 && height > 0;
        if (shown && (frame || redraw)) {
            renderInto(back_, width, height, false);
            lock.lock();
            std::swap(back_, ready_);
            fresh_ = true;
            lock.unlock();
            news_.signal();
        } else if (frame) {
            renderInto(scratch_, 16, 16, true);
        }
        lock.lock();
    }
    lock.unlock();
    letGo();
}

void FrameRenderer::renderInto(VideoFrame& target, int width, int height, bool skip) {
    target.resize(width, height);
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
    mpv_render_context_render(context_, params);
}

void FrameRenderer::letGo() {
    // Freeing waits for the engine to let go of its video output, which may itself be waiting
    // (up to 200 ms) for a picture it handed over to be taken, and right after a start it hands
    // pictures over back to back. The owner has told the engine to drop its video; the pictures
    // handed over meanwhile are taken without drawing until none has come for a few
    // milliseconds (15 ms at the most); then the output is gone or going and freeing is quick.
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(15);
    for (int quietMs = 0; quietMs < 3 && steady_clock::now() < deadline;) {
        if ((mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME) != 0) {
            renderInto(scratch_, 16, 16, true);
            quietMs = 0;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++quietMs;
        }
    }
    mpv_render_context_set_update_callback(context_, nullptr, nullptr);
    mpv_render_context_free(std::exchange(context_, nullptr));
}

}  // namespace zuno
