#pragma once

// BackgroundLock: decides which process on a data directory runs the background work (the
// download queue, later the refresh scheduler and the sync engine). Several windows, each its
// own process, may share one data directory; two download queues would write the same files.
// The first process to take an advisory lock on "background.lock" in the directory runs the
// work; the others keep trying and take over when the lock comes free, which the system does
// when the holder exits, however it ends. Main loop.

#include <filesystem>
#include <functional>

#include "base/event_loop.h"

namespace zuno {

class BackgroundLock {
public:
    // `onAcquired` runs once, on the main loop, when this process takes the lock.
    BackgroundLock(std::filesystem::path directory, std::function<void()> onAcquired, long long retryMs = 2000);
    ~BackgroundLock();
    BackgroundLock(const BackgroundLock&) = delete;
    BackgroundLock& operator=(const BackgroundLock&) = delete;

    // Tries to take the lock now and, while another process holds it, every `retryMs`.
    void start();
    bool held() const noexcept { return fd_ >= 0; }

private:
    bool tryAcquire();

    std::filesystem::path file_;
    std::function<void()> onAcquired_;
    long long retryMs_;
    int fd_ = -1;
    Timer retry_;
};

}  // namespace zuno
