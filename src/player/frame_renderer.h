#pragma once

// FrameRenderer: draws one engine's pictures into memory on a thread of its own, so that the
// main loop never waits for a picture to be drawn (with no GPU that takes the software renderer
// tens of milliseconds on a busy machine). The main loop hands it the size to draw at, hears of
// each finished picture, and takes the newest one to paint; pictures it had no time to take are
// replaced by newer ones.
//
// The render context is made on the main loop through a client handle of the renderer's own and
// freed by the thread, which then lets go of that handle: the engine ends only once every handle
// is gone, so the context never outlives it, and the owner never waits for the thread.

#include <cstddef>
#include <functional>
#include <memory>

struct mpv_handle;

namespace zuno {

// One picture: 32-bit pixels, bytes blue, green, red and one unused; rows top first.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;  // bytes per row, a multiple of 64
    std::unique_ptr<unsigned char[], void (*)(void*)> pixels{nullptr, nullptr};

    // Makes room for a picture of this size (keeping the memory when the size is the same);
    // false, and empty, without the memory for it.
    bool resize(int newWidth, int newHeight);
    bool empty() const noexcept { return pixels == nullptr; }
};

class FrameRenderer {
public:
    // Makes the render context for `player` and starts the thread; null when the engine gives no
    // video output. `news` runs on the main loop after each finished picture, never after the
    // renderer is gone. When an earlier renderer of the same player is still letting go, waits
    // for it (a few milliseconds).
    static std::unique_ptr<FrameRenderer> create(mpv_handle* player, std::function<void()> news);
    // Tells the thread to end without waiting for it. The owner first tells the engine to drop
    // its video (or is ending it): until its output is gone the engine may still hand over
    // pictures, which the thread takes without drawing before it frees the render context.
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // The size in pixels to draw at; 0 × 0 while nothing is shown, and pictures are then taken
    // without drawing them (the engine waits for each picture it hands over). A new size draws
    // the current picture again. Main loop.
    void setTarget(int width, int height);
    // Takes the newest finished picture when one came since the last call: a new picture of the
    // engine's, or the current one drawn again at a new size. Main loop.
    enum class Taken { nothing, newPicture, redrawn };
    Taken takeFrame();
    // The picture taken last (empty before the first); only the main loop touches it.
    const VideoFrame& frame() const noexcept { return front_; }

    struct Shared;

private:
    explicit FrameRenderer(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
    VideoFrame front_;
};

}  // namespace zuno
