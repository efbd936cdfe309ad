# The device credential cipher: the device key file and sealing of device-local secrets.
zuno_module(cipher
  SOURCES
    src/data/providers/credential_cipher.cpp
  DEPS zuno_aes_gcm zuno_records nlohmann_json::nlohmann_json
  TESTS
    tests/data/providers/credential_cipher_test.cpp
)
