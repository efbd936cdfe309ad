/*
 * Fills a vector from OpenSSL's random generator, throwing when it fails, and shapes 16 such bytes
 * into an id.
 */
#include "base/secure_random.h"

#include <stdexcept>

#include <openssl/rand.h>

namespace zuno {

std::vector<unsigned char> secureRandomBytes(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
        throw std::runtime_error("The secure random source failed");
    }
    return bytes;
}

std::string randomId() {
    auto bytes = secureRandomBytes(16);
    // Byte 6 gets version 4 in its high nibble and byte 8 the bits 10 on top: 0xFF becomes 0x4F
    // and 0xBF, and 122 bits stay random.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    id.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        id += digits[bytes[i] >> 4];
        id += digits[bytes[i] & 0x0F];
    }
    return id;
}

}  // namespace zuno
