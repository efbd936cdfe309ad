#include "data/providers/m3u/m3u_file_reader.h"

#include <sys/stat.h>

#include "base/worker_thread.h"
#include "data/providers/m3u/m3u_file.h"
#include "data/providers/m3u/m3u_parser.h"
#include "data/providers/provider_exception.h"

namespace zuno {

namespace {

[[noreturn]] void refuse(ErrorText text) { throw ProviderException(text); }

}  // namespace

M3uFileReader::M3uFileReader() = default;
M3uFileReader::~M3uFileReader() = default;

M3uFile M3uFileReader::readNow(const std::string& path) {
    // A regular file larger than any playlist is refused by its size alone, before it is read.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<unsigned long long>(info.st_size) > maximumBytes) {
        refuse(M3uClient::tooLargeText);
    }
    M3uFile file = loadM3uFile(path);
    if (file.text.find('\0') != std::string::npos) refuse(M3uClient::notM3uText);
    if (parseM3u(file.text).entries.empty()) refuse(M3uClient::notM3uText);
    return file;
}

Task<M3uFile> M3uFileReader::read(std::string path) {
    if (!worker_) worker_ = std::make_unique<WorkerThread>();
    // Made before it is awaited: GCC 12 destroys a temporary task's captures too early.
    Task<M3uFile> reading = worker_->run([path] { return readNow(path); });
    co_return co_await std::move(reading);
}

}  // namespace zuno
