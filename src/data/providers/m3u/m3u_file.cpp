#include "data/providers/m3u/m3u_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "base/text.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"

namespace zuno {

namespace {

[[noreturn]] void refuse(ErrorText text) { throw ProviderException(text); }

// Closes the descriptor however reading ends.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

std::string repaired(std::string text) { return text::isValidUtf8(text) ? std::move(text) : text::sanitizeUtf8(text); }

}  // namespace

void readM3uFile(const std::string& path, const std::function<void(std::string_view piece)>& piece) {
    // Non-blocking, so that opening a FIFO without a writer returns at once; a regular file
    // reads the same either way.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) refuse(errno == ENOENT || errno == ENOTDIR ? errorText::m3uFileMissing : errorText::m3uFileUnreadable);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) refuse(errorText::m3uFileUnreadable);
    if (!S_ISREG(status.st_mode)) refuse(errorText::m3uNotAFile);

    M3uTextFeed feed(piece);
    text::Utf8StreamDecoder decoder;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) refuse(errorText::m3uFileUnreadable);
        if (got == 0) break;
        feed(decoder.feedView(std::string_view(buffer.data(), static_cast<std::size_t>(got))));
    }
    feed(decoder.finish());
}

M3uFile loadM3uFile(const std::string& path) {
    M3uFile file{std::filesystem::path(path).filename().string(), std::string()};
    // Room for the whole text at once (as much as the limit lets through): a large playlist
    // then costs its size once, not again for each doubling of the text.
    std::error_code unknown;
    const std::uintmax_t size = std::filesystem::file_size(path, unknown);
    if (!unknown) file.text.reserve(static_cast<std::size_t>(std::min<std::uintmax_t>(size, M3uClient::maximumCharacters)));
    readM3uFile(path, [&file](std::string_view piece) { file.text.append(piece); });
    file.name = repaired(std::move(file.name));
    return file;
}

M3uFile repairedM3uFile(M3uFile file) {
    return M3uFile{repaired(std::move(file.name)), repaired(std::move(file.text))};
}

}  // namespace zuno
