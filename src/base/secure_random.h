#pragma once

// Cryptographically secure random bytes (OpenSSL) and the version-4 UUID ids built from them.

#include <cstddef>
#include <string>
#include <vector>

namespace zuno {

std::vector<unsigned char> secureRandomBytes(std::size_t count);

// A version-4 UUID in lower-case hexadecimal, 8-4-4-4-12.
std::string randomId();

}  // namespace zuno
