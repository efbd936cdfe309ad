#pragma once

// TempDir: a fresh directory under the system's temporary directory for one test; it removes
// itself, with everything in it, when destroyed.

#include <filesystem>
#include <string>

namespace zuno::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    // path() / name
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace zuno::test
