# Provider access, its shared pieces: the client interface both providers implement, the one
# provider error, credentials and the device credential cipher (key file, sealing of secrets).
zuno_module(providers
  SOURCES
    src/data/providers/provider_exception.cpp
    src/data/providers/credential_cipher.cpp
  DEPS zuno_crypto zuno_records zuno_worker nlohmann_json::nlohmann_json
  TESTS
    tests/data/providers/credential_cipher_test.cpp
)
