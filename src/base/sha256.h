#pragma once

// Sha256: SHA-256 digests of byte strings, whole or fed in pieces. The catalog hashes every
// stream URL of a playlist into its id, and sync derives its keys with it, so the short-text
// case is kept cheap: no library call, no allocation. Two compression paths give the same
// digests: the processor's SHA instructions where it has them, and a portable one everywhere.
// Pure computation; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zuno {

class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    // Which compression a hasher runs. `automatic` is the processor path where available, else
    // the portable one; the others exist so that tests can check each path on any machine.
    enum class Path { automatic, portable, processor };

    // True when this processor has the SHA instructions (and the build targets x86-64).
    static bool processorPathAvailable() noexcept;

    // Raises std::invalid_argument for Path::processor where processorPathAvailable() is false.
    explicit Sha256(Path path = Path::automatic);

    // Appends bytes to the message.
    void update(std::string_view bytes);
    // The digest of everything appended since construction or the last finish(); the hasher
    // then starts a new message.
    Digest finish();

    static Digest digest(std::string_view bytes, Path path = Path::automatic);
    // The first 8 bytes of the digest as a big-endian number (equal numbers, equal digests'
    // prefixes), for ids that need only 64 bits.
    static std::uint64_t first64(std::string_view bytes);

    using Compress = void (*)(std::uint32_t state[8], const unsigned char* blocks, std::size_t count);

    // The eight chaining words after a whole number of 64-byte blocks: a saved point from which
    // many messages with the same first blocks are finished (the pads of HMAC).
    using State = std::array<std::uint32_t, 8>;
    static State initialState() noexcept;
    // The compression function of a path (raises as the constructor does).
    static Compress compression(Path path);
    // The digest of a message whose first `absorbed` bytes (a multiple of 64) are already in
    // `state` and whose remaining bytes are `rest`. `state` itself is left as it was.
    static Digest finishFrom(const State& state, std::uint64_t absorbed, std::string_view rest,
                             Path path = Path::automatic);

private:
    void reset();

    Compress compress_;
    std::uint32_t state_[8];
    unsigned char buffer_[64];
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;  // bytes of the message so far
};

}  // namespace zuno
