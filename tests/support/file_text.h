#pragma once

// Whole-file reads for tests that feed fixtures and real data to the parsers.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zuno::test {

// The bytes of the file, or empty text when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace zuno::test
