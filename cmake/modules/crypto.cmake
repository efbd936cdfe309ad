# The platform layer's cryptography: AES-256-GCM sealing and opening with the shared sealed
# layout (OpenSSL EVP), and SHA-256, HMAC-SHA256 and PBKDF2 (our own, checked against OpenSSL in
# the tests).
zuno_module(crypto
  SOURCES
    src/base/aes_gcm.cpp
    src/base/sha256.cpp
    src/base/hmac_sha256.cpp
  DEPS zuno_base zuno_base_text OpenSSL::Crypto
  TESTS
    tests/base/aes_gcm_test.cpp
    tests/base/sha256_test.cpp
    tests/base/hmac_sha256_test.cpp
)
