#pragma once

// AES-256-GCM sealing shared by the device credential cipher and the end-to-end sync
// encryption. A sealed value is [version byte] nonce(12) ciphertext(n) tag(16); the version byte
// is present only when the caller gives one. Every seal draws a fresh random nonce.
// Synchronous and free of shared state; callable from any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zuno {

using ByteView = std::span<const unsigned char>;

// The bytes of a text, without copying.
inline ByteView asBytes(std::string_view text) noexcept {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Sealed data (or what it decodes to) that does not have the expected shape.
class CipherFormatError : public std::runtime_error {
public:
    explicit CipherFormatError(const std::string& message) : std::runtime_error(message) {}
};

// Sealed data that fails authentication: wrong key, changed bytes or other associated data.
class CipherAuthenticationError : public std::runtime_error {
public:
    CipherAuthenticationError() : std::runtime_error("Authentication failed") {}
};

inline constexpr std::size_t aesGcmKeyLength = 32;
inline constexpr std::size_t aesGcmNonceLength = 12;
inline constexpr std::size_t aesGcmTagLength = 16;

// Encrypts `plaintext` under the 32-byte `key` and returns the Base64 text (standard alphabet,
// padded) of the sealed bytes, the version byte first when given. `aad` must be given again to
// open. Raises std::invalid_argument for a key of another length.
std::string sealAesGcm(ByteView key, ByteView plaintext, ByteView aad = {},
                       std::optional<std::uint8_t> version = std::nullopt);

// Opens sealed bytes that carry no version byte (a caller that uses one removes it first).
// Fewer than 29 bytes raise CipherFormatError "Invalid ciphertext"; a failed authentication
// raises CipherAuthenticationError. Raises std::invalid_argument for a key of another length.
std::vector<unsigned char> openAesGcm(ByteView key, ByteView sealed, ByteView aad = {});

}  // namespace zuno
