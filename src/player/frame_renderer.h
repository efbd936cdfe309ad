#pragma once

// FrameRenderer: draws one engine's pictures into memory on a thread of its own, so that the
// main loop never waits for a picture to be drawn (with no GPU that takes the software renderer
// tens of milliseconds on a busy machine). The main loop hands it the size to draw at, hears of
// each finished picture, and takes the newest one to paint; pictures it had no time to take are
// replaced by newer ones. The render context is made on the main loop and freed by the thread
// before the destructor returns, so it never outlives the object (nor, in the owner's hands,
// the engine).

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "base/loop_wakeup.h"

struct mpv_handle;
struct mpv_render_context;

namespace zuno {

// One picture: 32-bit pixels, bytes blue, green, red and one unused; rows top first.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;  // bytes per row, a multiple of 64
    std::unique_ptr<unsigned char[], void (*)(void*)> pixels{nullptr, nullptr};

    // Makes room for a picture of this size (keeping the memory when it already fits).
    void resize(int newWidth, int newHeight);
    bool empty() const noexcept { return pixels == nullptr; }
};

class FrameRenderer {
public:
    // Makes the render context for `player` and starts the thread; null when the engine has no
    // video output to give. `news` runs on the main loop after each finished picture.
    static std::unique_ptr<FrameRenderer> create(mpv_handle* player, std::function<void()> news);
    // Ends the thread, which frees the render context first. Call it once the engine was told to
    // drop its video (or is going away): until its output is gone the engine may still hand over
    // pictures, which are taken without drawing; this holds the caller a few milliseconds.
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // The size in pixels to draw at; 0 × 0 while nothing is shown, and pictures are then taken
    // without drawing them (the engine waits for each picture it hands over). A new size draws
    // the current picture again. Main loop.
    void setTarget(int width, int height);
    // Takes the newest finished picture when one came since the last call. Main loop.
    bool takeFrame();
    // The picture taken last (empty before the first); only the main loop touches it.
    const VideoFrame& frame() const noexcept { return front_; }

private:
    FrameRenderer(mpv_render_context* context, std::function<void()> news);
    void run();
    void renderInto(VideoFrame& target, int width, int height, bool skip);
    void letGo();

    mpv_render_context* context_;
    LoopWakeup news_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Under mutex_:
    bool stopping_ = false;
    bool updates_ = false;  // the engine asked to be updated
    bool redraw_ = false;   // the target changed: draw the current picture again
    int width_ = 0;
    int height_ = 0;
    bool fresh_ = false;  // ready_ holds a picture the main loop has not taken
    VideoFrame ready_;
    // Only the thread touches back_ (being drawn) and scratch_; only the main loop front_.
    VideoFrame back_;
    VideoFrame scratch_;
    VideoFrame front_;
    std::thread thread_;
};

}  // namespace zuno
