#include "data/sync/sync_key_derivation.h"

#include "base/aes_gcm.h"

namespace zuno {

Task<SyncKeys> SyncKeyDerivation::derive(std::string passphrase, std::string salt, long long iterations) {
    if (!supportedIterations(iterations)) throw CipherFormatError(std::string(syncCrypto::unsupportedParametersText));
    // A named job: GCC 12 mishandles a capturing lambda built inside a co_await expression.
    auto job = [passphrase = std::move(passphrase), salt = std::move(salt), iterations] {
        return computeSyncKeys(passphrase, salt, iterations);
    };
    co_return co_await worker_.run(std::move(job));
}

}  // namespace zuno
