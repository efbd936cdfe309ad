/*
 * Creates a uniquely named directory on construction and deletes its whole tree on destruction.
 */
#include "support/temp_dir.h"

#include <stdexcept>
#include <system_error>

#include <stdlib.h>

namespace zuno::test {

TempDir::TempDir() {
    auto pattern = (std::filesystem::temp_directory_path() / "zuno-test-XXXXXX").string();
    // mkdtemp() writes the final name over the X's in place, so the pattern must be a writable
    // string.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("TempDir: cannot create " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace zuno::test
