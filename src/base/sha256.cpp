/*
 * Computes SHA-256 digests over whole strings or over pieces fed to a hasher. Both routes run a
 * Compress function over 64-byte blocks, then hand the leftover bytes to compressTail for padding,
 * and digestOf turns the eight state words into bytes. A hasher keeps only a partial block between
 * calls. The two compression functions read and leave the same state layout, so compressionOf can
 * pick either one.
 */
#include "base/sha256.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace zuno {
namespace {

constexpr std::uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t initialWords[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Valid for 1 to 31 bits: at 0 or 32 one of the shifts would be by the full width, which is
// undefined.
constexpr std::uint32_t rotateRight(std::uint32_t value, int bits) {
    return (value >> bits) | (value << (32 - bits));
}

// Reads byte by byte, so neither alignment nor the host's byte order matters: 61 62 63 80 becomes
// 0x61626380. The casts come before the shifts because an unsigned char would otherwise promote to
// a signed int.
std::uint32_t bigEndian32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

// The compression function as FIPS 180-4 writes it, over `count` 64-byte blocks.
void compressPortable(std::uint32_t state[8], const unsigned char* blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i) w[i] = bigEndian32(blocks + 4 * i);
        // Each later word depends on the words 2, 7, 15 and 16 places back, so the schedule must
        // be filled in ascending order.
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
            const std::uint32_t choice = (e & f) ^ (~e & g);
            const std::uint32_t t1 = h + s1 + choice + roundConstants[i] + w[i];
            const std::uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
            const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            const std::uint32_t t2 = s0 + majority;
            // The variables move down one place, starting from the last, so each old value is
            // copied before it is overwritten; e takes d before d takes c.
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

#if defined(__x86_64__)

// Requires all three features, since compressOnProcessor is compiled for all of them. The leaf 1
// bits are taken out of c before the leaf 7 query overwrites it, and a processor lacking either
// leaf counts as unsupported.
bool hasShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
    const bool ssse3 = (c >> 9) & 1;
    const bool sse41 = (c >> 19) & 1;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
    const bool sha = (b >> 29) & 1;
    return ssse3 && sse41 && sha;
}

// The compression function on the SHA instructions. Inside, the state is kept in the
// instructions' lane order: ABEF and CDGH.
__attribute__((target("sha,sse4.1,ssse3"))) void compressOnProcessor(std::uint32_t state[8],
                                                                      const unsigned char* data, std::size_t blocks) {
    // Reverses the bytes inside each 32-bit lane, turning big-endian message words into native
    // ones.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0]));
    __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4]));
    // From low lane to high, the loads hold a b c d and e f g h. The shuffles give b a d c and h g
    // f e, from which the next two lines build f e b a (ABEF read from the high lane) and h g d c
    // (CDGH).
    first = _mm_shuffle_epi32(first, 0xB1);
    second = _mm_shuffle_epi32(second, 0x1B);
    __m128i abef = _mm_alignr_epi8(first, second, 8);
    __m128i cdgh = _mm_blend_epi16(second, first, 0xF0);

    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefBefore = abef;
        const __m128i cdghBefore = cdgh;
        __m128i words[4];
        for (int i = 0; i < 4; ++i) {
            words[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byteSwap);
        }
        for (int group = 0; group < 16; ++group) {
            __m128i mixed = _mm_add_epi32(
                words[group & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&roundConstants[4 * group])));
            // Two rounds use the low two lanes of mixed and yield the new ABEF, while the old ABEF
            // becomes the new CDGH. So the variables swap roles here, and the second call below
            // swaps them back, completing four rounds.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, mixed);
            if (group < 12) {
                // The message words of group + 4 replace those of this group.
                __m128i next = _mm_sha256msg1_epu32(words[group & 3], words[(group + 1) & 3]);
                // Adds the words seven places back: for group 0, which makes words 16 to 19, these
                // are words 9 to 12, straddling two vectors.
                next = _mm_add_epi32(next, _mm_alignr_epi8(words[(group + 3) & 3], words[(group + 2) & 3], 4));
                words[group & 3] = _mm_sha256msg2_epu32(next, words[(group + 3) & 3]);
            }
            mixed = _mm_shuffle_epi32(mixed, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, mixed);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }

    // Undoes the lane order used inside: the shuffles give a b e f and g h c d, which are joined
    // into a b c d and e f g h.
    first = _mm_shuffle_epi32(abef, 0x1B);
    second = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(first, second, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(second, first, 8));
}

#endif

#if defined(__x86_64__)
const Sha256::Compress automaticCompression =
    Sha256::processorPathAvailable() ? compressOnProcessor : compressPortable;
#else
const Sha256::Compress automaticCompression = compressPortable;
#endif

Sha256::Compress compressionOf(Sha256::Path path) {
    switch (path) {
    case Sha256::Path::portable:
        return compressPortable;
    case Sha256::Path::processor:
#if defined(__x86_64__)
        if (Sha256::processorPathAvailable()) return compressOnProcessor;
#endif
        throw std::invalid_argument("This processor has no SHA instructions");
    case Sha256::Path::automatic:
        break;
    }
    return automaticCompression;
}

// The final blocks of a message whose last `rest` bytes (fewer than 64) are at `tail`: the
// 0x80 marker, zeros, and the length in bits.
void compressTail(Sha256::Compress compress, std::uint32_t state[8], const unsigned char* tail, std::size_t rest,
                  std::uint64_t length) {
    unsigned char last[128] = {};
    if (rest > 0) std::memcpy(last, tail, rest);
    last[rest] = 0x80;
    // The marker and the length take 9 bytes: 55 remaining bytes still fit one block, 56 need a
    // second.
    const std::size_t size = rest + 9 > 64 ? 128 : 64;
    const std::uint64_t bits = length * 8;
    // Big-endian, ending at the block's last byte: for a 3-byte message, 24 bits, that byte is
    // 0x18 and the seven before it are zero.
    for (int i = 0; i < 8; ++i) last[size - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    compress(state, last, size / 64);
}

// The state after the whole message, hashed in one go (no copy of the whole blocks).
void hashWhole(Sha256::Compress compress, std::uint32_t state[8], std::string_view bytes) {
    std::memcpy(state, initialWords, sizeof initialWords);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t whole = bytes.size() / 64;
    if (whole > 0) compress(state, data, whole);
    // Runs even when nothing is left over: a 64-byte message gets a second block of only padding
    // and length.
    compressTail(compress, state, data + whole * 64, bytes.size() - whole * 64, bytes.size());
}

Sha256::Digest digestOf(const std::uint32_t state[8]) {
    Sha256::Digest out{};
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < 4; ++k) out[static_cast<std::size_t>(4 * i + k)] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * k));
    }
    return out;
}

}  // namespace

bool Sha256::processorPathAvailable() noexcept {
#if defined(__x86_64__)
    static const bool available = hasShaInstructions();
    return available;
#else
    return false;
#endif
}

Sha256::Sha256(Path path) : compress_(compressionOf(path)) { reset(); }

void Sha256::reset() {
    std::memcpy(state_, initialWords, sizeof initialWords);
    buffered_ = 0;
    length_ = 0;
}

// Between calls buffered_ stays below 64, as compressTail requires. With 60 bytes held, 10 new
// ones complete the block with 4, and the other 6 start the next.
void Sha256::update(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    length_ += size;
    if (buffered_ > 0) {
        const std::size_t take = std::min(size, sizeof buffer_ - buffered_);
        std::memcpy(buffer_ + buffered_, data, take);
        buffered_ += take;
        data += take;
        size -= take;
        if (buffered_ < sizeof buffer_) return;
        compress_(state_, buffer_, 1);
        buffered_ = 0;
    }
    const std::size_t whole = size / 64;
    if (whole > 0) compress_(state_, data, whole);
    data += whole * 64;
    size -= whole * 64;
    if (size > 0) std::memcpy(buffer_, data, size);
    buffered_ = size;
}

Sha256::Digest Sha256::finish() {
    compressTail(compress_, state_, buffer_, buffered_, length_);
    const Digest out = digestOf(state_);
    reset();
    return out;
}

Sha256::Digest Sha256::digest(std::string_view bytes, Path path) {
    std::uint32_t state[8];
    hashWhole(compressionOf(path), state, bytes);
    return digestOf(state);
}

Sha256::State Sha256::initialState() noexcept {
    State state;
    std::memcpy(state.data(), initialWords, sizeof initialWords);
    return state;
}

Sha256::Compress Sha256::compression(Path path) { return compressionOf(path); }

Sha256::Digest Sha256::finishFrom(const State& saved, std::uint64_t absorbed, std::string_view rest, Path path) {
    const Compress compress = compressionOf(path);
    // Works on a copy, so one saved state can finish many messages. The absorbed count only enters
    // the length: 64 absorbed plus 32 in rest are padded as 768 bits.
    State state = saved;
    const auto* data = reinterpret_cast<const unsigned char*>(rest.data());
    const std::size_t whole = rest.size() / 64;
    if (whole > 0) compress(state.data(), data, whole);
    compressTail(compress, state.data(), data + whole * 64, rest.size() - whole * 64, absorbed + rest.size());
    return digestOf(state.data());
}

std::uint64_t Sha256::first64(std::string_view bytes) {
    std::uint32_t state[8];
    hashWhole(automaticCompression, state, bytes);
    // The digest is written big-endian, so its first 8 bytes are these two words in order.
    return (static_cast<std::uint64_t>(state[0]) << 32) | state[1];
}

}  // namespace zuno
