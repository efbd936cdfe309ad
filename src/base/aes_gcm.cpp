/*
 * Encrypts and decrypts byte strings with AES-256-GCM through OpenSSL's EVP interface. Both
 * directions check the key length first, then feed a fresh cipher context in a fixed order:
 * cipher, nonce length, key and nonce, associated data, message, final step. Sealing reads the tag
 * out after the final step, while opening hands the expected tag in before it. The nonce travels
 * in front of the ciphertext, so opening needs only the key and the same associated data.
 */
#include "base/aes_gcm.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "base/base64.h"
#include "base/secure_random.h"

namespace zuno {

namespace {

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

// OpenSSL reports failures other than authentication only for exhausted memory or misuse; the
// messages never mention the key or the data.
[[noreturn]] void fail(const char* step) {
    throw std::runtime_error(std::string("AES-GCM ") + step + " failed");
}

void requireKey(ByteView key) {
    if (key.size() != aesGcmKeyLength) throw std::invalid_argument("AES-256-GCM needs a 32-byte key");
}

// The EVP calls take lengths as int, so a larger size raises an error here instead of wrapping to
// a wrong or negative length.
int lengthOf(std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("AES-GCM input too large");
    return static_cast<int>(size);
}

Context newContext() {
    Context context(EVP_CIPHER_CTX_new());
    if (!context) fail("setup");
    return context;
}

}  // namespace

std::string sealAesGcm(ByteView key, ByteView plaintext, ByteView aad, std::optional<std::uint8_t> version) {
    requireKey(key);
    // GCM loses its protection when a nonce repeats under one key, so the nonce is drawn here and
    // is not a parameter.
    const auto nonce = secureRandomBytes(aesGcmNonceLength);
    const std::size_t offset = version ? 1 : 0;
    // One buffer holds the whole result, and OpenSSL writes straight into it. With a version byte
    // and 5 bytes of plaintext it is 1 + 12 + 5 + 16 = 34 bytes, which become 48 Base64
    // characters.
    std::vector<unsigned char> sealed(offset + aesGcmNonceLength + plaintext.size() + aesGcmTagLength);
    if (version) sealed[0] = *version;
    std::copy(nonce.begin(), nonce.end(), sealed.begin() + static_cast<std::ptrdiff_t>(offset));
    unsigned char* out = sealed.data() + offset + aesGcmNonceLength;

    auto context = newContext();
    int written = 0;
    // The cipher is chosen without key or nonce first, because the nonce length has to be set
    // before the nonce itself is loaded.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, lengthOf(aesGcmNonceLength), nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data()) != 1) {
        fail("setup");
    }
    int aadWritten = 0;
    // A null output pointer marks the input as associated data: it is authenticated but not
    // encrypted. It must go in before any plaintext.
    if (!aad.empty() && EVP_EncryptUpdate(context.get(), nullptr, &aadWritten, aad.data(), lengthOf(aad.size())) != 1) {
        fail("encryption");
    }
    if (!plaintext.empty() &&
        EVP_EncryptUpdate(context.get(), out, &written, plaintext.data(), lengthOf(plaintext.size())) != 1) {
        fail("encryption");
    }
    int finalWritten = 0;
    // GCM works as a stream, so the final step adds no bytes; it completes the tag, which can be
    // read only afterwards.
    if (EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) != 1) fail("encryption");
    if (static_cast<std::size_t>(written + finalWritten) != plaintext.size()) fail("encryption");
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, lengthOf(aesGcmTagLength),
                            out + plaintext.size()) != 1) {
        fail("encryption");
    }
    return base64Encode(sealed);
}

std::vector<unsigned char> openAesGcm(ByteView key, ByteView sealed, ByteView aad) {
    requireKey(key);
    // The smallest accepted input is 12 + 16 + 1 = 29 bytes. This check also keeps the subtraction
    // below from wrapping around, and it means the ciphertext is never empty when it is decrypted.
    if (sealed.size() < aesGcmNonceLength + aesGcmTagLength + 1) throw CipherFormatError("Invalid ciphertext");
    const auto nonce = sealed.first(aesGcmNonceLength);
    const auto ciphertext = sealed.subspan(aesGcmNonceLength, sealed.size() - aesGcmNonceLength - aesGcmTagLength);
    // OpenSSL takes the expected tag through a non-const pointer; give it a copy.
    std::vector<unsigned char> tag(sealed.end() - static_cast<std::ptrdiff_t>(aesGcmTagLength), sealed.end());
    std::vector<unsigned char> plaintext(ciphertext.size());

    auto context = newContext();
    int written = 0;
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, lengthOf(aesGcmNonceLength), nullptr) != 1 ||
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data()) != 1) {
        fail("setup");
    }
    int aadWritten = 0;
    if (!aad.empty() && EVP_DecryptUpdate(context.get(), nullptr, &aadWritten, aad.data(), lengthOf(aad.size())) != 1) {
        fail("decryption");
    }
    // The bytes written here are not yet authenticated. They must not leave this function until
    // the final step has accepted the tag.
    if (EVP_DecryptUpdate(context.get(), plaintext.data(), &written, ciphertext.data(),
                          lengthOf(ciphertext.size())) != 1) {
        fail("decryption");
    }
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, lengthOf(aesGcmTagLength), tag.data()) != 1) {
        fail("decryption");
    }
    int finalWritten = 0;
    if (EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &finalWritten) != 1) {
        // On a tag mismatch the decrypted bytes are wiped before the buffer is freed; a plain fill
        // could be optimised away.
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        throw CipherAuthenticationError();
    }
    return plaintext;
}

}  // namespace zuno
