#include "ui/screens/m3u_file_reader.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text.h"
#include "base/worker_thread.h"
#include "data/providers/m3u/m3u_parser.h"
#include "data/providers/provider_exception.h"

namespace zuno {

namespace {

[[noreturn]] void refuse(std::string_view text) { throw ProviderException(std::string(text)); }

// Closes the descriptor on every way out.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

}  // namespace

M3uFileReader::M3uFileReader() = default;
M3uFileReader::~M3uFileReader() = default;

M3uFile M3uFileReader::readNow(const std::string& path) {
    // Non-blocking, so that opening a FIFO without a writer returns at once; the descriptor is
    // then checked, not the path, so the file cannot be swapped between check and read.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) refuse(M3uClient::notM3uText);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) refuse(M3uClient::notM3uText);
    if (static_cast<unsigned long long>(info.st_size) > maximumBytes) refuse(M3uClient::tooLargeText);

    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(file.get(), text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) refuse(M3uClient::notM3uText);
        if (got == 0) break;  // shortened while read: keep what is there
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    // A file that grew while it was read would only show past the end; the size checked is the
    // size kept.

    if (!text::isValidUtf8(text)) refuse(M3uClient::notM3uText);
    if (parseM3u(text).entries.empty()) refuse(M3uClient::notM3uText);
    return M3uFile{std::filesystem::path(path).filename().string(), std::move(text)};
}

Task<M3uFile> M3uFileReader::read(std::string path) {
    if (!worker_) worker_ = std::make_unique<WorkerThread>();
    // Made before it is awaited: GCC 12 destroys a temporary task's captures too early.
    Task<M3uFile> reading = worker_->run([path] { return readNow(path); });
    co_return co_await std::move(reading);
}

}  // namespace zuno
