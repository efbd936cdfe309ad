/*
 * Draws tokens, codes and salts from secureRandomBytes() and puts bytes into the text form that
 * queries bind; randomFrom() serves the two codes, byteaParam() the salt and the hashes.
 */
#include "secrets.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "base/base64.h"
#include "base/secure_random.h"

namespace zuno::server {

namespace {

// Draws `count` characters uniformly from `alphabet` (rejection sampling, no modulo bias).
std::string randomFrom(std::string_view alphabet, std::size_t count) {
    // The largest multiple of the alphabet size within 256: ten digits give 250, so bytes 250 to
    // 255 are dropped, and twenty letters give 240. An alphabet must hold 1 to 256 characters.
    const unsigned limit = 256 - 256 % alphabet.size();
    std::string out;
    while (out.size() < count) {
        for (unsigned char byte : secureRandomBytes(count * 2)) {
            if (byte < limit && out.size() < count) out += alphabet[byte % alphabet.size()];
        }
    }
    return out;
}

// Bytes in PostgreSQL's text form of bytea: "\x" and two hex digits a byte.
std::string byteaParam(const unsigned char* bytes, std::size_t count) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\\x";
    for (std::size_t i = 0; i < count; ++i) {
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
    return out;
}

}  // namespace

std::string randomToken() { return base64UrlEncode(secureRandomBytes(32)); }

std::string randomSignInCode() { return randomFrom("0123456789", 8); }

std::string randomSaltParam() {
    auto salt = secureRandomBytes(16);
    return byteaParam(salt.data(), salt.size());
}

std::string randomUserCode() { return randomFrom("BCDFGHJKLMNPQRSTVWXZ", 8); }

std::string hashParam(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return byteaParam(digest, sizeof digest);
}

bool sameSecret(std::string_view a, std::string_view b) {
    // CRYPTO_memcmp() reads the same count from both sides, so the lengths must be equal before it
    // runs.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zuno::server
