#include "state/background_lock.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zuno {

BackgroundLock::BackgroundLock(std::filesystem::path directory, std::function<void()> onAcquired, long long retryMs)
    : file_(std::move(directory) / "background.lock"), onAcquired_(std::move(onAcquired)), retryMs_(retryMs) {}

BackgroundLock::~BackgroundLock() {
    retry_.cancel();
    if (fd_ >= 0) ::close(fd_);  // closing the file releases the lock
}

void BackgroundLock::start() {
    if (held() || retry_.pending()) return;
    if (tryAcquire()) return;
    retry_ = Timer::every(retryMs_, [this] {
        if (tryAcquire()) retry_.cancel();
    });
}

bool BackgroundLock::tryAcquire() {
    // A lock on an open file description: held for as long as this process keeps the file open,
    // released by the system when the process ends.
    int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    if (onAcquired_) onAcquired_();
    return true;
}

}  // namespace zuno
