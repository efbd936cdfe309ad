// Fuzz target: opening sealed playlist payloads and sealed pairing keys. The input is taken
// as the payload text as it stands, and its bytes are also sealed under the test keys (the
// first byte picks the version) so that the cleartext checks behind authentication are reached.
// Every failure must be one of the cipher's errors; an opened playlist must seal and open again
// to itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/aes_gcm.h"
#include "data/sync/device_pairing.h"
#include "data/sync/sync_crypto.h"

namespace {

const zuno::SyncKeys keys{std::vector<unsigned char>(32, 0x11), std::vector<unsigned char>(32, 0x22), "verifier"};
const std::string secret = zuno::toBase64Url(std::vector<unsigned char>(32, 0x33));

void open(std::string_view payload) {
    try {
        const auto secret = zuno::openPlaylist(keys, "remote-1", payload);
        if (zuno::openPlaylist(keys, "remote-1", zuno::sealPlaylist(keys, "remote-1", secret)) != secret) std::abort();
    } catch (const zuno::CipherFormatError&) {
    } catch (const zuno::CipherAuthenticationError&) {
    }
}

void openKeys(std::string_view sealed) {
    try {
        const auto opened = zuno::openPairingKeys(secret, "ABCDEFGH", sealed);
        if (opened.enc.size() != 32 || opened.mac.size() != 32) std::abort();
    } catch (const zuno::CipherFormatError&) {
    } catch (const zuno::CipherAuthenticationError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    open(input);
    openKeys(input);
    if (size == 0) return 0;
    const std::string_view clear = input.substr(1);
    const std::uint8_t version = static_cast<std::uint8_t>(data[0] % 3);
    open(zuno::sealAesGcm(keys.enc, zuno::asBytes(clear), zuno::asBytes("zuno-playlist:remote-1"), version));
    const std::string pairingKey = std::string(32, '\x33');
    openKeys(zuno::sealAesGcm(zuno::asBytes(pairingKey), zuno::asBytes(clear), zuno::asBytes("zuno-pairing:ABCDEFGH"), 1));
    return 0;
}
