// Sync key derivation's heavy step: PBKDF2-HMAC-SHA256 with the iteration count of new key
// parameters (150 000), one 32-byte block, our own code on each compression path against
// OpenSSL's PKCS5_PBKDF2_HMAC. The goal is our automatic path within 1.3x of OpenSSL's time.
//
//   build/bin/zuno_pbkdf2_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string_view>
#include <vector>

#include "base/hmac_sha256.h"
#include "data/sync/sync_crypto.h"

namespace {

constexpr std::string_view password = "correct horse battery staple";
const std::vector<unsigned char> salt{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                      0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
constexpr int iterations = static_cast<int>(zuno::syncCrypto::newKeyIterations);

void ownCode(benchmark::State& state, zuno::Sha256::Path path) {
    if (path == zuno::Sha256::Path::processor && !zuno::Sha256::processorPathAvailable()) {
        state.SkipWithError("this processor has no SHA instructions");
        return;
    }
    for (auto _ : state) {
        auto key = zuno::pbkdf2HmacSha256(zuno::asBytes(password), salt, iterations, path);
        benchmark::DoNotOptimize(key);
    }
}

void Pbkdf2Own(benchmark::State& state) { ownCode(state, zuno::Sha256::Path::automatic); }
void Pbkdf2OwnPortable(benchmark::State& state) { ownCode(state, zuno::Sha256::Path::portable); }

void Pbkdf2OpenSsl(benchmark::State& state) {
    for (auto _ : state) {
        unsigned char key[32];
        PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), sizeof key, key);
        benchmark::DoNotOptimize(key);
    }
}

BENCHMARK(Pbkdf2Own)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Pbkdf2OpenSsl)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Pbkdf2OwnPortable)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
