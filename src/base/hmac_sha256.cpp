/*
 * Computes HMAC-SHA256 and the first PBKDF2 block from two saved SHA-256 states. The constructor
 * absorbs the key's two pad blocks once, and mac() continues from copies of those states. PBKDF2
 * uses mac() for its first round, then works on the compression function directly.
 */
#include "base/hmac_sha256.h"

#include <algorithm>
#include <cstring>

namespace zuno {
namespace {

constexpr std::size_t blockSize = 64;

// A view, not a copy: the bytes must outlive its use.
std::string_view asText(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Writes the eight words as 32 bytes, high byte first: 0x01020304 becomes 01 02 03 04.
void storeBigEndian(const Sha256::State& state, unsigned char* out) {
    for (std::size_t i = 0; i < 8; ++i) {
        out[4 * i] = static_cast<unsigned char>(state[i] >> 24);
        out[4 * i + 1] = static_cast<unsigned char>(state[i] >> 16);
        out[4 * i + 2] = static_cast<unsigned char>(state[i] >> 8);
        out[4 * i + 3] = static_cast<unsigned char>(state[i]);
    }
}

// The one block that ends a message of 64 + 32 bytes whose first 64 are already absorbed:
// 32 bytes of data, the 0x80 marker, zeros and the length (768 bits).
void prepareFinalBlock(unsigned char block[blockSize]) {
    std::memset(block, 0, blockSize);
    block[32] = 0x80;
    constexpr std::uint64_t bits = (blockSize + 32) * 8;
    // 768 is 0x0300, so these two bytes are 3 and 0; the higher length bytes stay zero.
    block[62] = static_cast<unsigned char>(bits >> 8);
    block[63] = static_cast<unsigned char>(bits);
}

}  // namespace

HmacSha256::HmacSha256(ByteView key, Sha256::Path path) : path_(path) {
    unsigned char padded[blockSize] = {};
    // A key of exactly 64 bytes is used as it stands.
    if (key.size() > blockSize) {
        const auto digest = Sha256::digest(asText(key), path);
        std::memcpy(padded, digest.data(), digest.size());
    } else if (!key.empty()) {
        std::memcpy(padded, key.data(), key.size());
    }
    const Sha256::Compress compress = Sha256::compression(path);
    unsigned char pad[blockSize];
    for (std::size_t i = 0; i < blockSize; ++i) pad[i] = padded[i] ^ 0x36;
    inner_ = Sha256::initialState();
    compress(inner_.data(), pad, 1);
    for (std::size_t i = 0; i < blockSize; ++i) pad[i] = padded[i] ^ 0x5c;
    outer_ = Sha256::initialState();
    compress(outer_.data(), pad, 1);
}

Sha256::Digest HmacSha256::mac(ByteView message) const {
    // The pad block counts towards the hashed length, hence blockSize as the bytes already
    // absorbed.
    const auto inner = Sha256::finishFrom(inner_, blockSize, asText(message), path_);
    return Sha256::finishFrom(outer_, blockSize,
                              std::string_view(reinterpret_cast<const char*>(inner.data()), inner.size()), path_);
}

Sha256::Digest hmacSha256(ByteView key, ByteView message) { return HmacSha256(key).mac(message); }

Sha256::Digest pbkdf2HmacSha256(ByteView password, ByteView salt, std::uint32_t iterations, Sha256::Path path) {
    const HmacSha256 hmac(password, path);
    std::vector<unsigned char> first(salt.begin(), salt.end());
    // The block index 1 as four big-endian bytes, appended to the salt.
    first.insert(first.end(), {0, 0, 0, 1});
    Sha256::Digest u = hmac.mac(first);
    Sha256::Digest result = u;

    // Each further round hashes exactly 32 bytes after a pad block, so both hashes are one
    // compression of a block whose padding never changes; only the data bytes are rewritten.
    const Sha256::Compress compress = Sha256::compression(path);
    unsigned char innerBlock[blockSize];
    unsigned char outerBlock[blockSize];
    prepareFinalBlock(innerBlock);
    prepareFinalBlock(outerBlock);
    std::memcpy(innerBlock, u.data(), u.size());
    Sha256::State state;
    // The first round is done above, so 0 and 1 iterations both skip the loop, and 3 runs it
    // twice.
    for (std::uint32_t round = 1; round < iterations; ++round) {
        // Compression updates the state in place, so each hash starts from a fresh copy.
        state = hmac.innerState();
        compress(state.data(), innerBlock, 1);
        storeBigEndian(state, outerBlock);
        state = hmac.outerState();
        compress(state.data(), outerBlock, 1);
        // Overwrites only the first 32 bytes, leaving the padding intact, and serves as both this
        // round's output and the next round's input.
        storeBigEndian(state, innerBlock);
        for (std::size_t i = 0; i < result.size(); ++i) result[i] ^= innerBlock[i];
    }
    return result;
}

}  // namespace zuno
