#pragma once

// HMAC-SHA256 and PBKDF2-HMAC-SHA256 on our own SHA-256. The key's inner and outer pad blocks
// are compressed once when a key is prepared; every message after that continues from the two
// saved states, so one PBKDF2 round costs two compression calls and no allocation. Pure
// computation, free of shared state; any thread.

#include <cstdint>

#include "base/aes_gcm.h"
#include "base/sha256.h"

namespace zuno {

class HmacSha256 {
public:
    // A key longer than 64 bytes is replaced by its SHA-256; a shorter one is padded with zeros.
    explicit HmacSha256(ByteView key, Sha256::Path path = Sha256::Path::automatic);

    Sha256::Digest mac(ByteView message) const;

    // The states after the key's inner (0x36) and outer (0x5c) pad blocks.
    const Sha256::State& innerState() const noexcept { return inner_; }
    const Sha256::State& outerState() const noexcept { return outer_; }
    Sha256::Path path() const noexcept { return path_; }

private:
    Sha256::Path path_;
    Sha256::State inner_;
    Sha256::State outer_;
};

Sha256::Digest hmacSha256(ByteView key, ByteView message);

// PBKDF2 with HMAC-SHA256, the first 32-byte output block only (block index 1). `iterations`
// of 0 is treated as 1. Runs for as long as the iteration count says: callers bound it.
Sha256::Digest pbkdf2HmacSha256(ByteView password, ByteView salt, std::uint32_t iterations,
                                Sha256::Path path = Sha256::Path::automatic);

}  // namespace zuno
