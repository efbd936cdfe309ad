# AES-256-GCM sealing and opening with the shared sealed layout (OpenSSL EVP).
zuno_module(aes_gcm
  SOURCES
    src/base/aes_gcm.cpp
  DEPS zuno_base zuno_base_text OpenSSL::Crypto
  TESTS
    tests/base/aes_gcm_test.cpp
)
